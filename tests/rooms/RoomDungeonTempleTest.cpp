/*
 * Checks the temple room from layout to delivery. Layout puts one persistent object on the centre
 * of the room's bounding box and links it to the temple; a later layout keeps that single object,
 * moves it in editor mode or relinks it when the link was dropped. Carried books and gift boxes
 * are sent to that centre tile, where notifyCarryingStateChanged turns them into research for the
 * seat and queues them for deletion. The other cases cover refusals: other entities, building by
 * players, and a centre tile outside the temple.
 */
#include "RoomUseFixture.h"

#include "entities/GiftBoxEntity.h"
#include "entities/PersistentObject.h"
#include "entities/SkillEntity.h"
#include "entities/TreasuryObject.h"
#include "giftboxes/GiftBoxSkill.h"
#include "network/BDPacket.h"
#include "rooms/RoomDungeonTemple.h"
#include "rooms/RoomManager.h"

using roomtest::RoomUseTest;

namespace
{
class RoomDungeonTempleTest : public RoomUseTest
{
protected:
    //! A book lying on a tile, owned by the map.
    SkillEntity* addBook(int32_t points, int32_t x, int32_t y)
    {
        SkillEntity* book = new SkillEntity(&map(), "Library_1", points);
        book->addToGameMap();
        book->setPosition(Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        return book;
    }

    // Counts over the whole map, not just the temple, so a second object left behind anywhere
    // shows up. Entities queued for deletion are skipped, as they no longer count as present even
    // while the map still lists them.
    uint32_t nbPersistentObjects()
    {
        uint32_t n = 0;
        for (RenderedMovableEntity* entity : map().getRenderedMovableEntities())
            n += entity->getObjectType() == GameEntityType::persistentObject && !entity->getIsQueuedForDeletion() ? 1 : 0;
        return n;
    }
};
}

TEST_F(RoomDungeonTempleTest, LayoutPutsOneTempleObjectOnTheCentralTile)
{
    RoomDungeonTemple* temple = buildRoom<RoomDungeonTemple>(rect(2, 2, 4, 4));
    PersistentObject* object = temple->getTempleObject();
    ASSERT_NE(nullptr, object);
    EXPECT_EQ("DungeonTempleObject", object->getMeshName());
    EXPECT_EQ(tile(3, 3), object->getPositionTile());
    EXPECT_EQ(object, temple->getBuildingObjectFromTile(tile(3, 3)));
    // The object does not come from an active spot: the temple reports none, although a 3 x 3 area
    // gives a library one central spot.
    EXPECT_EQ(0, temple->getNumActiveSpots());

    // In game the object never moves, whatever the layout steps.
    temple->removeCoveredTile(tile(4, 4));
    temple->updateLayout();
    EXPECT_EQ(object, temple->getTempleObject());
    EXPECT_EQ(1u, nbPersistentObjects());
}

TEST_F(RoomDungeonTempleTest, EditorMovesTheObjectToTheNewCentre)
{
    mServer.setEditor(true);
    RoomDungeonTemple* temple = buildRoom<RoomDungeonTemple>(rect(2, 2, 4, 4));
    ASSERT_NE(nullptr, temple->getTempleObject());
    // Takes columns 2 and 3 away. What is left is x = 4 with y from 2 to 4, so the centre goes
    // from (3, 3) to (4, 3).
    for (Tile* t : rect(2, 2, 3, 4))
        temple->removeCoveredTile(t);
    temple->updateLayout();
    ASSERT_NE(nullptr, temple->getTempleObject());
    EXPECT_EQ(tile(4, 3), temple->getTempleObject()->getPositionTile());
    // Both counts matter: the first shows that the room keeps no entry for the old tile, the
    // second that the map holds no stray object.
    EXPECT_EQ(1u, temple->getBuildingObjects().size());
    EXPECT_EQ(1u, nbPersistentObjects());
}

TEST_F(RoomDungeonTempleTest, LayoutAfterLoadRelinksTheObjectItFindsAmongItsObjects)
{
    RoomDungeonTemple* temple = buildRoom<RoomDungeonTemple>(rect(2, 2, 4, 4));
    PersistentObject* object = temple->getTempleObject();
    // Drops the temple's link but leaves the object among its building objects, so the next layout
    // has to find it there instead of creating another.
    temple->destroyMeshLocal(EntityNotificationReason::gameMap);
    EXPECT_EQ(nullptr, temple->getTempleObject());
    temple->updateLayout();
    EXPECT_EQ(object, temple->getTempleObject());
    EXPECT_EQ(1u, nbPersistentObjects());
}

TEST_F(RoomDungeonTempleTest, BookDeliveredOnTheCentralTileBecomesResearch)
{
    RoomDungeonTemple* temple = buildRoom<RoomDungeonTemple>(rect(2, 2, 4, 4));
    const CreatureDefinition* def = addClass("Imp", "", 1, 1, 1, 1, CreatureJob::Worker);

    // Let go elsewhere in the temple: nothing happens.
    Creature* carrier = addCreature(def, seat(1), 2.0f, 3.0f);
    SkillEntity* book = addBook(40, 2, 3);
    ASSERT_TRUE(temple->hasCarryEntitySpot(book));
    // The answer is the central tile even though the book lies on (2, 3).
    EXPECT_EQ(tile(3, 3), temple->askSpotForCarriedEntity(book));
    temple->notifyCarryingStateChanged(carrier, book);
    EXPECT_EQ(0, seat(1)->getResearchPoints());
    EXPECT_EQ(1u, count(tile(2, 3), GameEntityType::skillEntity));
    EXPECT_FALSE(book->getIsQueuedForDeletion());

    // On the central tile the points go to the temple's seat and the book goes.
    carrier->setPosition(Ogre::Vector3(3.0f, 3.0f, 0.0f));
    book->setPosition(Ogre::Vector3(3.0f, 3.0f, 0.0f));
    temple->notifyCarryingStateChanged(carrier, book);
    EXPECT_EQ(40, seat(1)->getResearchPoints());
    EXPECT_EQ(0u, count(tile(3, 3), GameEntityType::skillEntity));
    // Deletion is only queued, so the pointer can still be read here.
    EXPECT_TRUE(book->getIsQueuedForDeletion());

    temple->notifyCarryingStateChanged(carrier, nullptr); // the carried object is gone: nothing
}

TEST_F(RoomDungeonTempleTest, GiftBoxDeliveredGivesItsSkill)
{
    RoomDungeonTemple* temple = buildRoom<RoomDungeonTemple>(rect(2, 2, 4, 4));
    const CreatureDefinition* def = addClass("Imp", "", 1, 1, 1, 1, CreatureJob::Worker);
    Creature* carrier = addCreature(def, seat(1), 3.0f, 3.0f);
    GiftBoxSkill* box = new GiftBoxSkill(&map(), "Gift", SkillType::roomLibrary);
    box->setSeat(seat(1));
    box->addToGameMap();
    box->setPosition(Ogre::Vector3(3.0f, 3.0f, 0.0f));

    ASSERT_TRUE(temple->hasCarryEntitySpot(box));
    // The box already stands on the central tile, so this single call applies its skill to seat 1,
    // which owns both box and temple.
    temple->notifyCarryingStateChanged(carrier, box);
    EXPECT_TRUE(seat(1)->isSkillDone(SkillType::roomLibrary));
    EXPECT_TRUE(box->getIsQueuedForDeletion());
}

TEST_F(RoomDungeonTempleTest, OtherEntitiesAreRefused)
{
    RoomDungeonTemple* temple = buildRoom<RoomDungeonTemple>(rect(2, 2, 4, 4));
    const CreatureDefinition* def = addClass("Imp", "", 1, 1, 1, 1, CreatureJob::Worker);
    Creature* creature = addCreature(def, seat(1), 3.0f, 3.0f);
    TreasuryObject pile(&map(), 50);

    for (GameEntity* entity : std::vector<GameEntity*>{creature, &pile})
    {
        // The two calls below must together log one critical line for this entity; clearing keeps
        // earlier output out of the count.
        mLog.clear();
        EXPECT_FALSE(temple->hasCarryEntitySpot(entity));
        EXPECT_EQ(nullptr, temple->askSpotForCarriedEntity(entity));
        EXPECT_EQ(1u, criticalCount("room=" + temple->getName() + ", entity=" + entity->getName()));
    }
}

TEST_F(RoomDungeonTempleTest, PlayersAndKeepersCannotBuildATemple)
{
    Player* player = seat(1)->getPlayer();
    BDPacket packet;
    packet << uint32_t(1);
    map().tileToPacket(packet, tile(1, 1));
    EXPECT_FALSE(RoomManager::buildRoom(&map(), RoomType::dungeonTemple, player, packet));
    EXPECT_FALSE(RoomManager::buildRoomOnTiles(&map(), RoomType::dungeonTemple, player, rect(1, 1, 1, 1), true));
    EXPECT_EQ(nullptr, tile(1, 1)->getCoveringBuilding());
    // A price of 0 does not mean free building: both calls above were refused.
    EXPECT_EQ(0, RoomManager::costPerTile(RoomType::dungeonTemple));
}

TEST_F(RoomDungeonTempleTest, PostLoadStepNeedsTheObjectOnATileOfTheTemple)
{
    // An L-shaped temple whose bounding-box centre (3, 3) is not one of its tiles.
    std::vector<Tile*> tiles = rect(2, 2, 4, 2);
    for (Tile* t : rect(2, 3, 2, 4))
        tiles.push_back(t);
    // The five tiles span 2 to 4 on both axes, which gives (3, 3), yet only row y = 2 and column x
    // = 2 are covered.
    RoomDungeonTemple* temple = buildRoom<RoomDungeonTemple>(tiles);
    ASSERT_NE(nullptr, temple->getTempleObject());
    EXPECT_EQ(tile(3, 3), temple->getTempleObject()->getPositionTile());

    mLog.clear();
    // Layout placed the object off the temple's own tiles; this step must notice that and log the
    // tile once.
    temple->restoreSeatsVision();
    EXPECT_EQ(1u, criticalCount("roomDungeonTemple=" + temple->getName() + ", tile=[3,3]"));
}
