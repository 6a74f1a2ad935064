/*
 * Checks how a treasury spreads gold over its tiles, shows it as piles, gives it back, and what
 * new tiles cost a seat. Gold is kept per tile, at most 1000 each, and the room's totals are
 * compared with those tile amounts. Deposits and withdrawals raise a changed flag; the upkeep
 * clears it and brings the visible piles into line, so tests call doUpkeep between moving gold and
 * looking at piles. The last tests cover the prices, the names and the client's build check, up to
 * the packet it would send.
 */
#include "RoomUseFixture.h"

#include "entities/BuildingObject.h"
#include "entities/TreasuryObject.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomTreasury.h"
#include "network/ClientNotification.h"

using roomtest::RoomUseTest;

namespace
{
class RoomTreasuryTest : public RoomUseTest
{
protected:
    //! The gold of each tile, in tile-data order.
    static std::vector<int32_t> goldPerTile(const RoomTreasury& room)
    {
        std::vector<int32_t> gold;
        // The amounts come in the same order as the tiles of tableOrder, so index i means the same
        // tile in both.
        for (const auto& entry : room.getTileData())
            gold.push_back(static_cast<const RoomTreasuryTileData*>(entry.second)->mGoldAmount);
        return gold;
    }

    //! The room's tiles in tile-data order (the order gold fills and leaves them).
    static std::vector<Tile*> tableOrder(const RoomTreasury& room)
    {
        std::vector<Tile*> tiles;
        for (const auto& entry : room.getTileData())
            tiles.push_back(entry.first);
        return tiles;
    }

    // Gives write access to a tile's record, so a test can set gold or hit points without going
    // through the room. Such writes do not raise the room's changed flag.
    static RoomTreasuryTileData* data(const RoomTreasury& room, Tile* t)
    {
        return static_cast<RoomTreasuryTileData*>(room.getTileData(t));
    }

    //! The gold piles lying on a tile.
    std::vector<TreasuryObject*> piles(Tile* t)
    {
        std::vector<TreasuryObject*> out;
        for (GameEntity* entity : t->getEntitiesInTile())
            if (entity->getObjectType() == GameEntityType::treasuryObject)
                out.push_back(static_cast<TreasuryObject*>(entity));
        return out;
    }
};
}

TEST_F(RoomTreasuryTest, DepositFillsTheTargetTileFirstThenTheOthersWithHitPoints)
{
    RoomTreasury* room = buildRoom<RoomTreasury>(rect(1, 1, 3, 1));
    // The order is read from the room instead of being assumed, since the expected amounts below
    // are listed by table position.
    const std::vector<Tile*> order = tableOrder(*room);
    Tile* target = order[1];

    // The target takes 1000, its full capacity, and the remaining 500 go to the first tile of the
    // table that has space. The third tile is not reached.
    EXPECT_EQ(1500, room->depositGold(1500, target));
    EXPECT_EQ((std::vector<int32_t>{500, 1000, 0}), goldPerTile(*room));
    EXPECT_EQ(1500, room->getTotalGold());
    EXPECT_EQ(3000, room->getTotalGoldStorage());
    EXPECT_TRUE(room->getGoldChanged());

    // A target without hit points is filled all the same; the rest skips such tiles.
    room->doUpkeep();
    // The upkeep has cleared the flag, so a later check sees only what the next deposit does.
    EXPECT_FALSE(room->getGoldChanged());
    data(*room, order[0])->mHP = 0.0;
    data(*room, order[0])->mGoldAmount = 0;
    data(*room, order[2])->mHP = 0.0;
    // The target takes 1000. The other 1000 find no place, as the first tile is empty but has no
    // hit points and the second is full, so the result is the amount stored and not the amount
    // offered.
    EXPECT_EQ(1000, room->depositGold(2000, order[2]));
    EXPECT_EQ((std::vector<int32_t>{0, 1000, 1000}), goldPerTile(*room));

    // Full where it may store: nothing stored, nothing changed.
    room->doUpkeep();
    EXPECT_EQ(0, room->depositGold(10, target));
    EXPECT_FALSE(room->getGoldChanged());
    // A negative amount is answered with 0 and is not treated as a withdrawal.
    EXPECT_EQ(0, room->depositGold(-10, target));
}

TEST_F(RoomTreasuryTest, WithdrawTakesTileAfterTileAndNeverMoreThanStored)
{
    RoomTreasury* room = buildRoom<RoomTreasury>(rect(1, 1, 3, 1));
    const std::vector<Tile*> order = tableOrder(*room);
    // Fills the tiles with 1000, 1000 and 500, starting at the first.
    room->depositGold(2500, order[0]);
    room->doUpkeep();

    EXPECT_EQ(0, room->withdrawGold(0));
    EXPECT_TRUE(room->getGoldChanged()); // also when nothing is taken
    EXPECT_EQ(0, room->withdrawGold(-50));
    EXPECT_EQ(2500, room->getTotalGold());

    // The first tile gives its 1000 and the second the missing 200, leaving 800 there.
    EXPECT_EQ(1200, room->withdrawGold(1200));
    EXPECT_EQ((std::vector<int32_t>{0, 800, 500}), goldPerTile(*room));

    data(*room, order[2])->mHP = 0.0; // tiles without hit points are emptied too
    // Only 800 + 500 are left, so 1300 is paid out of the 5000 asked for.
    EXPECT_EQ(1300, room->withdrawGold(5000));
    EXPECT_EQ(0, room->getTotalGold());
}

TEST_F(RoomTreasuryTest, UpkeepShowsAPileMatchingEachTilesGold)
{
    RoomTreasury* room = buildRoom<RoomTreasury>(rect(1, 1, 6, 1));
    // The amounts sit on the edges of the pile sizes: 250 is still the smallest pile and 751
    // already the largest, which also stands for a full tile. Zero has no mesh at all.
    const struct
    {
        int32_t gold;
        const char* mesh;
    } cases[] = {{250, "GoldstackLv1"}, {251, "GoldstackLv2"}, {750, "GoldstackLv3"}, {751, "GoldstackLv4"},
        {1000, "GoldstackLv4"}, {0, ""}};
    int32_t x = 1;
    for (const auto& c : cases)
        data(*room, tile(x++, 1))->mGoldAmount = c.gold;
    // The loop above wrote into the tile records directly, which leaves the changed flag alone. A
    // withdrawal of 0 raises it without altering any amount.
    room->withdrawGold(0); // marks the gold as moved
    room->doUpkeep();

    // Starts again at the first tile, so that each case meets the tile it was written to.
    x = 1;
    for (const auto& c : cases)
    {
        Tile* t = tile(x++, 1);
        BuildingObject* pile = room->getBuildingObjectFromTile(t);
        EXPECT_EQ(std::string(c.mesh), data(*room, t)->mPileMeshName) << c.gold;
        if (c.gold == 0)
        {
            EXPECT_EQ(nullptr, pile);
            continue;
        }
        ASSERT_NE(nullptr, pile) << c.gold;
        EXPECT_EQ(std::string(c.mesh), pile->getMeshName());
        // A pile may stand up to 0.2 away from the tile's centre on each axis; the extra 0.0001
        // allows for float rounding.
        EXPECT_NEAR(static_cast<float>(t->getX()), pile->getPosition().x, 0.2001f);
        EXPECT_NEAR(static_cast<float>(t->getY()), pile->getPosition().y, 0.2001f);
    }

    // Emptied tiles lose their pile at the next upkeep.
    room->withdrawGold(100000);
    room->doUpkeep();
    EXPECT_TRUE(room->getBuildingObjects().empty());
}

TEST_F(RoomTreasuryTest, LostTileDropsItsGoldAsAPile)
{
    RoomTreasury* room = buildRoom<RoomTreasury>(rect(1, 1, 2, 1));
    // Both amounts fit into their target tile, so nothing spills over and each tile's gold is
    // known.
    room->depositGold(600, tile(2, 1));
    room->depositGold(300, tile(1, 1));
    // The shown pile exists only after an upkeep; without it the later check that it disappears
    // would prove nothing.
    room->doUpkeep();
    ASSERT_NE(nullptr, room->getBuildingObjectFromTile(tile(2, 1)));

    EXPECT_TRUE(room->removeCoveredTile(tile(2, 1)));
    std::vector<TreasuryObject*> dropped = piles(tile(2, 1));
    ASSERT_EQ(1u, dropped.size());
    EXPECT_EQ(600, dropped[0]->getGoldValue());
    // The dropped 600 no longer count for the room, and its storage shrinks to the 1000 of the one
    // tile left.
    EXPECT_EQ(300, room->getTotalGold());
    EXPECT_EQ(1000, room->getTotalGoldStorage());
    EXPECT_EQ(nullptr, room->getBuildingObjectFromTile(tile(2, 1)));
    // The record of a removed tile can still be read, and its pile name has been reset.
    EXPECT_TRUE(data(*room, tile(2, 1))->mPileMeshName.empty());

    // An empty tile drops nothing.
    room->withdrawGold(300);
    EXPECT_TRUE(room->removeCoveredTile(tile(1, 1)));
    EXPECT_TRUE(piles(tile(1, 1)).empty());
}

TEST_F(RoomTreasuryTest, GoldPilesAreCarriedHereWhileThereIsRoom)
{
    RoomTreasury* room = buildRoom<RoomTreasury>(rect(4, 4, 5, 4));
    // The pile is never put on the map; the room is only asked whether it would take it.
    TreasuryObject pile(&map(), 100);
    const CreatureDefinition* def = addClass("Imp", "");
    Creature* creature = addCreature(def, seat(1), 1.0f, 1.0f);

    EXPECT_TRUE(room->hasCarryEntitySpot(&pile));
    EXPECT_EQ(tile(4, 4), room->askSpotForCarriedEntity(&pile));
    EXPECT_FALSE(room->hasCarryEntitySpot(creature));
    EXPECT_EQ(nullptr, room->askSpotForCarriedEntity(creature));

    // Two tiles of 1000 each are filled to the last coin, so even a pile of 100 has no spot.
    room->depositGold(2000, tile(4, 4));
    EXPECT_FALSE(room->hasCarryEntitySpot(&pile)); // exactly full
    EXPECT_EQ(nullptr, room->askSpotForCarriedEntity(&pile));
}

TEST_F(RoomTreasuryTest, FirstTreasuryTileOfASeatIsFree)
{
    Player* player = seat(1)->getPlayer();
    EXPECT_EQ(0, RoomTreasury::getTreasuryBuildCost(&map(), player, rect(1, 1, 1, 1)));
    // One of the four tiles is free: 3 x 100 = 300. An empty selection costs 0 and does not drop
    // below it.
    EXPECT_EQ(300, RoomTreasury::getTreasuryBuildCost(&map(), player, rect(1, 1, 4, 1)));
    EXPECT_EQ(0, RoomTreasury::getTreasuryBuildCost(&map(), player, {}));

    // The keeper's free first tile builds without gold; afterwards each tile costs the price.
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(&map(), RoomType::treasury, player, rect(1, 1, 1, 1), false));
    // The seat now owns a treasury, so all four tiles are charged. It has no gold, and the refused
    // build leaves the tiles uncovered.
    EXPECT_EQ(400, RoomTreasury::getTreasuryBuildCost(&map(), player, rect(1, 3, 4, 3)));
    EXPECT_FALSE(RoomManager::buildRoomOnTiles(&map(), RoomType::treasury, player, rect(1, 3, 4, 3), false));
    EXPECT_EQ(nullptr, tile(1, 3)->getCoveringBuilding());

    std::vector<Room*> treasuries = map().getRoomsByTypeAndSeat(RoomType::treasury, seat(1));
    ASSERT_EQ(1u, treasuries.size());
    treasuries[0]->depositGold(450, tile(1, 1));
    // The seat's gold is set by hand to match what lies in the treasury. The 450 cover the price
    // of 400, which is then taken out of the stored gold, leaving 50.
    seat(1)->mGold = treasuries[0]->getTotalGold();
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(&map(), RoomType::treasury, player, rect(1, 3, 4, 3), false));
    EXPECT_EQ(50, treasuries[0]->getTotalGold());
}

TEST_F(RoomTreasuryTest, AbsorbedTreasuryHandsItsGoldOverWithoutKeepingACopy)
{
    RoomTreasury* first = buildRoom<RoomTreasury>(rect(1, 1, 2, 1));
    RoomTreasury* second = buildRoom<RoomTreasury>(rect(3, 1, 4, 1));
    // The amount exceeds one tile, so both tiles of the second room hold gold when it is absorbed.
    second->depositGold(1500, tile(3, 1));
    first->depositGold(200, tile(1, 1));

    first->absorbRoom(second);
    EXPECT_EQ(1700, first->getTotalGold());
    EXPECT_EQ(0, second->getTotalGold());
    // If the absorbed room kept its amounts, the same gold could be paid out twice.
    EXPECT_EQ(0, second->withdrawGold(1000));
    EXPECT_EQ(1700, first->withdrawGold(5000));
}

TEST_F(RoomTreasuryTest, FactoriesOfTheUsedRoomKindsAnswerNamesAndPrices)
{
    // Prices other than the temple's 0 are the cost-per-tile values the fixture writes to
    // rooms.cfg, so a change there has to be repeated here. The last check of the loop turns the
    // name back into the type.
    const struct
    {
        RoomType type;
        const char* name;
        const char* readable;
        int32_t price;
    } cases[] = {{RoomType::dungeonTemple, "DungeonTemple", "Dungeon temple room", 0},
        {RoomType::dormitory, "Dormitory", "Dormitory room", 50}, {RoomType::treasury, "Treasury", "Treasury room", 100},
        {RoomType::workshop, "Workshop", "Workshop room", 90},
        {RoomType::trainingHall, "TrainingHall", "Training hall room", 60},
        {RoomType::library, "Library", "Library room", 80}, {RoomType::hatchery, "Hatchery", "Hatchery room", 75}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.name, RoomManager::getRoomNameFromRoomType(c.type));
        EXPECT_EQ(c.readable, RoomManager::getRoomReadableName(c.type));
        EXPECT_EQ(c.price, RoomManager::costPerTile(c.type)) << c.name;
        EXPECT_EQ(c.type, RoomManager::getRoomTypeFromRoomName(c.name));
    }
}

TEST_F(RoomTreasuryTest, ClientCheckShowsTheFirstTileFreeAndSendsTheRequest)
{
    Player* player = seat(1)->getPlayer();
    map().setLocalPlayer(player);
    seat(1)->mGold = 150;
    ActionCheckInput input;
    input.mMouseX = 3;
    input.mMouseY = 1;
    // With the drag start on the mouse tile, the check covers one tile, the free one.
    input.mDragStartX = 3;
    input.mDragStartY = 1;

    ActionCheckResult hovering;
    RoomManager::checkBuildRoom(&map(), RoomType::treasury, input, hovering);
    EXPECT_EQ("Build Treasury room [0 gold]", hovering.mText);
    EXPECT_FALSE(hovering.mTextRed);
    EXPECT_EQ(ActionCheckResult::Select::rectangle, hovering.mSelect);
    EXPECT_EQ(nullptr, hovering.mRequest);

    // Three tiles for a seat without treasury: two paid; 150 gold is not enough.
    input.mDragStartX = 1;
    input.mCommand = InputCommandState::building;
    ActionCheckResult dragging;
    RoomManager::checkBuildRoom(&map(), RoomType::treasury, input, dragging);
    EXPECT_EQ("Build Treasury room [200 gold]", dragging.mText);
    EXPECT_TRUE(dragging.mTextRed);
    EXPECT_EQ(ActionCheckResult::Select::list, dragging.mSelect);
    EXPECT_EQ(3u, dragging.mTiles.size());

    // Exactly the price is enough.
    seat(1)->mGold = 200;
    input.mCommand = InputCommandState::validated;
    ActionCheckResult released;
    RoomManager::checkBuildRoom(&map(), RoomType::treasury, input, released);
    EXPECT_FALSE(released.mTextRed);
    EXPECT_EQ(3u, released.mTiles.size()); // still selected on release
    ASSERT_NE(nullptr, released.mRequest);
    // Reads from a copy of the packet, in the order in which the fields were written: message
    // type, room type, number of tiles, then the tiles.
    BDPacket packet = released.mRequest->mPacket;
    int32_t messageType = 0;
    uint32_t roomType = 0;
    uint32_t nbTiles = 0;
    ASSERT_TRUE(packet >> messageType >> roomType >> nbTiles);
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::askBuildRoom), messageType);
    EXPECT_EQ(3u, roomType);
    ASSERT_EQ(3u, nbTiles);
    for (uint32_t i = 0; i < nbTiles; ++i)
        EXPECT_NE(nullptr, map().tileFromPacket(packet));

    // Once the seat owns a treasury every tile is paid.
    seat(1)->mNbRooms[static_cast<uint32_t>(RoomType::treasury)] = 1;
    // One coin below the price of a single tile. The drag start is still at x = 1, yet only 100 is
    // asked, so the info-only check ignores the drag.
    seat(1)->mGold = 99;
    input.mCommand = InputCommandState::infoOnly;
    ActionCheckResult paid;
    RoomManager::checkBuildRoom(&map(), RoomType::treasury, input, paid);
    EXPECT_EQ("Build Treasury room [100 gold]", paid.mText);
    EXPECT_TRUE(paid.mTextRed);
}
