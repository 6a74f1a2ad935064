/*
 * Exercises what map entities share, with BuildingObject as the concrete kind: the packet form of
 * their type, the tile they stand on, the listeners they call, their particle effects and the
 * messages that tell seats what they see. In the seat tests, packets go through the recording
 * server, whose flush() sends the queue, returns what was sent and empties the record, so each
 * flush shows just the steps since the one before. Objects put on the map are taken off it, queued
 * and then deleted by the map; the others belong to a unique_ptr or live on the stack.
 */
#include "EntityTestFixture.h"

#include "entities/BuildingObject.h"
#include "entities/GameEntityType.h"

#include <sstream>

using namespace entitytest;

namespace
{
//! A plain map object on the test map, not yet on any tile.
BuildingObject* makeObject(GameMap& map, const std::string& name, Seat* seat = nullptr)
{
    // The caller owns the result until it is queued for deletion on the map, so a test uses either
    // a unique_ptr or the queue, not both.
    BuildingObject* obj = new BuildingObject(&map);
    obj->setName(name);
    obj->setMeshName("Barrel");
    obj->setSeat(seat);
    return obj;
}
}

TEST(GameEntityType, EveryKindSurvivesAPacketAndAFailedReadLeavesTheTarget)
{
    for (int32_t value = 0; value <= 17; ++value)
    {
        BDPacket packet;
        packet << static_cast<GameEntityType>(value);
        EXPECT_EQ(packet.getDataSize(), 4u);
        GameEntityType read = GameEntityType::none;
        ASSERT_TRUE(packet >> read);
        EXPECT_EQ(static_cast<int32_t>(read), value);
    }
    // These numbers are what travels in packets, so inserting a kind in the middle of the enum
    // would shift them and fail here.
    EXPECT_EQ(static_cast<int32_t>(GameEntityType::trapEntity), 14);
    EXPECT_EQ(static_cast<int32_t>(GameEntityType::rockLava), 17);

    LogCapture log;
    BDPacket empty;
    GameEntityType target = GameEntityType::chickenEntity;
    // The value is read into a temporary first, as the logged expression shows, and reaches the
    // target only when the read succeeds.
    empty >> target;
    EXPECT_FALSE(empty);
    EXPECT_EQ(target, GameEntityType::chickenEntity);
    EXPECT_EQ(log.critical(), (std::vector<std::string>{"is >> tmp"}));
}

TEST_F(ServerMapTest, PositionTileFollowsTheRoundingRule)
{
    std::unique_ptr<BuildingObject> obj(makeObject(mMap, "Lamp_7"));
    struct Case
    {
        float x, y;
        int32_t tileX, tileY; // -1: none
    } cases[] = {
        {-1.4f, 2.0f, 0, 2},
        {-1.6f, 2.0f, -1, -1},
        {2.49f, 3.5f, 2, 4},
        {5.49f, 0.0f, 5, 0},
        {5.5f, 0.0f, -1, -1},
    };
    // The expected tiles fit adding 0.5 and cutting toward zero: -1.4 gives -0.9 and so tile 0,
    // while -1.6 gives -1.1 and so -1, off the map. At the other edge 5.49 gives 5, and 5.5 gives
    // 6, one past the last tile.
    for (const Case& c : cases)
    {
        // A carry move takes positions off the map, which setPosition refuses, so the outside
        // cases can be tried.
        obj->notifyCarryMove(Ogre::Vector3(c.x, c.y, 0.0f));
        Tile* expected = c.tileX < 0 ? nullptr : tile(c.tileX, c.tileY);
        EXPECT_EQ(obj->getPositionTile(), expected) << c.x << "," << c.y;
    }
}

TEST_F(ServerMapTest, EntityPlacedOutsideTheMapIsListedOnceItMovesOntoIt)
{
    std::unique_ptr<BuildingObject> obj(makeObject(mMap, "Barrel_1"));
    // Off the map there is no tile to register on, so the next call logs one critical line and
    // leaves the object unlisted.
    obj->notifyCarryMove(Ogre::Vector3(-3.0f, 2.0f, 0.0f));
    obj->addEntityToPositionTile();
    EXPECT_FALSE(obj->getIsOnPositionTile());
    ASSERT_EQ(mLog.critical().size(), 1u);
    // Searching backwards from index 0 can match only at the start, so this checks the prefix and
    // leaves the printed position open.
    EXPECT_EQ(mLog.critical()[0].rfind("SERVER - entityName=Barrel_1, pos=", 0), 0u) << mLog.critical()[0];

    obj->setPosition(Ogre::Vector3(2.0f, 2.0f, 0.0f));
    EXPECT_TRUE(obj->getIsOnPositionTile());
    EXPECT_TRUE(tile(2, 2)->hasEntity(obj.get()));

    // Registering twice registers once; removing twice removes once.
    obj->addEntityToPositionTile();
    EXPECT_EQ(tile(2, 2)->getEntitiesInTile().size(), 1u);
    // The second call finds the object already off its tile and does nothing. The object must be
    // off before the unique_ptr deletes it, or the tile would keep a dangling pointer.
    obj->removeEntityFromPositionTile();
    obj->removeEntityFromPositionTile();
    EXPECT_FALSE(tile(2, 2)->hasEntity(obj.get()));
    EXPECT_FALSE(obj->getIsOnPositionTile());
}

TEST_F(ServerMapTest, PositionOutsideTheMapIsRefused)
{
    std::unique_ptr<BuildingObject> obj(makeObject(mMap, "Barrel_2"));
    obj->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    mLog.clear();
    obj->setPosition(Ogre::Vector3(9.0f, 1.0f, 0.0f));
    ASSERT_EQ(mLog.critical().size(), 1u);
    EXPECT_EQ(mLog.critical()[0].rfind("entityName=Barrel_2, newPos=", 0), 0u);
    // A refused move changes nothing: the object keeps both its old position and its place on the
    // old tile.
    EXPECT_EQ(obj->getPosition().x, 1.0f);
    EXPECT_TRUE(tile(1, 1)->hasEntity(obj.get()));
    obj->removeEntityFromPositionTile();
}

TEST(GameEntityListeners, FalseAnswerUnregistersAndTheNextListenerIsStillCalled)
{
    LogCapture log;
    GameMap map(true, GameMapType::gameMap);
    BuildingObject obj(&map);
    obj.setName("Chest");
    RecordingListener leaving("leaving", false);
    RecordingListener staying("staying", true);
    obj.addGameEntityListener(&leaving);
    obj.addGameEntityListener(&staying);
    // The second registration is refused with a log line; otherwise this listener would hear each
    // event twice.
    obj.addGameEntityListener(&staying);
    EXPECT_EQ(log.critical(), (std::vector<std::string>{"Entity=staying already listening entity=Chest"}));
    ASSERT_EQ(obj.getGameEntityListeners().size(), 2u);

    // The first listener answers false and is dropped during this call, while another is still
    // waiting behind it. Erasing it must not make the loop skip that one, and the next event must
    // reach only the one that stayed.
    obj.fireEntityDead();
    obj.fireEntityRemoveFromGameMap();
    EXPECT_EQ(leaving.mEvents, (std::vector<std::string>{"dead"}));
    EXPECT_EQ(staying.mEvents, (std::vector<std::string>{"dead", "removed"}));

    log.clear();
    // Its false answer already unregistered it, so this removal finds nothing and is logged.
    obj.removeGameEntityListener(&leaving);
    EXPECT_EQ(log.critical(),
              (std::vector<std::string>{"Entity=leaving not listening entity=Chest but wants to stop listening"}));
    obj.removeGameEntityListener(&staying);
    EXPECT_TRUE(obj.getGameEntityListeners().empty());
}

TEST(GameEntityParticles, NamesCountDownAndUpdatePackets)
{
    GameMap map(false, GameMapType::gameMap);
    BuildingObject obj(&map);
    obj.setName("Lamp_7");
    // The number counts up per call and the entity's name comes first, so an entity's own effects
    // get distinct names.
    EXPECT_EQ(obj.nextParticleSystemName(), "Lamp_7_Particle1");
    EXPECT_EQ(obj.nextParticleSystemName(), "Lamp_7_Particle2");

    // Client countdown: 0 turns goes at the next turn, -1 never.
    BDPacket update;
    // The packet holds the number of effects, then for each its name, its script and its remaining
    // turns.
    update << uint32_t(2) << std::string("fx0") << std::string("Smoke") << int32_t(0) << std::string("fxForever")
           << std::string("Fire") << int32_t(-1);
    obj.importFromPacketForUpdate(update);
    ASSERT_EQ(obj.getEntityParticleEffects().size(), 2u);
    obj.clientUpkeep();
    ASSERT_EQ(obj.getEntityParticleEffects().size(), 1u);
    EXPECT_EQ(obj.getEntityParticleEffects()[0]->mName, "fxForever");

    // An update repeating a name only refreshes its turns.
    BDPacket again;
    again << uint32_t(1) << std::string("fxForever") << std::string("Fire") << int32_t(3);
    // The effect is matched by name, so its endless -1 becomes 3 turns and no second entry is
    // made.
    obj.importFromPacketForUpdate(again);
    ASSERT_EQ(obj.getEntityParticleEffects().size(), 1u);
    EXPECT_EQ(obj.getEntityParticleEffects()[0]->mNbTurns, 3);
    // Three turns bring the count from 3 to 0 with the effect still listed; the fourth finds 0 and
    // removes it.
    for (int turn = 0; turn < 3; ++turn)
        obj.clientUpkeep();
    EXPECT_EQ(obj.getEntityParticleEffects().size(), 1u);
    obj.clientUpkeep();
    EXPECT_TRUE(obj.getEntityParticleEffects().empty());
}

TEST_F(ServerMapTest, SeatsWithVisionGetAddAndRemoveInOrderOthersNothing)
{
    BuildingObject* obj = makeObject(mMap, "Barrel_3", seat(1));
    obj->addToGameMap();
    obj->setPosition(Ogre::Vector3(2.0f, 3.0f, 0.0f));

    // Seat 3 belongs to the computer: it gets no packet but is still remembered as notified.
    obj->notifySeatsWithVision({seat(1), seat(3)}, EntityNotificationReason::gameMap);
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].player, player(1));
    EXPECT_EQ(sent[0].type, ServerNotificationType::addEntity);
    // Each read moves the packet on, so these checks must stay in the order in which the fields
    // were written.
    EXPECT_EQ(readField<uint32_t>(sent[0].fields), 1u);                 // reason
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 7);                   // kind
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 1);                   // seat id
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Barrel_3");
    EXPECT_EQ(obj->getSeatsWithVisionNotified(), (std::vector<Seat*>{seat(1), seat(3)}));

    // Seat 1 loses sight, seat 2 gains it; removals always carry the game-map code.
    obj->notifySeatsWithVision({seat(2), seat(3)}, EntityNotificationReason::draggableTileContainer);
    sent = mServer.flush();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].player, player(1));
    EXPECT_EQ(sent[0].type, ServerNotificationType::removeEntity);
    // A removal carries kind, name and then reason, whereas an addition starts with the reason.
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 7);
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Barrel_3");
    EXPECT_EQ(readField<uint32_t>(sent[0].fields), 1u);
    EXPECT_EQ(sent[1].player, player(2));
    EXPECT_EQ(sent[1].type, ServerNotificationType::addEntity);
    EXPECT_EQ(readField<uint32_t>(sent[1].fields), 0u);

    // Nothing new: nothing sent.
    obj->notifySeatsWithVision({seat(2), seat(3)}, EntityNotificationReason::gameMap);
    EXPECT_TRUE(mServer.flush().empty());

    // An empty list removes it from every human seat that knew it.
    obj->notifySeatsWithVision({}, EntityNotificationReason::gameMap);
    sent = mServer.flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].player, player(2));
    EXPECT_EQ(sent[0].type, ServerNotificationType::removeEntity);
    EXPECT_TRUE(obj->getSeatsWithVisionNotified().empty());

    // Order matters here: the object leaves the map first, is then queued, and is freed only when
    // the queue is processed. After that the pointer is dead.
    obj->removeFromGameMap();
    obj->queueForDeletion();
    mMap.processDeletionQueue();
}

TEST_F(ServerMapTest, PickUpDropAndRemovalReachExactlyTheSeatsThatSee)
{
    BuildingObject* obj = makeObject(mMap, "Barrel_4", seat(1));
    obj->addToGameMap();
    obj->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    obj->notifySeatsWithVision({seat(1), seat(2), seat(3)}, EntityNotificationReason::gameMap);
    // Throws away the packets of the first notification, so that the next flush holds the pick-up
    // alone.
    mServer.flush();
    RecordingListener listener("hand");
    obj->addGameEntityListener(&listener);

    // Pick-up by player 1: the object stops (both seats are told), player 2 loses the
    // entity, player 1 is told at once.
    obj->pickup();
    obj->firePickupEntity(player(1));
    EXPECT_FALSE(obj->getIsOnPositionTile());
    EXPECT_FALSE(tile(1, 1)->hasEntity(obj));
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    std::vector<std::pair<Player*, ServerNotificationType>> got;
    for (const RecordingServer::Sent& s : sent)
        got.emplace_back(s.player, s.type);
    EXPECT_EQ(got, (std::vector<std::pair<Player*, ServerNotificationType>>{
                       {player(1), ServerNotificationType::entityPickedUp}, // sent now, ahead of the queue
                       {player(1), ServerNotificationType::setObjectAnimationState},
                       {player(2), ServerNotificationType::setObjectAnimationState},
                       {player(1), ServerNotificationType::animatedObjectSetWalkPath},
                       {player(2), ServerNotificationType::animatedObjectSetWalkPath},
                       {player(2), ServerNotificationType::removeEntity}}));
    ASSERT_EQ(sent.size(), 6u);
    // The 1 is the seat's id; player 1 was built with the number 3.
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 1);
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 7);
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Barrel_4");
    // The picking seat still knows the object it now holds, and the computer's seat stays listed
    // too. Only seat 2 has to be told again when the object reappears.
    EXPECT_EQ(obj->getSeatsWithVisionNotified(), (std::vector<Seat*>{seat(1), seat(3)}));

    // Drop on (4, 4), seen by seat 2 only besides the dropping seat.
    seat(1)->notifyVisionOnTile(tile(4, 4), GameMapType::gameMap);
    // No turn runs in this test, so the tile's vision is set by hand; the drop uses it to find who
    // sees the object.
    seat(2)->notifyVisionOnTile(tile(4, 4), GameMapType::gameMap);
    obj->drop(Ogre::Vector3(4.0f, 4.0f, 0.0f));
    obj->fireDropEntity(player(1), tile(4, 4));
    EXPECT_TRUE(tile(4, 4)->hasEntity(obj));
    sent = mServer.flush();
    // Player 1 already knows the object and gets just the drop message, while player 2 had lost it
    // and gets a full addition.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].player, player(1));
    EXPECT_EQ(sent[0].type, ServerNotificationType::entityDropped);
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 1);
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 4);
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 4);
    // The entity dropped: the player's window may hold its hand in another order.
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 7);
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Barrel_4");
    EXPECT_EQ(sent[1].player, player(2));
    EXPECT_EQ(sent[1].type, ServerNotificationType::addEntity);
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"pickedUp", "dropped"}));

    // Leaving the map: every human seat that knows it is told, with the map's code.
    obj->removeFromGameMap();
    sent = mServer.flush();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].player, player(1));
    EXPECT_EQ(sent[0].type, ServerNotificationType::removeEntity);
    EXPECT_EQ(sent[1].player, player(2));
    EXPECT_EQ(sent[1].type, ServerNotificationType::removeEntity);
    EXPECT_EQ(listener.mEvents.back(), "removed");
    EXPECT_FALSE(tile(4, 4)->hasEntity(obj));
    obj->queueForDeletion();
    // Queueing twice must leave one entry, or processing the queue would delete the object twice.
    obj->queueForDeletion();
    EXPECT_EQ(mMap.getEntitiesToDelete().size(), 1u);
    mMap.processDeletionQueue();
}

TEST_F(ServerMapTest, OpacityIsCheckedAndSentToSeatsThatSee)
{
    BuildingObject* obj = makeObject(mMap, "Barrel_5");
    obj->addToGameMap();
    obj->notifySeatsWithVision({seat(1), seat(3)}, EntityNotificationReason::gameMap);
    mServer.flush();

    // NaN is false in every ordered comparison, so a check that only asks whether the value is
    // below 0 or above 1 would let it through.
    for (float bad : {1.5f, -0.1f, std::nanf("")})
        obj->setMeshOpacity(bad);
    EXPECT_EQ(obj->getOpacity(), 1.0f);
    EXPECT_TRUE(mServer.flush().empty());

    // Zero is the lowest value accepted. The object was never placed on a tile, so the receivers
    // come from the seats notified earlier, not from who sees a tile.
    obj->setMeshOpacity(0.0f);
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].player, player(1));
    EXPECT_EQ(sent[0].type, ServerNotificationType::setEntityOpacity);
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Barrel_5");
    EXPECT_EQ(readField<float>(sent[0].fields), 0.0f);

    obj->removeFromGameMap();
    obj->queueForDeletion();
    mMap.processDeletionQueue();
}
