// The game's own data/config files: they load without a single WARNING or CRITICAL line,
// and every key and look-up the game asks for is there.

#include "ConfigManagerTestSupport.h"

#include "utils/ConfigManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>

using ConfigTest::FatalExit;
using ConfigTest::ScopedFatalHandler;
using ConfigTest::ScopedLog;

namespace
{
// Each list is read through one typed getter in the first test, so a key belongs in the list whose
// getter is meant to read it. The integer keys must give a value above 0, so a price or count of 0
// in the data fails as well.
const std::vector<std::string> ROOM_INT32_KEYS = { "ArenaCostPerTile", "CasinoCostPerTile", "CryptCostPerTile",
    "DormitoryCostPerTile", "HatcheryCostPerTile", "LibraryCostPerTile", "PrisonCostPerTile", "StoneBridgeCostPerTile",
    "TortureCostPerTile", "TrainHallCostPerTile", "TreasuryCostPerTile", "WoodenBridgeCostPerTile",
    "WorkshopCostPerTile", "CasinoBet", "CryptRotNbTurns", "CryptPointsForSpawn", "LibrarySkillPointsBook" };
// The Min and Max keys in this list are also compared as pairs later, built there from a prefix
// plus "Min" or "Max". Renaming such a key means changing the prefix list too.
const std::vector<std::string> ROOM_UINT32_KEYS = { "ArenaMaxTrainingLevel", "CasinoCooldownWorkMin",
    "CasinoCooldownWorkMax", "HatcheryChickenSpawnRate", "HatcheryCooldownChickenMin", "HatcheryCooldownChickenMax",
    "LibraryCooldownWorkMin", "LibraryCooldownWorkMax", "PortalCooldownSpawnMin", "PortalCooldownSpawnMax",
    "TortureSessionLengthMin", "TortureSessionLengthMax", "TrainHallMaxTrainingLevel", "TrainHallCooldownHitMin",
    "TrainHallCooldownHitMax", "WorkshopCooldownWorkMin", "WorkshopCooldownWorkMax" };
const std::vector<std::string> ROOM_DOUBLE_KEYS = { "CasinoFee", "CasinoWakefulnessPerWork", "CryptBonusWallActiveSpot",
    "HatcheryHungerPerChicken", "HatcheryHpRecoveredPerChicken", "LibraryPointsPerWork", "LibraryWakefulnessPerWork",
    "PrisonDamagePerTurn", "TortureDamagePerTurn", "TortureRallyPercent", "TrainHallBonusWallActiveSpot",
    "TrainHallXpPerAttack", "TrainHallWakefulnessPerAttack", "WorkshopPointsPerWork", "WorkshopWakefulnessPerWork" };
// The values of these keys are creature class names, so the test looks each one up as a creature
// definition instead of comparing it with a number.
const std::vector<std::string> ROOM_STRING_KEYS = { "CryptSpawnClass", "PrisonSpawnClass" };
const std::vector<std::string> TRAP_INT32_KEYS = { "BoulderCostPerTile", "CannonCostPerTile", "SpikeCostPerTile",
    "WoodenDoorCostPerTile", "BoulderWorkshopPointsPerTile", "CannonWorkshopPointsPerTile",
    "SpikeWorkshopPointsPerTile", "WoodenDoorPointsPerTile" };
const std::vector<std::string> TRAP_UINT32_KEYS = { "BoulderReloadTurns", "CannonReloadTurns", "SpikeReloadTurns",
    "BoulderNbShootsBeforeDeactivation", "CannonNbShootsBeforeDeactivation", "SpikeNbShootsBeforeDeactivation",
    "CannonRange", "CannonPhyDef", "CannonMagDef", "CannonEleDef" };
const std::vector<std::string> TRAP_DOUBLE_KEYS = { "BoulderDamagePerHitMin", "BoulderDamagePerHitMax",
    "CannonDamagePerHitMin", "CannonDamagePerHitMax", "SpikeDamagePerHitMin", "SpikeDamagePerHitMax", "BoulderSpeed",
    "CannonSpeed" };
const std::vector<std::string> SPELL_INT32_KEYS = { "CallToWarPrice", "CallToWarNbTurnsMax", "CreatureDefensePrice",
    "CreatureExplosionPrice", "CreatureHastePrice", "CreatureHealPrice", "CreatureSlowPrice", "CreatureStrengthPrice",
    "CreatureWeakPrice", "EyeEvilPrice", "EyeEvilNbTurns", "SummonWorkerNbFree", "SummonWorkerBasePrice" };
const std::vector<std::string> SPELL_UINT32_KEYS = { "CreatureDefenseDuration", "CreatureExplosionDuration",
    "CreatureHasteDuration", "CreatureHealDuration", "CreatureSlowDuration", "CreatureStrengthDuration",
    "CreatureWeakDuration", "EyeEvilRadiusTiles", "CallToWarCooldown", "CreatureDefenseCooldown",
    "CreatureExplosionCooldown", "CreatureHasteCooldown", "CreatureHealCooldown", "CreatureSlowCooldown",
    "CreatureStrengthCooldown", "CreatureWeakCooldown", "EyeEvilCooldown", "SummonWorkerCooldown" };
const std::vector<std::string> SPELL_DOUBLE_KEYS = { "CreatureDefenseValue", "CreatureExplosionValue",
    "CreatureHasteValue", "CreatureHealValue", "CreatureSlowValue", "CreatureStrengthValue", "CreatureWeakValue" };
const std::vector<std::string> SKILL_KEYS = { "roomArena", "roomBridgeStone", "roomBridgeWooden", "roomCasino",
    "roomCrypt", "roomPrison", "roomTrainingHall", "roomTorture", "roomWorkshop", "trapBoulder", "trapCannon",
    "trapDoorWooden", "trapSpike", "spellCallToWar", "spellCreatureDefense", "spellCreatureExplosion",
    "spellCreatureHaste", "spellCreatureHeal", "spellCreatureSlow", "spellCreatureStrength", "spellCreatureWeak",
    "spellEyeEvil" };

// File names are appended directly, so the trailing slash is needed, and BD_DATA_DIR itself has to
// end with a separator.
const std::string CONFIG_PATH = std::string(BD_DATA_DIR) + "config/";

// Builds one ConfigManager on the real data for each test. Members are destroyed in reverse order,
// so the ConfigManager goes before the log capture and the sound folder, and the capture is
// already running when SetUp starts loading.
class ConfigManagerDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp, and Google Test then skips the test body, so a missing
        // file is reported by name and not as a later loading error.
        for (const char* file : { "creatures.cfg", "equipment.cfg", "spawnconditions.cfg", "factions.cfg", "editor.cfg" })
            ASSERT_TRUE(TestSupport::fileExists(CONFIG_PATH + file)) << "the game's definition file " << file << " is missing";
        // The default keeper voice folder has to exist before the ConfigManager is built, because
        // its absence is logged as a critical line and would break the expectation of a clean log.
        boost::filesystem::create_directories(mSounds.path() + "Relative/Default");
        ScopedFatalHandler fatal;
        try
        {
            // If the constructor throws, the assignment never happens and mConfig stays null. The
            // empty catch is therefore enough: the assertion after it fails and prints the
            // captured log lines.
            mConfig = std::make_unique<ConfigManager>(CONFIG_PATH, std::string(), mSounds.path());
        }
        catch (const FatalExit&)
        {
        }
        ASSERT_NE(nullptr, mConfig) << ::testing::PrintToString(mLog.problems());
    }

    TestSupport::TempDir mSounds;
    ScopedLog mLog;
    std::unique_ptr<ConfigManager> mConfig;
};
}

// The log is checked twice, once for loading and once after all look-ups, so a getter that returns
// a usable value but logs a problem still fails the test.
TEST_F(ConfigManagerDataTest, LoadsWithoutWarningAndAnswersEveryLookUp)
{
    EXPECT_TRUE(mLog.problems().empty()) << ::testing::PrintToString(mLog.problems());
    const ConfigManager& config = *mConfig;

    // EXPECT lets the loop go on after a failure, and the streamed key names the culprit, so one
    // run lists all bad keys.
    for (const std::string& key : ROOM_INT32_KEYS)
        EXPECT_GT(config.getRoomConfigInt32(key), 0) << key;
    for (const std::string& key : ROOM_UINT32_KEYS)
        EXPECT_GT(config.getRoomConfigUInt32(key), 0u) << key;
    for (const std::string& key : ROOM_DOUBLE_KEYS)
        EXPECT_GT(config.getRoomConfigDouble(key), 0.0) << key;
    for (const std::string& key : ROOM_STRING_KEYS)
        EXPECT_NE(nullptr, config.getCreatureDefinition(config.getRoomConfigString(key))) << key;
    for (const std::string& key : TRAP_INT32_KEYS)
        EXPECT_GT(config.getTrapConfigInt32(key), 0) << key;
    for (const std::string& key : TRAP_UINT32_KEYS)
        EXPECT_GT(config.getTrapConfigUInt32(key), 0u) << key;
    for (const std::string& key : TRAP_DOUBLE_KEYS)
        EXPECT_GT(config.getTrapConfigDouble(key), 0.0) << key;
    for (const std::string& key : SPELL_INT32_KEYS)
        EXPECT_GT(config.getSpellConfigInt32(key), 0) << key;
    for (const std::string& key : SPELL_UINT32_KEYS)
        EXPECT_GT(config.getSpellConfigUInt32(key), 0u) << key;
    for (const std::string& key : SPELL_DOUBLE_KEYS)
        EXPECT_GT(config.getSpellConfigDouble(key), 0.0) << key;
    for (const std::string& key : SKILL_KEYS)
        EXPECT_GT(config.getSkillPoints(key), 0) << key;

    // Minimum and maximum bounds come in order.
    for (const char* prefix : { "CasinoCooldownWork", "HatcheryCooldownChicken", "LibraryCooldownWork",
             "PortalCooldownSpawn", "TortureSessionLength", "TrainHallCooldownHit", "WorkshopCooldownWork" })
        EXPECT_LE(config.getRoomConfigUInt32(std::string(prefix) + "Min"), config.getRoomConfigUInt32(std::string(prefix) + "Max"))
            << prefix;
    // "Boulder" gives BoulderDamagePerHitMin and BoulderDamagePerHitMax. Equal bounds pass, which
    // allows a fixed damage value.
    for (const char* prefix : { "Boulder", "Cannon", "Spike" })
        EXPECT_LE(config.getTrapConfigDouble(std::string(prefix) + "DamagePerHitMin"),
            config.getTrapConfigDouble(std::string(prefix) + "DamagePerHitMax"))
            << prefix;

    // A few values against the files.
    EXPECT_EQ(75, config.getRoomConfigInt32("TreasuryCostPerTile"));
    // These literals repeat what the data files hold, so rebalancing one of these values means
    // changing the number here as well.
    EXPECT_DOUBLE_EQ(0.05, config.getRoomConfigDouble("TortureRallyPercent"));
    EXPECT_EQ(6u, config.getTrapConfigUInt32("CannonRange"));
    EXPECT_EQ(1000, config.getSpellConfigInt32("CreatureHealPrice"));
    EXPECT_DOUBLE_EQ(1.5, config.getSpellConfigDouble("CreatureHasteValue"));
    EXPECT_EQ(3000, config.getSkillPoints("roomCrypt"));

    EXPECT_EQ(32221u, config.getNetworkPort());
    EXPECT_EQ(5000u, config.getClientConnectionTimeout());
    EXPECT_EQ(int64_t(300), config.getTimePayDay());
    EXPECT_EQ(15u, config.getSlapEffectDuration());
    EXPECT_EQ("Into the Barrows.ogg", config.getMainMenuMusic());
    EXPECT_EQ("", config.getMasterServerUrl());

    // Ten distinct seat colours, ids 0 to 9.
    ASSERT_EQ(10u, config.getSeatColors().size());
    // Two seats with the same red, green and blue collapse into one set entry, so any duplicate
    // makes the final size less than 10. Alpha is left out of the comparison.
    std::set<std::tuple<float, float, float>> colours;
    for (int id = 0; id < 10; ++id)
    {
        // Ten entries in total and one for each of "0" to "9" together mean that no other id
        // exists. The assertion comes before getSeatColor so that a missing id is never asked for.
        ASSERT_EQ(1u, config.getSeatColors().count(std::to_string(id))) << id;
        const Ogre::ColourValue& c = config.getSeatColor(std::to_string(id));
        colours.insert(std::make_tuple(c.r, c.g, c.b));
    }
    EXPECT_EQ(10u, colours.size());

    // The definitions that the other files name exist.
    EXPECT_NE(nullptr, config.getCreatureDefinitionDefaultWorker());
    // The call to front() further down needs at least one faction, and an empty list would also
    // let the loop pass without checking anything.
    ASSERT_FALSE(config.getFactions().empty());
    for (const std::string& faction : config.getFactions())
    {
        EXPECT_NE(nullptr, config.getCreatureDefinition(config.getFactionWorkerClass(faction))) << faction;
        EXPECT_FALSE(config.getFactionSpawnPool(faction).empty()) << faction;
    }
    // The default worker is the one of the first faction, so reordering the factions changes it.
    EXPECT_EQ(config.getFactionWorkerClass(config.getFactions().front()), config.getDefaultWorkerClass());
    EXPECT_TRUE(mLog.problems().empty()) << ::testing::PrintToString(mLog.problems());
}

TEST_F(ConfigManagerDataTest, DefaultTilesetCoversEveryLinkIndexTheGameUses)
{
    const TileSet* tileSet = mConfig->getTileSet("Default");
    ASSERT_NE(nullptr, tileSet);
    const TileSetHighMap& highMap = *mConfig->getTileSetHighMap("Default");

    const std::vector<TileVisual> walls = { TileVisual::dirtFull, TileVisual::goldFull, TileVisual::rockFull,
        TileVisual::gemFull, TileVisual::claimedFull };
    // The counter is cast to the enum and also used as the height map key, which relies on the
    // tile visuals being numbered from 0 without gaps.
    for (uint32_t v = 0; v < TileSet::NB_TILE_VISUALS; ++v)
    {
        const TileVisual visual = static_cast<TileVisual>(v);
        const bool isWall = std::find(walls.begin(), walls.end(), visual) != walls.end();
        // Everything from dungeonTempleRoom onwards counts as a room, so the position of a new
        // enumerator decides which linking rule is applied to it here.
        const bool isRoom = v >= static_cast<uint32_t>(TileVisual::dungeonTempleRoom);
        // Links: walls with every wall, a room floor with its own kind, the rest with nothing.
        bool linksAny = false;
        // Both orders of each pair are visited, so a link defined in one direction and not in the
        // other is caught.
        for (uint32_t w = 0; w < TileSet::NB_TILE_VISUALS; ++w)
        {
            const TileVisual other = static_cast<TileVisual>(w);
            const bool otherIsWall = std::find(walls.begin(), walls.end(), other) != walls.end();
            // dirtFull with goldFull is expected to link, a room with itself too, but two
            // different rooms are not.
            const bool expected = (isWall && otherIsWall) || (isRoom && w == v);
            EXPECT_EQ(expected, tileSet->hasLink(visual, other)) << tileVisualToString(visual) << " " << tileVisualToString(other);
            // Taken from the expected value and not from hasLink, so a wrong link in the tile set
            // does not change what is demanded of the index lists below.
            linksAny = linksAny || expected;
        }

        // A visual that links can meet any of the 16 indexes; one that does not, only 0.
        const TileSet::LinkLists& lists = tileSet->getTileValues(visual);
        // Derives the material from the visual's name: the first letter becomes a capital and a
        // trailing "Full" is cut, so "dirtFull" gives "Dirt" while "dirtGround" gives
        // "DirtGround". The size check keeps the subtraction from wrapping on short names.
        const std::string wantedMaterial = [&] {
            std::string name = tileVisualToString(visual);
            name[0] = static_cast<char>(std::toupper(name[0]));
            if (name.size() > 4 && name.compare(name.size() - 4, 4, "Full") == 0)
                name.erase(name.size() - 4);
            return name;
        }();
        for (uint32_t index = 0; index < TileSet::NB_LINK_INDEXES; ++index)
        {
            if (!linksAny && index > 0)
            {
                // A visual without links may not carry meshes for indexes it cannot reach.
                EXPECT_TRUE(lists[index].empty()) << tileVisualToString(visual) << " " << index;
                continue;
            }
            // The final check of this test reads element 0 of such a list, so an empty one ends
            // the test here.
            ASSERT_FALSE(lists[index].empty()) << tileVisualToString(visual) << " " << index;
            for (const TileSetValue& value : lists[index])
            {
                const std::string& mesh = value.getMeshName();
                EXPECT_TRUE(mesh.size() > 5 && mesh.compare(mesh.size() - 5, 5, ".mesh") == 0) << mesh;
                EXPECT_EQ(wantedMaterial, value.getMaterialName());
                EXPECT_EQ(0.0f, value.getRotationX());
                EXPECT_EQ(0.0f, value.getRotationY());
                // Only quarter turns about Z are accepted. A negative angle such as -90 also
                // passes, since fmod then gives -0, which compares equal to 0.
                EXPECT_EQ(0.0f, std::fmod(value.getRotationZ(), 90.0f));
            }
            // Each index that has meshes needs a height too; at() throws if the visual has no
            // height entries at all.
            EXPECT_EQ(1u, highMap.at(static_cast<int32_t>(v)).count(static_cast<int32_t>(index)));
        }
    }
    EXPECT_FLOAT_EQ(-0.25f, highMap.at(static_cast<int32_t>(TileVisual::waterGround)).at(0));
    EXPECT_FLOAT_EQ(0.0f, highMap.at(static_cast<int32_t>(TileVisual::dirtGround)).at(0));
    // The first dirt wall alternative of index 0 is the one fixed mesh the game may need.
    EXPECT_EQ("Wall_Isolated.mesh", tileSet->getTileValues(TileVisual::dirtFull)[0][0].getMeshName());
}
