/*
 * Checks three written forms of a creature: the tab-separated level line, the full packet that
 * builds a client copy, and the shorter packet that updates one. The tests write a creature of the
 * server map and read it back, the line into the same map and the packets into a second,
 * client-side map. Records refer to classes, weapons and seats by name or id, so the fixture puts
 * matching ones into both maps. The captured log must be empty before a step whose exact lines are
 * compared.
 */
#include "EntityTestFixture.h"

#include "creatureeffect/CreatureEffectSlap.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"
#include "game/SkillType.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace entitytest;

namespace
{
// Parses the weapon from equipment text. The lambda is the lookup for another weapon by name and
// finds none, so the text has to stand by itself. The setup calls this once per map, so each map
// gets its own object.
Weapon* makeWeapon(const std::string& name)
{
    std::istringstream is("Name " + name + " [Stats] MeshName W.mesh PhysicalDamage 2 [/Stats] [/Equipment]");
    return Weapon::load(is, [](const std::string&) -> const Weapon* { return nullptr; });
}

//! The columns of a line after the entity's own six.
std::vector<std::string> creatureColumns(const std::string& line)
{
    std::vector<std::string> columns;
    std::istringstream is(line);
    std::string column;
    while (std::getline(is, column, '\t'))
        columns.push_back(column);
    // The start is capped at the number of columns, so a line with four of them gives an empty
    // result instead of an iterator past the end. In a full line index 0 is the class name.
    return std::vector<std::string>(columns.begin() + std::min<size_t>(6, columns.size()), columns.end());
}

class CreatureRecordsTest : public ServerMapTest
{
protected:
    void SetUp() override
    {
        ServerMapTest::SetUp();
        mClass = addClass(new CreatureDefinition("Knight", CreatureJob::Fighter, "Knight.mesh"));
        addWeapon(makeWeapon("Sword"));
        // A separate object with the same name as mClass. The packet test compares the copy's
        // class with this one, so a lookup that returned the server's object would fail.
        mClientMap.addCreatureDefinition(new CreatureDefinition("Knight", CreatureJob::Fighter, "Knight.mesh"));
        mClientMap.addWeapon(makeWeapon("Sword"));
        // The update test moves a creature to seat 2 and uses 9 and 8 as ids without a seat on the
        // client.
        for (int32_t id = 1; id <= 3; ++id)
        {
            Seat* clientSeat = new Seat(&mClientMap);
            clientSeat->mId = id;
            clientSeat->mTeamId = id;
            ASSERT_TRUE(mClientMap.addSeat(clientSeat));
        }
        mLog.clear();
    }

    // The knight belongs to the test and is not added to the map. The log is emptied last, so
    // lines written during construction don't count.
    std::unique_ptr<Creature> makeKnight()
    {
        auto creature = std::make_unique<Creature>(&mMap, mClass, seat(1), Ogre::Vector3(2, 3, 0));
        creature->setName("Knight1");
        mLog.clear();
        return creature;
    }

    // The result is null when the reader refuses the line. A creature that comes back knows its
    // class by name until setupDefinition looks it up.
    std::unique_ptr<Creature> readLine(const std::string& line)
    {
        std::istringstream is(line);
        return std::unique_ptr<Creature>(Creature::getCreatureFromStream(&mMap, is));
    }

    CreatureDefinition* mClass = nullptr;
    GameMap mClientMap{false, GameMapType::gameMap};
};

TEST_F(CreatureRecordsTest, LevelLineWritesEveryColumnAndReadsBack)
{
    auto knight = makeKnight();
    knight->setLevel(4);
    // Comes after setLevel because the maximum grows with the level.
    knight->setHP(knight->getMaxHp());
    knight->setExp(12.5);
    knight->setWeaponR(mMap.getWeaponByName("Sword"));
    knight->setGoldCarried(7);
    knight->setCarriedSkill(SkillType::roomLibrary);
    knight->addCreatureEffect(new CreatureEffectSlap(5, ""));
    knight->addCreatureEffect(new CreatureEffectSlap(3, ""));

    std::ostringstream full;
    knight->exportToStream(full);
    std::vector<std::string> columns = creatureColumns(full.str());
    ASSERT_GE(columns.size(), 12u);
    EXPECT_EQ("Knight", columns[0]);
    EXPECT_EQ("4", columns[1]);
    EXPECT_EQ("max", columns[3]);
    EXPECT_EQ("none", columns[7]);
    EXPECT_EQ("Sword", columns[8]);
    EXPECT_EQ(skillTypeToString(SkillType::roomLibrary), columns[9]);
    EXPECT_EQ("none", columns[10]);
    EXPECT_EQ("2", columns[11]);

    // Below the maximum the column holds a number instead of "max". At level 4 the class gives 1 +
    // 3 * 5 = 16, so the text is 15.5.
    knight->setHP(knight->getMaxHp() - 0.5);
    std::ostringstream os;
    knight->exportToStream(os);
    std::ostringstream hp;
    hp << knight->getMaxHp() - 0.5;
    EXPECT_EQ(hp.str(), creatureColumns(os.str())[3]);

    auto read = readLine(os.str());
    ASSERT_NE(nullptr, read);
    EXPECT_EQ("Knight1", read->getName());
    EXPECT_EQ(seat(1), read->getSeat());
    EXPECT_EQ("Knight", read->getDefinitionString());
    EXPECT_EQ(4u, read->getLevel());
    EXPECT_DOUBLE_EQ(12.5, read->getExp());
    EXPECT_EQ(7, read->getGoldCarried());
    EXPECT_EQ(nullptr, read->getWeaponL());
    EXPECT_EQ(mMap.getWeaponByName("Sword"), read->getWeaponR());
    EXPECT_EQ(SkillType::roomLibrary, read->getCarriedSkill());
    EXPECT_EQ(2u, read->getEntityParticleEffects().size());
    EXPECT_EQ(2, read->getNbSlapEffects());

    // The class pointer and the hit points are settled here, not while reading, so both are
    // checked after this call. A plain class name needs no fallback.
    read->setupDefinition(mMap, nullptr);
    EXPECT_EQ(mClass, read->getDefinition());
    EXPECT_DOUBLE_EQ(knight->getMaxHp() - 0.5, read->getHP(nullptr));

    std::ostringstream again;
    read->exportToStream(again);
    EXPECT_EQ(os.str(), again.str());
}

TEST_F(CreatureRecordsTest, LevelLineReaderRefusesBadLinesAndCapsValues)
{
    // head holds the entity's six columns and the class name; tail starts at the left hand and
    // ends with an effect count of 0.
    const std::string head = "1\tKnight7\tKnight.mesh\t2\t3\t0\tKnight\t";
    const std::string tail = "\tnone\tnone\tnullSkillType\tnone\t0";

    // Level capped at 30; an unknown weapon empties the hand with a log line, the read goes on.
    auto capped = readLine(head + "45\t0\tmax\t50\t10\t0\tAxe\tnone\tnullSkillType\tnone\t0");
    ASSERT_NE(nullptr, capped);
    EXPECT_EQ(30u, capped->getLevel());
    EXPECT_EQ(nullptr, capped->getWeaponL());
    // Exactly one line: cutting level 45 down to 30 is not logged as critical.
    ASSERT_EQ(1u, mLog.critical().size());
    EXPECT_EQ("Unknown weapon name=Axe", mLog.critical()[0]);

    EXPECT_EQ(nullptr, readLine(head + "x\t0\tmax\t50\t10\t0" + tail));       // level not a number
    EXPECT_EQ(nullptr, readLine(head + "2\t0\tmax\t50"));                     // line cut short
    EXPECT_EQ(nullptr, readLine(head + "2\t0\tmax\t50\t10\t0\tnone\tnone\tnullSkillType\tnone\t9999999"));
    // The effect count is missing; it is required even when there are no effects.
    EXPECT_EQ(nullptr, readLine(head + "2\t0\tmax\t50\t10\t0\tnone\tnone\tnullSkillType\tnone"));
}

TEST_F(CreatureRecordsTest, DefinitionSetUpTakesHitPointsFromTheLine)
{
    // The lines say level 3, so the maximum is 1 + 2 * 5 = 11. "12.5" is taken as written although
    // it is above 11, unlike setHP, which caps. Text that is no number gives 0, and the line is
    // still accepted.
    const struct
    {
        std::string hp;
        double expected;
    } cases[] = {{"max", 1.0 + 2 * 5.0}, {"12.5", 12.5}, {"abc", 0.0}};
    for (const auto& c : cases)
    {
        auto creature = readLine("1\tK\tKnight.mesh\t2\t3\t0\tKnight\t3\t0\t" + c.hp
                                 + "\t50\t10\t0\tnone\tnone\tnullSkillType\tnone\t0");
        ASSERT_NE(nullptr, creature);
        creature->setupDefinition(mMap, nullptr);
        EXPECT_DOUBLE_EQ(11.0, creature->getMaxHp()) << c.hp;
        EXPECT_DOUBLE_EQ(c.expected, creature->getHP(nullptr)) << c.hp;
    }

    // "DefaultWorker" takes the fallback only in the editor; an unknown class is logged.
    CreatureDefinition fallback("Imp", CreatureJob::Worker);
    auto worker = readLine("1\tW\tx\t2\t3\t0\tDefaultWorker\t1\t0\tmax\t50\t10\t0\tnone\tnone\tnullSkillType\tnone\t0");
    ASSERT_NE(nullptr, worker);
    mLog.clear();
    worker->setupDefinition(mMap, &fallback);
    EXPECT_EQ(nullptr, worker->getDefinition());
    EXPECT_EQ(std::vector<std::string>{"Definition=DefaultWorker"}, mLog.critical());
    mServer.setEditor(true);
    worker->setupDefinition(mMap, &fallback);
    EXPECT_EQ(&fallback, worker->getDefinition());
    // Switched back so that the unknown class is tried outside the editor, with a fallback on
    // offer that must not be taken.
    mServer.setEditor(false);

    auto unknown = readLine("1\tU\tx\t2\t3\t0\tDragon\t1\t0\tmax\t50\t10\t0\tnone\tnone\tnullSkillType\tnone\t0");
    ASSERT_NE(nullptr, unknown);
    mLog.clear();
    unknown->setupDefinition(mMap, &fallback);
    EXPECT_EQ(nullptr, unknown->getDefinition());
    EXPECT_EQ(std::vector<std::string>{"Definition=Dragon"}, mLog.critical());
}

TEST_F(CreatureRecordsTest, FullRecordBuildsTheClientMirror)
{
    auto knight = makeKnight();
    knight->setLevel(3);
    knight->setWeaponL(mMap.getWeaponByName("Sword"));
    knight->setHP(2.0);

    BDPacket packet;
    knight->exportToPacket(packet, seat(1));
    std::unique_ptr<Creature> mirror(Creature::getCreatureFromPacket(&mClientMap, packet));
    EXPECT_TRUE(mLog.critical().empty());
    EXPECT_EQ("Knight1", mirror->getName());
    // The expected pointers come from the client map: the packet carries names, and the reader
    // resolves them there.
    EXPECT_EQ(mClientMap.getCreatureDefinitionByName("Knight"), mirror->getDefinition());
    EXPECT_EQ(3u, mirror->getLevel());
    EXPECT_DOUBLE_EQ(2.0, mirror->getHP(nullptr));
    EXPECT_DOUBLE_EQ(knight->getMaxHp(), mirror->getMaxHp());
    EXPECT_EQ(knight->getOverlayHealthValue(), mirror->getOverlayHealthValue());
    EXPECT_EQ(mClientMap.getWeaponByName("Sword"), mirror->getWeaponL());
    EXPECT_EQ(nullptr, mirror->getWeaponR());
    EXPECT_TRUE(mirror->isAlive());
    EXPECT_TRUE(mirror->isHurt());
    EXPECT_TRUE(mirror->getSkillData().empty());

    // A cut record logs each missing field and keeps going.
    BDPacket cut;
    // The qualified call writes just the base class's part. Name, level and one double follow, so
    // the first field that fails is mHp.
    knight->MovableGameEntity::exportToPacket(cut, seat(1));
    cut << std::string("Knight") << static_cast<uint32_t>(2) << 1.0;
    mLog.clear();
    std::unique_ptr<Creature> partial(Creature::getCreatureFromPacket(&mClientMap, cut));
    const std::vector<std::string> lines = mLog.critical();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("is >> mHp", lines[0]);
    EXPECT_EQ("is >> mMaxHP", lines[1]);
    EXPECT_EQ("is >> tempString", lines.back());
    EXPECT_EQ(2u, partial->getLevel());
}

TEST_F(CreatureRecordsTest, UpdateRecordCarriesSeatPrisonAndStatus)
{
    auto knight = makeKnight();
    BDPacket full;
    knight->exportToPacket(full, seat(1));
    std::unique_ptr<Creature> mirror(Creature::getCreatureFromPacket(&mClientMap, full));

    knight->setLevel(5);
    knight->setSeat(seat(2));
    knight->setHP(0.0);
    BDPacket update;
    knight->exportToPacketForUpdate(update, seat(2));
    mirror->importFromPacketForUpdate(update);
    EXPECT_TRUE(mLog.critical().empty());
    EXPECT_EQ(5u, mirror->getLevel());
    EXPECT_EQ(2, mirror->getSeat()->getId());
    EXPECT_EQ(nullptr, mirror->getSeatPrison());
    EXPECT_FALSE(mirror->isAlive());

    // The last field is -1 for a free creature; unknown ids are logged and change nothing.
    BDPacket check;
    knight->exportToPacketForUpdate(check, seat(2));
    uint32_t particles = 0;
    // The effect count leads the record. The knight has no effects, so the creature's own fields
    // follow directly.
    ASSERT_TRUE(check >> particles);
    uint32_t level = 0;
    int32_t seatId = 0;
    uint32_t health = 0;
    uint32_t status = 0;
    double speed = 0.0;
    int32_t prisonId = 0;
    // speed is overwritten four times; it serves to step over four doubles and reach the last
    // field.
    ASSERT_TRUE(check >> level >> seatId >> health >> status >> speed >> speed >> speed >> speed >> prisonId);
    EXPECT_EQ(-1, prisonId);

    BDPacket bad;
    // A hand-made update in the field order read above. The casts matter, because the packet
    // stores each value at the width of its type and the reader expects the same widths.
    bad << static_cast<uint32_t>(0) << static_cast<uint32_t>(5) << static_cast<int32_t>(9) << 0u << 0u << 1.0
        << 0.0 << 0.0 << 1.0 << static_cast<int32_t>(8);
    mirror->importFromPacketForUpdate(bad);
    EXPECT_EQ(2, mirror->getSeat()->getId());
    EXPECT_EQ(nullptr, mirror->getSeatPrison());
    // Both ids are reported with the same text, the seat first and the prison second. The outer
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"Creature Knight1, wrong seatId=9", "Creature Knight1, wrong seatId=8"}),
              mLog.critical());
}
}
