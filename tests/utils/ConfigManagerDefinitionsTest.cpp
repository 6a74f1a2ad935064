/*
 * Runs the ConfigManager on a temporary copy of the game's configuration folder, in which a test
 * can replace single files before start-up. Loading happens in the constructor, so a test first
 * writes its files, then builds the manager, then checks its look-ups and the captured log. Where
 * start-up is meant to end, the fatal handler throws instead, and the test checks the exit status
 * and the order of the critical lines. The cases cover the shipped definitions with their
 * hand-computed values, malformed and duplicate definitions, the recently used levels in the user
 * folder, and the keeper voice folders.
 */
#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"
#include "spawnconditions/SpawnCondition.h"
#include "utils/ConfigManager.h"
#include "utils/Fatal.h"
#include "utils/ResourceManager.h"

#include "../fixtures/defs/LogCapture.h"
#include "ForgedLogText.h"
#include "TestSupport.h"

#include <boost/filesystem.hpp>
#include <boost/program_options.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fs = boost::filesystem;
namespace po = boost::program_options;

namespace
{
// Carries the exit status from the fatal handler out of the constructor to the catch blocks, so
// that the test program goes on running.
struct FatalExit
{
    int status;
};

// Compares whole lines, so an expected text has to be the complete message and not a part of it.
bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

//! A copy of the game's configuration folder in which single files can be replaced, and a
//! ConfigManager built on it; a fatal start-up error becomes a FatalExit exception.
class DefinitionFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before any ConfigManager is built, since the errors to be caught are raised
        // during construction.
        Fatal::setHandler([](int status) { throw FatalExit{status}; });
        mConfigPath = mDir.path() + "config/";
        mSoundsPath = mDir.path() + "sounds/";
        // A missing Default voice folder would add a critical line to each start, which would
        // spoil the tests that compare the log exactly.
        fs::create_directories(mSoundsPath + "Relative/Default");
        resetConfigFolder();
    }

    //! The configuration folder as the game data has it.
    void resetConfigFolder()
    {
        // The old folder is removed first because copy_file refuses to overwrite an existing file,
        // and because a file replaced by an earlier case must not remain.
        fs::remove_all(mConfigPath);
        fs::create_directories(mConfigPath);
        for (const fs::directory_entry& entry : fs::directory_iterator(std::string(BD_DATA_DIR) + "config"))
            fs::copy_file(entry.path(), mConfigPath + entry.path().filename().string());
    }

    void TearDown() override
    {
        // The manager is released before the folder service that was there when it was built. The
        // handler is global to the program, so it is taken out again for the tests that follow.
        mConfig.reset();
        mResources.reset();
        Fatal::setHandler(nullptr);
    }

    // Replaces the whole file. It has to be called after resetConfigFolder, which would discard
    // the change, and before the ConfigManager is built, which reads it.
    void writeConfigFile(const std::string& name, const std::string& content)
    {
        TestSupport::writeFile(mConfigPath + name, content);
    }

    //! Creates the folder service with the user data folder in the temporary folder.
    void createResourceManager()
    {
        // The option is entered by hand as if it had been given on the command line; false marks
        // it as not a default value. This has to run before createConfig in a test that wants the
        // user's copy of the editor settings.
        po::variables_map options;
        options.insert({"appData", po::variable_value(mDir.path() + "user/", false)});
        po::notify(options);
        mResources = std::make_unique<ResourceManager>(options);
    }

    // Follows from the appData option above: the "cfg/" folder below "user/" is where the saved
    // editor settings are found.
    std::string userConfigFolder() const { return mDir.path() + "user/cfg/"; }

    // The new manager is built before the assignment drops the old one, so tests that restart
    // reset mConfig first to avoid two living at once. If construction throws, mConfig keeps what
    // it held.
    void createConfig() { mConfig = std::make_unique<ConfigManager>(mConfigPath, "", mSoundsPath); }

    //! Builds the ConfigManager and expects start-up to end with status 1.
    void expectFatal()
    {
        try
        {
            createConfig();
            FAIL() << "start-up did not fail";
        }
        catch (const FatalExit& e)
        {
            EXPECT_EQ(1, e.status);
        }
    }

    // Declared first and so destroyed last: the folder outlives the log capture and both managers.
    TestSupport::TempDir mDir;
    std::string mConfigPath;
    std::string mSoundsPath;
    LogCapture mLog;
    std::unique_ptr<ResourceManager> mResources;
    std::unique_ptr<ConfigManager> mConfig;
};

// The smallest creature file used here: one class with a mesh and no worker among the classes.
const char* const MINIMAL_CREATURES = "[CreatureDefinitions]\n"
                                      "[Creature] Name Grunt [Stats] MeshName g.mesh [/Stats] [/Creature]\n"
                                      "[/CreatureDefinitions]\n";
}

// Follows the names from one file to another: factions to worker and fighter classes, classes to
// weapons and spawn conditions, and room settings to creature classes.
TEST_F(DefinitionFilesTest, AuthoredFilesLoadCleanAndNameOnlyExistingClasses)
{
    createConfig();
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(mLog.problems().empty()) << mLog.problems().front();

    const ConfigManager& config = *mConfig;
    ASSERT_GE(config.getFactions().size(), 2u);
    std::set<std::string> fighterRoles;
    for (const std::string& faction : config.getFactions())
    {
        const CreatureDefinition* worker = config.getCreatureDefinition(config.getFactionWorkerClass(faction));
        ASSERT_NE(nullptr, worker) << faction;
        EXPECT_TRUE(worker->isWorker());
        EXPECT_FALSE(config.getFactionSpawnPool(faction).empty());
        for (const std::string& className : config.getFactionSpawnPool(faction))
        {
            const CreatureDefinition* def = config.getCreatureDefinition(className);
            ASSERT_NE(nullptr, def) << className;
            // A spawn pool may hold fighters only; the worker comes from the faction's separate
            // worker entry.
            EXPECT_FALSE(def->isWorker()) << className;
        }
    }
    EXPECT_EQ(config.getFactionWorkerClass(config.getFactions().front()), config.getDefaultWorkerClass());

    // Every fighter class comes through some condition, and its weapons exist.
    size_t nbFighters = 0;
    for (const auto& entry : config.getCreatureDefinitions())
    {
        const CreatureDefinition& def = *entry.second;
        // "none" stands for an empty hand; any other name has to be a weapon in the equipment
        // file.
        for (const std::string& weapon : {def.getWeaponSpawnL(), def.getWeaponSpawnR()})
            EXPECT_TRUE(weapon == "none" || config.getWeapon(weapon) != nullptr) << def.getClassName() << " " << weapon;
        // Mesh names are tied to the class name: Cinderblade needs Creature_Cinderblade.mesh and
        // Bed_Cinderblade. Renaming a class therefore means renaming both.
        EXPECT_EQ("Creature_" + def.getClassName() + ".mesh", def.getMeshName());
        EXPECT_EQ("Bed_" + def.getClassName(), def.getBedMeshName());
        // Workers are not required to have a spawn condition, so they are neither checked for one
        // nor counted.
        if (def.isWorker())
            continue;
        ++nbFighters;
        EXPECT_FALSE(config.getCreatureSpawnConditions(&def).empty()) << def.getClassName();
    }
    // A lower bound, so that the loop cannot pass merely because the file holds few or no
    // fighters.
    EXPECT_GE(nbFighters, 6u);

    for (const char* key : {"CryptSpawnClass", "PrisonSpawnClass"})
        EXPECT_NE(nullptr, config.getCreatureDefinition(config.getRoomConfigString(key))) << key;
    EXPECT_EQ(10u, config.getBaseSpawnPoint());
}

// Checks one class that defines its own values and one that inherits from it, so a balance change
// in the data files has to be repeated here.
TEST_F(DefinitionFilesTest, AuthoredClassesMatchHandComputedValues)
{
    createConfig();
    const CreatureDefinition* cinderblade = mConfig->getCreatureDefinition("Cinderblade");
    const CreatureDefinition* basaltguard = mConfig->getCreatureDefinition("Basaltguard");
    ASSERT_NE(nullptr, cinderblade);
    ASSERT_NE(nullptr, basaltguard);

    // Cinderblade: fee 60 + 12 per level; its own affinities and experience table.
    EXPECT_EQ(72, cinderblade->getFee(1));
    // The fee multiplies the level itself: 60 + 30 * 12 = 420. The stats below instead start from
    // their level 1 value and add 29 steps up to level 30.
    EXPECT_EQ(420, cinderblade->getFee(30));
    EXPECT_DOUBLE_EQ(100.0, cinderblade->getXPNeededWhenLevel(1));
    EXPECT_DOUBLE_EQ(4690.0, cinderblade->getXPNeededWhenLevel(28));
    EXPECT_DOUBLE_EQ(5000.0, cinderblade->getXPNeededWhenLevel(29));
    EXPECT_EQ(10, cinderblade->getRoomAffinity(RoomType::trainingHall).mLikeness);
    // A room without an affinity entry is answered with nullRoomType, so callers can tell it from
    // a real entry.
    EXPECT_EQ(RoomType::nullRoomType, cinderblade->getRoomAffinity(RoomType::library).mRoomType);
    CreatureLevelStats c1 = cinderblade->getStatsAtLevel(1);
    CreatureLevelStats c30 = cinderblade->getStatsAtLevel(30);
    EXPECT_DOUBLE_EQ(80.0, c1.mMaxHP);
    EXPECT_DOUBLE_EQ(80.0 + 29 * 14.0, c30.mMaxHP);       // 486
    EXPECT_DOUBLE_EQ(1.1 + 29 * 0.015, c30.mMoveSpeedGround); // 1.535
    EXPECT_DOUBLE_EQ(0.4 + 29 * 0.01, c30.mMoveSpeedLava);    // 0.69
    EXPECT_DOUBLE_EQ(6.0 + 29 * 0.5, c30.mPhysicalDefense);   // 20.5
    EXPECT_DOUBLE_EQ(3.0 + 29 * 0.25, c30.mMagicalDefense);   // 10.25
    EXPECT_DOUBLE_EQ(6.0 + 29 * 0.4, c30.mElementDefense);    // 17.6
    EXPECT_DOUBLE_EQ(0.0, c30.mDigRate);

    // Basaltguard inherits from Cinderblade and overrides what makes it a tank.
    EXPECT_EQ("Cinderblade", basaltguard->getBaseDefinition());
    EXPECT_EQ(130, basaltguard->getFee(1));
    // The two fees fix the formula: (710 - 130) / 29 = 20 per level, which leaves a base of 110.
    EXPECT_EQ(710, basaltguard->getFee(30));
    EXPECT_DOUBLE_EQ(2570.0, basaltguard->getXPNeededWhenLevel(20)); // inherited table
    // The list size and its first entry are checked along with the look-ups by room, so an extra
    // entry or another order is noticed.
    ASSERT_EQ(2u, basaltguard->getRoomAffinities().size());
    EXPECT_EQ(RoomType::trainingHall, basaltguard->getRoomAffinities().front().mRoomType);
    EXPECT_DOUBLE_EQ(1.2, basaltguard->getRoomAffinity(RoomType::arena).mEfficiency);
    EXPECT_EQ(RoomType::nullRoomType, basaltguard->getRoomAffinity(RoomType::casino).mRoomType);
    CreatureLevelStats b1 = basaltguard->getStatsAtLevel(1);
    CreatureLevelStats b30 = basaltguard->getStatsAtLevel(30);
    EXPECT_DOUBLE_EQ(150.0, b1.mMaxHP);
    EXPECT_DOUBLE_EQ(150.0 + 29 * 22.0, b30.mMaxHP);          // 788
    EXPECT_DOUBLE_EQ(0.75 + 29 * 0.01, b30.mMoveSpeedGround); // 1.04
    EXPECT_DOUBLE_EQ(0.4 + 29 * 0.01, b30.mMoveSpeedLava);    // inherited: 0.69
    EXPECT_DOUBLE_EQ(14.0 + 29 * 1.0, b30.mPhysicalDefense);  // 43
    EXPECT_EQ("BasaltShield", basaltguard->getWeaponSpawnL());
    EXPECT_EQ("EmberSword", basaltguard->getWeaponSpawnR());
    // Inherited skills, behaviours and moods, with its own added after them.
    ASSERT_EQ(2u, basaltguard->getCreatureSkills().size());
    // Inherited skills keep the front places, so the order of the list depends on the base class
    // as well as on the class itself.
    EXPECT_EQ("Melee", basaltguard->getCreatureSkills()[0].mName);
    EXPECT_EQ("DefenseSelf", basaltguard->getCreatureSkills()[1].mName);
    EXPECT_EQ(cinderblade->getCreatureBehaviours(), basaltguard->getCreatureBehaviours());
    // Exactly one mood modifier is added to the inherited ones, whereas the behaviours are the
    // same as those of the base.
    EXPECT_EQ(cinderblade->getMoodModifiers().size() + 1, basaltguard->getMoodModifiers().size());
}

// The faction and spawn condition files are emptied along with the creatures because the real ones
// name classes that the minimal file lacks. A spawn condition for an unknown class would end the
// start-up.
TEST_F(DefinitionFilesTest, BuiltInWorkerExistsWithoutTheFile)
{
    writeConfigFile("creatures.cfg", MINIMAL_CREATURES);
    writeConfigFile("factions.cfg", "[Factions]\n");
    writeConfigFile("spawnconditions.cfg", "[SpawnConditions]\n");
    createConfig();
    const CreatureDefinition* worker = mConfig->getCreatureDefinitionDefaultWorker();
    ASSERT_NE(nullptr, worker);
    EXPECT_EQ("DefaultWorker", worker->getClassName());
    EXPECT_TRUE(worker->isWorker());
    EXPECT_EQ("Kobold.mesh", worker->getMeshName());
    // The built-in worker is reached through its own getter and not by name, so it does not appear
    // as a class from the file.
    EXPECT_EQ(nullptr, mConfig->getCreatureDefinition("DefaultWorker"));
    // The default worker class is taken from the factions, so without any faction it is empty even
    // though the built-in worker exists.
    EXPECT_TRUE(mConfig->getDefaultWorkerClass().empty());
}

// A base class is looked up while its child is being read, so Parent has to stand before Child in
// the file.
TEST_F(DefinitionFilesTest, BaseDefinedLaterInTheFileEndsStartUp)
{
    writeConfigFile("creatures.cfg", "[CreatureDefinitions]\n"
                                     "[Creature] Name Child BaseDefinition Parent [/Creature]\n"
                                     "[Creature] Name Parent [Stats] MeshName p.mesh [/Stats] [/Creature]\n"
                                     "[/CreatureDefinitions]\n");
    expectFatal();
    std::vector<std::string> criticals = mLog.criticals();
    EXPECT_TRUE(contains(criticals, "Couldn't find base class Parent"));
    EXPECT_TRUE(contains(criticals, "Invalid Creature classes start format"));
    // The line naming the failed loader comes last, after the more exact reasons.
    EXPECT_EQ("Couldn't read loadCreatureDefinitions", criticals.back());
}

TEST_F(DefinitionFilesTest, DefinitionFileLoadersAcceptAndRefuse)
{
    struct Case
    {
        // One broken file per case: its name, its whole new content, the exact critical line that
        // gives the reason, and the line that closes the log.
        const char* file;
        const char* content;
        const char* critical; // empty: the file loads
        const char* fatal;
    };
    // The contents break off at different depths: a wrong opening tag, a stray word after a
    // complete entry, a missing name or mesh, an unknown base, class or room, and a block that is
    // never closed. An Axe without a mesh, for instance, is reported with its name and an empty
    // mesh name.
    const Case cases[] = {
        {"creatures.cfg", "[CreatureDefinitions]\n[Creature] Name A [/Creature] junk\n",
            "Invalid Creature classes start format. Line was junk", "Couldn't read loadCreatureDefinitions"},
        {"creatures.cfg", "[Creatures]\n", "Invalid Creature classes start format. Line was [Creatures]",
            "Couldn't read loadCreatureDefinitions"},
        {"creatures.cfg", "[CreatureDefinitions]\n[Creature] [Stats] MinHP 3 [/Stats] [/Creature]\n",
            "Cannot have empty creature def name", "Couldn't read loadCreatureDefinitions"},
        {"equipment.cfg", "[EquipmentDefinitions]\n[Equipment] Name Axe [/Equipment]\n",
            "name=Axe, weapon mesh name=", "Couldn't read loadEquipements"},
        {"equipment.cfg", "[Equipment]\n", "Invalid weapon start format. Line was [Equipment]",
            "Couldn't read loadEquipements"},
        {"equipment.cfg", "[EquipmentDefinitions]\n[Equipment] Name A BaseDefinition Nope [/Equipment]\n",
            "Couldn't find base class Nope", "Couldn't read loadEquipements"},
        {"spawnconditions.cfg", "[SpawnCondition]\n",
            "Invalid creature spawn condition start format. Line was [SpawnCondition]",
            "Couldn't read loadSpawnConditions"},
        {"spawnconditions.cfg", "[SpawnConditions] [SpawnCondition] CreatureClass Nobody [/SpawnCondition]\n",
            "nextParam=Nobody", "Couldn't read loadSpawnConditions"},
        {"spawnconditions.cfg", "[SpawnConditions] Junk\n",
            "Invalid creature spawn condition format. Line was Junk", "Couldn't read loadSpawnConditions"},
        {"spawnconditions.cfg",
            "[SpawnConditions] [SpawnCondition] CreatureClass Cinderblade [Condition] Room Nowhere 1 1 "
            "[/Condition] [/SpawnCondition]\n",
            "Invalid creature spawn condition format", "Couldn't read loadSpawnConditions"},
        {"factions.cfg", "[Factions] [Faction] WorkerClass Delver\n",
            "Empty or missing faction name is not allowed", "Couldn't read loadFactions"},
        {"factions.cfg", "[Factions] [Faction] Name A [SpawnPool]\n",
            "Empty or missing WorkerClass name is not allowed", "Couldn't read loadFactions"},
        {"factions.cfg",
            "[Factions] [Faction] Name A WorkerClass Delver [SpawnPool] Cinderblade [/Faction]\n"
            "[Faction] Name B WorkerClass Stoker [SpawnPool] [/SpawnPool] [/Faction] [/Factions]\n",
            "Invalid faction. Line was [Faction]", "Couldn't read loadFactions"},
        {"editor.cfg", "[Capacity] [/Capacity] [FilePath]\n",
            "Invalid EditorSettings start format. Expected [/Capacity] Line was ", "Couldn't read loadEditorSettings"},
        {"editor.cfg", "[FilePath]\n", "Invalid EditorSettings start format. Expected [Capacity] Line was [FilePath]",
            "Couldn't read loadEditorSettings"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + ": " + c.content);
        // Restoring the folder leaves one broken file per case, and clearing the log keeps the
        // lines of the previous case out of the comparison.
        resetConfigFolder();
        mLog.clear();
        writeConfigFile(c.file, c.content);
        expectFatal();
        std::vector<std::string> criticals = mLog.criticals();
        EXPECT_TRUE(contains(criticals, c.critical)) << (criticals.empty() ? "" : criticals.front());
        // Needed before back(), which must not be called on an empty list.
        ASSERT_FALSE(criticals.empty());
        EXPECT_EQ(c.fatal, criticals.back());
        // If a case loads against expectation, its manager is dropped here and does not live on
        // into the next case.
        mConfig.reset();
    }
}

// What a definition, configuration or settings file holds goes into the log as one line of
// its own, read word by word or to the end of its line, whether it ends the start-up or not.
TEST_F(DefinitionFilesTest, FileTextsStayOnTheirOwnLogLine)
{
    using ForgedLogText::IN_LINE;
    using ForgedLogText::IN_WORD;
    const std::string global = TestSupport::readFile(std::string(BD_DATA_DIR) + "config/global.cfg");
    const std::string skillsFile = "Filename\tskills.cfg";
    // Without this check a change to that line in global.cfg would make replace() throw on an npos
    // position and hide the cause.
    ASSERT_NE(std::string::npos, global.find(skillsFile));
    std::string forgedGlobal = global;
    // Only the name of the skills file is exchanged. The rest of global.cfg stays as it is, so
    // loading gets as far as using the forged name.
    forgedGlobal.replace(global.find(skillsFile), skillsFile.size(), "Filename\t" + IN_WORD);
    struct Case
    {
        std::string file; // "": the user's settings
        std::string content;
    };
    // The forged text for single words goes where the loader reads word by word; the nickname is
    // read to the end of its line and takes the line version.
    const Case cases[] = {
        {"creatures.cfg", "[CreatureDefinitions]\n[Creature] Name A [/Creature] " + IN_WORD + "\n"},
        {"skills.cfg", "[Skills] Key " + IN_WORD + " [/Skills]\n"},
        {"tilesets.cfg", IN_WORD + "\n"},
        {"global.cfg", forgedGlobal},
        {"", "[Configuration]\n[Game]\nNickname\t" + IN_LINE + "\n[/Game]\n[/Configuration]\n"},
    };
    for (const Case& c : cases)
    {
        // Cut to 80 characters because one case holds the whole of global.cfg.
        SCOPED_TRACE(c.file + ": " + c.content.substr(0, 80));
        resetConfigFolder();
        mLog.clear();
        std::string userFile;
        if (c.file.empty())
        {
            // The user's settings lie outside the configuration folder and reach the constructor
            // through its second argument.
            userFile = mDir.path() + "config.cfg";
            TestSupport::writeFile(userFile, c.content);
        }
        else
            writeConfigFile(c.file, c.content);
        // Some of these files end the start-up and some may not. Both outcomes are accepted, since
        // the log lines are what is judged.
        try
        {
            mConfig = std::make_unique<ConfigManager>(mConfigPath, userFile, mSoundsPath);
        }
        catch (const FatalExit&)
        {
        }
        std::vector<std::string> messages;
        for (const LogCapture::Line& line : mLog.lines())
            messages.push_back(line.message);
        EXPECT_TRUE(ForgedLogText::quotedOnOneLine(messages));
        mConfig.reset();
    }
}

// Sets out what happens to repeated names, which differs by kind: creatures and weapons answer
// with the first definition, while a repeated faction adds to its pool and replaces its worker.
TEST_F(DefinitionFilesTest, LookUpsFollowFileOrderAndFirstDefinition)
{
    // Besides the repeated Twin, a stray closing tag between two entries and text after the final
    // closing tag are both accepted.
    writeConfigFile("creatures.cfg",
        "[CreatureDefinitions]\n"
        "[Creature] Name Twin [Stats] MeshName first.mesh [/Stats] [/Creature]\n"
        "[/Creature]\n"
        "[Creature] Name Twin [Stats] MeshName second.mesh [/Stats] [/Creature]\n"
        "[Creature] Name Last [Stats] MeshName last.mesh [/Stats] [/Creature]\n"
        "[/CreatureDefinitions] anything after the end\n");
    // The closing [/EquipmentDefinitions] is absent here, and the end of the file is accepted in
    // its place.
    writeConfigFile("equipment.cfg", "[EquipmentDefinitions]\n"
                                     "[Equipment] Name Axe [Stats] MeshName a1.mesh [/Stats] [/Equipment]\n"
                                     "[Equipment] Name Axe [Stats] MeshName a2.mesh [/Stats] [/Equipment]\n");
    // Twin has two blocks whose conditions are collected together, Last has a block with none, and
    // BaseSpawnPoint appears twice: 25 first, then 5.
    writeConfigFile("spawnconditions.cfg", "[SpawnConditions] BaseSpawnPoint 25\n"
                                           "[SpawnCondition] CreatureClass Twin [Condition] Gold 100 1 [/Condition]\n"
                                           "[/SpawnCondition]\n"
                                           "[SpawnCondition] CreatureClass Last [/SpawnCondition]\n"
                                           "[SpawnCondition] CreatureClass Twin [Condition] Room Library 2 3\n"
                                           "[/Condition] [/SpawnCondition] BaseSpawnPoint 5\n");
    writeConfigFile("factions.cfg", "[Factions] [Faction] Name F WorkerClass Twin [SpawnPool] Twin Ghost Last\n"
                                    "[/SpawnPool] [/Faction] [Faction] Name G WorkerClass X [/Faction]\n"
                                    "[Faction] Name F WorkerClass Last [SpawnPool] Twin [/SpawnPool] [/Faction]\n");
    createConfig();
    // The second Twin is dropped, which leaves Twin and Last.
    ASSERT_EQ(2u, mConfig->getCreatureDefinitions().size());
    EXPECT_EQ("first.mesh", mConfig->getCreatureDefinition("Twin")->getMeshName());
    // Class names are matched with regard to case.
    EXPECT_EQ(nullptr, mConfig->getCreatureDefinition("twin"));
    // Unlike creatures, both weapons named Axe stay in the list; the look-up by name returns the
    // first.
    ASSERT_EQ(2u, mConfig->getWeapons().size());
    EXPECT_EQ("a1.mesh", mConfig->getWeapon("Axe")->getMeshName());

    // The later BaseSpawnPoint replaces the earlier one.
    EXPECT_EQ(5u, mConfig->getBaseSpawnPoint());
    const CreatureDefinition* twin = mConfig->getCreatureDefinition("Twin");
    ASSERT_EQ(2u, mConfig->getCreatureSpawnConditions(twin).size());
    // The gold condition stands first, so conditions keep the order of the file even across
    // separate blocks.
    EXPECT_NE(nullptr, dynamic_cast<const SpawnConditionGold*>(mConfig->getCreatureSpawnConditions(twin)[0]));
    EXPECT_TRUE(mConfig->getCreatureSpawnConditions(mConfig->getCreatureDefinition("Last")).empty());
    // A level's own copy of a class keeps the class's conditions.
    CreatureDefinition levelCopy(*twin);
    // The copy has another address and still finds both conditions, so the look-up must not go by
    // pointer.
    EXPECT_EQ(2u, mConfig->getCreatureSpawnConditions(&levelCopy).size());

    // A repeated faction is listed twice, and G, which has no spawn pool, is not listed at all.
    EXPECT_EQ((std::vector<std::string>{"F", "F"}), mConfig->getFactions());
    EXPECT_EQ("Last", mConfig->getFactionWorkerClass("F"));
    // The default worker keeps the class from the first definition of F, although the look-up by
    // faction name now gives Last.
    EXPECT_EQ("Twin", mConfig->getDefaultWorkerClass());
    // The first pool gives Twin and Last, with the unknown Ghost left out, and the second
    // definition of F appends another Twin.
    EXPECT_EQ((std::vector<std::string>{"Twin", "Last", "Twin"}), mConfig->getFactionSpawnPool("F"));
    EXPECT_TRUE(mConfig->getFactionSpawnPool("G").empty());
    EXPECT_TRUE(mConfig->getFactionWorkerClass("G").empty());
    // An unknown class in a spawn pool costs one critical line but does not end the start-up, and
    // the incomplete faction G adds no critical line.
    EXPECT_EQ((std::vector<std::string>{"factionName=F, class=Ghost"}), mLog.criticals());
}

TEST_F(DefinitionFilesTest, EditorSettingsLiveInTheUserFolder)
{
    // The data copy: newest first, with a path that holds blanks; more paths than the capacity.
    writeConfigFile("editor.cfg", "[Capacity]\n2\n[/Capacity]\n[FilePath]\n"
                                  "/levels/my level.level\n/levels/b.level\n/levels/c.level\n[/FilePath]");
    // Has to exist before the ConfigManager so that there is a user folder to save to.
    createResourceManager();
    createConfig();
    boost::circular_buffer<std::string>& ring = mConfig->getRecentlyUsedLevels();
    ASSERT_EQ(2u, ring.size());
    EXPECT_EQ(2u, ring.capacity());
    // The ring runs the opposite way to the file: b stands before c in the file but sits at the
    // back, which is the newer end.
    EXPECT_EQ("/levels/b.level", ring.back()); // the newest kept
    EXPECT_EQ("/levels/c.level", ring.front());

    // The ring is full, so push_back drops the front element, c.level, and leaves b and the new
    // path.
    ring.push_back("/levels/new one.level");
    ASSERT_TRUE(mConfig->saveEditorSettings());
    // Saving walks the ring from back to front so that the file is newest first again. The text is
    // compared exactly, including the lack of a line break at the end.
    EXPECT_EQ("[Capacity]\n2\n[/Capacity]\n[FilePath]\n/levels/new one.level\n/levels/b.level\n[/FilePath]",
        TestSupport::readFile(userConfigFolder() + "editor.cfg"));
    // The game data's copy is left as it was.
    EXPECT_NE(std::string::npos, TestSupport::readFile(mConfigPath + "editor.cfg").find("c.level"));

    // The next start reads the user's copy.
    mConfig.reset();
    createConfig();
    // Iteration goes from oldest to newest, so the saved order appears reversed. The blank in "new
    // one.level" survives saving and loading.
    EXPECT_EQ((std::vector<std::string>{"/levels/b.level", "/levels/new one.level"}),
        std::vector<std::string>(mConfig->getRecentlyUsedLevels().begin(), mConfig->getRecentlyUsedLevels().end()));

    // A broken user copy falls back to the data copy.
    TestSupport::writeFile(userConfigFolder() + "editor.cfg", "garbage");
    mConfig.reset();
    mLog.clear();
    // A broken user copy costs one warning, whereas a broken data copy ends the start-up.
    createConfig();
    EXPECT_EQ(2u, mConfig->getRecentlyUsedLevels().size());
    EXPECT_EQ("/levels/b.level", mConfig->getRecentlyUsedLevels().back());
    EXPECT_EQ(1u, mLog.at(LogLevel::warning).size());

    // A write that fails is reported.
    fs::remove(userConfigFolder() + "editor.cfg");
    // A folder under the file's name cannot be opened for writing, which makes the save fail
    // whatever the user's rights are. The file has to be removed first to free the name.
    fs::create_directories(userConfigFolder() + "editor.cfg");
    mLog.clear();
    EXPECT_FALSE(mConfig->saveEditorSettings());
    EXPECT_EQ(1u, mLog.criticals().size());
}

// The capacity is held to at most 100, so a huge number in the file cannot ask for a huge buffer.
TEST_F(DefinitionFilesTest, EditorSettingsCapacityIsBounded)
{
    struct Case
    {
        const char* capacity;
        size_t expected;
        size_t warnings;
    };
    // 0 and 100 are taken as they are. 4000000000 is too large for a signed 32-bit number and the
    // last value for a 64-bit one; both become 100 with one warning.
    for (const Case& c : {Case{"0", 0, 0}, Case{"100", 100, 0}, Case{"4000000000", 100, 1},
             Case{"99999999999999999999999", 100, 1}})
    {
        SCOPED_TRACE(c.capacity);
        mLog.clear();
        writeConfigFile("editor.cfg", std::string("[Capacity] ") + c.capacity + " [/Capacity] [FilePath]\na\n");
        createConfig();
        EXPECT_EQ(c.expected, mConfig->getRecentlyUsedLevels().capacity());
        // A ring of capacity 0 stores nothing, so the single path "a" is kept in the other cases
        // only.
        EXPECT_EQ(c.expected == 0 ? 0u : 1u, mConfig->getRecentlyUsedLevels().size());
        EXPECT_EQ(c.warnings, mLog.at(LogLevel::warning).size());
        mConfig.reset();
    }
    // Without a user configuration folder there is nowhere to save.
    createConfig();
    // This test creates no ResourceManager, so saving returns false.
    EXPECT_FALSE(mConfig->saveEditorSettings());
}

TEST_F(DefinitionFilesTest, KeeperVoicesAreTheRelativeSoundFolders)
{
    fs::create_directories(mSoundsPath + "Relative/Grim");
    createConfig();
    std::vector<std::string> voices = mConfig->getKeeperVoices();
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(voices.begin(), voices.end());
    EXPECT_EQ((std::vector<std::string>{"Default", "Grim"}), voices);
    EXPECT_TRUE(mLog.criticals().empty());
    mConfig.reset();

    // Grim is still there, so this is the case where voices exist but the default is missing; it
    // is logged and start-up goes on.
    fs::remove_all(mSoundsPath + "Relative/Default");
    createConfig();
    EXPECT_EQ((std::vector<std::string>{"No default keeper voice found"}), mLog.criticals());
    mConfig.reset();

    // The previous step left a critical line, which would otherwise appear in the exact comparison
    // below.
    mLog.clear();
    fs::remove_all(mSoundsPath + "Relative");
    createConfig();
    // With the whole folder gone the list of voices is empty and one critical line names the
    // directory, yet the manager is still built.
    EXPECT_TRUE(mConfig->getKeeperVoices().empty());
    EXPECT_EQ((std::vector<std::string>{"Error while loading sounds in directory=" + mSoundsPath + "Relative"}),
        mLog.criticals());
}
