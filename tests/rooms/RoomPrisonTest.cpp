// The prison: fence objects and skulls, carrying knocked-out enemies in, the captives'
// damage, death and the creature that rises, capacity, placement rules, the captives'
// walk, the captives line of the level file and the post-load binding.

#include "RoomCaptureTestWorld.h"

#include "creatureaction/CreatureAction.h"
#include "entities/BuildingObject.h"
#include "rooms/RoomPrison.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace roomcapture;

namespace
{
// Runs a prison through small worlds drawn as text rows, calling the room's hooks directly so that
// each test decides when a turn's work happens. Creatures come in by one of two ways, a carrier's
// delivery or creatureDropped, and both end with the owner's seat as the creature's prison seat.
// After that, doUpkeep applies damage and capacity, while useRoom moves the captive about. Results
// are read from the room, the creature, the log and the queued notifications, so tests that look
// for a message empty the queue first.
const std::vector<std::string> FLOOR7 = {".......", ".......", ".......", ".......", ".......", ".......", "......."};
const std::vector<std::string> WALLED = {"WWWWW", "W...W", "W...W", "W...W", "WWWWW"};
const char* const PRISON_PARAMETERS = "PrisonCostPerTile 100\nPrisonDamagePerTurn 1.0\nPrisonSpawnClass Ghost";

class RoomPrisonTest : public ::testing::Test
{
protected:
    //! A knocked-out creature of the class and seat at (x, y).
    static Creature* knockedOut(CaptureWorld& world, Seat* seat, int32_t x, int32_t y)
    {
        Creature* creature = world.addCreature("Knight", seat, x, y);
        // A negative counter is what qualifies a creature for carrying here: the carry test sets
        // +3 on another enemy and the prison refuses it, and delivery puts the counter back to 0.
        creature->setKoTurnCounter(-5);
        return creature;
    }

    // Judges only the action that peekAction returns. The null test must come first, since a
    // creature with no action gives a null pointer.
    static bool usesRoom(const Creature* creature)
    {
        return creature->peekAction() != nullptr && creature->peekAction()->getType() == CreatureActionType::useRoom;
    }

    // As a fixture member it is constructed before the CaptureWorld local to each test body and
    // destroyed after it, so the worlds have a server for their whole life.
    QueueingServer mServer;
};
} // namespace

TEST_F(RoomPrisonTest, FenceObjectsOutlineTheInnerAreaAndSkullsHangOnTheWalls)
{
    // The room fills the floor inside the walls, x and y from 1 to 3, leaving (2, 2) as the one
    // tile with room tiles on all sides.
    CaptureWorld world(WALLED, PRISON_PARAMETERS);
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 3, 3);
    EXPECT_EQ("PrisonGround", prison->getMeshName());
    ASSERT_EQ(1u, prison->getActiveSpotsCentral().size());

    // The four side tiles of the ring, each with the angle expected for its side of (2, 2).
    const struct
    {
        int32_t x;
        int32_t y;
        float rotation;
    } fences[] = {{2, 1, 180.0f}, {2, 3, 0.0f}, {1, 2, 90.0f}, {3, 2, 270.0f}};
    ASSERT_EQ(4u, prison->getFenceObjects().size()); // the outer corners get none
    for (const auto& f : fences)
    {
        auto it = prison->getFenceObjects().find(world.tile(f.x, f.y));
        ASSERT_NE(prison->getFenceObjects().end(), it) << f.x << "," << f.y;
        EXPECT_EQ("FenceStraight", it->second->getMeshName());
        EXPECT_FLOAT_EQ(f.rotation, it->second->getRotationAngle()) << f.x << "," << f.y;
        // Fences and building objects are looked up separately: the same tile yields a straight
        // fence from one and a skull from the other.
        BuildingObject* skull = prison->getBuildingObjectFromTile(world.tile(f.x, f.y));
        ASSERT_NE(nullptr, skull);
        EXPECT_EQ("Skull", skull->getMeshName());
    }
    EXPECT_EQ(nullptr, prison->getBuildingObjectFromTile(world.tile(2, 2)));
    Tile* gate = prison->getGateTile();
    ASSERT_NE(nullptr, gate);
    // Any of the four side tiles may be the gate. Their distance to (2, 2) is 1, as in |2-2| +
    // |1-2| for (2, 1), while a corner such as (1, 1) gives 2.
    EXPECT_EQ(1, std::abs(gate->getX() - 2) + std::abs(gate->getY() - 2));

    // Corner kinds of an L-shaped ring; a straight run with the inner area below it.
    std::vector<Tile*> fence = {world.tile(1, 1), world.tile(2, 1), world.tile(1, 2)};
    std::vector<Tile*> inner = {world.tile(2, 2)};
    // The third list is what differs most between the two calls. With the neighbours (0, 1) and
    // (1, 0) in it the corner gets kind 6; with only the diagonal (2, 2) it gets -1, in line with
    // the outer corners having no fence object.
    EXPECT_EQ(6, RoomPrison::fenceKindForTile(world.tile(1, 1), {world.tile(2, 1), world.tile(1, 2)}, {world.tile(0, 1), world.tile(1, 0)}, &world.map()));
    EXPECT_EQ(-1, RoomPrison::fenceKindForTile(world.tile(1, 1), fence, inner, &world.map()));
}

TEST_F(RoomPrisonTest, NarrowPrisonHasNoInnerAreaNoGateAndTakesNobody)
{
    CaptureWorld world(FLOOR7, PRISON_PARAMETERS);
    // Only two tiles wide, so no tile has room tiles on both its left and right, however long the
    // room is.
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 2, 5);
    EXPECT_TRUE(prison->getActiveSpotsCentral().empty());
    EXPECT_EQ(nullptr, prison->getGateTile());
    EXPECT_TRUE(prison->getFenceObjects().empty());
    // Seat and counter would both qualify this creature, so the refusal comes from the missing
    // place alone.
    EXPECT_FALSE(prison->hasCarryEntitySpot(knockedOut(world, world.seat(2), 5, 5)));
}

TEST_F(RoomPrisonTest, OnlyKnockedOutEnemiesAreCarriedInAndBecomeCaptivesOnDelivery)
{
    // The last argument gives the teams by seat: 1 and 3 share team 1, and seat 2 is the enemy.
    CaptureWorld world(FLOOR7, PRISON_PARAMETERS, {1, 2, 1});
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 3, 3);
    Tile* gate = prison->getGateTile();
    ASSERT_NE(nullptr, gate);

    Creature* stunned = world.addCreature("Knight", world.seat(2), 5, 5);
    stunned->setKoTurnCounter(3);
    // The prison is still empty, so each refusal in this group is due to the entity: a positive
    // counter, an allied seat, the owner's own seat, or not being a creature at all.
    EXPECT_FALSE(prison->hasCarryEntitySpot(stunned));
    EXPECT_FALSE(prison->hasCarryEntitySpot(knockedOut(world, world.seat(3), 5, 5))); // allied
    EXPECT_FALSE(prison->hasCarryEntitySpot(knockedOut(world, world.seat(1), 5, 5))); // own
    EXPECT_FALSE(prison->hasCarryEntitySpot(prison));

    Creature* enemy = knockedOut(world, world.seat(2), gate->getX(), gate->getY());
    Creature* other = knockedOut(world, world.seat(2), 5, 6);
    EXPECT_TRUE(prison->hasCarryEntitySpot(enemy));
    // Asking also books the place, so it has to come before the delivery. A creature delivered
    // without it is treated as unexpected, as happens to the second enemy at the end.
    EXPECT_EQ(gate, prison->askSpotForCarriedEntity(enemy));
    // The reservation holds the only place.
    EXPECT_FALSE(prison->hasCarryEntitySpot(other));

    Creature* carrier = world.addCreature("Digger", world.seat(1), gate->getX(), gate->getY());
    // Delivery turns the booking into a captive: the pending list empties, the counter is reset
    // and a useRoom action starts. The place stays taken throughout, so the other enemy is still
    // refused.
    prison->notifyCarryingStateChanged(carrier, enemy);
    EXPECT_TRUE(prison->getPendingPrisoners().empty());
    EXPECT_EQ(world.seat(1), enemy->getSeatPrison());
    EXPECT_EQ(0, enemy->getKoTurnCounter());
    EXPECT_TRUE(usesRoom(enemy));
    EXPECT_TRUE(prison->holdsCaptive(enemy));
    EXPECT_FALSE(prison->holdsCaptive(other));
    EXPECT_EQ(std::vector<Creature*>{enemy}, prison->getCaptives());
    EXPECT_FALSE(prison->hasCarryEntitySpot(other));

    // This creature never got a booking, so the room logs it and leaves it without a prison seat.
    prison->notifyCarryingStateChanged(carrier, other);
    EXPECT_TRUE(world.loggedCritical("room=" + prison->getName() + ", unexpected creature=" + other->getName()));
    EXPECT_EQ(nullptr, other->getSeatPrison());
}

TEST_F(RoomPrisonTest, CaptiveStarvesAndTheConfiguredClassRisesOnItsTile)
{
    CaptureWorld world(FLOOR7, PRISON_PARAMETERS);
    Player* owner = world.addPlayer(world.seat(1), true);
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 3, 3);
    Creature* captive = world.addCreature("Knight", world.seat(2), 2, 2);
    prison->creatureDropped(captive);
    ASSERT_EQ(world.seat(1), captive->getSeatPrison());
    // With 1.0 damage per turn, four upkeeps bring 5.0 down to 1.0 with the captive alive, and the
    // fifth brings it to 0 and kills it.
    captive->setHP(5.0);
    // Copied now because the creature is gone from the world after the fifth upkeep, when the log
    // line is checked.
    const std::string name = captive->getName();
    mServer.clearNotificationQueue();

    for (int32_t i = 0; i < 4; ++i)
        prison->doUpkeep();
    EXPECT_DOUBLE_EQ(1.0, captive->getHpRaw());
    EXPECT_TRUE(world.creaturesOf("Ghost", world.seat(1)).empty());

    prison->doUpkeep();
    EXPECT_TRUE(world.log().contains(LogLevel::normal, "creature=" + name + " died in prison=" + prison->getName()));
    EXPECT_TRUE(world.creaturesOf("Knight", world.seat(2)).empty());
    // The risen creature belongs to the prison's owner, not to the seat of the dead captive.
    const std::vector<Creature*> risen = world.creaturesOf("Ghost", world.seat(1));
    ASSERT_EQ(1u, risen.size());
    EXPECT_EQ(world.tile(2, 2), risen.front()->getPositionTile());
    const auto chats = world.chatsFor(owner);
    ASSERT_EQ(1u, chats.size());
    EXPECT_EQ("A creature died starving in your prison", chats.front().first);
    EXPECT_EQ(2, chats.front().second);
}

TEST_F(RoomPrisonTest, ShrunkPrisonLetsGoTheCaptivesBeyondItsCapacity)
{
    // No damage, so the upkeep below can change only who is held, not hit points.
    CaptureWorld world(FLOOR7, "PrisonDamagePerTurn 0.0");
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 3, 5);
    ASSERT_EQ(2u, prison->getActiveSpotsCentral().size());
    Creature* first = world.addCreature("Knight", world.seat(2), 2, 2);
    Creature* second = world.addCreature("Knight", world.seat(2), 2, 4);
    prison->creatureDropped(first);
    prison->creatureDropped(second);
    ASSERT_EQ(2u, prison->getCaptives().size());
    // Full: no third captive.
    EXPECT_FALSE(prison->canAcceptCreature(first));

    // Without (1, 5) the last row is broken and one of the two central spots goes. updateLayout
    // recounts the spots, and the upkeep then releases the captive above the new capacity, here
    // the one dropped second.
    ASSERT_TRUE(prison->removeCoveredTile(world.tile(1, 5)));
    prison->updateLayout();
    ASSERT_EQ(1u, prison->getActiveSpotsCentral().size());
    prison->doUpkeep();
    EXPECT_EQ(world.seat(1), first->getSeatPrison());
    EXPECT_EQ(nullptr, second->getSeatPrison());
    EXPECT_FALSE(usesRoom(second));
}

TEST_F(RoomPrisonTest, OwnCreatureDroppedInsideIsHeldAndPathsNeverCrossTheInnerArea)
{
    CaptureWorld world(FLOOR7, PRISON_PARAMETERS);
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 3, 3);
    Creature* own = world.addCreature("Knight", world.seat(1), 2, 2);
    prison->creatureDropped(own);
    EXPECT_EQ(world.seat(1), own->getSeatPrison());
    // Speed 0 on the inner tile is what keeps paths out, while a ring tile keeps the normal ground
    // speed.
    EXPECT_DOUBLE_EQ(0.0, prison->getCreatureSpeed(own, world.tile(2, 2)));
    EXPECT_DOUBLE_EQ(own->getGroundSpeed(), prison->getCreatureSpeed(own, world.tile(1, 1)));
    // If the ground speed were 0, the two speed checks above could not tell the inner tile from
    // the ring.
    EXPECT_GT(own->getGroundSpeed(), 0.0);
}

TEST_F(RoomPrisonTest, CaptiveSometimesWalksToANeighbouringInnerTile)
{
    CaptureWorld world(FLOOR7, PRISON_PARAMETERS);
    // In a 5 x 5 room the inner area runs from 2 to 4 both ways. The captive stands in its corner,
    // so only (3, 2) and (2, 3) are inner neighbours; (1, 2) and (2, 1) belong to the ring.
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 5, 5);
    Creature* captive = world.addCreature("Knight", world.seat(2), 2, 2);
    prison->creatureDropped(captive);
    int32_t tries = 0;
    // Whether a call starts a walk is left to chance, so it is repeated. The limit of 200 ends the
    // loop if no walk ever starts, and the assertion after it then reports the failure.
    while (!captive->isMoving() && tries < 200)
    {
        EXPECT_FALSE(prison->useRoom(captive, true));
        ++tries;
    }
    ASSERT_TRUE(captive->isMoving());
    const Ogre::Vector2 destination = captive->getWalkQueue().back();
    EXPECT_TRUE((destination == Ogre::Vector2(3, 2)) || (destination == Ogre::Vector2(2, 3)));
    EXPECT_GE(captive->getJobCooldown(), 3);
    EXPECT_LE(captive->getJobCooldown(), 6);
}

TEST_F(RoomPrisonTest, CreaturesOnFenceOrUnusedTilesBlockAnExtension)
{
    CaptureWorld world(FLOOR7, PRISON_PARAMETERS);
    Player* player = world.addPlayer(world.seat(1), true);
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 3, 3);
    // The column right beside the prison. No creature stands on it, so a refusal must come from
    // the tiles the prison already has.
    const std::vector<Tile*> extension = {world.tile(4, 1), world.tile(4, 2), world.tile(4, 3)};

    Creature* inside = world.addCreature("Knight", world.seat(2), 2, 2);
    EXPECT_TRUE(RoomPrisonFactory::canExtendPrison(extension, &world.map()));
    // (1, 3) is a corner of the ring. One creature there is enough to refuse, while the one on the
    // inner tile (2, 2) was tolerated.
    Creature* onFence = world.addCreature("Knight", world.seat(2), 1, 3);
    EXPECT_FALSE(RoomPrisonFactory::canExtendPrison(extension, &world.map()));
    (void)inside;
    (void)onFence;

    mServer.clearNotificationQueue();
    EXPECT_FALSE(RoomManager::buildRoomOnTiles(&world.map(), RoomType::prison, player, extension, true));
    bool told = false;
    for (ReadNotification& n : readQueuedNotifications())
    {
        // Other notifications may be queued as well, so only a text sent to this player is
        // unpacked and compared.
        if (n.mType != ServerNotificationType::displayText || n.mTarget != player)
            continue;
        std::string text;
        n.mPacket >> text;
        EXPECT_EQ("Prison can be extended when there are \n no creatures at prison's fence and unusued tiles", text);
        told = true;
    }
    EXPECT_TRUE(told);
    // Still 3 x 3 tiles: the refused build added none of the extension.
    EXPECT_EQ(9u, prison->numCoveredTiles());
}

TEST_F(RoomPrisonTest, SelectionWithACreatureShowsTheRedText)
{
    CaptureWorld world(FLOOR7, PRISON_PARAMETERS);
    Player* player = world.addPlayer(world.seat(1), true);
    // checkBuildRoom takes no player argument, so the map has to know the local player beforehand.
    world.map().setLocalPlayer(player);
    ActionCheckInput input;
    input.mDragStartX = 4;
    input.mDragStartY = 4;
    input.mMouseX = 5;
    input.mMouseY = 5;
    input.mCommand = InputCommandState::building;

    ActionCheckResult empty;
    RoomManager::checkBuildRoom(&world.map(), RoomType::prison, input, empty);
    EXPECT_NE("Prison Room can only be placed on empty tiles, without Creatures  ", empty.mText);

    // (5, 5) is the far corner of the dragged 2 x 2 square, and the creature is the player's own:
    // even that blocks the placement.
    world.addCreature("Digger", world.seat(1), 5, 5);
    ActionCheckResult refused;
    RoomManager::checkBuildRoom(&world.map(), RoomType::prison, input, refused);
    EXPECT_TRUE(refused.mHasText);
    EXPECT_TRUE(refused.mTextRed);
    EXPECT_EQ("Prison Room can only be placed on empty tiles, without Creatures  ", refused.mText);
    EXPECT_EQ(ActionCheckResult::Select::none, refused.mSelect);
    EXPECT_EQ(nullptr, refused.mRequest);
}

TEST_F(RoomPrisonTest, CaptivesLineIsWrittenReadAndBoundAfterLoading)
{
    CaptureWorld world(FLOOR7, PRISON_PARAMETERS);
    RoomPrison* prison = world.buildRoom<RoomPrison>(world.seat(1), 1, 1, 3, 5);
    Creature* first = world.addCreature("Knight", world.seat(2), 2, 2);
    Creature* second = world.addCreature("Knight", world.seat(2), 2, 4);
    prison->creatureDropped(first);
    prison->creatureDropped(second);

    std::ostringstream os;
    prison->exportToStream(os);
    const std::string text = os.str();
    // Everything up to the captives line, which is the last one.
    const std::string common = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    // A count, then the names in the order dropped, separated by tabs. The leading newline makes
    // sure the count starts its line, so that a 12 could not pass for a 2.
    const std::string line = "\n2\t" + first->getName() + "\t" + second->getName() + "\n";
    // Guards the unsigned subtraction below, which would wrap around for a shorter text.
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(line, text.substr(text.size() - line.size()));

    // Reloaded in place of the old prison: the layout, then the post-load step.
    first->clearActionQueue();
    second->clearActionQueue();
    // Clearing the actions released both captives, so a prison seat seen after the reload can only
    // come from the loaded room.
    ASSERT_EQ(nullptr, first->getSeatPrison());
    prison->removeFromGameMap();
    RoomPrison* loaded = new RoomPrison(&world.map());
    // The middle name matches no creature. The import must still succeed, and the names on both
    // sides of it must still be bound, with the missing one logged.
    std::istringstream is(common + "3\t" + first->getName() + "\tGone_7\t"
        + second->getName() + "\n");
    ASSERT_TRUE(loaded->importFromStream(is));
    loaded->addToGameMap();
    loaded->updateLayout();
    loaded->restoreSeatsVision();
    EXPECT_EQ(world.seat(1), first->getSeatPrison());
    EXPECT_EQ(world.seat(1), second->getSeatPrison());
    EXPECT_TRUE(world.loggedCritical("creatureName=Gone_7"));

    // Zero captives is valid. A count larger than the names given, a count that is not a number
    // and a missing line each make the import fail.
    const struct
    {
        std::string line;
        bool ok;
    } cases[] = {{"0\n", true}, {"2\tA\n", false}, {"x\n", false}, {"", false}};
    // The same size as FLOOR7, so the tile coordinates in the common part exist on this map too.
    std::unique_ptr<TestGameMap> other = makeReadMap(7, 7);
    for (const auto& c : cases)
    {
        RoomPrison read(other.get());
        std::istringstream lineIs(common + c.line);
        EXPECT_EQ(c.ok, read.importFromStream(lineIs)) << c.line;
    }
    // Taking the old room off the map did not dispose of it, so it is queued for deletion
    // separately.
    prison->queueForDeletion();
}
