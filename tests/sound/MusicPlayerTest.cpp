/*
 * Drives the music player over two one-second tones in a temporary folder and checks its loading,
 * its choice of track and its volume fades. The fixture writes the tones before each test; the
 * tests then build a player, ask for tracks with play and stop, and move time on with update. Full
 * volume is 25 and a fade moves 10 units a second, so the expected volumes follow from the seconds
 * passed to update. A track's state and volume outlast a change of track, so the steps of a test
 * depend on the ones before them.
 */
#include "sound/MusicPlayer.h"

#include "SoundTestSupport.h"
#include "TestSupport.h"

#include "../fixtures/defs/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using State = MusicTrack::State;

class MusicPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its files.
        ASSERT_TRUE(writeToneFile(mDir.path() + "A.ogg", 1.0f, 220.0f));
        ASSERT_TRUE(writeToneFile(mDir.path() + "B.ogg", 1.0f, 330.0f));
    }

    std::unique_ptr<MusicPlayer> makePlayer(std::vector<std::string> names)
    {
        return std::make_unique<MusicPlayer>(mDir.path(), std::make_shared<std::vector<std::string>>(std::move(names)));
    }

    // The players are locals of the tests, so they are gone before the log capture and the folder
    // are.
    LogCapture mLog;
    TestSupport::TempDir mDir;
};

TEST_F(MusicPlayerTest, LoadsTheTracksThatOpenAndLogsTheOutcome)
{
    {
        // A missing file and a duplicate name are dropped; the first of two equal names stays.
        auto player = makePlayer({"A.ogg", "missing.ogg", "B.ogg", "A.ogg"});
        EXPECT_TRUE(player->isLoaded());
        EXPECT_EQ((std::vector<std::string>{"A.ogg", "B.ogg"}), player->getTrackNames());
        EXPECT_EQ(State::stopped, player->getTrackState("A.ogg"));
        EXPECT_FLOAT_EQ(25.0f, player->getTrackVolume("A.ogg"));
        const auto infos = mLog.at(LogLevel::normal);
        EXPECT_EQ("Loading music...", infos.front());
        EXPECT_NE(infos.end(), std::find(infos.begin(), infos.end(), "Loading: missing.ogg"));
        EXPECT_EQ("Music loading done", infos.back());
        // A file that cannot be opened shows up only as a "Loading:" line, not as a problem.
        EXPECT_TRUE(mLog.problems().empty());
        // A second player while one exists is refused.
        EXPECT_THROW(makePlayer({"A.ogg"}), std::runtime_error);
    }
    // The end of the block destroyed the first player, which is what lets a new one be built here.
    mLog.clear();
    auto empty = makePlayer({"missing.ogg"});
    EXPECT_FALSE(empty->isLoaded());
    EXPECT_EQ("No music files loaded... no music will be played", mLog.at(LogLevel::normal).back());
    // With no track loaded these calls must do no harm, and play must not make the name current.
    empty->play("missing.ogg");
    empty->stop();
    empty->update(1.0f);
    EXPECT_FALSE(empty->isPlaying());
    EXPECT_TRUE(empty->getCurrentTrack().empty());
}

TEST_F(MusicPlayerTest, NullTrackListLoadsNothing)
{
    // The list comes through a shared pointer, so it can be null; that counts as no tracks.
    MusicPlayer player(mDir.path(), nullptr);
    EXPECT_FALSE(player.isLoaded());
}

TEST_F(MusicPlayerTest, FirstPlayIsAtFullVolumeAndCrossFadesToTheNextTrack)
{
    auto player = makePlayer({"A.ogg", "B.ogg"});
    player->play("A.ogg");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ("A.ogg", player->getCurrentTrack());
    EXPECT_EQ(State::fadingIn, player->getTrackState("A.ogg"));
    // A track that never played keeps its initial full volume: the next frame reaches it,
    // even a frame of no time.
    player->update(0.0f);
    EXPECT_EQ(State::playing, player->getTrackState("A.ogg"));
    EXPECT_FLOAT_EQ(25.0f, player->getTrackVolume("A.ogg"));

    // Asking again for the playing track changes nothing.
    player->play("A.ogg");
    EXPECT_EQ(State::playing, player->getTrackState("A.ogg"));

    player->play("B.ogg");
    EXPECT_EQ("B.ogg", player->getCurrentTrack());
    EXPECT_EQ(State::fadingOut, player->getTrackState("A.ogg"));
    EXPECT_EQ(State::fadingIn, player->getTrackState("B.ogg"));
    // 25 - 1.0 * 10 = 15, and the next frame of 1.4 seconds takes off 14 more, leaving 1.
    player->update(1.0f);
    EXPECT_FLOAT_EQ(15.0f, player->getTrackVolume("A.ogg"));
    EXPECT_EQ(State::fadingOut, player->getTrackState("A.ogg"));
    player->update(1.4f);
    EXPECT_FLOAT_EQ(1.0f, player->getTrackVolume("A.ogg"));
    // A frame of no time changes no volume.
    player->update(0.0f);
    EXPECT_FLOAT_EQ(1.0f, player->getTrackVolume("A.ogg"));
    player->update(0.1f);
    EXPECT_EQ(State::stopped, player->getTrackState("A.ogg"));
    EXPECT_FLOAT_EQ(0.0f, player->getTrackVolume("A.ogg"));
    // B had never played, so it began at 25 and had no silence to climb from.
    EXPECT_EQ(State::playing, player->getTrackState("B.ogg"));

    // Back to A: it fades in from silence at 10 units a second.
    player->play("A.ogg");
    EXPECT_EQ(State::fadingIn, player->getTrackState("A.ogg"));
    player->update(0.5f);
    EXPECT_FLOAT_EQ(5.0f, player->getTrackVolume("A.ogg"));
    EXPECT_FLOAT_EQ(20.0f, player->getTrackVolume("B.ogg"));
    // A very long frame finishes every fade at once.
    player->update(100.0f);
    // 100 seconds would be 1000 units; the volumes stop at 25 and at 0 instead.
    EXPECT_EQ(State::playing, player->getTrackState("A.ogg"));
    EXPECT_FLOAT_EQ(25.0f, player->getTrackVolume("A.ogg"));
    EXPECT_EQ(State::stopped, player->getTrackState("B.ogg"));
}

TEST_F(MusicPlayerTest, StopFadesOutAndTheSameTrackFadesBackFromWhereItWas)
{
    auto player = makePlayer({"A.ogg"});
    player->play("A.ogg");
    player->update(0.1f);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    // The stopped track stays the current one while it fades, so only isPlaying tells the
    // difference.
    EXPECT_EQ("A.ogg", player->getCurrentTrack());
    EXPECT_EQ(State::fadingOut, player->getTrackState("A.ogg"));
    player->update(1.0f);
    EXPECT_FLOAT_EQ(15.0f, player->getTrackVolume("A.ogg"));

    player->play("A.ogg");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(State::fadingIn, player->getTrackState("A.ogg"));
    player->update(0.5f);
    // 15 + 0.5 * 10 = 20: the fade turns round at the volume it had reached, with no jump to 0 or
    // 25.
    EXPECT_FLOAT_EQ(20.0f, player->getTrackVolume("A.ogg"));

    // Stopping twice is the same as once.
    player->stop();
    player->stop();
    EXPECT_EQ(State::fadingOut, player->getTrackState("A.ogg"));
}

TEST_F(MusicPlayerTest, UnknownTrackOnlyFadesOutWhatPlayed)
{
    auto player = makePlayer({"A.ogg", "B.ogg"});
    player->play("A.ogg");
    player->update(0.1f);
    player->play("nothing.ogg");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ("A.ogg", player->getCurrentTrack());
    EXPECT_EQ(State::fadingOut, player->getTrackState("A.ogg"));
    EXPECT_EQ(State::stopped, player->getTrackState("B.ogg"));
    // Three seconds are worth 30 units, more than the 25 there were, so the fade is over.
    player->update(3.0f);
    EXPECT_EQ(State::stopped, player->getTrackState("A.ogg"));
}
}
