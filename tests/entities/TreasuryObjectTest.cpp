/*
 * Exercises piles of gold through their life on a map: picking a mesh by amount, merging when
 * dropped, losing gold, being carried and being saved or sent. Changes to the amount only mark a
 * pile; its next upkeep then acts on the mark, either removing an empty pile or swapping it for a
 * new object when the mesh class differs. The tests therefore change a pile first, call its upkeep
 * by hand, and then look at the tile and at what was queued.
 */
#include "MapObjectsTestSupport.h"

#include "entities/TreasuryObject.h"
#include "network/BDPacket.h"
#include "rooms/RoomTreasury.h"

#include <sstream>

using namespace mapobjects;

namespace
{
class TreasuryObjectTest : public MapFixture
{
protected:
    void SetUp() override { makeMap(true); }

    // Puts a pile on the map and then moves it to its tile, where the tests find it through the
    // tile's entity list. Callers do not delete the pile.
    TreasuryObject* placePile(int32_t gold, int32_t x, int32_t y)
    {
        TreasuryObject* pile = new TreasuryObject(mGameMap.get(), gold);
        pile->addToGameMap();
        pile->setPosition(Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        return pile;
    }

    //! The piles lying on a tile.
    std::vector<TreasuryObject*> pilesOn(int32_t x, int32_t y)
    {
        // The object type is checked before the cast, since a tile can list other kinds of entity
        // as well.
        std::vector<TreasuryObject*> piles;
        for (GameEntity* entity : tile(x, y)->getEntitiesInTile())
            if (entity->getObjectType() == GameEntityType::treasuryObject)
                piles.push_back(static_cast<TreasuryObject*>(entity));
        return piles;
    }
};

TEST(TreasuryObjectMesh, SizeClassesChangeAtTheBounds)
{
    // Amounts sit on both sides of each bound, which belongs to the smaller class: 250 is still
    // level 1 and 251 is level 2.
    const struct
    {
        int32_t gold;
        const char* mesh;
    } cases[] = {{1, "GoldstackLv1"}, {250, "GoldstackLv1"}, {251, "GoldstackLv2"}, {500, "GoldstackLv2"},
        {501, "GoldstackLv3"}, {750, "GoldstackLv3"}, {751, "GoldstackLv4"}, {100000, "GoldstackLv4"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.mesh, TreasuryObject::getMeshNameForGold(c.gold)) << c.gold;

    // An amount of zero or less has no mesh: each call returns an empty name and logs one critical
    // line, hence two equal lines.
    CapturedLog log;
    EXPECT_EQ("", TreasuryObject::getMeshNameForGold(0));
    EXPECT_EQ("", TreasuryObject::getMeshNameForGold(-5));
    EXPECT_EQ((std::vector<std::string>{"Asking mesh for empty TreasuryObject",
                  "Asking mesh for empty TreasuryObject"}),
        log.critical());
}

TEST_F(TreasuryObjectTest, DroppedPileMergesAndTheSurvivorChangesSizeClass)
{
    TreasuryObject* old = placePile(100, 3, 3);
    ASSERT_EQ(1u, pilesOn(3, 3).size());
    EXPECT_EQ("GoldstackLv1", old->getMeshName());

    // A worker puts a pile of 200 down on the same tile.
    TreasuryObject* dropped = new TreasuryObject(mGameMap.get(), 200);
    dropped->addToGameMap();
    // Being put down is what gives the new pile its position and triggers the merge. The pile
    // already lying there takes the gold, 100 + 200 = 300, and the dropped one is left with 0 and
    // off the tile.
    dropped->notifyEntityCarryOff(Ogre::Vector3(3.0f, 3.0f, 0.0f));

    EXPECT_EQ(300, old->getGoldValue());
    EXPECT_EQ(0, dropped->getGoldValue());
    EXPECT_FALSE(dropped->getIsOnPositionTile());
    EXPECT_EQ((std::vector<TreasuryObject*>{old}), pilesOn(3, 3));
    EXPECT_TRUE(mLog.has("Merging treasury=" + dropped->getName() + " into " + old->getName()));

    // Next turn: the emptied pile leaves, the old one is replaced by a bigger stack.
    dropped->doUpkeep();
    EXPECT_TRUE(isQueued(dropped));
    // 300 is past the level 1 bound of 250, so upkeep queues the old object and puts a new one
    // with the same gold in its place. Pointers to the old pile must not be used as the live pile
    // after this.
    old->doUpkeep();
    EXPECT_TRUE(isQueued(old));
    std::vector<TreasuryObject*> piles = pilesOn(3, 3);
    ASSERT_EQ(1u, piles.size());
    EXPECT_NE(old, piles[0]);
    EXPECT_EQ(300, piles[0]->getGoldValue());
    EXPECT_EQ("GoldstackLv2", piles[0]->getMeshName());
    EXPECT_TRUE(isActive(piles[0]));
    EXPECT_FALSE(isActive(old));

    // Within a size class nothing is replaced.
    TreasuryObject* survivor = piles[0];
    // 300 - 10 = 290 stays within 251 to 500, so upkeep keeps the same object and just clears the
    // change mark.
    survivor->removeGold(10);
    survivor->doUpkeep();
    EXPECT_EQ((std::vector<TreasuryObject*>{survivor}), pilesOn(3, 3));
    EXPECT_FALSE(survivor->hasGoldValueChanged());
}

TEST_F(TreasuryObjectTest, TakingGold)
{
    TreasuryObject* pile = placePile(300, 2, 2);
    // Requests of zero or less are handed back as they are and leave the pile unmarked.
    EXPECT_EQ(0, pile->removeGold(0));
    EXPECT_EQ(-3, pile->removeGold(-3));
    EXPECT_FALSE(pile->hasGoldValueChanged());
    // Asking for more than there is yields what is left, 300 of the 1000, so callers must use the
    // returned amount.
    EXPECT_EQ(300, pile->removeGold(1000));
    EXPECT_EQ(0, pile->getGoldValue());
    EXPECT_TRUE(pile->hasGoldValueChanged());
    pile->doUpkeep();
    EXPECT_TRUE(isQueued(pile));
    EXPECT_TRUE(pilesOn(2, 2).empty());
}

TEST_F(TreasuryObjectTest, CarriedPileAndCarryKind)
{
    TreasuryObject* pile = placePile(50, 2, 2);
    EXPECT_EQ(EntityCarryType::gold, pile->getEntityCarryType(nullptr));

    pile->notifyEntityCarryOn(nullptr);
    EXPECT_FALSE(pile->getIsOnPositionTile());
    EXPECT_EQ(EntityCarryType::notCarryable, pile->getEntityCarryType(nullptr));
    // A carried pile does not change.
    pile->removeGold(10);
    // Upkeep passes over a carried pile, so the mark set by taking 10 gold survives until the pile
    // is on the ground again.
    pile->doUpkeep();
    EXPECT_FALSE(isQueued(pile));
    EXPECT_TRUE(pile->hasGoldValueChanged());

    pile->notifyEntityCarryOff(Ogre::Vector3(4.0f, 5.0f, 0.0f));
    EXPECT_EQ((std::vector<TreasuryObject*>{pile}), pilesOn(4, 5));
}

// A pile on a treasury that still has room is left to the treasury, which takes it at its
// next upkeep; everywhere else (plain ground, a full treasury) workers carry it.
TEST_F(TreasuryObjectTest, CarryKindDependsOnTheStorageOfTheRoomBelow)
{
    Seat* owner = addSeat(1);
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 10; ++y)
            tile(x, y)->claimTile(owner);
    RoomTreasury* withRoom = new RoomTreasury(mGameMap.get());
    withRoom->setupRoom("Treasury_1", owner, {tile(1, 1), tile(2, 1)});
    withRoom->addToGameMap();
    // One tile stores 1000 gold, so two tiles hold 2000 and a deposit of 1999 leaves room for 1.
    // The deposit names one tile but spills over to the other.
    withRoom->depositGold(1999, tile(1, 1));
    RoomTreasury* full = new RoomTreasury(mGameMap.get());
    full->setupRoom("Treasury_2", owner, {tile(5, 5)});
    full->addToGameMap();
    full->depositGold(1000, tile(5, 5));
    ASSERT_EQ(1999, withRoom->getTotalGold());
    ASSERT_EQ(full->getTotalGoldStorage(), full->getTotalGold());

    const struct
    {
        const char* where;
        int32_t x;
        int32_t y;
        EntityCarryType expected;
    } cases[] = {{"plain ground", 8, 8, EntityCarryType::gold},
        {"treasury with room", 2, 1, EntityCarryType::notCarryable},
        {"full treasury", 5, 5, EntityCarryType::gold}};
    for (const auto& c : cases)
    {
        // The pile of 50 is larger than the single free place in the first treasury, yet it is not
        // carryable there: any free storage is enough.
        TreasuryObject* pile = placePile(50, c.x, c.y);
        EXPECT_EQ(c.expected, pile->getEntityCarryType(nullptr)) << c.where;
    }
}

TEST_F(TreasuryObjectTest, LevelLineAndShortPacket)
{
    TreasuryObject* pile = placePile(420, 6, 7);
    std::ostringstream os;
    pile->exportToStream(os);
    std::string line = os.str();
    // The amount is the last column and is followed by a tab, so cutting four characters removes
    // exactly "420" and its tab.
    EXPECT_EQ("420\t", line.substr(line.size() - 4));
    EXPECT_EQ(RenderedMovableEntity::getRenderedMovableEntityStreamFormat() + "\tvalue",
        TreasuryObject::getTreasuryObjectStreamFormat());

    // A line without the amount is refused.
    std::istringstream shortLine(line.substr(0, line.size() - 4));
    TreasuryObject loaded(mGameMap.get());
    EXPECT_FALSE(loaded.importFromStream(shortLine));

    // A packet without the amount keeps the amount already there.
    BDPacket packet;
    // The qualified call bypasses the override and writes the base class part alone, which leaves
    // the amount out of the packet.
    static_cast<RenderedMovableEntity*>(pile)->RenderedMovableEntity::exportToPacket(packet, nullptr);
    TreasuryObject fromPacket(mGameMap.get());
    fromPacket.importFromPacket(packet);
    EXPECT_EQ(0, fromPacket.getGoldValue());
    EXPECT_TRUE(mLog.has("is >> mGoldValue"));
}
}
