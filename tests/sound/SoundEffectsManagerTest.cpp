/*
 * Builds a small tree of sound files and checks how the manager groups them into families, places
 * spatial sounds and queues relative ones. A spatial family is named by the folder path below
 * Spatial; a relative one has the voice, Default or Other, in front. A spatial sound in range
 * starts at once, while relative sounds wait in a queue that setListenerPosition moves on, so the
 * tests stop a sound by hand and then call that method to play the part of the next frame. A
 * second manager is refused while one exists, so a test keeps to one at a time.
 */
#include "sound/SoundEffectsManager.h"

#include "SoundTestSupport.h"
#include "TestSupport.h"

#include "../fixtures/defs/LogCapture.h"

#include "utils/ConfigManager.h"
#include "utils/Random.h"

#include <SFML/Audio/Listener.hpp>
#include <SFML/Audio/Sound.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Compares whole lines, so the expected text must be complete, paths and doubled slashes included.
bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The names come out in the sorted order of the map, so the expected lists must be sorted too.
std::vector<std::string> keys(const std::map<std::string, std::vector<GameSound*>>& families)
{
    std::vector<std::string> names;
    for (const auto& family : families)
        names.push_back(family.first);
    return names;
}

class SoundEffectsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed keeps draws from Random the same in each run, whatever ran before.
        Random::setSeed(7);
        const std::string& s = mDir.path();
        // Covers a family of two files, a nested folder, a file loose in the root, and GoalMet in
        // both voices so that the chosen voice can be told from the file played.
        for (const char* file : {"Spatial/Game/ClaimTile/a.ogg", "Spatial/Game/ClaimTile/b.ogg",
                 "Spatial/Parent/Child/x.ogg", "Spatial/loose.ogg", "Spatial/Traps/Cannon/Fire/boom.ogg",
                 "Relative/Default/Interface/Click/click.ogg", "Relative/Default/Keeper/GoalMet/met.ogg",
                 "Relative/Other/Keeper/GoalMet/other.ogg", "Relative/Default/Keeper/Lost/lost.ogg"})
            ASSERT_TRUE(writeToneFile(s + file));
        // A file that is no sound, and a file of another kind in a family folder.
        boost::filesystem::create_directories(s + "Spatial/Broken");
        // The extension is right and only the content is wrong, so the file is picked up and fails
        // when it is loaded.
        TestSupport::writeFile(s + "Spatial/Broken/bad.ogg", "not a sound");
        // This one is a real tone, so if it were taken by mistake it would load and ClaimTile
        // would count three sounds instead of two.
        ASSERT_TRUE(writeToneFile(s + "Spatial/Game/ClaimTile/ignored.wav"));
        // The voice "Other": a family whose only file does not load, and a folder without
        // sound files (no family at all).
        boost::filesystem::create_directories(s + "Relative/Other/Interface/Click");
        TestSupport::writeFile(s + "Relative/Other/Interface/Click/bad.ogg", "not a sound");
        boost::filesystem::create_directories(s + "Relative/Other/Keeper/Lost");
        // The SFML listener is global to the process, so a position set by an earlier test would
        // otherwise carry over.
        sf::Listener::setPosition(0.0f, 0.0f, 0.0f);
    }

    std::unique_ptr<SoundEffectsManager> makeManager()
    {
        return std::make_unique<SoundEffectsManager>(mDir.path(), std::vector<std::string>{"Default", "Other"});
    }

    // EXPECT is used because ASSERT cannot stand in a function that returns a value. An empty
    // family therefore gives null, which the caller has to check.
    static GameSound* only(const std::vector<GameSound*>& sounds)
    {
        EXPECT_EQ(1u, sounds.size());
        return sounds.empty() ? nullptr : sounds.front();
    }

    LogCapture mLog;
    TestSupport::TempDir mDir;
};

TEST_F(SoundEffectsManagerTest, FamiliesAreTheFoldersThatHoldSounds)
{
    auto manager = makeManager();
    // "Broken" is listed although nothing in it loaded: the file's presence makes the family.
    // "Parent" is absent because it holds only a folder.
    EXPECT_EQ((std::vector<std::string>{"Broken", "Game/ClaimTile", "Parent/Child", "Traps/Cannon/Fire"}),
        keys(manager->getSpatialFamilies()));
    EXPECT_EQ((std::vector<std::string>{"Default/Interface/Click", "Default/Keeper/GoalMet", "Default/Keeper/Lost",
                  "Other/Interface/Click", "Other/Keeper/GoalMet"}),
        keys(manager->getRelativeFamilies()));
    EXPECT_EQ(2u, manager->getSpatialFamilies().at("Game/ClaimTile").size());
    // The broken file leaves its family empty.
    EXPECT_TRUE(manager->getSpatialFamilies().at("Broken").empty());
    // The root already ends in a slash and the family path is joined with another, hence the
    // doubled slash in the logged names.
    EXPECT_TRUE(contains(mLog.criticals(), "Cannot load sound=" + mDir.path() + "Spatial//Broken/bad.ogg"));
    EXPECT_TRUE(contains(mLog.at(LogLevel::normal),
        "Sound loaded family=Game/ClaimTile, filename=" + mDir.path() + "Spatial//Game/ClaimTile/a.ogg"));
    // Four spatial sounds (a, b, x, boom) and four relative ones (click, met, other, lost). The
    // loose file, the wav and the two broken files are not cached.
    EXPECT_EQ(8u, manager->getCachedSoundCount());

    // The cache gives one sound per file and kind.
    const std::string file = mDir.path() + "Spatial//Game/ClaimTile/a.ogg";
    // The path is spelled as the manager logged it, doubled slash included, so that it names the
    // sound already loaded.
    GameSound* spatial = manager->createSound(file, true);
    EXPECT_EQ(spatial, manager->createSound(file, true));
    GameSound* relative = manager->createSound(file, false);
    EXPECT_NE(spatial, relative);
    EXPECT_TRUE(relative->mSound->isRelativeToListener());
    EXPECT_FALSE(spatial->mSound->isRelativeToListener());
    EXPECT_FLOAT_EQ(3.0f, spatial->mSound->getAttenuation());
    EXPECT_EQ(nullptr, manager->createSound(mDir.path() + "none.ogg", true));
}

TEST_F(SoundEffectsManagerTest, MissingSoundsFolderGivesNoFamilies)
{
    SoundEffectsManager manager(mDir.path() + "nowhere/", {"Default"});
    EXPECT_TRUE(manager.getSpatialFamilies().empty());
    EXPECT_TRUE(manager.getRelativeFamilies().empty());
    EXPECT_TRUE(contains(mLog.at(LogLevel::normal), "Could not find sounds in directory=" + mDir.path() + "nowhere/Spatial/"));
    // Playing from a manager without families must do no harm and must leave the queue empty.
    manager.playSpatialSound("Game/ClaimTile", 0, 0, 0);
    manager.playRelativeSound("Interface/Click");
    EXPECT_TRUE(manager.getRelativeQueue().empty());
}

TEST_F(SoundEffectsManagerTest, SpatialSoundPlaysOnlyNearTheListener)
{
    auto manager = makeManager();
    // The family has one file, so the sound that will play is known without regard to any random
    // choice.
    GameSound* boom = only(manager->getSpatialFamilies().at("Traps/Cannon/Fire"));
    ASSERT_NE(nullptr, boom);
    // Listener at height 10: heard within a horizontal radius of sqrt(200).
    manager->setListenerPosition(Ogre::Vector3(0, 0, 10), Ogre::Quaternion::IDENTITY);
    // 15 * 15 = 225 is beyond 200, so nothing starts; below, 14 * 14 = 196 is within it.
    manager->playSpatialSound("Traps/Cannon/Fire", 15.0f, 0.0f, 2.5f);
    EXPECT_EQ(sf::Sound::Stopped, boom->mSound->getStatus());
    manager->playSpatialSound("Traps/Cannon/Fire", 14.0f, 0.0f, 2.5f);
    EXPECT_EQ(sf::Sound::Playing, boom->mSound->getStatus());
    EXPECT_FLOAT_EQ(14.0f, boom->mSound->getPosition().x);
    // Asked again while it plays, the one sound starts over at the new place.
    manager->playSpatialSound("Traps/Cannon/Fire", 3.0f, 4.0f, 2.5f);
    EXPECT_EQ(sf::Sound::Playing, boom->mSound->getStatus());
    EXPECT_FLOAT_EQ(3.0f, boom->mSound->getPosition().x);
    EXPECT_FLOAT_EQ(4.0f, boom->mSound->getPosition().y);
    // Only the broken files of the set-up were logged.
    EXPECT_EQ(2u, mLog.criticals().size());
}

TEST_F(SoundEffectsManagerTest, UnknownOrEmptySpatialFamiliesAreLogged)
{
    auto manager = makeManager();
    // Drops the lines logged while loading, so that the exact list below holds just what the four
    // calls logged.
    mLog.clear();
    manager->playSpatialSound("Game/Nothing", 0, 0, 0);
    // A family that exists but has no loaded sound gets its own message, unlike an unknown name.
    manager->playSpatialSound("Broken", 0, 0, 0);
    // ".ogg" files lying directly in the root belong to no family; "Parent" holds only a folder.
    manager->playSpatialSound("loose.ogg", 0, 0, 0);
    manager->playSpatialSound("Parent", 0, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"Couldn't find sound family=Game/Nothing", "No sound found for sound family=Broken",
                  "Couldn't find sound family=loose.ogg", "Couldn't find sound family=Parent"}),
        mLog.criticals());
}

TEST_F(SoundEffectsManagerTest, RelativeSoundsPlayOneAfterAnother)
{
    auto manager = makeManager();
    // Relative names are given without a voice; the manager puts it in front.
    manager->playRelativeSound("Interface/Click");
    manager->playRelativeSound("Keeper/GoalMet");
    manager->playRelativeSound("Keeper/Lost");
    // Fatal, because the next lines dereference the front, second and last entries.
    ASSERT_EQ(3u, manager->getRelativeQueue().size());
    GameSound* click = manager->getRelativeQueue().front();
    GameSound* met = *std::next(manager->getRelativeQueue().begin());
    GameSound* lost = manager->getRelativeQueue().back();
    EXPECT_EQ(sf::Sound::Playing, click->mSound->getStatus());
    EXPECT_EQ(sf::Sound::Stopped, met->mSound->getStatus());

    // While the first plays, frames change nothing.
    manager->setListenerPosition(Ogre::Vector3(1, 2, 3), Ogre::Quaternion::IDENTITY);
    EXPECT_EQ(3u, manager->getRelativeQueue().size());
    // The listener follows the camera and looks along its -Z.
    EXPECT_FLOAT_EQ(3.0f, sf::Listener::getPosition().z);
    EXPECT_FLOAT_EQ(-1.0f, sf::Listener::getDirection().z);

    // The first has ended: the next frame starts the second, and only it.
    click->mSound->stop();
    // The queue now reads click, met, lost, click, with the same GameSound in it twice. Adding to
    // a queue that is not empty starts nothing, even though its front has already ended.
    manager->playRelativeSound("Interface/Click");
    EXPECT_EQ(4u, manager->getRelativeQueue().size());
    EXPECT_EQ(sf::Sound::Stopped, click->mSound->getStatus());
    manager->setListenerPosition(Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
    // One frame removes the ended front and starts met; lost has to wait for a later frame.
    ASSERT_EQ(3u, manager->getRelativeQueue().size());
    EXPECT_EQ(met, manager->getRelativeQueue().front());
    EXPECT_EQ(sf::Sound::Playing, met->mSound->getStatus());
    EXPECT_EQ(sf::Sound::Stopped, lost->mSound->getStatus());

    met->mSound->stop();
    manager->setListenerPosition(Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
    EXPECT_EQ(lost, manager->getRelativeQueue().front());
    EXPECT_EQ(sf::Sound::Playing, lost->mSound->getStatus());
    lost->mSound->stop();
    manager->setListenerPosition(Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
    // This is the second entry of the same object, which can be started again after its first run.
    EXPECT_EQ(click, manager->getRelativeQueue().front());
    click->mSound->stop();
    manager->setListenerPosition(Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
    EXPECT_TRUE(manager->getRelativeQueue().empty());
}

TEST_F(SoundEffectsManagerTest, RelativeSoundsUseTheChosenVoiceElseDefault)
{
    boost::filesystem::create_directories(mDir.path() + "Relative/Default");
    // The user's file lies in the temporary folder, so the setting touches no real configuration.
    // The object is declared before the manager and so outlives it.
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", mDir.path());
    ASSERT_TRUE(config.setUserSetting(UserConfig::game, UserConfig::KEEPER_VOICE, "Other"));
    auto manager = makeManager();
    mLog.clear();

    struct Case
    {
        const char* mFamily;
        const char* mFile; // empty: nothing queued
    };
    const Case cases[] = {
        {"Keeper/GoalMet", "Relative/Other/Keeper/GoalMet/other.ogg"},
        {"Interface/Click", ""},  // "Other" has the family, but no sound of it loaded: silence
        {"Keeper/Lost", "Relative/Default/Keeper/Lost/lost.ogg"}, // "Other" has no such family
        {"Keeper/Victory", ""},   // nobody has it
    };
    // No frame runs in the loop, so nothing leaves the queue and its size is the number of sounds
    // queued so far.
    size_t queued = 0;
    for (const Case& c : cases)
    {
        manager->playRelativeSound(c.mFamily);
        if (c.mFile[0] == '\0')
        {
            EXPECT_EQ(queued, manager->getRelativeQueue().size()) << c.mFamily;
            continue;
        }
        ++queued;
        ASSERT_EQ(queued, manager->getRelativeQueue().size()) << c.mFamily;
        // Both sides are normalised because the manager's paths can hold doubled slashes; the
        // comparison is by file, not by spelling.
        const std::string expected = boost::filesystem::path(mDir.path() + c.mFile).lexically_normal().string();
        EXPECT_EQ(expected, boost::filesystem::path(manager->getRelativeQueue().back()->mFileName).lexically_normal().string());
    }
    // The silent Interface/Click case logs nothing critical; only the family that no voice has
    // does.
    EXPECT_EQ((std::vector<std::string>{"Couldn't find sound family=Keeper/Victory"}), mLog.criticals());
}

TEST_F(SoundEffectsManagerTest, DefaultConstructorReadsFoldersAndVoicesFromTheServices)
{
    // Without the services the manager still comes up, with nothing to play.
    SoundEffectsManager manager;
    EXPECT_TRUE(manager.getRelativeFamilies().empty());
    // The manager above is still alive, so a second one is refused by the default constructor as
    // well.
    EXPECT_THROW(SoundEffectsManager(), std::runtime_error);
}
}
