#include "modes/AbstractApplicationMode.h"
#include "modes/InputManager.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"

#include <gtest/gtest.h>

#include <OgreFrameListener.h>

#include <string>
#include <vector>

namespace
{
using Journal = std::vector<std::string>;

std::string name(ModeType type)
{
    return std::to_string(static_cast<int>(type));
}

// A screen that writes its life into a journal and may ask for another screen from
// inside one of its own handlers.
class JournalMode : public AbstractApplicationMode
{
public:
    JournalMode(ModeManager* manager, ModeType type, Journal& journal)
        : AbstractApplicationMode(manager, type)
        , mJournal(journal)
    {
        mJournal.push_back("new " + name(type));
    }
    ~JournalMode() override { mJournal.push_back("delete " + name(getModeType())); }

    void activate() override
    {
        mJournal.push_back("activate " + name(getModeType()));
        takeInputFocus();
    }
    void deactivate() override { mJournal.push_back("deactivate " + name(getModeType())); }
    void onFrameStarted(const Ogre::FrameEvent&) override { mJournal.push_back("frame " + name(getModeType())); }
    bool keyPressed(const OIS::KeyEvent&) override
    {
        // Asks for its own replacement; it must survive until the next update.
        getModeManager()->requestMode(ModeType::menuSkirmish, true);
        mJournal.push_back("key " + name(getModeType()));
        return true;
    }

private:
    Journal& mJournal;
};

class JournalModeManager : public ModeManager
{
public:
    explicit JournalModeManager(Journal& journal)
        : ModeManager(nullptr, nullptr)
        , mJournal(journal)
    {
    }

protected:
    AbstractApplicationMode* createMode(ModeType type) override { return new JournalMode(this, type, mJournal); }

private:
    Journal& mJournal;
};

class ModeManagerTest : public ::testing::Test
{
protected:
    void update() { mManager.update(mFrame); }
    std::vector<ModeType> stack() const { return mManager.getPreviousModes(); }

    Journal mJournal;
    JournalModeManager mManager { mJournal };
    Ogre::FrameEvent mFrame { 0.0f, 0.0f };
};
}

TEST_F(ModeManagerTest, FirstUpdateBuildsTheMainMenuAndLaterSwitchesReplaceTheOldModeFirst)
{
    EXPECT_EQ(nullptr, mManager.getCurrentMode());
    EXPECT_EQ(ModeType::none, mManager.getCurrentModeType());
    update();
    EXPECT_EQ((Journal { "new 2", "activate 2", "frame 2" }), mJournal);
    EXPECT_EQ(ModeType::menuMain, mManager.getCurrentModeType());
    EXPECT_TRUE(stack().empty());
    // The new mode took the input focus in its activation.
    EXPECT_EQ(mManager.getCurrentMode(), mManager.getInputManager().getCurrentListener());

    mJournal.clear();
    mManager.requestMode(ModeType::menuSkirmish, true);
    update();
    // The old mode is deactivated and deleted before the new one is built.
    EXPECT_EQ((Journal { "deactivate 2", "delete 2", "new 3", "activate 3", "frame 3" }), mJournal);
    EXPECT_EQ(std::vector<ModeType> { ModeType::menuMain }, stack());
}

TEST_F(ModeManagerTest, RequestsWaitForTheUpdateAndTheLastOneWins)
{
    update();
    mJournal.clear();
    // Requesting the current mode changes nothing; the request stays pending.
    mManager.requestMode(ModeType::menuMain, true);
    update();
    EXPECT_EQ((Journal { "frame 2" }), mJournal);
    EXPECT_EQ(ModeType::menuMain, mManager.getRequestedModeType());

    mManager.requestMode(ModeType::menuReplay, true);
    mManager.requestMode(ModeType::menuEditorLoad, false);
    update();
    EXPECT_EQ(ModeType::menuEditorLoad, mManager.getCurrentModeType());
    EXPECT_EQ(ModeType::none, mManager.getRequestedModeType());
    // Without the push flag the main menu is not remembered.
    EXPECT_TRUE(stack().empty());

    // A mode asking for its replacement from its own handler lives on until the update.
    mJournal.clear();
    AbstractApplicationMode* current = mManager.getCurrentMode();
    current->keyPressed(OIS::KeyEvent(nullptr, OIS::KC_A, 0));
    EXPECT_EQ((Journal { "key 9" }), mJournal);
    EXPECT_EQ(current, mManager.getCurrentMode());
    update();
    EXPECT_EQ(ModeType::menuSkirmish, mManager.getCurrentModeType());
}

TEST_F(ModeManagerTest, GoingBackFollowsTheStack)
{
    update();
    // Main menu -> skirmish (push) -> back: the main menu again, the stack empty.
    mManager.requestMode(ModeType::menuSkirmish, true);
    update();
    EXPECT_TRUE(mManager.getCurrentMode()->goBack());
    update();
    EXPECT_EQ(ModeType::menuMain, mManager.getCurrentModeType());
    EXPECT_TRUE(stack().empty());

    // Main -> multiplayer -> lobby -> game, each pushed; back from the game pops the lobby
    // and does not push the game.
    for (ModeType type : { ModeType::menuMultiplayerServer, ModeType::menuConfigureSeats, ModeType::game })
    {
        mManager.requestMode(type, true);
        update();
    }
    EXPECT_EQ((std::vector<ModeType> { ModeType::menuMain, ModeType::menuMultiplayerServer, ModeType::menuConfigureSeats }),
        stack());
    mManager.requestPreviousMode();
    update();
    EXPECT_EQ(ModeType::menuConfigureSeats, mManager.getCurrentModeType());
    EXPECT_EQ((std::vector<ModeType> { ModeType::menuMain, ModeType::menuMultiplayerServer }), stack());

    // Quitting to the main menu, even with push, clears the stack.
    mManager.requestMode(ModeType::menuMain, true);
    update();
    EXPECT_TRUE(stack().empty());

    // Back with an empty stack builds the main menu (from another mode).
    mManager.requestMode(ModeType::menuReplay, false);
    update();
    mManager.requestPreviousMode();
    update();
    EXPECT_EQ(ModeType::menuMain, mManager.getCurrentModeType());
}

TEST(ModeManagerLifeTest, DestroyingTheManagerDeletesTheModeWithoutDeactivating)
{
    Journal journal;
    {
        JournalModeManager manager(journal);
        manager.update(Ogre::FrameEvent { 0.0f, 0.0f });
        journal.clear();
    }
    EXPECT_EQ((Journal { "delete 2" }), journal);
}

namespace
{
int gRegisteredModesBuilt = 0;

// A screen kind registered the way every screen's file registers itself.
class RegisteredMode : public AbstractApplicationMode
{
public:
    explicit RegisteredMode(ModeManager* manager) : AbstractApplicationMode(manager, ModeType::menuReplay)
    {
        ++gRegisteredModesBuilt;
    }
    void activate() override { takeInputFocus(); }
};

// Serves two kinds: the factory passes the kind it was registered for.
class TwoKindMode : public AbstractApplicationMode
{
public:
    TwoKindMode(ModeManager* manager, ModeType type) : AbstractApplicationMode(manager, type) {}
    void activate() override {}
};
}

TEST(ModeManagerLifeTest, RegisteredFactoriesBuildTheScreensAndUnregisteredKindsLeaveNoMode)
{
    // Take the real screens of these kinds out of the table for the test, then put them back.
    const ModeType kinds[] = { ModeType::menuMain, ModeType::menuReplay, ModeType::menuMasterServerHost };
    std::vector<const ModeFactory*> saved;
    for (ModeType kind : kinds)
    {
        saved.push_back(ModeManager::getFactory(kind));
        if (saved.back() != nullptr)
            ModeManager::unregisterFactory(saved.back());
    }

    {
        ModeManager manager(nullptr, nullptr);
        manager.update(Ogre::FrameEvent { 0.0f, 0.0f });
        EXPECT_EQ(nullptr, manager.getCurrentMode());
        EXPECT_EQ(ModeType::none, manager.getRequestedModeType());

        {
            const ModeRegistration<RegisteredMode, ModeType::menuReplay> replay;
            const ModeRegistration<TwoKindMode, ModeType::menuMasterServerHost> host;
            manager.requestMode(ModeType::menuReplay, true);
            manager.update(Ogre::FrameEvent { 0.0f, 0.0f });
            EXPECT_EQ(1, gRegisteredModesBuilt);
            EXPECT_EQ(ModeType::menuReplay, manager.getCurrentModeType());
            manager.requestMode(ModeType::menuMasterServerHost, true);
            manager.update(Ogre::FrameEvent { 0.0f, 0.0f });
            EXPECT_EQ(ModeType::menuMasterServerHost, manager.getCurrentModeType());
        }
        // The registrations went with their scope.
        EXPECT_EQ(nullptr, ModeManager::getFactory(ModeType::menuReplay));
    }

    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i] != nullptr)
            ModeManager::registerFactory(saved[i]);
}
