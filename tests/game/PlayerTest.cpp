/*
 * Exercises a player inside a small test world: the hand, worker counters, timed notices, fight
 * events, defeat, spell cool-downs, digging marks and event packets. A test changes the player or
 * its seat, lets time pass through upkeepPlayer where timers matter, then reads what the server
 * queued for that player as chats, notification counts or packet bodies. Queued messages pile up
 * until clearQueue, so a test clears them before it checks a later phase. Captured logs show how
 * bad input is refused.
 */
#include "GameWorld.h"

#include "utils/Random.h"

#include <memory>

#include <gtest/gtest.h>

using GameTest::HandEntity;
using GameTest::World;

namespace
{
using Chat = std::pair<std::string, int32_t>;

// Turns the actions into numbers so that the expected orders can be written as plain lists such as
// 17, 8, 6, 4.
std::vector<uint32_t> actionValues(const std::vector<CreatureActionType>& actions)
{
    std::vector<uint32_t> out;
    for (CreatureActionType action : actions)
        out.push_back(static_cast<uint32_t>(action));
    return out;
}

// Raises the counters the way the game does, one notification per worker. It adds to what is
// already there, so a case that needs exact counts must start from a new player.
void setWorkers(Player& player, uint32_t dig, uint32_t claimGround, uint32_t claimWall, uint32_t carry)
{
    // The first number is the action's enum value: 4 digs, 6 claims ground, 8 claims walls and 17
    // carries. The expected orders below use the same numbers.
    const std::pair<uint32_t, uint32_t> counters[] = { { 4, dig }, { 6, claimGround }, { 8, claimWall }, { 17, carry } };
    for (const auto& counter : counters)
    {
        for (uint32_t i = 0; i < counter.second; ++i)
            player.notifyWorkerAction(nullptr, static_cast<CreatureActionType>(counter.first));
    }
}
}

TEST(PlayerTest, HandPicksUpToTheFrontDropsByIndexAndRotates)
{
    World world(10, 10, { { 1, 1 } });
    Player* player = world.player(1);
    HandEntity a(&world.mMap, "A");
    HandEntity b(&world.mMap, "B");
    HandEntity c(&world.mMap, "C");
    HandEntity refusing(&world.mMap, "R", false);

    ConfigTest::ScopedLog log;
    player->pickUpEntity(&a);
    player->pickUpEntity(&b);
    EXPECT_TRUE(a.mPickedUp);
    // The newest entity goes to the front, so index 0 is the one picked up last.
    EXPECT_EQ(player->getObjectsInHand(), (std::vector<GameEntity*>{ &b, &a }));
    EXPECT_TRUE(log.contains(LogLevel::normal, "player seatId=1 picked up B"));

    // An entity that refuses the pickup must not enter the hand, or it would be in the hand and on
    // the map at once.
    player->pickUpEntity(&refusing);
    EXPECT_FALSE(refusing.mPickedUp);
    EXPECT_EQ(player->numObjectsInHand(), 2u);
    EXPECT_TRUE(log.contains(LogLevel::critical, "player seatId1 couldn't pickup entity=R"));

    // With two entities the valid indexes are 0 and 1, so index 2 is the first one refused.
    EXPECT_FALSE(player->isDropHandPossible(world.tile(2, 3), 2));
    EXPECT_TRUE(log.contains(LogLevel::critical, "seatId=1, index=2, size=2"));
    EXPECT_TRUE(player->isDropHandPossible(world.tile(2, 3), 0));
    // Index 0 is B, the last one picked up. It lands on the tile's own coordinates at height 0,
    // and A moves up to the front.
    player->dropHand(world.tile(2, 3), 0);
    EXPECT_EQ(b.mDrops, 1);
    EXPECT_EQ(b.mDroppedAt, Ogre::Vector3(2.0f, 3.0f, 0.0f));
    EXPECT_EQ(player->getObjectsInHand(), (std::vector<GameEntity*>{ &a }));
    // An index past the end drops nothing and leaves the hand as it was.
    player->dropHand(world.tile(2, 3), 4);
    EXPECT_EQ(player->numObjectsInHand(), 1u);

    // One entity: rotating changes nothing.
    player->rotateHand(1);
    EXPECT_EQ(player->getObjectsInHand(), (std::vector<GameEntity*>{ &a }));

    // addEntityToHand also puts the newcomer in front, so adding C, B, A gives the order A, B, C.
    Player other(&world.mMap, 9);
    other.addEntityToHand(&c);
    other.addEntityToHand(&b);
    other.addEntityToHand(&a);
    ASSERT_EQ(other.getObjectsInHand(), (std::vector<GameEntity*>{ &a, &b, &c }));
    // A step of -1 moves the front entity to the back, and +1 brings the back one to the front.
    // From B, C, A two steps of +1 give A, B, C and then C, A, B.
    other.rotateHand(-1);
    EXPECT_EQ(other.getObjectsInHand(), (std::vector<GameEntity*>{ &b, &c, &a }));
    other.rotateHand(1);
    other.rotateHand(1);
    EXPECT_EQ(other.getObjectsInHand(), (std::vector<GameEntity*>{ &c, &a, &b }));
}

TEST(PlayerTest, WorkerPreferredOrderFollowsTheCounters)
{
    struct Case
    {
        uint32_t dig, claimGround, claimWall, carry;
        std::vector<uint32_t> expected;
    };
    // The shares in the notes count one worker more than the counters add up to: 5 diggers give
    // 5/6, and 2 diggers with 1 carrier give a carry share of 1/4. A digger and claimer share of
    // 3/4 (second case) does not put walls ahead, while 5/6 and 9/10 (last case) do. Between
    // digging and claiming ground, the one with fewer workers comes first.
    const Case cases[] = {
        { 5, 0, 0, 0, { 17, 8, 6, 4 } }, // wall first: diggers and claimers are 5/6 of all
        { 0, 3, 0, 0, { 17, 4, 6, 8 } }, // fewer diggers than claimers: dig first
        { 2, 0, 0, 1, { 6, 4, 8, 17 } }, // carry share 1/4 above 0.2: carry last
        { 0, 1, 0, 3, { 4, 6, 8, 17 } }, // carry share 3/5: carry last
        { 1, 8, 0, 0, { 17, 8, 4, 6 } },
    };
    for (const Case& c : cases)
    {
        Player player(nullptr, 1);
        setWorkers(player, c.dig, c.claimGround, c.claimWall, c.carry);
        EXPECT_EQ(actionValues(player.getWorkerPreferredActions(nullptr)), c.expected)
            << c.dig << " " << c.claimGround << " " << c.claimWall << " " << c.carry;
    }

    // Equal diggers and claimers: the generator decides, and both orders come up.
    Player idle(nullptr, 1);
    bool digFirst = false;
    bool claimFirst = false;
    // The seeds are fixed, so the run is repeatable, yet there are enough of them for both orders
    // to turn up. The tie moves just the two middle places: carrying stays first and walls last.
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        Random::setSeed(seed);
        std::vector<uint32_t> order = actionValues(idle.getWorkerPreferredActions(nullptr));
        ASSERT_EQ(order.size(), 4u);
        EXPECT_EQ(order[0], 17u);
        EXPECT_EQ(order[3], 8u);
        digFirst |= order[1] == 4u;
        claimFirst |= order[1] == 6u;
    }
    EXPECT_TRUE(digFirst);
    EXPECT_TRUE(claimFirst);
}

TEST(PlayerTest, WorkerCountersNeverGoBelowZeroAndRefuseBadIndexes)
{
    ConfigTest::ScopedLog log;
    Player player(nullptr, 3);
    // A stop without a matching start is logged and leaves the counter at 0, so the preferred
    // order is not worked out from a wrapped or negative count.
    player.notifyWorkerStopsAction(nullptr, static_cast<CreatureActionType>(4));
    EXPECT_EQ(player.getWorkerCountForAction(static_cast<CreatureActionType>(4)), 0u);
    EXPECT_TRUE(log.contains(LogLevel::critical, "No worker doing action seatId=3, action=4"));
    // The size is 24, so 24 is the first index past the end.
    player.notifyWorkerAction(nullptr, static_cast<CreatureActionType>(24));
    EXPECT_TRUE(log.contains(LogLevel::critical, "Invalid index seatId=3, value=24, size=24"));
}

TEST(PlayerTest, NoticesWaitForTheirReArmTimers)
{
    World world(4, 4, { { 1, 1 } });
    Player* player = world.player(1);
    // The seat has workers so that upkeepPlayer does not add the missing-worker notice to the
    // chats counted below.
    world.seat(1)->mNumCreaturesWorkers = 3;
    HandEntity imp(&world.mMap, "Imp");

    // The first call of each pair speaks and arms its timer; the second falls inside the waiting
    // time and adds nothing.
    player->notifyNoBed(&imp);
    player->notifyNoBed(&imp);
    player->notifyNoTreasuryAvailable();
    player->notifyNoTreasuryAvailable();
    EXPECT_EQ(world.chats(player), (std::vector<Chat>{ { "Imp cannot find room for a bed", 0 },
                                       { "No treasury available. You should build a bigger one.", 0 } }));
    // Two notices went out but one sound is expected, so a notice does not always bring its own.
    EXPECT_EQ(world.count(ServerNotificationType::playRelativeSound, player), 1u);

    // 20 s later: still armed. 10 s more: both fire again.
    world.clearQueue();
    player->upkeepPlayer(20.0);
    player->notifyNoBed(&imp);
    player->notifyNoTreasuryAvailable();
    EXPECT_TRUE(world.chats(player).empty());
    player->upkeepPlayer(10.0);
    // After 20 + 10 = 30 s the bed timer stands at exactly 0, the value that lets the next notice
    // through.
    EXPECT_EQ(player->getCreatureNoBedTime(), 0.0f);
    player->notifyNoBed(&imp);
    player->notifyNoTreasuryAvailable();
    EXPECT_EQ(world.chats(player).size(), 2u);
}

TEST(PlayerTest, UpkeepRepeatsTheWorkerAndResearchNoticesEverySixtySeconds)
{
    // The research notice is about skills that can still be unlocked, so the skill tree has to
    // exist first.
    GameTest::buildSkillTree();
    World world(4, 4, { { 1, 1 } });
    Player* player = world.player(1);
    Seat* seat = world.seat(1);
    // No worker and one library are the two conditions that bring out the two notices; the end of
    // the test reverses both.
    seat->mNumCreaturesWorkers = 0;
    seat->mNbRooms[7] = 1; // a library
    const Chat noWorker{ "You have no worker to fulfill your dark wishes.", 0 };
    const Chat noSkill{ "Your skill queue is empty, while there are still skills that could be unlocked.", 0 };

    // The timers start at 0, so the first upkeep speaks at once, however short it is. The research
    // notice is queued before the worker one.
    player->upkeepPlayer(0.7);
    EXPECT_EQ(world.chats(player), (std::vector<Chat>{ noSkill, noWorker }));
    world.clearQueue();
    // 59 s leave the timers still running. The next second brings them to 0, and the notices go
    // out in that same upkeep rather than one call later.
    player->upkeepPlayer(59.0);
    EXPECT_TRUE(world.chats(player).empty());
    player->upkeepPlayer(1.0);
    EXPECT_EQ(world.chats(player), (std::vector<Chat>{ noSkill, noWorker }));

    // With a worker and no library nothing is said, and the timers stay at 0.
    world.clearQueue();
    seat->mNumCreaturesWorkers = 1;
    seat->mNbRooms[7] = 0;
    // 60 s run out the timers armed above, and the extra second shows that nothing arms them again
    // while the conditions are gone.
    player->upkeepPlayer(60.0);
    player->upkeepPlayer(1.0);
    EXPECT_TRUE(world.chats(player).empty());
    EXPECT_EQ(player->getNoWorkerTime(), 0.0f);

    // A computer player only counts its cool-downs down.
    Player computer(&world.mMap, 0);
    computer.setSpellCooldownTurns(static_cast<SpellType>(2), 2);
    // Turns are counted per upkeep call and not per second: 100 s in one call take 2 turns down to
    // 1.
    computer.upkeepPlayer(100.0);
    EXPECT_EQ(computer.getSpellCooldownTurns(static_cast<SpellType>(2)), 1u);
    EXPECT_TRUE(world.chats(&computer).empty());
}

TEST(PlayerTest, FightsCloserThanTenTilesMergeIntoOneEvent)
{
    World world(30, 30, { { 1, 1 }, { 2, 2 } });
    Player* player = world.player(1);
    Player* enemy = world.player(2);

    player->notifyTeamFighting(player, world.tile(0, 0));
    // The merged event keeps its first tile (0, 0). Had it moved to (9, 4), the next fight at (6,
    // 8) would be 9 + 16 = 25 away and would merge too.
    player->notifyTeamFighting(player, world.tile(9, 4)); // 81 + 16 = 97: merged
    EXPECT_EQ(player->getEvents().size(), 1u);
    EXPECT_EQ(world.count(ServerNotificationType::playerFighting, player), 1u);
    EXPECT_EQ(world.count(ServerNotificationType::playerEvents, player), 1u);

    // The squared distance to (0, 0) is 36 + 64 = 100, and a fight merges only below 100. The new
    // event resends the list, but the fighting message is not repeated while a fight is already
    // going on.
    player->notifyTeamFighting(player, world.tile(6, 8)); // exactly 100: a second event
    ASSERT_EQ(player->getEvents().size(), 2u);
    EXPECT_EQ(world.count(ServerNotificationType::playerFighting, player), 1u);
    EXPECT_EQ(world.count(ServerNotificationType::playerEvents, player), 2u);
    // The notification goes to the player told about the fight, not to the other side.
    EXPECT_EQ(world.count(ServerNotificationType::playerFighting, enemy), 0u);

    // The events list: count, then kind and tile per event.
    BDPacket packet = GameTest::bodyOf(*world.mServer.queued(ServerNotificationType::playerEvents).back());
    uint32_t count = 0;
    int32_t kind1 = 0, x1 = 0, y1 = 0, kind2 = 0, x2 = 0, y2 = 0;
    packet >> count >> kind1 >> x1 >> y1 >> kind2 >> x2 >> y2;
    ASSERT_TRUE(packet);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ((std::vector<int32_t>{ kind1, x1, y1, kind2, x2, y2 }), (std::vector<int32_t>{ 1, 0, 0, 1, 6, 8 }));

    // The index moves on before the event is read and wraps at the end: from 0 it gives event 1,
    // then event 0 again.
    uint32_t index = 0;
    EXPECT_EQ(player->getNextEvent(index)->getTile(), world.tile(6, 8));
    EXPECT_EQ(player->getNextEvent(index)->getTile(), world.tile(0, 0));

    // The fights end after 10 s without news: the list empties and the music may change.
    world.clearQueue();
    // Time has not moved since the fights were reported, so 9 s leave both events alive and the
    // tenth second ends them together, with one message and one new list for the pair.
    player->upkeepPlayer(9.0);
    EXPECT_EQ(world.count(ServerNotificationType::playerNoMoreFighting, player), 0u);
    player->upkeepPlayer(1.0);
    EXPECT_TRUE(player->getEvents().empty());
    EXPECT_EQ(world.count(ServerNotificationType::playerNoMoreFighting, player), 1u);
    EXPECT_EQ(world.count(ServerNotificationType::playerEvents, player), 1u);
}

TEST(PlayerTest, DefeatTellsTheTeamOnce)
{
    // Each pair is a seat id and its team id, so players 1 and 2 are allies and player 3 is their
    // opponent.
    World world(4, 4, { { 1, 1 }, { 2, 1 }, { 3, 2 } });
    world.seat(2)->mNbRooms[1] = 1; // the ally still has its temple
    world.player(1)->notifyDefeat();
    // The second call must stay silent, because the loss is already recorded; a repeated check
    // would otherwise flood the team with messages.
    world.player(1)->notifyDefeat();
    EXPECT_TRUE(world.player(1)->getHasLost());
    EXPECT_EQ(world.chats(world.player(1)), (std::vector<Chat>{ { "You lost", 1 } }));
    EXPECT_EQ(world.chats(world.player(2)), (std::vector<Chat>{ { "An ally has lost", 1 } }));
    EXPECT_TRUE(world.chats(world.player(3)).empty());

    world.clearQueue();
    // Now no seat of the team has a temple left, so the whole team has lost. Player 1 hears of it
    // as well, although it was already beaten, while the other team is told nothing.
    world.seat(2)->mNbRooms[1] = 0;
    world.player(2)->notifyDefeat();
    EXPECT_EQ(world.chats(world.player(1)), (std::vector<Chat>{ { "You lost the game", 1 } }));
    EXPECT_EQ(world.chats(world.player(2)), (std::vector<Chat>{ { "You lost the game", 1 } }));
    EXPECT_TRUE(world.chats(world.player(3)).empty());
}

TEST(PlayerTest, SpellCooldownsCountDownByTurnAndBySecond)
{
    World world(4, 4, { { 1, 1 } });
    Player* player = world.player(1);
    const SpellType heal = static_cast<SpellType>(3);
    player->setSpellCooldownTurns(heal, 2);
    EXPECT_EQ(player->getSpellCooldownTurns(heal), 2u);
    ASSERT_EQ(world.count(ServerNotificationType::setSpellCooldown, player), 1u);
    BDPacket packet = GameTest::bodyOf(*world.mServer.queued(ServerNotificationType::setSpellCooldown)[0]);
    int32_t type = 0;
    uint32_t turns = 0;
    packet >> type >> turns;
    EXPECT_EQ(type, 3);
    EXPECT_EQ(turns, 2u);

    // One turn lasts 1 / 1.4 s, about 0.714 s, so two turns start at about 1.43 s.
    const float turn = static_cast<float>(1.0 / 1.4);
    EXPECT_NEAR(player->getSpellCooldownSmoothTime(heal), 2 * turn, 1e-5);
    // The smooth time is the whole turns left plus the rest of the running turn: about 0.714 +
    // 0.214 = 0.929 s here.
    player->decreaseSpellCooldowns(0.5f);
    EXPECT_NEAR(player->getSpellCooldownSmoothTime(heal), turn + turn - 0.5f, 1e-5);
    // 5 s is far longer than the running turn, yet they take away no more than its rest. The other
    // turn stays until decreaseSpellCooldownTurns removes it, so the display cannot run ahead of
    // the turn count.
    player->decreaseSpellCooldowns(5.0f);
    EXPECT_NEAR(player->getSpellCooldownSmoothTime(heal), turn, 1e-5);
    player->decreaseSpellCooldownTurns();
    player->decreaseSpellCooldownTurns();
    EXPECT_EQ(player->getSpellCooldownTurns(heal), 0u);
    EXPECT_EQ(player->getSpellCooldownSmoothTime(heal), 0.0f);

    ConfigTest::ScopedLog log;
    // An unknown spell is logged and reads as 0 turns instead of reaching past the stored
    // cool-downs.
    EXPECT_EQ(player->getSpellCooldownTurns(static_cast<SpellType>(11)), 0u);
    EXPECT_TRUE(log.contains(LogLevel::critical, "seatId=1, spellType=11"));
}

TEST(PlayerTest, MarkingTilesFollowsTheSeatsKnowledge)
{
    World world(5, 5, { { 1, 1 } });
    Player* player = world.player(1);
    Seat* seat = world.seat(1);
    // Marks are kept in the seat's own picture of the map, so that picture has to be set up before
    // tiles are updated or marked.
    seat->initTileKnowledge(&world.mMap, 5, 5);
    world.tile(2, 2)->setType(TileType::rock);
    // The seat learns what the tile looks like, so type and visual must be settled before
    // updateTileStateForSeat.
    world.tile(2, 2)->computeTileVisual();
    seat->updateTileStateForSeat(world.tile(2, 2), false);

    // The last argument asks for sending at once, which is why the packet lands in mSentNow. The
    // rock at (2, 2) cannot be dug and is left out, so the count is 1.
    player->markTilesForDigging(true, { world.tile(1, 1), world.tile(2, 2) }, true);
    ASSERT_EQ(world.mServer.mSentNow.size(), 1u);
    // A packet sent at once still starts with its notification type; the bodies read through
    // bodyOf in the other tests start after it.
    BDPacket packet = world.mServer.mSentNow[0].mPacket;
    int32_t type = 0;
    bool isDigSet = false;
    uint32_t count = 0;
    int32_t x = -1, y = -1;
    packet >> type >> isDigSet >> count >> x >> y;
    ASSERT_TRUE(packet);
    EXPECT_EQ(type, static_cast<int32_t>(ServerNotificationType::markTiles));
    EXPECT_TRUE(isDigSet);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_TRUE(seat->getTileState(world.tile(1, 1))->mMarkedForDigging);
    EXPECT_TRUE(world.tile(1, 1)->getMarkedForDigging(player));
    EXPECT_FALSE(world.tile(2, 2)->getMarkedForDigging(player));

    // Unmarking lists every tile and is queued when not sent at once.
    player->markTilesForDigging(false, { world.tile(1, 1), world.tile(2, 2) }, false);
    EXPECT_EQ(world.count(ServerNotificationType::markTiles, player), 1u);
    EXPECT_FALSE(seat->getTileState(world.tile(1, 1))->mMarkedForDigging);
    EXPECT_FALSE(world.tile(1, 1)->getMarkedForDigging(player));
}

TEST(PlayerTest, EventsTravelAndUnknownKindsAreRefused)
{
    World world(5, 5, { { 1, 1 } });
    BDPacket packet;
    // The records follow one another in a single packet, and each read takes up the next one:
    // first the fight, then the unknown kind 7.
    PlayerEvent(PlayerEventType::fight, world.tile(3, 4), 10.0f).exportToPacket(&world.mMap, packet);
    packet << int32_t(7) << int32_t(1) << int32_t(1); // a kind the game does not know
    packet << int32_t(1) << int32_t(40) << int32_t(2); // a tile outside the map

    // The returned event belongs to the caller, so it goes straight into a unique_ptr.
    std::unique_ptr<PlayerEvent> read(PlayerEvent::getPlayerEventFromPacket(&world.mMap, packet));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getType(), PlayerEventType::fight);
    EXPECT_EQ(read->getTile(), world.tile(3, 4));
    {
        ConfigTest::ScopedLog log;
        EXPECT_EQ(PlayerEvent::getPlayerEventFromPacket(&world.mMap, packet), nullptr);
        EXPECT_TRUE(log.contains(LogLevel::critical, "Unknown player event type=7"));
    }
    BDPacket outside;
    outside << int32_t(1) << int32_t(40) << int32_t(2);
    std::unique_ptr<PlayerEvent> away(PlayerEvent::getPlayerEventFromPacket(&world.mMap, outside));
    ASSERT_NE(away, nullptr);
    // A tile outside the map does not make the event fail; it arrives with a null tile, which
    // users of getTile have to expect.
    EXPECT_EQ(away->getTile(), nullptr);
    // A packet that ends before the event is complete gives null, just like an unknown kind.
    BDPacket empty;
    EXPECT_EQ(PlayerEvent::getPlayerEventFromPacket(&world.mMap, empty), nullptr);

    // The client replaces its list with what the server sent.
    Player* player = world.player(1);
    // release hands both events over to the player, which owns them from here on.
    player->updateEvents({ read.release(), away.release() });
    EXPECT_EQ(player->getEvents().size(), 2u);
    // Starting at the last of two events, the step wraps to index 0, the fight at (3, 4).
    uint32_t index = 1;
    EXPECT_EQ(player->getNextEvent(index)->getTile(), world.tile(3, 4));
    EXPECT_EQ(index, 0u);
    player->updateEvents({});
    // An empty list has no next event, so null comes back whatever the index says.
    EXPECT_EQ(player->getNextEvent(index), nullptr);
}
