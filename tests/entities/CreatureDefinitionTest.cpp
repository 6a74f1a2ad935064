/*
 * Checks that creature classes can be read from text blocks, inherited, changed, sent in a packet
 * and written back without loss. Most tests start from the Knight, a class with a value in every
 * field, which the fixture reads into a table that also serves base class lookups. Tests build
 * further classes with read() or change a copy with update(), then compare through getters or
 * through fullText(), whose equality stands for equal definitions. The round-trip tests tie writer
 * and reader together, so a change to the text form must be made on both sides. Reported errors
 * are compared with the critical lines caught by the log capture.
 */
#include "entities/CreatureDefinition.h"
#include "network/BDPacket.h"
#include "utils/LogText.h"

#include "../fixtures/defs/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>

namespace
{
//! The complete text form of a definition: every field, so two equal texts mean two equal
//! definitions.
std::string fullText(const CreatureDefinition& def)
{
    // A null base makes the writer put down every field, not just differences. The empty table
    // offers it no class to look up either.
    std::ostringstream os;
    CreatureDefinition::writeCreatureDefinitionDiff(nullptr, &def, os, CreatureDefinitionTable());
    return os.str();
}

//! The text as the data-file reader hands it over: each line cut at its first "#".
std::string withoutComments(const std::string& text)
{
    std::istringstream is(text);
    std::string result;
    std::string line;
    // A line without "#" makes find() return npos, and substr() then keeps the whole line. The
    // writer puts headings such as "# 2-10" inside its blocks, and these must be gone before the
    // text is read back.
    while (std::getline(is, line))
        result += line.substr(0, line.find('#')) + "\n";
    return result;
}

// The block starts after the "[Creature]" tag, which the caller must have consumed. The returned
// pointer owns the new definition and is null when the block is refused, so callers test it before
// use.
std::unique_ptr<CreatureDefinition> read(const std::string& block, const CreatureDefinitionTable& table)
{
    std::istringstream is(block);
    return std::unique_ptr<CreatureDefinition>(CreatureDefinition::load(is, table));
}

// Changes def in place and returns whether the block was accepted. Keys that the block does not
// mention keep their values, which is why the tests can alter one field of a copied Knight.
bool update(CreatureDefinition& def, const std::string& block, const CreatureDefinitionTable& table)
{
    std::istringstream is(block);
    return CreatureDefinition::update(&def, is, table);
}

//! A class with a value in every field, read from a block.
const char* const KNIGHT = R"(
    Name Knight
    [Stats]
    CreatureJob Fighter  MeshName Creature_Knight.mesh  BedMeshName Bed_Knight
    BedDim 2 1  BedSleepPos 2 1 -1.0 0.5
    MinHP 50 HP/Level 7.5 Heal/Turn 0.3 WakefulnessLost/Turn 0.11 HungerGrowth/Turn 0.12
    TileSightRadius 9 MaxGoldCarryable 40 DigRate 1.25 DigRate/Level 0.1 ClaimRate 0.2 ClaimRate/Level 0.01
    GroundMoveSpeed 1.1 WaterMoveSpeed 0.3 LavaMoveSpeed 0.2 GroundSpeed/Level 0.015
    WaterSpeed/Level 0.005 LavaSpeed/Level 0.004
    PhysicalDefense 4 PhysicalDef/Level 0.4 MagicalDefense 2 MagicalDef/Level 0.2
    ElementDefense 3 ElementDef/Level 0.3 FightIdleDist 2 FeeBase 30 FeePerLevel 6 SleepHeal 1.5
    TurnsStunDropped 5 CreatureMoodName Brave WeaponSpawnL Shield WeaponSpawnR Sword
    SoundFamilyPickup K/Pickup SoundFamilyDrop K/Drop SoundFamilyAttack K/Attack SoundFamilyDie K/Die
    SoundFamilySlap K/Slap
    [/Stats]
    [RoomAffinity]
    Library 5 1.0
    Workshop 10 0.5
    Dormitory 5 0.8
    [/RoomAffinity]
    [XP]
    10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 160 170 180 190 200 210 220 230 240 250 260 270 280 290.5
    [/XP]
    [MoodModifiers]
    Hunger 70 -5
    [/MoodModifiers]
    [CreatureSkills]
    Melee 2 1 1 8 1.5 0 0 2 0.5
    [/CreatureSkills]
    [CreatureBehaviours]
    AttackEnemy
    FleeWhenWeak 0.25
    [/CreatureBehaviours]
[/Creature]
)";

// The table holds plain pointers that it owns by agreement: SetUp() releases the Knight into it
// and TearDown() deletes whatever is there. A class added to it by a test must therefore not be
// owned elsewhere as well.
class CreatureDefinitionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::unique_ptr<CreatureDefinition> knight = read(KNIGHT, mTable);
        // If the Knight cannot be read, the test stops here with an empty table, which TearDown()
        // handles without trouble.
        ASSERT_NE(nullptr, knight);
        mTable["Knight"] = knight.release();
    }

    void TearDown() override
    {
        for (auto& entry : mTable)
            delete entry.second;
    }

    const CreatureDefinition& knight() const { return *mTable.at("Knight"); }

    LogCapture mLog;
    CreatureDefinitionTable mTable;
};
}

TEST_F(CreatureDefinitionTest, NewDefinitionHasTheDefaults)
{
    CreatureDefinition def;
    EXPECT_EQ(CreatureJob::Fighter, def.getCreatureJob());
    // There are 29 entries, one for each step up from level 1 to level 30.
    EXPECT_EQ(std::vector<double>(29, 100.0), def.getXPTable());
    EXPECT_EQ("none", def.getWeaponSpawnL());
    EXPECT_EQ("none", def.getWeaponSpawnR());
    EXPECT_EQ("Default/Pickup", def.getSoundFamilyPickup());
    EXPECT_EQ("Default/Slap", def.getSoundFamilySlap());
    EXPECT_EQ(15, def.getTileSightRadius());
    EXPECT_DOUBLE_EQ(-1.0, def.getBedOrientY());
    EXPECT_TRUE(def.getRoomAffinities().empty());
}

TEST_F(CreatureDefinitionTest, QueriesOfGameRules)
{
    // The last two arguments are the base fee and the fee per level: 10 + 0 x 5 = 10 at level 0
    // and 10 + 5 x 5 = 35 at level 5.
    CreatureDefinition def("Payed", CreatureJob::Fighter, "", "", 1, 1, 1, 1, 0.0, -1.0, 15, 0, 10.0, 2.1, 0.35,
        0.06, 1.0, 5.0, 0.1, 0.1, 0.1, 1.0, 0.0, 0.0, 0.02, 0.0, 0.0, 3.0, 0.2, 1.5, 0.1, 1.5, 0.1, 1, 10, 5);
    EXPECT_EQ(10, def.getFee(0));
    EXPECT_EQ(35, def.getFee(5));
    // A level's class may set either part at any size: the fee saturates.
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    CreatureDefinition greedy("Greedy", CreatureJob::Fighter, "", "", 1, 1, 1, 1, 0.0, -1.0, 15, 0, 10.0, 2.1, 0.35,
        0.06, 1.0, 5.0, 0.1, 0.1, 0.1, 1.0, 0.0, 0.0, 0.02, 0.0, 0.0, 3.0, 0.2, 1.5, 0.1, 1.5, 0.1, 1, most, most);
    // At level 0 the base alone is the largest int32_t. From level 1 on the sum no longer fits,
    // and it must stay at that limit instead of wrapping to a negative fee.
    EXPECT_EQ(most, greedy.getFee(0));
    EXPECT_EQ(most, greedy.getFee(1));
    EXPECT_EQ(most, greedy.getFee(30));
    CreatureDefinition owing("Owing", CreatureJob::Fighter, "", "", 1, 1, 1, 1, 0.0, -1.0, 15, 0, 10.0, 2.1, 0.35,
        0.06, 1.0, 5.0, 0.1, 0.1, 0.1, 1.0, 0.0, 0.0, 0.02, 0.0, 0.0, 3.0, 0.2, 1.5, 0.1, 1.5, 0.1, 1, least, least);
    // The same at the lower end: adding the smallest value to itself must stop there and not turn
    // positive.
    EXPECT_EQ(least, owing.getFee(1));
    EXPECT_EQ(least, owing.getFee(30));

    // Level n reads entry n - 1, so level 1 gives the first value, 10, and level 29 the last,
    // 290.5. Levels 0 and 30 have no entry: they give 0 and leave one critical line each, in the
    // order of the calls.
    EXPECT_DOUBLE_EQ(10.0, knight().getXPNeededWhenLevel(1));
    EXPECT_DOUBLE_EQ(290.5, knight().getXPNeededWhenLevel(29));
    EXPECT_DOUBLE_EQ(0.0, knight().getXPNeededWhenLevel(0));
    EXPECT_DOUBLE_EQ(0.0, knight().getXPNeededWhenLevel(30));
    EXPECT_EQ((std::vector<std::string>{"class=Knight, level=0, max level=29", "class=Knight, level=30, max level=29"}),
        mLog.criticals());

    // Descending likeness; among equal likeness the entry read last comes first.
    const std::vector<CreatureRoomAffinity>& affinities = knight().getRoomAffinities();
    ASSERT_EQ(3u, affinities.size());
    // Workshop leads with a likeness of 10. Dormitory and Library both have 5, and Dormitory
    // stands later in the block, so it comes before Library.
    EXPECT_EQ(RoomType::workshop, affinities[0].mRoomType);
    EXPECT_EQ(RoomType::dormitory, affinities[1].mRoomType);
    EXPECT_EQ(RoomType::library, affinities[2].mRoomType);
    EXPECT_DOUBLE_EQ(0.8, knight().getRoomAffinity(RoomType::dormitory).mEfficiency);
    // A room without an entry yields a shared neutral affinity and not a null, so callers can read
    // its fields unchecked. The address comparison below shows that different definitions hand out
    // the same object.
    const CreatureRoomAffinity& none = knight().getRoomAffinity(RoomType::casino);
    EXPECT_EQ(RoomType::nullRoomType, none.mRoomType);
    EXPECT_EQ(0, none.mLikeness);
    EXPECT_EQ(&none, &def.getRoomAffinity(RoomType::arena));
}

TEST_F(CreatureDefinitionTest, LevelIsClampedBeforeItGrowsStatistics)
{
    // Levels are forced into 1 to 30 from both ends. The argument is wider than 32 bits, so
    // 4294967295 arrives as a large number and is cut to 30 instead of being taken for -1.
    EXPECT_EQ(1u, CreatureDefinition::clampLevel(0));
    EXPECT_EQ(1u, CreatureDefinition::clampLevel(-5));
    EXPECT_EQ(30u, CreatureDefinition::clampLevel(31));
    EXPECT_EQ(30u, CreatureDefinition::clampLevel(4294967295LL));
    EXPECT_EQ(17u, CreatureDefinition::clampLevel(17));

    CreatureLevelStats level0 = knight().getStatsAtLevel(0);
    CreatureLevelStats level1 = knight().getStatsAtLevel(1);
    CreatureLevelStats level30 = knight().getStatsAtLevel(30);
    CreatureLevelStats level99 = knight().getStatsAtLevel(99);
    // Growth counts the levels above the first, so level 1 has the bare base values, and level 0
    // is raised to 1 before the sum. Otherwise it would end below the base.
    EXPECT_DOUBLE_EQ(50.0, level0.mMaxHP);
    EXPECT_DOUBLE_EQ(50.0, level1.mMaxHP);
    // Level 30 is 29 steps above level 1: 50 + 29 x 7.5 = 267.5. Level 99 is cut to 30 and gives
    // the same.
    EXPECT_DOUBLE_EQ(50.0 + 29 * 7.5, level30.mMaxHP);
    EXPECT_DOUBLE_EQ(level30.mMaxHP, level99.mMaxHP);
    EXPECT_DOUBLE_EQ(1.25 + 29 * 0.1, level30.mDigRate);
    EXPECT_DOUBLE_EQ(0.2 + 29 * 0.01, level30.mClaimRate);
    EXPECT_DOUBLE_EQ(0.3 + 29 * 0.005, level30.mMoveSpeedWater);
    EXPECT_DOUBLE_EQ(2.0 + 29 * 0.2, level30.mMagicalDefense);
}

TEST_F(CreatureDefinitionTest, PacketRoundTripKeepsEveryPacketField)
{
    for (CreatureJob job : {CreatureJob::Worker, CreatureJob::Fighter})
    {
        CreatureDefinition source(knight());
        // This block has no closing "[/Creature]"; update() accepts the end of the text as its
        // end.
        std::istringstream jobBlock(std::string("[Stats] CreatureJob ") + creatureJobToString(job) + " [/Stats]");
        ASSERT_TRUE(CreatureDefinition::update(&source, jobBlock, mTable));
        BDPacket packet;
        CreatureDefinition::exportToPacket(packet, source);
        CreatureDefinition received;
        // The import returns nothing, so success is read from the packet's own state, here and for
        // the truncated packet below.
        CreatureDefinition::importFromPacket(packet, received);
        ASSERT_TRUE(static_cast<bool>(packet));

        // The packet leaves out the affinities and the three lists; everything else arrives.
        EXPECT_EQ(job, received.getCreatureJob());
        EXPECT_TRUE(received.getRoomAffinities().empty());
        EXPECT_TRUE(received.getCreatureSkills().empty());
        EXPECT_TRUE(received.getCreatureBehaviours().empty());
        EXPECT_TRUE(received.getMoodModifiers().empty());
        // The expected result is the source with everything the packet leaves out removed. An
        // empty affinity block is enough, as affinities are replaced, but the three lists are
        // added to and need "[Clear]".
        CreatureDefinition expected(source);
        ASSERT_TRUE(update(expected,
            "[RoomAffinity] [/RoomAffinity] [MoodModifiers]\n[Clear]\n[/MoodModifiers]\n"
            "[CreatureSkills]\n[Clear]\n[/CreatureSkills]\n[CreatureBehaviours]\n[Clear]\n[/CreatureBehaviours]\n"
            "[/Creature]",
            mTable));
        EXPECT_EQ(fullText(expected), fullText(received));
    }

    // A truncated packet fails the read.
    BDPacket packet;
    // Only the first two strings are present, so reading the next field must put the packet into
    // its failed state.
    packet << std::string("Knight") << std::string("Fighter");
    CreatureDefinition received;
    CreatureDefinition::importFromPacket(packet, received);
    EXPECT_FALSE(static_cast<bool>(packet));
}

TEST_F(CreatureDefinitionTest, InheritanceTakesTheBaseAndOverridesWhereTheKeyStands)
{
    // The base comes before the statistics, so the Knight is copied first and MinHP 20 then
    // replaces its 50. Everything else, such as the 7.5 hit points per level, stays inherited.
    std::unique_ptr<CreatureDefinition> squire =
        read("Name Squire BaseDefinition Knight [Stats] MinHP 20 [/Stats] [/Creature]", mTable);
    ASSERT_NE(nullptr, squire);
    EXPECT_EQ("Squire", squire->getClassName());
    EXPECT_EQ("Knight", squire->getBaseDefinition());
    EXPECT_DOUBLE_EQ(20.0, squire->getMinHp());
    EXPECT_DOUBLE_EQ(7.5, squire->getHpPerLevel());
    EXPECT_EQ(2, squire->getBedPosX());
    EXPECT_DOUBLE_EQ(0.5, squire->getBedOrientY());
    EXPECT_EQ(knight().getXPTable(), squire->getXPTable());
    EXPECT_EQ(knight().getCreatureSkills(), squire->getCreatureSkills());

    // A value before the base is overwritten by the copy.
    std::unique_ptr<CreatureDefinition> early =
        read("Name Early [Stats] MinHP 20 [/Stats] BaseDefinition Knight [/Creature]", mTable);
    ASSERT_NE(nullptr, early);
    // Here the copy of the Knight comes second and wipes out the 20 already read, so the place of
    // the key inside the block matters.
    EXPECT_DOUBLE_EQ(50.0, early->getMinHp());

    // Lists add to the inherited ones; affinities replace them.
    std::unique_ptr<CreatureDefinition> mage = read("Name Mage BaseDefinition Knight\n"
                                                    "[CreatureSkills]\nHealSelf 50 2 8 10 1.5\n[/CreatureSkills]\n"
                                                    "[RoomAffinity] Library 7 2.0 [/RoomAffinity]\n[/Creature]",
        mTable);
    ASSERT_NE(nullptr, mage);
    // The Knight's Melee stays first and HealSelf is added after it. The columns are kept as text,
    // so "1.5" is compared as a string and not as a number.
    ASSERT_EQ(2u, mage->getCreatureSkills().size());
    EXPECT_EQ("Melee", mage->getCreatureSkills()[0].mName);
    EXPECT_EQ("HealSelf", mage->getCreatureSkills()[1].mName);
    EXPECT_EQ((std::vector<std::string>{"50", "2", "8", "10", "1.5"}), mage->getCreatureSkills()[1].mColumns);
    // The Knight's three affinities are gone: a block with one room leaves just that room.
    ASSERT_EQ(1u, mage->getRoomAffinities().size());
    EXPECT_EQ(7, mage->getRoomAffinity(RoomType::library).mLikeness);

    // A copy is not a class read by inheritance; an assignment carries the base name over.
    CreatureDefinition copy(*squire);
    EXPECT_TRUE(copy.getBaseDefinition().empty());
    // Declaring first and assigning afterwards is needed, because an initialization with "=" would
    // run the copy constructor, which drops the base name.
    CreatureDefinition assigned;
    assigned = *squire;
    EXPECT_EQ("Knight", assigned.getBaseDefinition());
    EXPECT_EQ(fullText(*squire), fullText(assigned));
}

TEST_F(CreatureDefinitionTest, BlockReadingDetails)
{
    std::unique_ptr<CreatureDefinition> def = read("Name Lower [Stats] CreatureJob worker MeshName m.mesh "
                                                   "Unknown 12 BedSleepPos 3 4 1.0 0.0 [/Creature]",
        mTable);
    ASSERT_NE(nullptr, def);
    // Job names are matched with their case, so "worker" is not recognized and the job stays
    // Fighter, the default.
    EXPECT_EQ(CreatureJob::Fighter, def->getCreatureJob());
    EXPECT_EQ("m.mesh", def->getMeshName());
    // The unknown key and its value 12 are passed over without shifting what follows. The
    // statistics block is never closed either; the end of the class closes it.
    EXPECT_EQ(3, def->getBedPosX());
    EXPECT_EQ(4, def->getBedPosY());
    EXPECT_DOUBLE_EQ(1.0, def->getBedOrientX());

    // A sub-block left open ends with the class: the next class is not read into this one.
    std::istringstream is("Name Open [XP] 5 6 [/Creature] [Creature] Name Next [/Creature]");
    std::unique_ptr<CreatureDefinition> open(CreatureDefinition::load(is, mTable));
    ASSERT_NE(nullptr, open);
    EXPECT_EQ("Open", open->getClassName());
    // The values read before the early end are kept: level 2 takes the second entry, 6.
    EXPECT_DOUBLE_EQ(6.0, open->getXPNeededWhenLevel(2));
    std::string next;
    is >> next;
    // The stream must stand right after the first "[/Creature]", so the caller finds the next
    // class complete.
    EXPECT_EQ("[Creature]", next);
}

TEST_F(CreatureDefinitionTest, BrokenBlocksAreReported)
{
    // Each case gives a block, whether a definition must come out of it, and the exact critical
    // lines expected, in order.
    struct Case
    {
        const char* block;
        bool loads;
        std::vector<std::string> criticals;
    };
    // The name and 65 columns of two characters make 5 + 130 = 135 bytes. That is too many columns
    // for a skill and too long for the log to show whole.
    std::string wideLine = "Melee";
    for (int i = 0; i < 65; ++i)
        wideLine += " 1";
    // A missing base or an empty name refuses the class. The other faults cost only the entry
    // concerned: of 31 experience values the table holds 29, so indexes 29 and 30 are reported and
    // dropped, and an unknown room is skipped. The last case ends inside an open list and still
    // loads without a report.
    const Case cases[] = {
        {"Name A BaseDefinition Nobody [/Creature]", false, {"Couldn't find base class Nobody"}},
        {"[Stats] MinHP 3 [/Stats] [/Creature]", false, {"Cannot have empty creature def name"}},
        {"Name A [XP] 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 [/XP]"
         " [/Creature]",
            true, {"creatureDef=A, i=29", "creatureDef=A, i=30"}},
        {"Name A [RoomAffinity] Kitchen 5 1.0 Library 3 1.0 [/RoomAffinity] [/Creature]", true,
            {"Unknown room name=Kitchen"}},
        {"Name A [CreatureSkills]\nMelee 1 2\n", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.block);
        // The log is emptied for each case, so lines from the one before do not count.
        mLog.clear();
        std::unique_ptr<CreatureDefinition> def = read(c.block, mTable);
        EXPECT_EQ(c.loads, def != nullptr);
        EXPECT_EQ(c.criticals, mLog.criticals());
    }

    mLog.clear();
    std::unique_ptr<CreatureDefinition> wide = read("Name W [CreatureSkills]\n" + wideLine + "\nHasteSelf 1 2 3 4 5\n"
                                                    "[/CreatureSkills]\n[/Creature]",
        mTable);
    ASSERT_NE(nullptr, wide);
    // Only the wide line is dropped. HasteSelf after it is still read, so one bad line does not
    // cost the rest of the list.
    EXPECT_EQ(1u, wide->getCreatureSkills().size());
    // The log keeps the head of a line that long, and its length.
    EXPECT_EQ((std::vector<std::string>{"line=" + wideLine.substr(0, LOG_TEXT_MAX_CHARACTERS) + "... ("
                  + std::to_string(wideLine.size()) + " bytes)"}),
        mLog.criticals());

    // Sub-block readers given no definition.
    mLog.clear();
    std::istringstream is("1 2 [/XP]");
    // With no definition to fill, the reader must report it and return instead of writing through
    // the null pointer.
    CreatureDefinition::loadXPTable(is, nullptr);
    EXPECT_EQ((std::vector<std::string>{"Cannot load null creature def"}), mLog.criticals());
}

TEST_F(CreatureDefinitionTest, DiffWriterWritesOnlyWhatDiffers)
{
    CreatureDefinition levelVersion(knight());
    ASSERT_TRUE(update(levelVersion, "[Stats] FeeBase 99 [/Stats] [/Creature]", mTable));
    std::ostringstream os;
    CreatureDefinition::writeCreatureDefinitionDiff(&knight(), &levelVersion, os, mTable);
    // Besides the changed fee only the class name is written, since the reader needs it to know
    // which class the block changes. Blocks without a difference are left out with their tags.
    EXPECT_EQ("[Creature]\n    Name\tKnight\n    [Stats]\n    FeeBase\t99\n    [/Stats]\n[/Creature]\n", os.str());

    // The bed spot is written under the key the reader takes.
    CreatureDefinition bed(knight());
    ASSERT_TRUE(update(bed, "[Stats] BedSleepPos 1 1 0.25 -1 [/Stats] [/Creature]", mTable));
    // Empties the stream, so the search below looks only at the second text.
    os.str("");
    CreatureDefinition::writeCreatureDefinitionDiff(&knight(), &bed, os, mTable);
    EXPECT_NE(std::string::npos, os.str().find("    BedSleepPos\t1\t1\t0.25\t-1\n"));

    // Without a base every key, the affinities and the experience table in three groups.
    std::string full = fullText(knight());
    // The 29 experience values are split by the level they lead to: 9 under "2-10", then 10 under
    // each of the other two headings. The first value, 10, is what level 1 needs to reach level 2,
    // hence the heading starts at 2.
    for (const char* key : {"CreatureJob\tFighter", "BedDim\t2\t1", "BedSleepPos\t2\t1\t-1\t0.5", "SleepHeal\t1.5",
             "SoundFamilySlap\tK/Slap", "    # 2-10\n    10\t20", "    # 11-20\n", "    # 21-30\n", "\t290.5\n",
             "    Library\t5\t1\n", "    [CreatureBehaviours]\n    # BehaviourName\n    AttackEnemy\n"})
        EXPECT_NE(std::string::npos, full.find(key)) << key;
    // The Knight was read without a base, so the key must not appear, not even with an empty name.
    EXPECT_EQ(std::string::npos, full.find("BaseDefinition"));
}

TEST_F(CreatureDefinitionTest, DiffWriterAndReaderAgreeRoundAfterRound)
{
    // Level versions of the global Knight, each read back onto a fresh copy of the Knight,
    // written again and read again.
    const char* const changes[] = {
        // further skills: only the added ones are written
        "[CreatureSkills]\nHasteSelf 40 1 4 8 1.5\n[/CreatureSkills]\n",
        // lists that are no longer an extension of the base's, and a list emptied
        "[CreatureSkills]\n[Clear]\nWeak 30 2 4 3 8 0.8\n[/CreatureSkills]\n"
        "[CreatureBehaviours]\n[Clear]\n[/CreatureBehaviours]\n"
        "[MoodModifiers]\n[Clear]\nFee -30\nHunger 70 -5\n[/MoodModifiers]\n",
        // equal likeness in an order the reader would turn round, and precise numbers
        "[RoomAffinity] Casino 4 1 Arena 4 2 Library 4 3 [/RoomAffinity]"
        "[Stats] MinHP 0.1234567890123 GroundMoveSpeed 1e-07 [/Stats]",
    };
    // The cases cover what a plain writer would lose. Of Casino, Arena and Library, all with
    // likeness 4, the one read last is stored first, so writing them in stored order would reverse
    // them on each reading. The small decimals must keep all their digits.
    for (const char* change : changes)
    {
        SCOPED_TRACE(change);
        CreatureDefinition original(knight());
        ASSERT_TRUE(update(original, std::string(change) + "\n[/Creature]", mTable));
        // Taken once from the original, so each round is held against the starting point and a
        // slow drift over the rounds would show.
        std::string expected = fullText(original);

        const CreatureDefinition* current = &original;
        std::unique_ptr<CreatureDefinition> readBack;
        for (int round = 0; round < 3; ++round)
        {
            std::ostringstream os;
            CreatureDefinition::writeCreatureDefinitionDiff(&knight(), current, os, mTable);
            std::istringstream is(withoutComments(os.str()));
            // update() expects to start behind the opening tag, so the tag is taken off the stream
            // here.
            std::string tag;
            is >> tag;
            ASSERT_EQ("[Creature]", tag);
            // Each round reads onto a new copy of the Knight, because the text holds only
            // differences from it. Read onto the previous result, the added skills would be added
            // twice.
            auto next = std::make_unique<CreatureDefinition>(knight());
            ASSERT_TRUE(CreatureDefinition::update(next.get(), is, mTable));
            EXPECT_EQ(expected, fullText(*next)) << "round " << round << "\n" << os.str();
            // The move frees the definition of the previous round, to which current still points,
            // so current must be set anew before it is used again.
            readBack = std::move(next);
            current = readBack.get();
        }
    }

    // A class the level introduces, based on the Knight by name: read into a new definition.
    std::unique_ptr<CreatureDefinition> page =
        read("Name Page BaseDefinition Knight [Stats] FeeBase 1 [/Stats] [CreatureSkills]\n"
             "Slow 1 1 1 1 1 1\n[/CreatureSkills]\n[/Creature]",
            mTable);
    ASSERT_NE(nullptr, page);
    std::ostringstream os;
    // No base is passed, yet the page names one, so the writer finds the Knight in the table and
    // writes its name. The reader needs that line to fetch the inherited values.
    CreatureDefinition::writeCreatureDefinitionDiff(nullptr, page.get(), os, mTable);
    EXPECT_NE(std::string::npos, os.str().find("    BaseDefinition\tKnight\n"));
    // Cutting at the first line break drops the "[Creature]" line, which update() must not see.
    std::istringstream is(withoutComments(os.str().substr(os.str().find('\n'))));
    // Starts from the defaults and not from a copy of the Knight, so each inherited value must
    // come in through the written base name.
    CreatureDefinition fresh;
    ASSERT_TRUE(CreatureDefinition::update(&fresh, is, mTable));
    EXPECT_EQ(fullText(*page), fullText(fresh));
}
