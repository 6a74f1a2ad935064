// The group timeline on a fake clock: steps that finish at once or after some frames, the
// loop back to the repeat mark (one lap per frame at most), freeing before the current step
// on reset and stop, and sync events between groups. A "Probe" kind registered by the test
// writes what happens to it into a journal; Wait, SyncPost and SyncWait are the game's own.
#include "TestSupport.h"

#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneGroup.h"
#include "renderscene/RenderSceneManager.h"
#include "renderscene/RenderSceneMenu.h"

#include <gtest/gtest.h>

#include <istream>
#include <sstream>

namespace
{
std::vector<std::string> journal;

//! "Probe name frames": finishes at activation when frames is 0, else at its frames-th
//! update after each activation. Logs "+name" (activate), "name" (update), "-name" (free).
class Probe : public RenderScene
{
public:
    static constexpr const char* Keyword = "Probe";

    bool activate(CameraManager*, RenderManager*) override
    {
        journal.push_back("+" + mName);
        mUpdates = 0;
        return mFrames == 0;
    }
    bool update(CameraManager*, RenderManager*, Ogre::Real) override
    {
        journal.push_back(mName);
        return ++mUpdates >= mFrames;
    }
    void freeResources(CameraManager*, RenderManager*) override { journal.push_back("-" + mName); }
    std::string getModifierName() const override { return Keyword; }
    bool importFromStream(std::istream& is) override { return static_cast<bool>(is >> mName >> mFrames); }

private:
    std::string mName;
    int mFrames = 0;
    int mUpdates = 0;
};

class RenderSceneTimelineTest : public ::testing::Test
{
protected:
    RenderSceneTimelineTest() { journal.clear(); }

    void read(const std::string& text)
    {
        TestSupport::writeFile(mTemp.path() + "scene.cfg", text);
        mMenu.readSceneMenu(mTemp.path() + "scene.cfg");
    }

    //! What the journal got since the last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(journal);
        return out;
    }

    //! One frame of dt seconds; returns what happened in it.
    std::vector<std::string> frame(float dt = 0.25f)
    {
        mMenu.updateMenu(nullptr, nullptr, dt);
        return take();
    }

    const RenderSceneGroup& group(std::size_t i) const { return *mMenu.getGroups().at(i); }

    RenderSceneRegistration<RenderSceneFactoryOf<Probe>> mProbe;
    TestSupport::TempDir mTemp;
    RenderSceneMenu mMenu;
};

using Events = std::vector<std::string>;
} // namespace

TEST_F(RenderSceneTimelineTest, StepsRunOneAfterTheOtherAndTheGroupEnds)
{
    read("[RenderSceneGroup]\nProbe A 0\nProbe B 2\nProbe C 0\nProbe D 1\n[/RenderSceneGroup]\n");
    mMenu.resetMenu(nullptr, nullptr);
    // A finishes at once, so B starts in the same call.
    EXPECT_EQ(take(), (Events{"+A", "+B"}));
    EXPECT_EQ(group(0).getCurrentIndex(), 1u);
    EXPECT_EQ(frame(), (Events{"B"}));
    EXPECT_EQ(frame(), (Events{"B", "+C", "+D"}));
    EXPECT_EQ(frame(), (Events{"D"}));
    EXPECT_EQ(group(0).getCurrentIndex(), 4u);
    // Run out, no loop: nothing more.
    EXPECT_EQ(frame(), Events{});
    EXPECT_EQ(frame(), Events{});

    // A stop frees every step before the current one, the last first.
    mMenu.freeMenu(nullptr, nullptr);
    EXPECT_EQ(take(), (Events{"-D", "-C", "-B", "-A"}));
    EXPECT_EQ(group(0).getCurrentIndex(), 0u);
    mMenu.freeMenu(nullptr, nullptr);
    EXPECT_EQ(take(), Events{});
}

TEST_F(RenderSceneTimelineTest, AResetFreesBeforeTheCurrentStepOnlyAndStartsAgain)
{
    read("[RenderSceneGroup]\nProbe A 0\nProbe B 0\nProbe C 3\nProbe D 0\n[/RenderSceneGroup]\n");
    mMenu.resetMenu(nullptr, nullptr);
    EXPECT_EQ(take(), (Events{"+A", "+B", "+C"}));
    frame();
    // C is running: it is not freed, A and B are.
    mMenu.resetMenu(nullptr, nullptr);
    EXPECT_EQ(take(), (Events{"-B", "-A", "+A", "+B", "+C"}));
    // C starts anew: three more frames.
    EXPECT_EQ(frame(), Events{"C"});
    EXPECT_EQ(frame(), Events{"C"});
    EXPECT_EQ(frame(), (Events{"C", "+D"}));
}

TEST_F(RenderSceneTimelineTest, ALoopGoesBackToItsMarkOneLapAFrameAtMost)
{
    read("[RenderSceneGroup]\n"
         "Probe Intro 0\n"
         "*Repeat\n"
         "Probe Walk 2\n"
         "Probe Turn 0\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "*Repeat\n"
         "Probe Tick 0\n"
         "Probe Tock 0\n"
         "[/RenderSceneGroup]\n");
    mMenu.resetMenu(nullptr, nullptr);
    // The second group finishes at once; its loop waits for the next frame.
    EXPECT_EQ(take(), (Events{"+Intro", "+Walk", "+Tick", "+Tock"}));
    EXPECT_EQ(frame(), (Events{"Walk", "+Tick", "+Tock"}));
    EXPECT_EQ(frame(), (Events{"Walk", "+Turn", "+Tick", "+Tock"}));
    // Back to the mark without freeing; the loop's first step is activated, not updated.
    EXPECT_EQ(frame(), (Events{"+Walk", "+Tick", "+Tock"}));
    EXPECT_EQ(frame(), (Events{"Walk", "+Tick", "+Tock"}));
    EXPECT_EQ(group(0).getCurrentIndex(), 1u);

    // Stopped inside the loop: Intro (before the current step) is freed; a loop step after
    // it keeps what an earlier lap made (Turn is not freed).
    mMenu.freeMenu(nullptr, nullptr);
    EXPECT_EQ(take(), (Events{"-Intro", "-Tock", "-Tick"}));
}

TEST_F(RenderSceneTimelineTest, WaitCountsSecondsOnTheClockGiven)
{
    read("[RenderSceneGroup]\n"
         "*Repeat\n"
         "Wait 1\n"
         "Probe Beat 0\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "Wait 0\n"
         "Probe Zero 0\n"
         "Wait -1\n"
         "Probe Negative 0\n"
         "[/RenderSceneGroup]\n");
    mMenu.resetMenu(nullptr, nullptr);
    EXPECT_EQ(take(), Events{});
    // A wait of 0 lasts until the next frame; a negative one not at all.
    std::vector<int> beats;
    for (int i = 1; i <= 15; ++i)
    {
        Events events = frame(0.25f);
        if (i == 1)
        {
            EXPECT_EQ(events, (Events{"+Zero", "+Negative"}));
        }
        for (const std::string& event : events)
            if (event == "+Beat")
                beats.push_back(i);
    }
    // Four frames of 0.25 s make a second; restarting the loop takes a frame of its own.
    EXPECT_EQ(beats, (std::vector<int>{4, 9, 14}));
}

TEST_F(RenderSceneTimelineTest, SyncEventsReleaseWaitersOfEveryGroup)
{
    read("[RenderSceneGroup]\n"
         "SyncWait go\n"
         "Probe Early 0\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "Wait 0.5\n"
         "SyncPost go\n"
         "Probe Poster 0\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "SyncWait go\n"
         "Probe Late 0\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "SyncWait other\n"
         "Probe Other 0\n"
         "[/RenderSceneGroup]\n");
    mMenu.resetMenu(nullptr, nullptr);
    EXPECT_EQ(frame(), Events{});
    // The post releases both waiters: the later group's finishes in the same frame, the
    // earlier group's (already updated) in the next; another event's waiter stays.
    EXPECT_EQ(frame(), (Events{"+Poster", "+Late"}));
    EXPECT_EQ(frame(), Events{"+Early"});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame(), Events{});
}

TEST_F(RenderSceneTimelineTest, APostBeforeAWaiterStartsDoesNotReleaseIt)
{
    read("[RenderSceneGroup]\n"
         "SyncWait go\n"
         "Probe Earlier 0\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "SyncPost go\n"
         "Probe Poster 2\n"
         "SyncWait go\n"
         "Probe Self 0\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "SyncWait go\n"
         "Probe Later 0\n"
         "SyncPost go\n"
         "[/RenderSceneGroup]\n");
    // A post during the reset releases the waiters of the groups reset before it only;
    // the later group arms its waiter after the post and keeps waiting.
    mMenu.resetMenu(nullptr, nullptr);
    EXPECT_EQ(take(), Events{"+Poster"});
    EXPECT_EQ(frame(), (Events{"+Earlier", "Poster"}));
    // The second group's own waiter was armed after its post: it waits too.
    EXPECT_EQ(frame(), Events{"Poster"});
    EXPECT_EQ(frame(), Events{});
    EXPECT_EQ(group(1).getCurrentIndex(), 2u);
    EXPECT_EQ(group(2).getCurrentIndex(), 0u);
}

TEST_F(RenderSceneTimelineTest, GroupsTakeTurnsPostingToEachOther)
{
    // Ping-pong: each group waits for the other's event; the loops keep it going.
    read("[RenderSceneGroup]\n"
         "*Repeat\n"
         "Probe Ping 1\n"
         "SyncPost ping\n"
         "SyncWait pong\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "*Repeat\n"
         "SyncWait ping\n"
         "Probe Pong 1\n"
         "SyncPost pong\n"
         "[/RenderSceneGroup]\n");
    mMenu.resetMenu(nullptr, nullptr);
    Events all = take();
    for (int i = 0; i < 12; ++i)
        for (const std::string& event : frame())
            if (event[0] != '+')
                all.push_back(event);
    // A round takes four frames: each side's step, then each loop's restart.
    EXPECT_EQ(all, (Events{"+Ping", "Ping", "Pong", "Ping", "Pong", "Ping", "Pong"}));
}
