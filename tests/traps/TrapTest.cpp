/*
 * Checks trap behaviour on a small server map, from placement through arming, firing and claiming
 * to saving, sale and removal. A test places a trap, either through TrapManager or as a
 * ScriptedTrap whose shots it controls, then calls upkeep by hand, so a turn passes just when the
 * test says so. Results are read back from the trap's per-tile data, the tiles, the gold in the
 * rooms and the captured log. The server mode and the seats' alliances are shared state, so tests
 * set them before the call that depends on them.
 */
#include "TrapTestWorld.h"

#include "entities/CraftedTrap.h"
#include "entities/TrapEntity.h"
#include "network/ClientNotification.h"
#include "traps/Trap.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "traps/TrapManager.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace traptest;

namespace
{
//! A trap kind whose shot the test scripts: it records each call and answers mHasTarget.
class ScriptedTrap : public Trap
{
public:
    // Takes the reload time and shot count from the test instead of the parameter file. Both are
    // inherited members, so they are assigned in the body. A shot count of -1 means unlimited
    // shots.
    ScriptedTrap(GameMap* gameMap, uint32_t reloadTurns, int32_t nbShoots) : Trap(gameMap)
    {
        mReloadTurns = reloadTurns;
        mNbShootsBeforeDeactivation = nbShoots;
    }
    // Posing as a cannon lets the cannon factory place the trap, makes cannon kits fit it, and
    // gives it the name Cannon_1 and the leading type 1 in saved text.
    TrapType getType() const override { return TrapType::cannon; }
    // The return value steers the upkeep: true counts as a shot and starts the reload, false
    // leaves the tile loaded so that it tries again next turn.
    bool shoot(Tile*) override
    {
        ++mShootCalls;
        if (mHasTarget)
            ++mShots;
        return mHasTarget;
    }
    // The opacity comes from the armed state at the moment of creation: 1.0 when armed, 0.5 when
    // not.
    TrapEntity* makeTrapEntity(Tile* tile) override
    {
        return new TrapEntity(mGameMap, *this, "Test", tile, 0.0f, false, isActivated(tile) ? 1.0f : 0.5f);
    }

    bool mHasTarget = true;
    // Counts attempts, with or without a target, while mShots counts those that hit one. The gap
    // between the two shows a loaded tile that is waiting.
    int mShootCalls = 0;
    int mShots = 0;
};

// Seats: 1 and 3 on team 1, 2 on team 2.
class TrapTest : public ::testing::Test
{
protected:
    // The wall ring leaves a floor of 5 by 3 tiles, x 1 to 5 and y 1 to 3. Rows 1 and 2 go to the
    // owner and row 3 to the enemy. The alliance is entered on both seats, one call per direction.
    TrapTest() :
        mWorld({"#######", "#.....#", "#.....#", "#.....#", "#######"}, {1, 2, 1})
    {
        owner()->addAlliedSeat(ally());
        ally()->addAlliedSeat(owner());
        mWorld.claim(owner(), 1, 1, 5, 2);
        mWorld.claim(enemy(), 1, 3, 5, 3);
    }

    // seat() takes an index, not an id. The rogue seat holds index 0, so for these seats the two
    // numbers agree.
    Seat* owner() const { return mWorld.seat(1); }
    Seat* enemy() const { return mWorld.seat(2); }
    Seat* ally() const { return mWorld.seat(3); }

    //! A scripted trap set up on the tiles and put on the map (the map owns it).
    ScriptedTrap* placeScripted(const std::vector<Tile*>& tiles, uint32_t reloadTurns, int32_t nbShoots)
    {
        ScriptedTrap* trap = new ScriptedTrap(mWorld.mapPtr(), reloadTurns, nbShoots);
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
        // returning void, and this one returns the trap.
        EXPECT_TRUE(TrapFactory::placeTrapOnTiles(*TrapManager::getFactory(TrapType::cannon), mWorld.mapPtr(), trap,
            owner(), tiles));
        return trap;
    }

    //! Arms the tile as a delivered kit would.
    static void arm(Trap& trap, Tile* tile) { trap.activate(tile); }

    // gtest builds a new fixture for each test, so editor mode, gold and traps left by one test do
    // not reach the next.
    TrapTestWorld mWorld;
};

// Appends the ids of the seats that know the tile, in stored order, and returns the caller's own
// vector. Pass an empty one, or earlier ids stay in front.
const std::vector<std::string>& knowingNames(const Trap& trap, Tile* tile, std::vector<std::string>& out)
{
    for (Seat* seat : trap.getTileData(tile)->mSeatsKnowing)
        out.push_back(std::to_string(seat->getId()));
    return out;
}
}

// Compares the per-kind lookups with a table, then asks for types that have no trap kind and
// expects an empty or zero answer plus a critical log line.
TEST_F(TrapTest, KindTableAnswersByTypeAndRefusesUnknownTypes)
{
    struct Row
    {
        TrapType type;
        const char* name;
        const char* readable;
        const char* mesh;
        int32_t cost;
        int32_t points;
    };
    // Costs and workshop points repeat the values in defaultTrapsConfig(), so a change there must
    // be made here too.
    const Row rows[] = {
        {TrapType::cannon, "Cannon", "Cannon trap", "Cannon", 150, 250},
        {TrapType::spike, "Spike", "Spike trap", "Spiketrap", 100, 150},
        {TrapType::boulder, "Boulder", "Boulder trap", "Boulder", 250, 400},
        {TrapType::doorWooden, "DoorWooden", "Wooden door", "WoodenDoor", 60, 100},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(TrapManager::getTrapNameFromTrapType(row.type), row.name);
        EXPECT_EQ(TrapManager::getTrapReadableName(row.type), row.readable);
        EXPECT_EQ(TrapManager::getMeshFromTrapType(row.type), row.mesh);
        EXPECT_EQ(TrapManager::costPerTile(row.type), row.cost);
        EXPECT_EQ(TrapManager::getNeededWorkshopPointsPerTrap(row.type), row.points);
    }
    EXPECT_EQ(TrapManager::formatBuildTrap(TrapType::doorWooden, 60), "Build Wooden door [60 gold]");

    // Emptied so that the matches below can only come from the calls that follow.
    mWorld.log().clear();
    EXPECT_EQ(TrapManager::getMeshFromTrapType(static_cast<TrapType>(9)), "");
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "type=9, factories.size=5"));
    // Type 0 is below the table size of 5, unlike 9, yet it is refused with the same message: an
    // empty slot counts as unknown, not just an index past the end.
    EXPECT_EQ(TrapManager::costPerTile(TrapType::nullTrapType), 0);
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "type=0, factories.size=5"));
    EXPECT_EQ(TrapManager::getNeededWorkshopPointsPerTrap(TrapType::nullTrapType), 0);
    EXPECT_EQ(TrapManager::getNeededWorkshopPointsPerTrap(static_cast<TrapType>(7)), 0);
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "Asked for wrong trap type="));

    std::unique_ptr<ClientNotification> request(TrapManager::createTrapClientNotification(TrapType::spike));
    ClientNotificationType type;
    uint32_t trapType = 0;
    // The read order must match the written one: first the message type, then the trap type as a
    // 32-bit number, which is 2 for a spike.
    request->mPacket >> type >> trapType;
    EXPECT_EQ(type, ClientNotificationType::askBuildTrap);
    EXPECT_EQ(trapType, 2u);
}

// Follows a game-mode trap from placement to its first arming and disarming, including who can see
// it.
TEST_F(TrapTest, TrapPlacedDuringAGameStartsUnarmedAndNeedsOneKitPerTile)
{
    ASSERT_TRUE(TrapManager::buildTrapOnTiles(mWorld.mapPtr(), TrapType::spike, owner(),
        {mWorld.tile(1, 1), mWorld.tile(2, 1)}, true));
    ASSERT_EQ(mWorld.map().getTraps().size(), 1u);
    Trap* trap = mWorld.map().getTraps()[0];

    EXPECT_EQ(trap->getName(), "Spike_1");
    EXPECT_EQ(trap->getSeat(), owner());
    // Both tiles are unarmed and no kit is on its way, so two are needed.
    EXPECT_EQ(trap->getNbNeededCraftedTrap(), 2u);
    for (Tile* tile : {mWorld.tile(1, 1), mWorld.tile(2, 1)})
    {
        EXPECT_EQ(tile->getCoveringBuilding(), trap);
        EXPECT_FALSE(trap->isActivated(tile));
        EXPECT_DOUBLE_EQ(trap->getHP(tile), 10.0);
        // The countdown starts at SpikeReloadTurns, which is 3 in the test parameters.
        EXPECT_EQ(trap->getTrapTileData(tile)->mReloadCountdown, 3u);
        std::vector<std::string> knowing;
        // The owner's ally knows the tile from the start, and is listed before the owner. The
        // comparison is sensitive to that order.
        EXPECT_EQ(knowingNames(*trap, tile, knowing), (std::vector<std::string>{"3", "1"}));
        auto* entity = static_cast<TrapEntity*>(trap->getBuildingObjectFromTile(tile));
        ASSERT_NE(entity, nullptr);
        // A tile that has not yet been armed shows at 0.7, which differs from the 0.5 it gets
        // further down after being armed and disarmed.
        EXPECT_FLOAT_EQ(entity->getOpacity(), 0.7f);
        EXPECT_EQ(entity->getMeshName(), "Spiketrap");
        EXPECT_TRUE(entity->isVisibleToSeat(owner()));
        EXPECT_FALSE(entity->isVisibleToSeat(enemy()));
    }
    // An enemy does not know the tile, so cannot attack it.
    EXPECT_FALSE(trap->isAttackable(mWorld.tile(1, 1), enemy()));

    // Arming shows the entity fully, disarming at half.
    trap->activate(mWorld.tile(1, 1));
    EXPECT_FLOAT_EQ(trap->getBuildingObjectFromTile(mWorld.tile(1, 1))->getOpacity(), 1.0f);
    trap->deactivate(mWorld.tile(1, 1));
    EXPECT_FLOAT_EQ(trap->getBuildingObjectFromTile(mWorld.tile(1, 1))->getOpacity(), 0.5f);
}

TEST_F(TrapTest, TrapPlacedInTheEditorIsArmedAtOnce)
{
    // Editor mode has to be on before the build, because the tiles are armed during placement
    // itself.
    mWorld.server().setEditor(true);
    ASSERT_TRUE(TrapManager::buildTrapOnTiles(mWorld.mapPtr(), TrapType::cannon, owner(), {mWorld.tile(1, 1)}, true));
    Trap* trap = mWorld.map().getTraps().at(0);
    EXPECT_TRUE(trap->isActivated(mWorld.tile(1, 1)));
    EXPECT_EQ(trap->getNbNeededCraftedTrap(), 0u);
    EXPECT_FLOAT_EQ(trap->getBuildingObjectFromTile(mWorld.tile(1, 1))->getOpacity(), 1.0f);
}

// Runs seven upkeeps per reload value and notes the turns on which the shot count rose.
TEST_F(TrapTest, ArmedTileFiresOncePerReloadPeriod)
{
    struct Case
    {
        uint32_t reload;
        std::vector<int> firingTurns;
    };
    // An armed tile fires at its first upkeep without waiting out a reload. With reload 3, the
    // shot on turn 0 is followed by two silent turns and the next comes on turn 3, then 6. Reloads
    // of 1 and 0 both give a shot every turn.
    const Case cases[] = {{3, {0, 3, 6}}, {1, {0, 1, 2, 3, 4, 5, 6}}, {0, {0, 1, 2, 3, 4, 5, 6}}};
    int column = 1;
    for (const Case& c : cases)
    {
        // Each case gets its own column, since a tile can be covered by just one building. Earlier
        // traps stay on the map, but their upkeep is not called again.
        Tile* tile = mWorld.tile(column++, 1);
        ScriptedTrap* trap = placeScripted({tile}, c.reload, -1);
        arm(*trap, tile);
        std::vector<int> fired;
        for (int turn = 0; turn < 7; ++turn)
        {
            int before = trap->mShots;
            trap->doUpkeep();
            if (trap->mShots != before)
                fired.push_back(turn);
        }
        EXPECT_EQ(fired, c.firingTurns) << "reload " << c.reload;
        EXPECT_TRUE(trap->isActivated(tile)) << "unlimited shots never disarm";
    }
}

// Uses reload 0, so a tile could fire on each of the six turns and the shot count alone sets the
// limit.
TEST_F(TrapTest, ShotCountDecidesWhenTheTileDisarms)
{
    struct Case
    {
        int32_t shots;
        int expectedShots;
    };
    // A count of 0 still gives one shot, the same as 1, because the tile is disarmed after firing
    // and not before. With 3, turns 0 to 2 fire and turns 3 to 5 pass without a shot.
    const Case cases[] = {{0, 1}, {1, 1}, {3, 3}};
    int column = 1;
    for (const Case& c : cases)
    {
        Tile* tile = mWorld.tile(column++, 1);
        ScriptedTrap* trap = placeScripted({tile}, 0, c.shots);
        arm(*trap, tile);
        for (int turn = 0; turn < 6; ++turn)
            trap->doUpkeep();
        EXPECT_EQ(trap->mShots, c.expectedShots) << "shot count " << c.shots;
        EXPECT_FALSE(trap->isActivated(tile));
        // A disarmed tile asks for a new kit, just like one that was never armed.
        EXPECT_EQ(trap->getNbNeededCraftedTrap(), 1u);
    }
}

TEST_F(TrapTest, TileWithoutTargetWaitsLoadedAndFiresAtTheFirstTarget)
{
    Tile* tile = mWorld.tile(1, 1);
    ScriptedTrap* trap = placeScripted({tile}, 5, -1);
    // Unarmed: nothing is tried.
    trap->doUpkeep();
    EXPECT_EQ(trap->mShootCalls, 0);

    arm(*trap, tile);
    trap->mHasTarget = false;
    for (int turn = 0; turn < 3; ++turn)
        trap->doUpkeep();
    // Three tries in three turns despite a reload of 5: a try without a target does not start the
    // countdown, which stays at 0.
    EXPECT_EQ(trap->mShootCalls, 3);
    EXPECT_EQ(trap->getTrapTileData(tile)->mReloadCountdown, 0u);

    trap->mHasTarget = true;
    trap->doUpkeep();
    EXPECT_EQ(trap->mShots, 1);
    // The shot that found a target puts the countdown back to the full 5 turns.
    EXPECT_EQ(trap->getTrapTileData(tile)->mReloadCountdown, 5u);
}

TEST_F(TrapTest, AShotRevealsOnlyThatTileToTheSeatsThatSeeIt)
{
    Tile* firing = mWorld.tile(1, 1);
    Tile* quiet = mWorld.tile(2, 1);
    ScriptedTrap* trap = placeScripted({firing, quiet}, 0, -1);
    // The enemy is given sight of both tiles, so the shot is the one thing that sets them apart.
    // Without sight of the firing tile the shot would reveal nothing to that seat.
    firing->notifyVision(enemy(), GameMapType::gameMap);
    quiet->notifyVision(enemy(), GameMapType::gameMap);
    arm(*trap, firing);

    EXPECT_FALSE(trap->isAttackable(firing, enemy()));
    trap->doUpkeep();
    EXPECT_TRUE(trap->isAttackable(firing, enemy()));
    EXPECT_FALSE(trap->isAttackable(quiet, enemy()));
    EXPECT_TRUE(static_cast<TrapEntity*>(trap->getBuildingObjectFromTile(firing))->isVisibleToSeat(enemy()));
    EXPECT_FALSE(static_cast<TrapEntity*>(trap->getBuildingObjectFromTile(quiet))->isVisibleToSeat(enemy()));
}

// Claiming works down a per-tile store that starts at 1.0: 0.4 leaves 0.6, then 0.2, and the third
// 0.4 exceeds the rest, so the tile changes hands.
TEST_F(TrapTest, EnemyClaimingTakesTheTileOnceItsPointsAreSpent)
{
    Tile* tile = mWorld.tile(1, 1);
    ScriptedTrap* trap = placeScripted({tile, mWorld.tile(2, 1)}, 0, -1);
    EXPECT_FALSE(trap->isClaimable(ally()));
    EXPECT_FALSE(trap->isClaimable(owner()));
    ASSERT_TRUE(trap->isClaimable(enemy()));

    trap->claimForSeat(enemy(), tile, 0.4);
    EXPECT_DOUBLE_EQ(trap->getTrapTileData(tile)->mClaimPointsLeft, 0.6);
    trap->claimForSeat(enemy(), tile, 0.4);
    // Compared with a tolerance because repeated subtraction of 0.4 does not give exactly 0.2 in
    // floating point.
    EXPECT_NEAR(trap->getTrapTileData(tile)->mClaimPointsLeft, 0.2, 1e-9);
    EXPECT_EQ(tile->getSeat(), owner());
    trap->claimForSeat(enemy(), tile, 0.4);
    // Seat and hit points change at once, but the trap keeps the tile in its covered list until
    // its next upkeep.
    EXPECT_EQ(tile->getSeat(), enemy());
    EXPECT_DOUBLE_EQ(trap->getHP(tile), 0.0);

    // The next upkeep takes the tile out of the trap and its entity off the map.
    trap->doUpkeep();
    EXPECT_EQ(trap->getCoveredTiles(), std::vector<Tile*>{mWorld.tile(2, 1)});
    EXPECT_EQ(tile->getCoveringBuilding(), nullptr);
    EXPECT_EQ(trap->getBuildingObjectFromTile(tile), nullptr);
}

// Saves a trap with one armed and one destroyed tile, reads it into another map and saves it
// again. Equal text shows that nothing written was lost.
TEST_F(TrapTest, LevelEntriesRoundTripInGameAndEditorForms)
{
    Tile* armed = mWorld.tile(1, 1);
    Tile* destroyed = mWorld.tile(2, 1);
    ScriptedTrap* trap = placeScripted({armed, destroyed}, 4, 7);
    arm(*trap, armed);
    // Values that differ from a fresh tile's, so that a field skipped on saving or reading would
    // show up.
    TrapTileData* data = trap->getTrapTileData(armed);
    data->mReloadCountdown = 2;
    data->mNbShootsLeft = 5;
    data->mClaimPointsLeft = 0.6;
    data->addSeat(enemy());
    // A removed tile is not forgotten: it moves to the destroyed list and is still saved, with 0
    // hit points.
    trap->removeCoveredTile(destroyed);

    std::ostringstream saved;
    trap->exportHeadersToStream(saved);
    trap->exportToStream(saved);
    // The header holds type, name, seat id and number of tiles. A tile line holds x, y, armed
    // flag, hit points, reload countdown, shots left, claim points left, then the number of
    // knowing seats and their ids. The first tile lists just seat 2, as the owner and its ally are
    // left out.
    EXPECT_EQ(saved.str(), "1\tCannon_1\t1\t2\n"
                           "1\t1\t1\t10\t2\t5\t0.6\t1\t2\n"
                           "2\t1\t0\t0\t4\t0\t1\t0\n");

    // Read back into a second map with the same seats.
    std::unique_ptr<TestGameMap> other
        = TrapTestWorld::buildMap({"#######", "#.....#", "#.....#", "#.....#", "#######"}, {1, 2, 1});
    // Needed before reading: the saved line does not name seat 3, yet it is expected among the
    // seats that know the tile, so it has to come from the alliance.
    other->getSeatById(1)->addAlliedSeat(other->getSeatById(3));
    std::istringstream in(saved.str());
    std::unique_ptr<Trap> read(TrapManager::getTrapFromStream(other.get(), in));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getType(), TrapType::cannon);
    EXPECT_EQ(read->getCoveredTiles(), std::vector<Tile*>{other->getTile(1, 1)});
    EXPECT_EQ(read->getCoveredTilesDestroyed(), std::vector<Tile*>{other->getTile(2, 1)});
    TrapTileData* readData = read->getTrapTileData(other->getTile(1, 1));
    EXPECT_TRUE(readData->mIsActivated);
    EXPECT_EQ(readData->mReloadCountdown, 2u);
    EXPECT_EQ(readData->mNbShootsLeft, 5);
    EXPECT_DOUBLE_EQ(readData->mClaimPointsLeft, 0.6);
    std::vector<std::string> knowing;
    EXPECT_EQ(knowingNames(*read, other->getTile(1, 1), knowing), (std::vector<std::string>{"3", "1", "2"}));
    std::ostringstream again;
    read->exportHeadersToStream(again);
    read->exportToStream(again);
    EXPECT_EQ(again.str(), saved.str());
    // The trap read here is owned by the test and is destroyed before its map, so the tiles must
    // let go of it first.
    for (Tile* tile : read->getCoveredTiles())
        tile->setCoveringBuilding(nullptr);

    // The editor writes covered tiles only, with the armed flag, and reads them with full hit points.
    mWorld.server().setEditor(true);
    std::ostringstream editor;
    // The header call is left out, so the text starts with the name and not with the type.
    trap->exportToStream(editor);
    EXPECT_EQ(editor.str(), "Cannon_1\t1\t1\n1\t1\t1\n");
}

// The server is not in editor mode here, so the short lines are accepted on their own form. A tile
// without a hit point column gets the full 10, armed or not.
TEST_F(TrapTest, EditorLineOfThreeColumnsReadsAsAFullTile)
{
    std::istringstream in("3\tBoulder_4\t1\t2\n1\t1\t1\n2\t1\t0\n");
    std::unique_ptr<Trap> trap(TrapManager::getTrapFromStream(mWorld.mapPtr(), in));
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->getType(), TrapType::boulder);
    EXPECT_TRUE(trap->isActivated(mWorld.tile(1, 1)));
    EXPECT_FALSE(trap->isActivated(mWorld.tile(2, 1)));
    EXPECT_DOUBLE_EQ(trap->getHP(mWorld.tile(2, 1)), 10.0);
    EXPECT_EQ(mWorld.tile(2, 1)->getCoveringBuilding(), trap.get());
    for (Tile* tile : trap->getCoveredTiles())
        tile->setCoveringBuilding(nullptr);

    mWorld.log().clear();
    // Type 9 has no factory, so reading gives null instead of a trap.
    std::istringstream unknown("9\tX_1\t1\t0\n");
    EXPECT_EQ(TrapManager::getTrapFromStream(mWorld.mapPtr(), unknown), nullptr);
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "type=9, factories.size=5"));

    // A tile that another building already covers is refused.
    std::istringstream first("2\tSpike_1\t1\t1\n3\t1\t1\n");
    std::unique_ptr<Trap> a(TrapManager::getTrapFromStream(mWorld.mapPtr(), first));
    std::istringstream second("2\tSpike_2\t1\t1\n3\t1\t1\n");
    mWorld.log().clear();
    std::unique_ptr<Trap> b(TrapManager::getTrapFromStream(mWorld.mapPtr(), second));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "Error while building a trap from the stream"));
    // The first trap keeps the tile. The result of the second read is not checked, only the log
    // line and the tile's building.
    EXPECT_EQ(mWorld.tile(3, 1)->getCoveringBuilding(), a.get());
    // Clears the tile before the trap that covers it is destroyed at the end of the test.
    mWorld.tile(3, 1)->setCoveringBuilding(nullptr);
}

namespace
{
//! A treasury of the seat on the tiles holding the gold, which the seat's count shows.
void giveGold(TrapTestWorld& world, Player* player, const std::vector<Tile*>& tiles, int32_t gold)
{
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(world.mapPtr(), RoomType::treasury, player, tiles, true));
    // The gold lies in the treasury, so the room has to exist first. The seat's mGold is a
    // separate number and is set by hand to match.
    world.map().addGoldToSeat(gold, player->getSeat()->getId());
    player->getSeat()->mGold = gold;
}

// Adds up the gold really stored in the seat's rooms, which shows what was taken or refunded
// independently of mGold.
int32_t goldInRooms(TrapTestWorld& world, const Seat* seat)
{
    int32_t gold = 0;
    for (Room* room : world.map().getRooms())
    {
        if (room->getSeat() == seat)
            gold += room->getTotalGold();
    }
    return gold;
}

// Writes the form in which build and sale requests name their tiles: a 32-bit count, then x and y
// for each tile. The types matter, as the reader takes the same widths.
BDPacket tileList(const std::vector<std::pair<int32_t, int32_t>>& tiles)
{
    BDPacket packet;
    packet << static_cast<uint32_t>(tiles.size());
    for (const auto& t : tiles)
        packet << t.first << t.second;
    return packet;
}
}

TEST_F(TrapTest, BuildRequestSkipsTilesItMayNotBuildOnAndChargesTheRest)
{
    Player* player = mWorld.addPlayer(owner());
    giveGold(mWorld, player, {mWorld.tile(4, 2), mWorld.tile(5, 2)}, 1000);

    // Not enough gold in the seat's count: nothing taken, nothing built.
    owner()->mGold = 100;
    BDPacket poor = tileList({{1, 1}});
    EXPECT_FALSE(TrapManager::buildTrap(mWorld.mapPtr(), TrapType::cannon, player, poor));
    EXPECT_EQ(goldInRooms(mWorld, owner()), 1000);

    // A tile off the map ends the request.
    owner()->mGold = 1000;
    // The map is 7 tiles wide, so x 40 does not exist. The valid tile before it is not built on
    // either.
    BDPacket offMap = tileList({{1, 1}, {40, 1}});
    EXPECT_FALSE(TrapManager::buildTrap(mWorld.mapPtr(), TrapType::cannon, player, offMap));
    EXPECT_TRUE(mWorld.map().getTraps().empty());

    // The enemy's tile, a wall, a tile given twice and a treasury tile are skipped.
    mWorld.log().clear();
    // Of six entries, (1,1) and (2,1) are accepted. The price covers those two alone: 2 x 150 =
    // 300, so 1000 falls to 700.
    BDPacket mixed = tileList({{1, 1}, {1, 3}, {0, 0}, {2, 1}, {1, 1}, {4, 2}});
    ASSERT_TRUE(TrapManager::buildTrap(mWorld.mapPtr(), TrapType::cannon, player, mixed));
    ASSERT_EQ(mWorld.map().getTraps().size(), 1u);
    EXPECT_EQ(mWorld.map().getTraps()[0]->getCoveredTiles(), (std::vector<Tile*>{mWorld.tile(1, 1), mWorld.tile(2, 1)}));
    EXPECT_EQ(goldInRooms(mWorld, owner()), 700);
    for (const char* skipped : {"tile=[1,3], seatId=1", "tile=[0,0], seatId=1", "tile=[1,1], seatId=1",
             "tile=[4,2], seatId=1"})
        EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, skipped)) << skipped;
}

// A tile goes from free to reserved to armed, and the number of needed kits follows it: 2 at
// first, 1 once reserved, 2 after a broken-off trip, 1 after delivery.
TEST_F(TrapTest, WorkerBringsAKitToTheFirstFreeTileAndArmsItOnArrival)
{
    Tile* first = mWorld.tile(1, 1);
    Tile* second = mWorld.tile(2, 1);
    ScriptedTrap* trap = placeScripted({first, second}, 0, -1);
    CraftedTrap* kit = new CraftedTrap(mWorld.mapPtr(), "Workshop_1", TrapType::cannon);
    kit->addToGameMap(mWorld.mapPtr());
    kit->setPosition(Ogre::Vector3(3.0f, 2.0f, 0.0f));
    // Same place and owner workshop as the first kit, but made for spikes, so the trap type is the
    // sole reason for the refusal.
    CraftedTrap* otherKit = new CraftedTrap(mWorld.mapPtr(), "Workshop_1", TrapType::spike);
    otherKit->addToGameMap(mWorld.mapPtr());
    otherKit->setPosition(Ogre::Vector3(3.0f, 2.0f, 0.0f));

    EXPECT_TRUE(trap->hasCarryEntitySpot(kit));
    EXPECT_FALSE(trap->hasCarryEntitySpot(otherKit));
    mWorld.log().clear();
    EXPECT_EQ(trap->askSpotForCarriedEntity(otherKit), nullptr);
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "Trap=Cannon_1, entity=" + otherKit->getName()));

    // Asking for a spot also reserves it: the count drops at once, so a second worker would not be
    // sent for the same tile.
    EXPECT_EQ(trap->askSpotForCarriedEntity(kit), first);
    EXPECT_EQ(trap->getNbNeededCraftedTrap(), 1u);

    // Stopped on the way: the kit stays where it was put down and the tile is free again.
    Creature* worker = mWorld.addCreature(owner(), 3, 1);
    // The same call reports both an aborted and a finished trip; the position decides which. Here
    // worker and kit are away from the reserved tile (1,1), so the reservation is dropped.
    trap->notifyCarryingStateChanged(worker, kit);
    EXPECT_EQ(trap->getNbNeededCraftedTrap(), 2u);
    EXPECT_FALSE(trap->isActivated(first));

    // Delivered: the kit is used up and the tile armed.
    EXPECT_EQ(trap->askSpotForCarriedEntity(kit), first);
    worker->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    kit->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    trap->notifyCarryingStateChanged(worker, kit);
    EXPECT_TRUE(trap->isActivated(first));
    // The kit is taken off its tile at once, while the object itself waits in the deletion queue.
    EXPECT_TRUE(kit->getIsQueuedForDeletion());
    EXPECT_FALSE(first->hasEntity(kit));
    EXPECT_EQ(trap->getNbNeededCraftedTrap(), 1u);
}

// Builds its own world because it needs another price. Half of 75 is rounded down per tile, 37
// each, so two tiles give 74; halving the total of 150 would give 75.
TEST(TrapSaleTest, SaleRefundsHalfThePricePerTileToItsOwnerOnly)
{
    TrapTestWorld world({"#######", "#.....#", "#.....#", "#######"}, {1, 1}, {{"SpikeCostPerTile", "75"}});
    Seat* owner = world.seat(1);
    Seat* ally = world.seat(2);
    owner->addAlliedSeat(ally);
    ally->addAlliedSeat(owner);
    Player* player = world.addPlayer(owner);
    Player* allyPlayer = world.addPlayer(ally);
    world.claim(owner, 1, 1, 5, 2);
    for (Tile* t : world.map().rectangularRegion(1, 1, 5, 2))
        t->notifyVision(owner, GameMapType::gameMap);
    // The refund needs a treasury to go into. It starts at 0, so the gold counted later is the
    // refund alone.
    giveGold(world, player, {world.tile(4, 2), world.tile(5, 2)}, 0);
    ASSERT_TRUE(TrapManager::buildTrapOnTiles(world.mapPtr(), TrapType::spike, owner,
        {world.tile(1, 1), world.tile(2, 1)}, true));
    Trap* trap = world.map().getTraps().at(0);

    // An alliance gives no right to sell: the request leaves both tiles in place.
    BDPacket byAlly = tileList({{1, 1}});
    TrapManager::sellTrapTiles(world.mapPtr(), allyPlayer->getSeat(), byAlly);
    EXPECT_EQ(trap->numCoveredTiles(), 2u);

    world.server().mSentNow.clear();
    // Tile (3,1) carries no trap and adds nothing to the refund.
    BDPacket sale = tileList({{1, 1}, {2, 1}, {3, 1}});
    TrapManager::sellTrapTiles(world.mapPtr(), owner, sale);
    EXPECT_EQ(goldInRooms(world, owner), 74);
    EXPECT_EQ(trap->numCoveredTiles(), 0u);
    EXPECT_EQ(world.tile(1, 1)->getCoveringBuilding(), nullptr);
    EXPECT_EQ(trap->getBuildingObjectFromTile(world.tile(1, 1)), nullptr);
    EXPECT_EQ(world.server().mSentNow.size(), 2u) << "one refreshTiles at once to each human seat that sees the tiles";

    // Empty and forgotten by every human seat, the trap leaves the map at its next upkeep.
    trap->doUpkeep();
    EXPECT_TRUE(world.map().getTraps().empty());
}

TEST_F(TrapTest, EditorBuildTurnsTheTilesIntoClaimedGroundOfTheChosenSeat)
{
    // One tile keeps its gold type through the build while the other is turned into dirt. Both
    // also belong to the owner beforehand, so the change of seat can be seen.
    GameMapWorld::paint(mWorld.tile(1, 2), 'G');
    GameMapWorld::paint(mWorld.tile(2, 2), '~');
    mWorld.server().setEditor(true);
    BDPacket packet;
    packet << int32_t(2);
    BDPacket tiles = tileList({{1, 2}, {2, 2}});
    // The seat id comes first and the tile list follows it in the same packet, so the bytes are
    // appended in that order.
    packet.append(tiles.getData(), tiles.getDataSize());
    ASSERT_TRUE(TrapManager::buildTrapEditor(mWorld.mapPtr(), TrapType::boulder, packet));

    EXPECT_EQ(mWorld.tile(1, 2)->getType(), TileType::gold);
    EXPECT_EQ(mWorld.tile(2, 2)->getType(), TileType::dirt);
    for (Tile* tile : {mWorld.tile(1, 2), mWorld.tile(2, 2)})
    {
        EXPECT_DOUBLE_EQ(tile->getFullness(), 0.0);
        EXPECT_EQ(tile->getSeat(), enemy());
        ASSERT_NE(tile->getCoveringTrap(), nullptr);
        EXPECT_TRUE(static_cast<Trap*>(tile->getCoveringTrap())->isActivated(tile));
    }

    BDPacket noSeat;
    // No seat has id 9, and no tile list follows, so the refusal rests on the seat, as the log
    // line confirms.
    noSeat << int32_t(9);
    EXPECT_FALSE(TrapManager::buildTrapEditor(mWorld.mapPtr(), TrapType::boulder, noSeat));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "seatId=9"));
}
