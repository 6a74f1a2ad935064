// The server turn over several turns: pay day, fighter limits, mana from claimed tiles,
// defeat without a temple, victory once; the console's mana bonus.

#include "GameMapWorld.h"

#include "rooms/RoomDungeonTemple.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> chatTextsFor(const Player* player)
{
    std::vector<std::string> texts;
    for (ReadNotification& n : readQueuedNotifications())
    {
        if (n.mType != ServerNotificationType::chatServer || n.mTarget != player)
            continue;
        std::string text;
        int32_t kind = -1;
        n.mPacket >> text >> kind;
        EXPECT_EQ(1, kind) << text;
        texts.push_back(text);
    }
    return texts;
}

uint32_t countSounds(const Player* player, const std::string& sound)
{
    uint32_t count = 0;
    for (ReadNotification& n : readQueuedNotifications())
    {
        if (n.mType != ServerNotificationType::playRelativeSound || n.mTarget != player)
            continue;
        std::string name;
        n.mPacket >> name;
        if (name == sound)
            ++count;
    }
    return count;
}

uint32_t count(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<uint32_t>(std::count(texts.begin(), texts.end(), text));
}

//! A dungeon temple of the seat (by index) on one tile of the first row.
RoomDungeonTemple* addTemple(GameMapWorld& world, size_t seatIndex, int32_t x)
{
    GameMap& map = world.map();
    RoomDungeonTemple* temple = new RoomDungeonTemple(&map);
    temple->setupRoom(map.nextUniqueNameRoom(RoomType::dungeonTemple), world.seat(seatIndex), {world.tile(x, 0)});
    temple->addToGameMap();
    return temple;
}
} // namespace

class GameMapTurnTest : public ::testing::Test
{
protected:
    QueueingServer mServer;
};

TEST_F(GameMapTurnTest, PayDayComesWhenTheAccumulatedSecondsReachThePeriod)
{
    GameMapWorld world({"..."}, {1}, "TimePayDay 10\n");
    GameMap& map = world.map();
    map.doMiscUpkeep(6.0);
    EXPECT_FLOAT_EQ(6.0f, map.getTimePayDay());
    map.doMiscUpkeep(3.5);
    EXPECT_FLOAT_EQ(9.5f, map.getTimePayDay());
    // 11.5 reaches the period: the accumulator restarts at 0, the 1.5 beyond it is dropped.
    map.doMiscUpkeep(2.0);
    EXPECT_FLOAT_EQ(0.0f, map.getTimePayDay());
    map.doMiscUpkeep(1.0);
    EXPECT_FLOAT_EQ(1.0f, map.getTimePayDay());
}

TEST_F(GameMapTurnTest, FighterLimitIsTheDefaultCappedByTheAbsoluteMaximum)
{
    struct Case
    {
        const char* config;
        int32_t limit;
    };
    const Case cases[] = {
        {"", 10},
        {"MaxCreaturesPerSeatDefault 12\n", 12},
        {"MaxCreaturesPerSeatDefault 40\nMaxCreaturesPerSeatAbsolute 20\n", 20},
    };
    for (const Case& c : cases)
    {
        GameMapWorld world({"..."}, {1, 2}, c.config);
        world.addPlayer(world.seat(1), true);
        world.seat(1)->mNumCreaturesFighters = 4;
        world.seat(1)->mNumCreaturesWorkers = 3;
        world.seat(2)->mNumCreaturesFightersMax = 77; // no player: left alone
        world.map().doMiscUpkeep(0.7);
        EXPECT_EQ(c.limit, world.seat(1)->mNumCreaturesFightersMax) << c.config;
        EXPECT_EQ(0, world.seat(1)->mNumCreaturesFighters);
        EXPECT_EQ(0, world.seat(1)->mNumCreaturesWorkers);
        EXPECT_EQ(77, world.seat(2)->mNumCreaturesFightersMax);
    }
}

TEST_F(GameMapTurnTest, ManaGrowsByLastTurnsClaimedTilesPlusFiftyUpToTheMaximum)
{
    GameMapWorld world({"....", "...."}, {1}, "MaxManaPerSeat 1000\n");
    GameMap& map = world.map();
    Seat* seat = world.seat(1);
    world.addPlayer(seat, true);
    // The seat has a dungeon temple (the turn recounts the rooms).
    RoomDungeonTemple* temple = new RoomDungeonTemple(&map);
    temple->setupRoom(map.nextUniqueNameRoom(RoomType::dungeonTemple), seat, {world.tile(3, 0)});
    temple->addToGameMap();
    seat->mMana = 0.0;
    for (int32_t x = 0; x < 4; ++x)
        world.tile(x, 0)->claimTile(seat);
    world.tile(0, 1)->claimTile(world.seat(0));

    // Turn 1 counts the claimed tiles only after the mana step.
    map.doMiscUpkeep(0.7);
    EXPECT_DOUBLE_EQ(50.0, seat->mManaDelta);
    EXPECT_DOUBLE_EQ(50.0, seat->mMana);
    EXPECT_EQ(4u, seat->mNumClaimedTiles);
    EXPECT_EQ(1u, world.seat(0)->mNumClaimedTiles);

    map.doMiscUpkeep(0.7);
    EXPECT_DOUBLE_EQ(54.0, seat->mManaDelta);
    EXPECT_DOUBLE_EQ(104.0, seat->mMana);

    seat->mMana = 980.0;
    map.doMiscUpkeep(0.7);
    EXPECT_DOUBLE_EQ(1000.0, seat->mMana);

    // The console's bonus is capped the same way; an unknown seat id changes nothing.
    seat->mMana = 900.0;
    map.addManaToSeat(60, 1);
    EXPECT_DOUBLE_EQ(960.0, seat->mMana);
    map.addManaToSeat(60, 1);
    EXPECT_DOUBLE_EQ(1000.0, seat->mMana);
    map.addManaToSeat(60, 9);
}

TEST_F(GameMapTurnTest, ASeatWithoutTempleGetsNoManaAndIsToldOfItsDefeat)
{
    GameMapWorld world({"..."}, {1});
    Seat* seat = world.seat(1);
    Player* player = world.addPlayer(seat, true);
    seat->mMana = 300.0;
    seat->mManaDelta = 20.0;
    world.map().doMiscUpkeep(0.7);
    EXPECT_DOUBLE_EQ(0.0, seat->mManaDelta);
    EXPECT_DOUBLE_EQ(300.0, seat->mMana);
    EXPECT_TRUE(player->getHasLost());
    world.map().doMiscUpkeep(0.7);
    EXPECT_EQ(1u, count(chatTextsFor(player), "You lost the game"));
}

TEST_F(GameMapTurnTest, ALevelWithoutGoalsMakesEveryPlayedSeatAWinnerOnce)
{
    GameMapWorld world({"..."}, {1, 2, 3});
    Player* human = world.addPlayer(world.seat(1), true);
    Player* computer = world.addPlayer(world.seat(2), false);
    GameMap& map = world.map();
    for (int32_t i = 1; i <= 3; ++i)
        addTemple(world, i, i - 1);

    map.doMiscUpkeep(0.7);
    map.doMiscUpkeep(0.7);
    map.playerWon(world.seat(1));

    // Seat 3 has no player and seat 0 neither: they are not winners.
    ASSERT_EQ(2u, map.getWinnerSeats().size());
    EXPECT_EQ(world.seat(1), map.getWinnerSeats()[0]);
    EXPECT_EQ(world.seat(2), map.getWinnerSeats()[1]);
    EXPECT_EQ(1u, count(chatTextsFor(human), "You Won"));
    EXPECT_EQ(1u, countSounds(human, "Keeper/Victory"));
    EXPECT_TRUE(chatTextsFor(computer).empty());
    EXPECT_EQ(0u, countSounds(computer, "Keeper/Victory"));
}

// A player hears one outcome, never both: a seat without a temple (a level with nothing to
// play and no goals) has lost, not won; a seat that has won is not told of a defeat when its
// temple goes later; a lost seat does not win afterwards.
TEST_F(GameMapTurnTest, APlayerIsToldEitherItsVictoryOrItsDefeat)
{
    struct Case
    {
        const char* what;
        bool templeAtStart;
        bool templeLater;
        const char* heard;
    };
    const Case cases[] = {
        {"no temple, no goals", false, false, "You lost the game"},
        {"temple, no goals, temple lost", true, false, "You Won"},
        {"no temple, then a temple", false, true, "You lost the game"},
    };
    for (const Case& c : cases)
    {
        GameMapWorld world({"...."}, {1});
        Player* human = world.addPlayer(world.seat(1), true);
        GameMap& map = world.map();
        RoomDungeonTemple* temple = c.templeAtStart ? addTemple(world, 1, 0) : nullptr;
        map.doMiscUpkeep(0.7);
        if (temple != nullptr)
        {
            temple->removeFromGameMap();
            map.queueEntityForDeletion(temple);
            map.processDeletionQueue();
        }
        if (c.templeLater)
            addTemple(world, 1, 2);
        map.doMiscUpkeep(0.7);
        map.doMiscUpkeep(0.7);

        const std::vector<std::string> heard = chatTextsFor(human);
        const uint32_t won = count(heard, "You Won");
        const uint32_t lost = count(heard, "You lost the game") + count(heard, "You lost");
        EXPECT_EQ(1u, won + lost) << c.what;
        EXPECT_EQ(1u, count(heard, c.heard)) << c.what;
        EXPECT_EQ(std::string(c.heard) == "You Won", map.hasSeatWon(world.seat(1))) << c.what;
        readQueuedNotifications();
        mServer.clearNotificationQueue();
    }
}

TEST_F(GameMapTurnTest, TurnLogsItsPathSearchesAndUpkeepTime)
{
    GameMapWorld world({"..."}, {1});
    world.map().setTurnNumber(4);
    world.map().doTurn(0.714285);
    EXPECT_TRUE(world.log().contains(LogLevel::normal, "Computing turn 4, timeSinceLastTurn=0.714285"));
    bool found = false;
    for (const std::string& line : world.log().messages(LogLevel::normal))
        found = found || line.find("During this turn there were 0 calls to GameMap::path(), miscUpkeepTime=") == 0;
    EXPECT_TRUE(found);
}
