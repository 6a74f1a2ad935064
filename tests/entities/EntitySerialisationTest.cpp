/*
 * Pins the exact packet and level line layout of building objects, persistent objects, trap
 * entities and doors, and checks that reading restores them. Packets are checked twice: a copy is
 * read field by field against expected values, and the packet itself goes to the kind's own
 * reader. The fields shared by map objects come first, followed by what a kind adds, and the
 * readers expect the kind number to be taken off beforehand. The last tests cover cut packets, bad
 * references and empty columns. A change to field order or width shows up here and breaks the
 * exchange between server and client.
 */
#include "EntityTestFixture.h"

#include "entities/BuildingObject.h"
#include "entities/PersistentObject.h"
#include "entities/TrapEntity.h"

#include <sstream>

using namespace entitytest;

namespace
{
//! The fields every map object writes, in layout order, checked one by one.
void expectRenderedFields(BDPacket& p, int32_t seatId, const std::string& name, const std::string& mesh,
                          const Ogre::Vector3& pos, float opacity, float rotation, bool hide)
{
    // The reads use up the fields, so the caller can go on with what the kind adds. The type of a
    // read matters as much as its value: the effect count is unsigned and the destination count
    // signed, and a wrong width would shift everything after it.
    EXPECT_EQ(readField<int32_t>(p), seatId);
    EXPECT_EQ(readField<std::string>(p), name);
    EXPECT_EQ(readField<std::string>(p), mesh);
    EXPECT_EQ(readField<Ogre::Vector3>(p), pos);
    EXPECT_EQ(readField<uint32_t>(p), 1u); // one particle effect
    EXPECT_EQ(readField<std::string>(p), name + "_Particle1");
    EXPECT_EQ(readField<std::string>(p), "Sparks");
    EXPECT_EQ(readField<int32_t>(p), 4);
    EXPECT_EQ(readField<std::string>(p), "Idle"); // current animation
    EXPECT_TRUE(readField<bool>(p));
    EXPECT_EQ(readField<Ogre::Vector3>(p), Ogre::Vector3::ZERO);
    EXPECT_EQ(readField<double>(p), 0.0);
    EXPECT_EQ(readField<int32_t>(p), 0); // no destinations
    EXPECT_EQ(readField<float>(p), opacity);
    EXPECT_EQ(readField<float>(p), rotation);
    EXPECT_EQ(readField<bool>(p), hide);
}

// Compares two objects through their getters. Seats are compared as pointers, so both objects must
// belong to the same map.
void expectSameObject(const RenderedMovableEntity& a, const RenderedMovableEntity& b)
{
    EXPECT_EQ(a.getName(), b.getName());
    EXPECT_EQ(a.getMeshName(), b.getMeshName());
    EXPECT_EQ(a.getSeat(), b.getSeat());
    EXPECT_EQ(a.getPosition(), b.getPosition());
    EXPECT_EQ(a.getOpacity(), b.getOpacity());
    EXPECT_EQ(a.getRotationAngle(), b.getRotationAngle());
    EXPECT_EQ(a.getHideCoveredTile(), b.getHideCoveredTile());
    EXPECT_EQ(a.getPrevAnimationState(), b.getPrevAnimationState());
    // Ends the helper when the counts differ, because the loop would otherwise index past the
    // shorter list. The calling test goes on after that.
    ASSERT_EQ(a.getEntityParticleEffects().size(), b.getEntityParticleEffects().size());
    for (std::size_t i = 0; i < a.getEntityParticleEffects().size(); ++i)
    {
        EXPECT_EQ(a.getEntityParticleEffects()[i]->mName, b.getEntityParticleEffects()[i]->mName);
        EXPECT_EQ(a.getEntityParticleEffects()[i]->mNbTurns, b.getEntityParticleEffects()[i]->mNbTurns);
    }
}

//! Everything an addEntity message carries after the reason.
BDPacket addEntityBody(const GameEntity& entity, Seat* seat)
{
    // The packet starts with the kind number, which the tests read off before calling a reader
    // such as getBuildingObjectFromPacket.
    BDPacket packet;
    entity.exportHeadersToPacket(packet);
    entity.exportToPacket(packet, seat);
    return packet;
}

// Gives the objects a trap of seat 2 as their parent building, while the packets are written for
// seat 1.
class EntitySerialisationTest : public ServerMapTest
{
protected:
    void SetUp() override
    {
        ServerMapTest::SetUp();
        mTrap.setName("Trap_5");
        mTrap.setSeat(seat(2));
    }

    //! Map object with a particle effect standing at (2, 3).
    template <typename T, typename... Args>
    std::unique_ptr<T> make(Args&&... args)
    {
        // The map and the trap go first in the constructor call and the arguments of the test
        // follow, so one helper serves the different classes.
        std::unique_ptr<T> obj(new T(&mMap, mTrap, std::forward<Args>(args)...));
        obj->setSeat(seat(2));
        obj->setPosition(Ogre::Vector3(2.0f, 3.0f, 0.0f));
        // Taken off the tile again, because the test frees the object while the map still exists.
        // The position itself stays (2, 3).
        obj->removeEntityFromPositionTile();
        static_cast<BuildingObject*>(obj.get())->addParticleEffect("Sparks", 4);
        return obj;
    }

    // The map is a member of the base fixture, so it is constructed before the trap that takes its
    // address and destroyed after it.
    TestTrap mTrap{&mMap};
};
}

TEST_F(EntitySerialisationTest, BuildingObjectFullPacketLayoutAndRoundTrip)
{
    auto obj = make<BuildingObject>("Bed", tile(2, 3), 90.0f, true, 0.5f, "Idle", true);
    BDPacket packet = addEntityBody(*obj, seat(1));
    // Reading moves a packet's read position, so the layout check works on a copy and the original
    // stays unread for the real reader.
    BDPacket golden = packet;
    EXPECT_EQ(readField<int32_t>(golden), 7);
    expectRenderedFields(golden, 2, obj->getName(), "Bed", Ogre::Vector3(2, 3, 0), 0.5f, 90.0f, true);
    // A read past the end would have put the packet into a failed state, so this confirms that the
    // fields were really there.
    EXPECT_TRUE(golden);

    GameEntityType type = GameEntityType::none;
    ASSERT_TRUE(packet >> type);
    ASSERT_EQ(type, GameEntityType::buildingObject);
    std::unique_ptr<BuildingObject> read(BuildingObject::getBuildingObjectFromPacket(&mMap, packet));
    ASSERT_NE(read, nullptr);
    expectSameObject(*obj, *read);
}

TEST_F(EntitySerialisationTest, PersistentObjectAddsItsTileReference)
{
    auto obj = make<PersistentObject>("Statue", tile(2, 3), 0.0f, false, 1.0f, "Idle", true);
    BDPacket packet = addEntityBody(*obj, seat(1));
    BDPacket golden = packet;
    EXPECT_EQ(readField<int32_t>(golden), 13);
    expectRenderedFields(golden, 2, obj->getName(), "Statue", Ogre::Vector3(2, 3, 0), 1.0f, 0.0f, false);
    // The tile reference follows the shared fields as two whole numbers, x = 2 and y = 3. The
    // reader turns them back into the tile of its own map.
    EXPECT_EQ(readField<int32_t>(golden), 2);
    EXPECT_EQ(readField<int32_t>(golden), 3);

    GameEntityType type = GameEntityType::none;
    packet >> type;
    std::unique_ptr<PersistentObject> read(PersistentObject::getPersistentObjectFromPacket(&mMap, packet));
    ASSERT_NE(read, nullptr);
    expectSameObject(*obj, *read);
    EXPECT_EQ(read->getTile(), tile(2, 3));
}

TEST_F(EntitySerialisationTest, TrapEntityAndDoorCarryTheirKindAndTheDoorItsSeat)
{
    auto trapEntity = make<TrapEntity>("Cannon", tile(2, 3), 180.0f, false, 0.5f);
    auto door = make<DoorEntity>("WoodenDoor", tile(2, 3), 90.0f, false, 1.0f, "Idle", true);

    BDPacket trapPacket = addEntityBody(*trapEntity, seat(1));
    BDPacket doorPacket = addEntityBody(*door, seat(1));
    BDPacket golden = doorPacket;
    EXPECT_EQ(readField<int32_t>(golden), 14);
    // The subkind sits between the kind 14 and the shared fields, since the reader must know which
    // class to create before it reads further.
    EXPECT_EQ(readField<int32_t>(golden), 1); // door
    expectRenderedFields(golden, 2, door->getName(), "WoodenDoor", Ogre::Vector3(2, 3, 0), 1.0f, 90.0f, false);
    EXPECT_EQ(readField<int32_t>(golden), 2);
    EXPECT_EQ(readField<int32_t>(golden), 3);
    // The seat is in the packet twice: once at the start of the shared fields and once here, after
    // the tile reference.
    EXPECT_EQ(readField<int32_t>(golden), 2); // the door's seat

    // Takes off just the kind number. The subkind stays in the packet, because
    // getTrapEntityFromPacket uses it to choose between trap entity and door.
    for (BDPacket* packet : {&trapPacket, &doorPacket})
    {
        GameEntityType type = GameEntityType::none;
        ASSERT_TRUE(*packet >> type);
        EXPECT_EQ(type, GameEntityType::trapEntity);
    }
    std::unique_ptr<TrapEntity> readTrap(TrapEntity::getTrapEntityFromPacket(&mMap, trapPacket));
    std::unique_ptr<TrapEntity> readDoor(TrapEntity::getTrapEntityFromPacket(&mMap, doorPacket));
    ASSERT_NE(readTrap, nullptr);
    ASSERT_NE(readDoor, nullptr);
    EXPECT_EQ(readTrap->getTrapEntityType(), TrapEntityType::trapEntity);
    EXPECT_EQ(readDoor->getTrapEntityType(), TrapEntityType::doorEntity);
    expectSameObject(*trapEntity, *readTrap);
    expectSameObject(*door, *readDoor);
}

TEST_F(EntitySerialisationTest, UpdatePacketCarriesTheParticleEffects)
{
    auto obj = make<BuildingObject>("Bed", tile(2, 3), 0.0f, false, 1.0f, "Idle", true);
    BDPacket packet;
    // An update goes to an object that already exists, so neither the kind nor name, mesh or
    // position is written, just the effect count and the effects.
    obj->exportToPacketForUpdate(packet, seat(1));
    BDPacket golden = packet;
    EXPECT_EQ(readField<uint32_t>(golden), 1u);
    EXPECT_EQ(readField<std::string>(golden), obj->getName() + "_Particle1");
    EXPECT_EQ(readField<std::string>(golden), "Sparks");
    EXPECT_EQ(readField<int32_t>(golden), 4);
    EXPECT_EQ(golden.getDataSize(), packet.getDataSize());

    GameMap clientMap(false, GameMapType::gameMap);
    // A new object on a client map has no effects of its own, so what is checked below can come
    // from the packet alone.
    BuildingObject read(&clientMap);
    read.importFromPacketForUpdate(packet);
    ASSERT_EQ(read.getEntityParticleEffects().size(), 1u);
    EXPECT_EQ(read.getEntityParticleEffects()[0]->mScript, "Sparks");
    EXPECT_EQ(read.getEntityParticleEffects()[0]->mNbTurns, 4);
}

TEST_F(EntitySerialisationTest, LevelLineOfAMapObjectRoundTrips)
{
    auto obj = make<BuildingObject>("Bed", tile(2, 3), 90.0f, true, 0.5f, "Idle", true);
    std::ostringstream out;
    obj->exportToStreamWithHeaders(out);
    // Eight columns, each closed by a tab: seat, name, mesh, three coordinates, opacity and
    // rotation. The particle effect and the hide flag are not part of the line, which is why the
    // flag reads back as false although it was set here.
    EXPECT_EQ(out.str(), "2\t" + obj->getName() + "\tBed\t2\t3\t0\t0.5\t90\t");
    EXPECT_EQ(RenderedMovableEntity::getRenderedMovableEntityStreamFormat(),
              "SeatId\tName\tMeshName\tPosX\tPosY\tPosZ\topacity\trotationAngle");

    BuildingObject read(&mMap);
    std::istringstream in(out.str());
    ASSERT_TRUE(read.importFromStream(in));
    EXPECT_EQ(read.getSeat(), seat(2));
    EXPECT_EQ(read.getName(), obj->getName());
    EXPECT_EQ(read.getPosition(), Ogre::Vector3(2, 3, 0));
    EXPECT_EQ(read.getOpacity(), 0.5f);
    EXPECT_EQ(read.getRotationAngle(), 90.0f);
    EXPECT_FALSE(read.getHideCoveredTile()); // the kind's constructor decides it

    // No seat: -1 is written, and reading -1 leaves the seat as it was.
    BuildingObject noSeat(&mMap);
    noSeat.setName("Crate");
    std::ostringstream line;
    noSeat.exportToStream(line);
    EXPECT_EQ(line.str(), "-1\tCrate\t\t0\t0\t0\t1\t0\t");
}

TEST_F(EntitySerialisationTest, BrokenPacketsGiveNoEntity)
{
    auto door = make<DoorEntity>("WoodenDoor", tile(2, 3), 90.0f, false, 1.0f, "Idle", true);
    BDPacket full = addEntityBody(*door, seat(1));
    GameEntityType type;
    full >> type;
    // Size of the kind number, an int32_t. The cuts below start after it, as the readers do.
    const std::size_t headerSize = 4;

    // Every cut of the body leaves a half-read entity, which is refused.
    for (std::size_t cut : {std::size_t(0), std::size_t(4), std::size_t(10), full.getDataSize() - headerSize - 4})
    {
        // In a trap entity body, 4 bytes hold the subkind alone and 10 end in the field after the
        // seat. The last cut is the body without its final 4 bytes, the door's seat, so even a
        // packet that lacks one number is refused.
        BDPacket truncated;
        truncated.append(static_cast<const char*>(full.getData()) + headerSize, cut);
        EXPECT_EQ(TrapEntity::getTrapEntityFromPacket(&mMap, truncated), nullptr) << cut;
    }
    for (std::size_t cut : {std::size_t(0), std::size_t(4), std::size_t(10), std::size_t(40)})
    {
        BDPacket truncatedObject;
        // Skips the subkind as well, so the data starts with the shared fields that a building
        // object reads. The longest cut, 40 bytes, still ends before the last of them.
        truncatedObject.append(static_cast<const char*>(full.getData()) + headerSize + 4, cut);
        EXPECT_EQ(BuildingObject::getBuildingObjectFromPacket(&mMap, truncatedObject), nullptr) << cut;
    }

    mLog.clear();
    BDPacket unknown;
    unknown << int32_t(2);
    EXPECT_EQ(TrapEntity::getTrapEntityFromPacket(&mMap, unknown), nullptr);
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"Unknown TrapEntityType=2"}));

    // A tile reference outside the map: no persistent object.
    auto obj = make<PersistentObject>("Statue", tile(2, 3), 0.0f, false, 1.0f, "Idle", true);
    BDPacket packet;
    // The qualified call writes the building object part without the tile reference, so one can be
    // added by hand. The kind number is left out because this reader starts after it.
    static_cast<const BuildingObject&>(*obj).BuildingObject::exportToPacket(packet, seat(1));
    packet << int32_t(40) << int32_t(3);
    mLog.clear();
    EXPECT_EQ(PersistentObject::getPersistentObjectFromPacket(&mMap, packet), nullptr);
    ASSERT_FALSE(mLog.critical().empty());
    // The last critical line names the object, so the failure can be traced to it. Lines before it
    // are left open.
    EXPECT_EQ(mLog.critical().back(), "name=" + obj->getName());
}

TEST_F(EntitySerialisationTest, EmptyMeshNameKeepsItsColumnInALevelLine)
{
    BuildingObject empty(&mMap);
    empty.setName("Marker");
    empty.notifyCarryMove(Ogre::Vector3(4.0f, 1.0f, 0.0f));
    std::ostringstream out;
    empty.exportToStream(out);
    // The two tabs in a row are the empty mesh name. A reader that skipped blanks would take the 4
    // of the position for the mesh and shift the rest by one column.
    ASSERT_EQ(out.str(), "-1\tMarker\t\t4\t1\t0\t1\t0\t");

    BuildingObject read(&mMap);
    // Set beforehand so that the empty result proves the column was read, and not merely passed
    // over.
    read.setMeshName("Stale");
    std::istringstream in(out.str());
    ASSERT_TRUE(read.importFromStream(in));
    EXPECT_EQ(read.getMeshName(), "");
    EXPECT_EQ(read.getPosition(), Ogre::Vector3(4, 1, 0));
    EXPECT_EQ(read.getOpacity(), 1.0f);

    // Columns separated by blanks still read.
    BuildingObject spaced(&mMap);
    // This line has no closing tab either: the rotation ends with the stream, and reaching the end
    // there must not count as a failure.
    std::istringstream blanks("2 Crate Barrel 1 2 0 0.5 45");
    ASSERT_TRUE(spaced.importFromStream(blanks));
    EXPECT_EQ(spaced.getMeshName(), "Barrel");
    EXPECT_EQ(spaced.getRotationAngle(), 45.0f);
}
