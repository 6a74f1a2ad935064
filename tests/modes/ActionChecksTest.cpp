// The screens' road of a check: the input manager's pointer state goes in, the screen's
// selection and pointer text come out through its InputCommand, and a released action's
// request lands in the client's queue, by the selected action of the player.

#include "../traps/TrapTestWorld.h"

#include "game/PlayerSelection.h"
#include "modes/ActionChecks.h"
#include "modes/InputCommand.h"
#include "modes/InputManager.h"
#include "network/BDClient.h"
#include "network/ClientNotification.h"
#include "traps/TrapManager.h"

#include <OgreColourValue.h>

#include <gtest/gtest.h>

using namespace traptest;

namespace
{
//! Records what a check asks of the screen, one line per call.
class RecordingCommand : public InputCommand
{
public:
    void selectTileRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override
    {
        mCalls.push_back("rectangle " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + ","
            + std::to_string(y2));
    }
    void selectTileList(const std::vector<Tile*>& tiles) override
    {
        mCalls.push_back("list " + std::to_string(tiles.size()));
    }
    void clearTileSelection() override { mCalls.push_back("clear"); }
    void showText(const Ogre::ColourValue& colour, const std::string& text) override
    {
        // Red is the one colour told apart; any other is recorded as white.
        mCalls.push_back(std::string(colour == Ogre::ColourValue::Red ? "red " : "white ") + text);
    }

    std::vector<std::string> take()
    {
        // Swapping empties the record, so take() returns just the calls made since the previous
        // take().
        std::vector<std::string> calls;
        calls.swap(mCalls);
        return calls;
    }

private:
    std::vector<std::string> mCalls;
};

// A corridor of four floor tiles, x 1 to 4 at y 1, claimed by seat 1, whose player is the local
// one. Tests set the pointer with point(), run a check, then read the screen's side with
// mCommand.take() and the network side with queued().
class ActionChecksTest : public ::testing::Test
{
protected:
    ActionChecksTest() : mWorld({"######", "#....#", "######"}, {1}), mInput(nullptr)
    {
        mWorld.claim(mWorld.seat(1), 1, 1, 4, 1);
        mWorld.map().setLocalPlayer(mWorld.addPlayer(mWorld.seat(1)));
        // With the spike trap at 100 gold a tile, 250 pays for two tiles but not for three, which
        // gives both text colours below.
        mWorld.seat(1)->mGold = 250;
    }

    // Both ends of the drag lie on row 1; dragX may be larger than x, for a drag from right to
    // left.
    void point(int32_t x, int32_t dragX, InputCommandState command)
    {
        mInput.mXPos = x;
        mInput.mYPos = 1;
        mInput.mLStartDragX = dragX;
        mInput.mLStartDragY = 1;
        mInput.mCommandState = command;
    }

    std::vector<ClientNotificationType> queued() const
    {
        // Reads the queue without emptying it, so unlike take() the types add up over a test.
        std::vector<ClientNotificationType> types;
        for (const ClientNotification* notification : mClient.getQueuedNotifications())
            types.push_back(notification->mType);
        return types;
    }

    TrapTestWorld mWorld;
    InputManager mInput;
    // applyGameAction isn't handed this client, yet its requests are expected in this queue.
    BDClient mClient;
    RecordingCommand mCommand;
};
}

TEST_F(ActionChecksTest, TheSelectedActionsCheckDrivesTheScreenAndTheClient)
{
    PlayerSelection selection;
    selection.setCurrentAction(SelectedAction::buildTrap);
    selection.setNewTrapType(TrapType::spike);

    point(1, 1, InputCommandState::infoOnly);
    ASSERT_TRUE(ActionChecks::applyGameAction(mWorld.mapPtr(), selection, mInput, mCommand));
    EXPECT_EQ((std::vector<std::string>{"rectangle 1,1 1,1", "white Build Spike trap [100 gold]"}), mCommand.take());

    // Three tiles cost 300, more than the 250 held, so the text turns red.
    point(3, 1, InputCommandState::building);
    ActionChecks::applyGameAction(mWorld.mapPtr(), selection, mInput, mCommand);
    EXPECT_EQ((std::vector<std::string>{"list 3", "red Build Spike trap [300 gold]"}), mCommand.take());

    // Two tiles cost 200 and are affordable. The single request in the queue afterwards also shows
    // that the hover and drag steps queued none.
    point(2, 1, InputCommandState::validated);
    ActionChecks::applyGameAction(mWorld.mapPtr(), selection, mInput, mCommand);
    EXPECT_EQ(std::vector<std::string>{"white Build Spike trap [200 gold]"}, mCommand.take());
    EXPECT_EQ(std::vector<ClientNotificationType>{ClientNotificationType::askBuildTrap}, queued());

    // Selling clears the selection on release and queues the request, also an empty one.
    selection.setCurrentAction(SelectedAction::destroyTrap);
    // The pointer state is still the released drag from above. No trap stands there, as the build
    // request was queued but not carried out.
    ActionChecks::applyGameAction(mWorld.mapPtr(), selection, mInput, mCommand);
    EXPECT_EQ(std::vector<std::string>{"clear"}, mCommand.take());
    EXPECT_EQ((std::vector<ClientNotificationType>{ClientNotificationType::askBuildTrap,
                  ClientNotificationType::askSellTrapTiles}),
        queued());

    // Digging and no action are the screen's own.
    selection.setCurrentAction(SelectedAction::selectTile);
    EXPECT_FALSE(ActionChecks::applyGameAction(mWorld.mapPtr(), selection, mInput, mCommand));
    EXPECT_TRUE(mCommand.take().empty());

    // The editor's removal of trap tiles.
    selection.setCurrentAction(SelectedAction::destroyTrap);
    // Dragged backwards from 4 to 1. None of these tiles holds a trap, hence the empty list, and
    // the editor's text names no price.
    point(1, 4, InputCommandState::building);
    EXPECT_TRUE(ActionChecks::applyEditorAction(mWorld.mapPtr(), selection, mInput, mCommand));
    EXPECT_EQ((std::vector<std::string>{"list 0", "white Remove tiles"}), mCommand.take());
}

TEST_F(ActionChecksTest, WithoutAClientTheRequestIsDropped)
{
    point(1, 1, InputCommandState::validated);
    ActionCheckResult result;
    TrapManager::checkSellTrapTiles(mWorld.mapPtr(), ActionChecks::inputFrom(mInput), result);
    ASSERT_NE(nullptr, result.mRequest);
    // With no client to send it, apply still takes the request out of the result, and the
    // fixture's own client gets nothing.
    ActionChecks::apply(result, mCommand, nullptr);
    EXPECT_EQ(nullptr, result.mRequest);
    EXPECT_TRUE(queued().empty());
}
