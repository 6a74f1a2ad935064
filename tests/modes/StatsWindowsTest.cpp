// The stats windows that the middle button opens over a creature (and over a tile while the
// tile information is on): opening one asks the server for its text every turn, the
// server's text replaces "Loading..." with only the markup the GUI can draw, and closing it
// ends the subscription. Level-chosen names reach the GUI as text.

#include "GameScreenFixture.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Seat.h"

#include <CEGUI/CEGUI.h>

using namespace gamescreen;

namespace
{
class StatsWindowsTest : public GameScreenTest
{
protected:
    //! The requests as "type name flag" (creature infos) or "type x y flag" (tile infos).
    std::vector<std::string> infoRequests()
    {
        std::vector<std::string> out;
        for (Request& request : requests())
        {
            if (request.type == ClientNotificationType::askCreatureInfos)
            {
                std::string name;
                bool subscribe = false;
                request.fields >> name >> subscribe;
                out.push_back("askCreatureInfos " + name + (subscribe ? " true" : " false"));
            }
            else if (request.type == ClientNotificationType::askTileInfos)
                out.push_back(describeInts(request, 2, true));
        }
        return out;
    }

    std::string displayed(CEGUI::Window* statsWindow)
    {
        return statsWindow->getChild("TextDisplay")->getText().c_str();
    }

    //! Clicks the window's close button with the mouse.
    void clickClose(CEGUI::Window* statsWindow)
    {
        const CEGUI::Rectf area = statsWindow->getChild("__auto_closebutton__")->getOuterRectClipper();
        moveMouse(static_cast<int>((area.left() + area.right()) * 0.5f),
            static_cast<int>((area.top() + area.bottom()) * 0.5f));
        pressButton(sf::Mouse::Left);
        releaseButton(sf::Mouse::Left);
    }

    //! Draws the GUI as a frame does: a markup fault would throw here.
    void drawGui() { CEGUI::System::getSingleton().renderAllGUIContexts(); }

    void serverSends(ServerNotificationType type, BDPacket packet) { mClient->handle(type, packet); }
};

// What a server might send: an unknown font however spaced, a picture the GUI lacks.
const std::string ServerText = "[font = 'NoSuchFont'][colour='FFFFFFFF']Level: 3\n[image='Nope'] HP: 10";
const std::string ShownText = "[colour='FFFFFFFF']Level: 3\n\\[image='Nope'] HP: 10";
}

TEST_F(StatsWindowsTest, ACreaturesWindowSubscribesShowsTheServersTextAndUnsubscribesOnClose)
{
    Creature* worker = creature("Delver1");
    clickTile(3, 3, sf::Mouse::Middle);
    EXPECT_EQ(infoRequests(), std::vector<std::string>{"askCreatureInfos Delver1 true"});
    CEGUI::Window* window = worker->getStatsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(displayed(window), "Loading...");
    // Open already: a second click sends nothing more.
    clickTile(3, 3, sf::Mouse::Middle);
    EXPECT_EQ(infoRequests().size(), 1u);
    clearRequests();

    serverSends(ServerNotificationType::notifyCreatureInfo, BDPacket() << std::string("Delver1") << ServerText);
    EXPECT_EQ(displayed(window), ShownText);
    drawGui();

    clickClose(window);
    EXPECT_EQ(worker->getStatsWindow(), nullptr);
    EXPECT_EQ(infoRequests(), std::vector<std::string>{"askCreatureInfos Delver1 false"});
}

TEST_F(StatsWindowsTest, ATilesWindowSubscribesWhileTheTileInformationIsOn)
{
    Tile* tile = map().getTile(5, 2);
    clickTile(5, 2, sf::Mouse::Middle);
    EXPECT_TRUE(infoRequests().empty());
    EXPECT_EQ(tile->getStatsWindow(), nullptr);

    mode().setTileInformationEnabled(true);
    clickTile(5, 2, sf::Mouse::Middle);
    clickTile(5, 2, sf::Mouse::Middle);
    EXPECT_EQ(infoRequests(), std::vector<std::string>{"askTileInfos 5 2 true"});
    CEGUI::Window* window = tile->getStatsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(displayed(window), "Loading...");
    clearRequests();

    serverSends(ServerNotificationType::notifyTileInfo, BDPacket() << int32_t(5) << int32_t(2) << ServerText);
    EXPECT_EQ(displayed(window), ShownText);
    drawGui();

    clickClose(window);
    EXPECT_EQ(tile->getStatsWindow(), nullptr);
    EXPECT_EQ(infoRequests(), std::vector<std::string>{"askTileInfos 5 2 false"});
}

TEST_F(StatsWindowsTest, LevelChosenNamesAreText)
{
    // A level may name its creatures with the GUI's path separator, with markup, or with a
    // tile's name (whose window is open): each window opens, titled with the name as it is.
    mode().setTileInformationEnabled(true);
    clickTile(5, 2, sf::Mouse::Middle);
    ASSERT_NE(map().getTile(5, 2)->getStatsWindow(), nullptr);
    const CreatureDefinition* definition = creature("Delver1")->getDefinition();
    const std::pair<std::string, std::string> names[] = {
        {"War/den", "War/den"},
        {"[font='NoSuchFont']Warden", "\\[font='NoSuchFont']Warden"},
        {"Tile_5_2", "Tile_5_2"},
    };
    for (const auto& [name, title] : names)
    {
        Creature* named = new Creature(&map(), definition, map().getSeatById(2), Ogre::Vector3(9.0f, 5.0f, 0.0f));
        named->setName(name);
        map().addCreature(named);
        named->createStatsWindow();
        CEGUI::Window* window = named->getStatsWindow();
        ASSERT_NE(window, nullptr) << name;
        EXPECT_EQ(std::string(window->getText().c_str()), title + " (" + definition->getClassName() + ")");
    }
    drawGui();
}
