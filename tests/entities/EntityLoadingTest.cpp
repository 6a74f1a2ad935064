/*
 * Sends map entities of many kinds through a network packet and through a level file line, and
 * checks what EntityLoading builds from them. kinds() supplies a table of factories,
 * addEntityPacket and levelLine write an entity, and the loader reads it back on the same map.
 * Copies are compared by getters and by writing them out again. The remaining tests feed unknown
 * kinds, unknown subkinds and shortened lines, and expect a null result with particular critical
 * log lines. Since the captured log accumulates, it is cleared before a read whose messages are to
 * be compared.
 */
#include "EntityTestFixture.h"
#include "MapObjectsTestSupport.h"

#include "entities/BuildingObject.h"
#include "entities/ChickenEntity.h"
#include "entities/CraftedTrap.h"
#include "entities/EntityLoading.h"
#include "entities/MapLight.h"
#include "entities/MissileBoulder.h"
#include "entities/MissileOneHit.h"
#include "entities/PersistentObject.h"
#include "entities/RockLava.h"
#include "entities/SkillEntity.h"
#include "entities/SmallSpiderEntity.h"
#include "entities/TrapEntity.h"
#include "entities/TreasuryObject.h"
#include "giftboxes/GiftBoxSkill.h"
#include "network/BDPacket.h"

#include <algorithm>
#include <functional>
#include <sstream>

using namespace mapobjects;

namespace
{
// Defined with the traps; only its number travels.
TrapType trapTypeNumber(uint32_t n)
{
    return static_cast<TrapType>(n);
}

// One row of the table: a name for failure messages, whether the kind can be read from a level
// line, and a factory. The factory returns a new entity that the caller owns; the tests put it
// into a unique_ptr at once.
struct KindCase
{
    const char* label;
    bool inLevelFiles;
    std::function<GameEntity*(GameMap*)> make;
};

// Adds a seat, a room and a trap to the map fixture. Building objects, persistent objects and trap
// entities need a parent building in their constructors, so these must exist before a factory
// runs.
class EntityLoadingTest : public MapFixture
{
protected:
    void SetUp() override
    {
        makeMap(true);
        mSeat = addSeat(1);
        mRoom = std::make_unique<entitytest::TestBuilding>(mGameMap.get(), GameEntityType::room);
        mRoom->setName("Room_1");
        mTrap = std::make_unique<entitytest::TestTrap>(mGameMap.get());
        mTrap->setName("Trap_1");
    }

    //! One entity of every kind built so far, with its own values set.
    std::vector<KindCase> kinds()
    {
        // A local copy of the pointer, which the lambdas capture by value. They also capture this
        // through [=] for mRoom, mTrap and tile(), so a case must not be used after its fixture is
        // gone.
        Seat* seat = mSeat;
        // Sets the position and hands the entity back, so a factory can end with it. Fractions
        // such as 2.5 and 3.25 would show up a coordinate rounded to its tile.
        auto place = [](GameEntity* e, float x, float y) {
            e->notifyCarryMove(Ogre::Vector3(x, y, 0.0f));
            return e;
        };
        // KindValuesSurviveTheirOwnForms picks rows by index: 5 is craftedTrap, 6 missileOneHit, 7
        // missileBoulder, 11 giftBox and 12 rockLava. Add new rows at the end, or adjust those
        // indexes.
        return {
            {"mapLight", true,
                [=](GameMap* m) {
                    MapLight* l = new MapLight(m, 0.5f, 0.25f, 1.0f, 0.2f, 0.3f, 0.4f, 150.0f, 1.0f, 0.5f, 0.125f);
                    l->setName(m->nextUniqueNameMapLight());
                    return place(l, 2.5f, 3.0f);
                }},
            {"buildingObject", false,
                [=](GameMap* m) { return new BuildingObject(m, *mRoom, "Torch", tile(1, 2), 0.5f, false); }},
            {"treasuryObject", true,
                [=](GameMap* m) {
                    TreasuryObject* t = new TreasuryObject(m, 640);
                    t->setSeat(seat);
                    return place(t, 4.0f, 4.0f);
                }},
            {"chicken", true, [=](GameMap* m) { return place(new ChickenEntity(m, "Hatchery_3"), 3.25f, 6.5f); }},
            {"smallSpider", false,
                [=](GameMap* m) { return place(new SmallSpiderEntity(m, "Crypt_1", 12), 7.0f, 1.0f); }},
            {"craftedTrap", true,
                [=](GameMap* m) {
                    CraftedTrap* t = new CraftedTrap(m, "Workshop_2", trapTypeNumber(3));
                    t->setSeat(seat);
                    return place(t, 12.5f, 7.0f);
                }},
            {"missileOneHit", true,
                [=](GameMap* m) {
                    // The direction, the speed 2.5, the physical damage 8 and the "Smoke" effect
                    // are looked up again after the round trip, so changing them here means
                    // changing the expectations there.
                    return place(new MissileOneHit(m, seat, "Cannon_1", "Cannonball", "Smoke", Ogre::Vector3(0.0f, -1.0f, 0.0f),
                                     2.5, 8.0, 1.5, 0.5, nullptr, true, true, true),
                        5.0f, 5.0f);
                }},
            {"missileBoulder", true,
                [=](GameMap* m) {
                    return place(new MissileBoulder(m, seat, "Boulder_1", "Boulder", Ogre::Vector3(1.0f, 0.0f, 0.0f), 1.5,
                                     20.0, nullptr, false),
                        2.0f, 8.0f);
                }},
            {"persistentObject", false,
                [=](GameMap* m) {
                    return new PersistentObject(m, *mRoom, "Statue", tile(6, 6), 0.0f, false, 1.0f, "Idle", true);
                }},
            {"trapEntity", false,
                [=](GameMap* m) { return new TrapEntity(m, *mTrap, "Spikes", tile(8, 2), 0.0f, false, 1.0f); }},
            {"skillEntity", true,
                [=](GameMap* m) {
                    SkillEntity* s = new SkillEntity(m, "Library_1", 150);
                    s->setSeat(seat);
                    return place(s, 1.0f, 9.0f);
                }},
            {"giftBox", true,
                [=](GameMap* m) { return place(new GiftBoxSkill(m, "DroppedBy_Imp", SkillType::roomTreasury), 9.0f, 9.0f); }},
            {"rockLava", false,
                [=](GameMap* m) {
                    RockLava* r = new RockLava(m);
                    // The name, the start tile (3, 4) and the dormant flag are set by hand because
                    // the constructor gets just the map. The tile and the flag are checked again
                    // after the packet.
                    r->setName("MyFunkyRockLava_3_4");
                    r->setInitialTile(3, 4);
                    r->setDormant(false);
                    return place(r, 3.0f, 4.0f);
                }},
        };
    }

    static std::string bytes(const BDPacket& packet)
    {
        // The length is passed along because packet data contains zero bytes, which would end a
        // plain C string early.
        return std::string(static_cast<const char*>(packet.getData()), packet.getDataSize());
    }

    // Writes the kind first and the entity's own data after it, the order in which
    // getGameEntityFromPacket reads them. The null argument means that no receiving seat is given.
    static BDPacket addEntityPacket(const GameEntity& entity)
    {
        BDPacket packet;
        entity.exportHeadersToPacket(packet);
        entity.exportToPacket(packet, nullptr);
        return packet;
    }

    // The line does not say which kind it holds, so a reader has to be told. For missiles and gift
    // boxes it opens with the subkind.
    static std::string levelLine(const GameEntity& entity)
    {
        std::ostringstream os;
        entity.exportToStreamWithHeaders(os);
        return os.str();
    }

    Seat* mSeat = nullptr;
    std::unique_ptr<entitytest::TestBuilding> mRoom;
    std::unique_ptr<entitytest::TestTrap> mTrap;
};

TEST_F(EntityLoadingTest, EveryKindSurvivesAPacket)
{
    for (const KindCase& c : kinds())
    {
        std::unique_ptr<GameEntity> original(c.make(mGameMap.get()));
        BDPacket packet = addEntityPacket(*original);
        // Drops whatever building and writing the original logged, so the check below sees just
        // the messages of the read.
        mLog.clear();
        std::unique_ptr<GameEntity> copy(EntityLoading::getGameEntityFromPacket(mGameMap.get(), packet));
        ASSERT_NE(nullptr, copy) << c.label;
        // The streamed part is evaluated when the check fails, that is when the list has an entry,
        // so front() is not reached on an empty list.
        EXPECT_TRUE(mLog.critical().empty()) << c.label << ": " << mLog.critical().front();
        EXPECT_EQ(original->getObjectType(), copy->getObjectType()) << c.label;
        EXPECT_EQ(original->getName(), copy->getName()) << c.label;
        EXPECT_EQ(original->getPosition(), copy->getPosition()) << c.label;
        EXPECT_EQ(original->getSeat(), copy->getSeat()) << c.label;
        // All of the packet is read, and the copy writes the same packet again.
        int32_t more = 0;
        // Reading one more number must fail. If it worked, the reader would have left part of the
        // data behind, and on a real connection the next field would start in the wrong place.
        EXPECT_FALSE(static_cast<bool>(packet >> more)) << c.label;
        // Comparing the written bytes also covers values without a getter in this test, such as
        // the colours of the light.
        EXPECT_EQ(bytes(addEntityPacket(*original)), bytes(addEntityPacket(*copy))) << c.label;
    }
}

TEST_F(EntityLoadingTest, EveryLevelKindSurvivesALevelLine)
{
    for (const KindCase& c : kinds())
    {
        if (!c.inLevelFiles)
            continue;
        std::unique_ptr<GameEntity> original(c.make(mGameMap.get()));
        const std::string line = levelLine(*original);
        std::istringstream is(line);
        mLog.clear();
        // The kind is passed in from the original, since the line itself lacks it.
        std::unique_ptr<GameEntity> copy(
            EntityLoading::getGameEntityFromStream(mGameMap.get(), original->getObjectType(), is));
        ASSERT_NE(nullptr, copy) << c.label;
        EXPECT_TRUE(mLog.critical().empty()) << c.label;
        EXPECT_EQ(original->getObjectType(), copy->getObjectType()) << c.label;
        // Equal text means equal values as far as the line shows them. The position is compared on
        // its own as well.
        EXPECT_EQ(line, levelLine(*copy)) << c.label;
        EXPECT_EQ(original->getPosition(), copy->getPosition()) << c.label;
    }
}

TEST_F(EntityLoadingTest, KindValuesSurviveTheirOwnForms)
{
    // Row 5 is the crafted trap with type number 3, placed at (12.5, 7).
    std::unique_ptr<GameEntity> trap(kinds()[5].make(mGameMap.get()));
    std::istringstream trapLine(levelLine(*trap));
    std::unique_ptr<GameEntity> trapCopy(
        EntityLoading::getGameEntityFromStream(mGameMap.get(), GameEntityType::craftedTrap, trapLine));
    EXPECT_EQ(trapTypeNumber(3), static_cast<CraftedTrap*>(trapCopy.get())->getTrapType());
    std::ostringstream trapColumns;
    // The qualified call skips the override and writes just the columns shared by map objects.
    // What the trap adds is then visible: its type 3 and its position once more, as 12.5, 7 and 0.
    static_cast<CraftedTrap*>(trap.get())->RenderedMovableEntity::exportToStream(trapColumns);
    EXPECT_EQ(trapColumns.str() + "3\t12.5\t7\t0\t", levelLine(*trap));

    std::unique_ptr<GameEntity> missile(kinds()[6].make(mGameMap.get()));
    std::istringstream missileLine(levelLine(*missile));
    std::unique_ptr<GameEntity> missileCopy(
        EntityLoading::getGameEntityFromStream(mGameMap.get(), GameEntityType::missileObject, missileLine));
    // The kind is just missileObject for both missiles, so the cast proves that the subkind column
    // picked the right class.
    auto* oneHit = dynamic_cast<MissileOneHit*>(missileCopy.get());
    ASSERT_NE(nullptr, oneHit);
    EXPECT_EQ(Ogre::Vector3(0.0f, -1.0f, 0.0f), oneHit->getDirection());
    EXPECT_EQ(2.5, oneHit->getSpeed());
    EXPECT_TRUE(oneHit->getDamageAllies());
    EXPECT_TRUE(oneHit->getKoOnHit());
    EXPECT_EQ(8.0, oneHit->getPhysicalDamage());
    ASSERT_EQ(1u, oneHit->getEntityParticleEffects().size());
    EXPECT_EQ("Smoke", oneHit->getEntityParticleEffects()[0]->mScript);
    // -1 is the number of turns the effect of this missile has, and it has to come back unchanged.
    EXPECT_EQ(-1, oneHit->getEntityParticleEffects()[0]->mNbTurns);
    // The header has no column for the knock-out flag: the optional data (the damages)
    // starts one column later in the data than in the header.
    auto fields = [](const std::string& text) {
        // Empty columns are dropped, including anything after the closing tab. The indexes below
        // therefore count filled columns and hold only while this missile leaves the same ones
        // empty.
        std::vector<std::string> out;
        std::istringstream is(text);
        std::string field;
        while (std::getline(is, field, '\t'))
            if (!field.empty())
                out.push_back(field);
        return out;
    };
    std::vector<std::string> header = fields(MissileObject::getMissileObjectStreamFormat());
    std::vector<std::string> data = fields(levelLine(*missile));
    // The header has 14 columns before "speed", then "speed" and "optionalData", which makes 16.
    // The data has the same 14, the flag, the speed and five optional values, which makes 21.
    ASSERT_EQ(16u, header.size());
    EXPECT_EQ("optionalData", header[15]);
    EXPECT_EQ("speed", header[14]);
    ASSERT_EQ(21u, data.size());
    EXPECT_EQ("1", data[14]); // knock-out flag, where the header says speed
    EXPECT_EQ("2.5", data[15]); // speed, where the header says optionalData
    EXPECT_EQ("8", data[16]); // physical damage

    std::unique_ptr<GameEntity> boulder(kinds()[7].make(mGameMap.get()));
    // The boulder takes the packet way, so both missile classes and both forms are covered in this
    // test.
    BDPacket boulderPacket = addEntityPacket(*boulder);
    std::unique_ptr<GameEntity> boulderCopy(EntityLoading::getGameEntityFromPacket(mGameMap.get(), boulderPacket));
    auto* boulderMissile = dynamic_cast<MissileBoulder*>(boulderCopy.get());
    ASSERT_NE(nullptr, boulderMissile);
    EXPECT_EQ(1.5, boulderMissile->getSpeed());

    std::unique_ptr<GameEntity> rock(kinds()[12].make(mGameMap.get()));
    BDPacket rockPacket = addEntityPacket(*rock);
    std::unique_ptr<GameEntity> rockCopy(EntityLoading::getGameEntityFromPacket(mGameMap.get(), rockPacket));
    auto* rockLava = static_cast<RockLava*>(rockCopy.get());
    EXPECT_EQ(3, rockLava->getInitialX());
    EXPECT_EQ(4, rockLava->getInitialY());
    EXPECT_FALSE(rockLava->isDormant());
    // The factory does not set a velocity, so the copy is compared with the original instead of a
    // fixed value.
    EXPECT_EQ(static_cast<RockLava*>(rock.get())->getVelocity(), rockLava->getVelocity());

    // A gift box from a packet is a plain box: clients never apply boxes.
    std::unique_ptr<GameEntity> box(kinds()[11].make(mGameMap.get()));
    BDPacket boxPacket = addEntityPacket(*box);
    std::unique_ptr<GameEntity> boxCopy(EntityLoading::getGameEntityFromPacket(mGameMap.get(), boxPacket));
    EXPECT_EQ(GiftBoxType::nbGiftBoxType, static_cast<GiftBoxEntity*>(boxCopy.get())->getGiftBoxType());
    EXPECT_EQ(nullptr, dynamic_cast<GiftBoxSkill*>(boxCopy.get()));
}

TEST_F(EntityLoadingTest, UnknownKindsGiveNoEntityAndTheirLogLines)
{
    // Numbers for which the packet reader builds nothing, with a negative one among them.
    for (int32_t kind : {0, 2, 3, 4, 18, -1})
    {
        BDPacket packet;
        // The text gives the reader something to read after the kind, so the refusal comes from
        // the number and not from a packet that ends too soon.
        packet << kind << std::string("whatever");
        mLog.clear();
        EXPECT_EQ(nullptr, EntityLoading::getGameEntityFromPacket(mGameMap.get(), packet)) << kind;
        const std::string k = std::to_string(kind);
        EXPECT_EQ((std::vector<std::string>{"Unknown enum value : " + k, "entity != nullptr", "null entity type=" + k}),
            mLog.critical())
            << kind;
    }

    // With nothing to read, both reads fail and the kind stays 0, which is the number in the last
    // message.
    BDPacket empty;
    mLog.clear();
    EXPECT_EQ(nullptr, EntityLoading::getGameEntityFromPacket(mGameMap.get(), empty));
    EXPECT_EQ((std::vector<std::string>{"is >> tmp", "is >> type", "entity != nullptr", "null entity type=0"}),
        mLog.critical());

    // These kinds are known but have no level form; 7, 13 and 14 are the building object, the
    // persistent object and the trap entity. They get a message of their own, unlike the unknown
    // numbers in the next loop.
    for (int32_t kind : {7, 10, 13, 14})
    {
        // A complete line of common columns: seat, name, mesh, three coordinates, opacity and
        // rotation. The refusal is thus down to the kind alone.
        std::istringstream line("-1\tX\tY\t1\t1\t0\t1\t0\t");
        mLog.clear();
        EXPECT_EQ(nullptr,
            EntityLoading::getGameEntityFromStream(mGameMap.get(), static_cast<GameEntityType>(kind), line));
        const std::string k = std::to_string(kind);
        EXPECT_EQ((std::vector<std::string>{"Cannot create entity from stream", "null entity type=" + k}),
            mLog.critical());
    }
    // The stream reader knows fewer kinds than the packet reader, so this list is not the same as
    // the one for packets. It also logs two lines where the packet reader logs three.
    for (int32_t kind : {0, 2, 3, 4, 17, 40})
    {
        std::istringstream line("-1\tX\tY\t1\t1\t0\t1\t0\t");
        mLog.clear();
        EXPECT_EQ(nullptr,
            EntityLoading::getGameEntityFromStream(mGameMap.get(), static_cast<GameEntityType>(kind), line));
        const std::string k = std::to_string(kind);
        EXPECT_EQ((std::vector<std::string>{"Unknown enum value : " + k, "null entity type=" + k}), mLog.critical());
    }
}

TEST_F(EntityLoadingTest, UnknownSubkindsGiveNoEntity)
{
    // The leading 2 is the missile subkind, and the columns after it are ordinary ones. The log is
    // not cleared before this first read, so set-up must not leave critical lines.
    std::istringstream missileLine("2\t-1\tM\tBoulder\t1\t1\t0\t1\t0\t1\t0\t0\t1\t0\t0\t1\t");
    EXPECT_EQ(nullptr, EntityLoading::getGameEntityFromStream(mGameMap.get(), GameEntityType::missileObject, missileLine));
    EXPECT_EQ((std::vector<std::string>{"Unknown enum value : 2", "null entity type=12"}), mLog.critical());

    BDPacket missilePacket;
    // The subkind follows the kind directly. The messages name both: 7 is the subkind that was
    // refused and 12 the number of missileObject.
    missilePacket << GameEntityType::missileObject << uint32_t(7);
    mLog.clear();
    EXPECT_EQ(nullptr, EntityLoading::getGameEntityFromPacket(mGameMap.get(), missilePacket));
    EXPECT_EQ((std::vector<std::string>{"Unknown enum value : 7", "entity != nullptr", "null entity type=12"}),
        mLog.critical());

    // Here the leading 2 is the gift box type. It is reported with its own text, not with the one
    // for unknown enum values.
    std::istringstream boxLine("2\t-1\tB\tMysteryBox\t1\t1\t0\t1\t0\t3\t");
    mLog.clear();
    EXPECT_EQ(nullptr, EntityLoading::getGameEntityFromStream(mGameMap.get(), GameEntityType::giftBoxEntity, boxLine));
    EXPECT_EQ((std::vector<std::string>{"Unknown GiftBoxType=2", "null entity type=16"}), mLog.critical());
}
}

namespace
{
TEST_F(EntityLoadingTest, LevelLineThatDoesNotReadGivesNoEntity)
{
    for (const KindCase& c : kinds())
    {
        if (!c.inLevelFiles)
            continue;
        std::unique_ptr<GameEntity> original(c.make(mGameMap.get()));
        // The line ends with a tab, so the search starts one character before it and finds the tab
        // in front of the last column. "a<tab>b<tab>" has size 4: searching back from index 2
        // finds index 1, which leaves "a".
        std::string line = levelLine(*original);
        // The line without its last column.
        line = line.substr(0, line.find_last_of('\t', line.size() - 2));
        std::istringstream is(line);
        mLog.clear();
        const GameEntityType type = original->getObjectType();
        EXPECT_EQ(nullptr, EntityLoading::getGameEntityFromStream(mGameMap.get(), type, is)) << c.label;
        // Looks for this one message instead of comparing the whole log, because the lines logged
        // before it may differ between kinds.
        EXPECT_TRUE(mLog.has("null entity type=" + std::to_string(static_cast<int32_t>(type)))) << c.label;
    }
}
}
