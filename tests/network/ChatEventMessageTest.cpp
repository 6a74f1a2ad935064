// The formatted lines of the game's chat and event windows.

#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/ChatMessage.h"
#include "network/EventMessage.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <CEGUI/BasicRenderedStringParser.h>
#include <CEGUI/RenderedString.h>
#include <CEGUI/RenderedStringTextComponent.h>
#include <OgreColourValue.h>

#include <string>
#include <vector>

namespace
{
TEST(ChatMessageTest, NickInSeatColourThenMessageInWhite)
{
    GameMap map(false, GameMapType::gameMap);
    Seat seat(&map);
    seat.setColorValue(Ogre::ColourValue(1.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(ChatMessage("Ann", "go!", &seat).getFormattedText(), "[colour='ffff007f']Ann[colour='FFFFFFFF']: go!\n");
    // Without a seat (and without a configuration): opaque white, in lower case.
    EXPECT_EQ(ChatMessage("Bob", "hi", nullptr).getFormattedText(), "[colour='ffffffff']Bob[colour='FFFFFFFF']: hi\n");
}

//! The text pieces that the GUI's markup parser makes of a formatted line: one piece per
//! run of one colour and font, tags removed, escapes resolved.
class ParsedLine : public CEGUI::RenderedString
{
public:
    explicit ParsedLine(const std::string& markup)
        : CEGUI::RenderedString(CEGUI::BasicRenderedStringParser().parse(markup, nullptr, nullptr))
    {
    }
    std::vector<std::string> pieces() const
    {
        std::vector<std::string> out;
        for (const CEGUI::RenderedStringComponent* component : d_components)
            if (const auto* text = dynamic_cast<const CEGUI::RenderedStringTextComponent*>(component))
                out.push_back(text->getText().c_str());
        return out;
    }
};

TEST(ChatMessageTest, NicknamesAndLinesAreShownAsTypedNeverAsMarkup)
{
    // A nickname that opens a tag, and one that ends with the escape character (which
    // would otherwise swallow the "[" of the game's own colour tag after it).
    struct Row
    {
        std::string nick;
        std::string message;
    };
    const Row rows[] = {
        {"[colour='FF00FF00']Eve", "[font='DejaVuSans-14']big [image='x'] text"},
        {"Mal\\", "a \\[ b \\\\ c ["},
        {"plain", "no markup at all"},
    };
    for (const Row& row : rows)
    {
        const std::string formatted = ChatMessage(row.nick, row.message, nullptr).getFormattedText();
        // Two runs: the nickname in the seat's colour, then the rest in white (the line end
        // ends the line, it is no text).
        EXPECT_EQ(ParsedLine(formatted).pieces(), (std::vector<std::string>{row.nick, ": " + row.message}))
            << formatted;
    }

    // The event line after its icon (the parser needs the GUI's images for the icon).
    const std::string event = EventMessage("[colour='FF000000']Eve\\ disconnected.", EventMessageType::seat)
                                  .getFormattedText();
    const std::string afterIcon = event.substr(event.find("'] ") + 3);
    EXPECT_EQ(ParsedLine(afterIcon).pieces(), (std::vector<std::string>{"[colour='FF000000']Eve\\ disconnected.", ""}))
        << event;
}

TEST(EventMessageTest, IconAndColourByType)
{
    struct Row
    {
        int32_t type;
        const char* icon;
        const char* colour;
    };
    const Row rows[] = {
        {0, "HelpIcon", "FF00EE00"},
        {1, "SeatIcon", "FFEE0000"},
        {2, "CreaturesIcon", "FF11AA22"},
        {3, "SkillIcon", "FFEEEE00"},
        {4, "ObjectivesIcon", "FF3333FF"},
        {7, "SkillIcon", "FFEEEE00"},
        {-1, "SkillIcon", "FFEEEE00"},
    };
    for (const Row& row : rows)
    {
        EventMessage message("Text", static_cast<EventMessageType>(row.type));
        EXPECT_EQ(message.getFormattedText(), std::string("[image-size='w:16 h:16'][image='BarrowdeepIcons/") + row.icon
                + "'] [colour='" + row.colour + "']Text[colour='FFFFFFFF']\n")
            << row.type;
    }
}

TEST(EventMessageTest, AgeAndPacketForm)
{
    EventMessage message("x", EventMessageType::help);
    EXPECT_FALSE(message.isOlderThan(1000.0f));
    EXPECT_TRUE(message.isOlderThan(-1.0f));

    // The type travels as an int32; a value outside the list arrives unchanged, a failed
    // read is logged.
    networktest::LogCapture log;
    BDPacket packet;
    packet << EventMessageType::objectives << int32_t(9);
    EventMessageType a = EventMessageType::help;
    EventMessageType b = EventMessageType::help;
    EventMessageType c = EventMessageType::help;
    EXPECT_TRUE(packet >> a >> b);
    EXPECT_EQ(a, EventMessageType::objectives);
    EXPECT_EQ(static_cast<int32_t>(b), 9);
    EXPECT_FALSE(packet >> c);
    EXPECT_EQ(log.critical(), std::vector<std::string>({"is >> tmp"}));
}
}
