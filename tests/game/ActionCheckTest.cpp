// The client checks of the local player's actions (build and sell rooms and traps, in the game
// and the editor, and every spell kind) against one small map, as tables: the text and its
// colour, the selection, and the request queued on release, or why nothing is sent.
//
//        x 01234567
//   y0     ########
//   y1     #......#   seat 1 (the local player's) claimed ground
//   y2     #......#   seat 1's ground; its spike trap on (1,2) and (2,2)
//   y3     ###.####   (3,3): seat 1's ground in a gap between two walls, the one door place
//   y4     #......#   x 1-3 seat 2's ground (seat 1's ally), x 4-6 seat 3's (the enemy)
//   y5     ########
//
// Prices: spike 100, cannon 150, door 60 gold per tile; dormitory 100, treasury 50, prison 80;
// call to war 100, eye 600, creature spells 30 mana; summon worker 3 free, then 100 doubling.

#include "../traps/TrapTestWorld.h"

#include "game/ActionCheck.h"
#include "network/ClientNotification.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "spells/SpellManager.h"
#include "traps/TrapManager.h"

#include <gtest/gtest.h>

using namespace traptest;

namespace
{
using Select = ActionCheckResult::Select;
// hover, drag and release are the tables' names for the three commands. The same pointer is often
// given with more than one of them, as the answer depends on the command.
constexpr InputCommandState hover = InputCommandState::infoOnly;
constexpr InputCommandState drag = InputCommandState::building;
constexpr InputCommandState release = InputCommandState::validated;

//! The request's type name, then its fields read as 32-bit integers (every tile, count and
//! kind field is one); "none" without a request.
std::string describe(const std::unique_ptr<ClientNotification>& request)
{
    if (request == nullptr)
        return "none";
    // Reading takes place in a copy of the bytes, so the request's own packet is not consumed and
    // can be described again.
    BDPacket packet;
    packet.append(request->mPacket.getData(), request->mPacket.getDataSize());
    int32_t value = 0;
    packet >> value;
    std::string text = ClientNotification::typeToString(static_cast<ClientNotificationType>(value));
    // The read fails once the data runs out, which ends the loop. A build request for three tiles
    // reads as "askBuildTrap 2 3 1 1 2 1 3 1": kind 2, count 3, then three x y pairs. A request
    // that carries strings needs describeNames instead, as its bytes would be read here as
    // meaningless integers.
    while (packet >> value)
        text += " " + std::to_string(value);
    return text;
}

//! The request's type name, a 32-bit kind, then the strings (creature names) it carries,
//! after a count when counted.
std::string describeNames(const std::unique_ptr<ClientNotification>& request, bool counted)
{
    if (request == nullptr)
        return "none";
    BDPacket packet;
    packet.append(request->mPacket.getData(), request->mPacket.getDataSize());
    int32_t type = 0;
    int32_t kind = 0;
    packet >> type >> kind;
    std::string text = ClientNotification::typeToString(static_cast<ClientNotificationType>(type)) + " "
        + std::to_string(kind);
    // Without a count the request holds a single name directly after the kind, so one pass of the
    // loop is enough.
    uint32_t count = 1;
    if (counted)
    {
        packet >> count;
        text += " " + std::to_string(count);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        // A request with fewer names than its count ends here. The text then shows the count with
        // too few names after it, and the comparison fails.
        if (!(packet >> name))
            break;
        text += " " + name;
    }
    return text;
}

// Each test gets a newly built world, so gold, mana, buildings and creatures set in one test do
// not reach the next.
class ActionCheckTest : public ::testing::Test
{
protected:
    ActionCheckTest() :
        mWorld({"########", "#......#", "#......#", "###.####", "#......#", "########"}, {1, 1, 2}, {}, {},
            {{"rooms.cfg", "[Rooms]\nCasinoFee 0.25\nCryptSpawnClass Skeleton\nDormitoryCostPerTile 100\n"
                           "TreasuryCostPerTile 50\nPrisonCostPerTile 80\n[/Rooms]\n"}})
    {
        mWorld.claim(seat(1), 1, 1, 6, 2);
        mWorld.claim(seat(1), 3, 3, 3, 3);
        mWorld.claim(seat(2), 1, 4, 3, 4);
        mWorld.claim(seat(3), 4, 4, 6, 4);
        // The alliance is entered from both sides, as each seat keeps its own list of allies.
        seat(1)->addAlliedSeat(seat(2));
        seat(2)->addAlliedSeat(seat(1));
        mPlayer = mWorld.addPlayer(seat(1));
        mWorld.addPlayer(seat(2));
        mWorld.addPlayer(seat(3));
        // The checks receive the map but no player or seat, so they can learn who is acting only
        // from the map's local player. This must be set before a test calls them.
        mWorld.map().setLocalPlayer(mPlayer);
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // build is reported here and the test still runs on.
        EXPECT_TRUE(TrapManager::buildTrapOnTiles(mWorld.mapPtr(), TrapType::spike, seat(1), {tile(1, 2), tile(2, 2)},
            true));
        // This has to follow the claims and the spikes, so that the view given to the tiles
        // includes them.
        asSeenBy(seat(1));
        // Messages logged during the setup are dropped, as the editor test compares the whole list
        // of critical messages with the one it expects.
        mWorld.log().clear();
    }

    Seat* seat(size_t index) const { return mWorld.seat(index); }
    Tile* tile(int32_t x, int32_t y) const { return mWorld.tile(x, y); }

    //! The tiles' per-seat view as the seat's client receives it (the trap and refund flags).
    void asSeenBy(Seat* viewer)
    {
        for (int32_t y = 0; y < mWorld.map().getMapSizeY(); ++y)
            for (int32_t x = 0; x < mWorld.map().getMapSizeX(); ++x)
            {
                BDPacket packet;
                // The seat's state is refreshed before the export, so that the packet carries the
                // present buildings and not those of an earlier call.
                viewer->updateTileStateForSeat(tile(x, y), false);
                tile(x, y)->exportToPacketForUpdate(packet, viewer);
                // The packet goes back into the tile it came from, so the one map serves as both
                // server and client. A tile holds one such view at a time: a call for another seat
                // replaces it, and a building placed later needs a new call.
                tile(x, y)->importFromPacketForUpdate(packet);
            }
    }

    static ActionCheckInput input(int32_t x, int32_t y, int32_t dragX, int32_t dragY, InputCommandState command)
    {
        ActionCheckInput in;
        in.mMouseX = x;
        in.mMouseY = y;
        in.mDragStartX = dragX;
        in.mDragStartY = dragY;
        in.mCommand = command;
        // The world position is the whole-number tile position, with no offset. For the pointer on
        // (2,1), a creature at (2.4, 1.4) is about 0.57 away. The editor's seat is not set here,
        // so a test that needs one sets it on the returned value.
        in.mMouseWorldX = static_cast<float>(x);
        in.mMouseWorldY = static_cast<float>(y);
        return in;
    }

    std::vector<Tile*> row(int32_t x1, int32_t x2, int32_t y) const
    {
        std::vector<Tile*> tiles;
        // Both ends are included: row(3, 6, 1) gives four tiles. With x1 above x2 the list is
        // empty.
        for (int32_t x = x1; x <= x2; ++x)
            tiles.push_back(tile(x, y));
        return tiles;
    }

    TrapTestWorld mWorld;
    Player* mPlayer = nullptr;
};

//! One row of a check table: the pointer, the local gold or mana, and what the check answers.
struct Case
{
    const char* what;
    // x and y are the tile under the pointer, dragX and dragY the tile where the drag began. For
    // hover rows the two are the same.
    int32_t x, y, dragX, dragY;
    InputCommandState command;
    // The gold tests cast this to a whole number, while a mana test can use the fraction, as in
    // 99.9 against a price of 100.
    double purse;
    std::string text;
    bool red;
    Select select;
    std::string request;
};

void expectCase(const Case& c, const ActionCheckResult& result)
{
    // The trace adds the row's name to a failure, which would otherwise point at the same lines
    // for all rows.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.text, result.mText);
    // An empty expected text also demands that the check did not raise its text flag, so a check
    // that sets the flag with an empty string fails.
    EXPECT_EQ(!c.text.empty(), result.mHasText);
    EXPECT_EQ(c.red, result.mTextRed);
    // Only the kind of selection is compared. The tiles of a list selection are not, so a test
    // that cares about them must look at mTiles itself.
    EXPECT_EQ(c.select, result.mSelect);
    EXPECT_EQ(c.request, describe(result.mRequest));
}
}

TEST_F(ActionCheckTest, TrapBuildChecksShowThePriceAndSendOnlyWhatTheGoldPays)
{
    // The price is 100 for each buildable tile, and payment is all or nothing: at 299 gold a drag
    // of three tiles turns red and sends no shorter list. The large area, x 0-6 and y 2-4, yields
    // eight tiles: (3,2) to (6,2), (3,3) and (1,4) to (3,4). The walls, the spiked (1,2) and (2,2)
    // and seat 3's ground drop out. The request lists tiles by x first, then by y.
    const Case cases[] = {
        {"hover: one tile's price", 1, 1, 1, 1, hover, 100, "Build Spike trap [100 gold]", false, Select::rectangle,
            "none"},
        {"hover short of gold", 1, 1, 1, 1, hover, 99, "Build Spike trap [100 gold]", true, Select::rectangle, "none"},
        {"drag: the buildable tiles", 1, 1, 3, 1, drag, 300, "Build Spike trap [300 gold]", false, Select::list,
            "none"},
        {"release", 1, 1, 3, 1, release, 300, "Build Spike trap [300 gold]", false, Select::none,
            "askBuildTrap 2 3 1 1 2 1 3 1"},
        {"release short of gold", 1, 1, 3, 1, release, 299, "Build Spike trap [300 gold]", true, Select::none, "none"},
        {"walls, trap tiles and the ally's ground count; the enemy's does not", 0, 4, 6, 2, release, 2000,
            "Build Spike trap [800 gold]", false, Select::none, "askBuildTrap 2 8 1 4 2 4 3 2 3 3 3 4 4 2 5 2 6 2"},
        {"only enemy ground: price 0, nothing sent", 4, 4, 6, 4, release, 2000, "Build Spike trap [0 gold]", false,
            Select::none, "none"},
    };
    for (const Case& c : cases)
    {
        seat(1)->mGold = static_cast<int32_t>(c.purse);
        // A new result for each row keeps a text, selection or request of the row before from
        // passing as this row's answer.
        ActionCheckResult result;
        TrapManager::checkBuildTrap(mWorld.mapPtr(), TrapType::spike, input(c.x, c.y, c.dragX, c.dragY, c.command),
            result);
        expectCase(c, result);
    }

    seat(1)->mGold = 1000;
    ActionCheckResult dragged;
    // The area holds six tiles, two of them spiked, so four remain: 4 x 150 = 600. The vector
    // comparison also fixes their order, x first and then y.
    TrapManager::checkBuildTrap(mWorld.mapPtr(), TrapType::cannon, input(1, 1, 3, 2, drag), dragged);
    EXPECT_EQ("Build Cannon trap [600 gold]", dragged.mText);
    EXPECT_EQ((std::vector<Tile*>{tile(1, 1), tile(2, 1), tile(3, 1), tile(3, 2)}), dragged.mTiles);
}

TEST_F(ActionCheckTest, DoorCheckWantsOneTileBetweenTwoWalls)
{
    // The drag start plays no part for a door: with the pointer on (3,3) and the start on (1,1)
    // the price stays 60. Gold colours the text while hovering but does not stop the release,
    // which sends the tile even at 0 gold. In "4 3 3" the first number is the kind and the rest is
    // the tile.
    const Case cases[] = {
        {"hover", 3, 3, 3, 3, hover, 60, "Build Wooden door [60 gold]", false, Select::rectangle, "none"},
        {"hover short of gold", 3, 3, 3, 3, hover, 59, "Build Wooden door [60 gold]", true, Select::rectangle, "none"},
        {"drag over the gap: only the pointer tile", 3, 3, 1, 1, drag, 60, "Build Wooden door [60 gold]", false,
            Select::rectangle, "none"},
        {"drag on open ground", 2, 1, 2, 1, drag, 60, "Cannot place door on this tile", true, Select::rectangle,
            "none"},
        {"release in the gap, even short of gold: one tile, no count", 3, 3, 1, 1, release, 0, "", false, Select::none,
            "askBuildTrap 4 3 3"},
        {"release on open ground", 2, 1, 2, 1, release, 60, "", false, Select::none, "none"},
        {"pointer off the map", -1, 3, -1, 3, drag, 60, "", false, Select::clear, "none"},
    };
    for (const Case& c : cases)
    {
        seat(1)->mGold = static_cast<int32_t>(c.purse);
        ActionCheckResult result;
        TrapManager::checkBuildTrap(mWorld.mapPtr(), TrapType::doorWooden,
            input(c.x, c.y, c.dragX, c.dragY, c.command), result);
        expectCase(c, result);
    }
}

TEST_F(ActionCheckTest, EditorTrapChecksSendTheChosenSeat)
{
    ActionCheckInput in = input(1, 1, 2, 2, release);
    // Seat 3 is chosen although the ground is seat 1's, and the tiles are still accepted. The
    // request reads kind 1, seat 3, count 2, then (1,1) and (2,1).
    in.mEditorSeatId = 3;
    ActionCheckResult spikes;
    TrapManager::checkBuildTrapEditor(mWorld.mapPtr(), TrapType::cannon, in, spikes);
    EXPECT_EQ("Cannon trap", spikes.mText);
    EXPECT_FALSE(spikes.mTextRed);
    // The trap tiles (1,2) and (2,2) are left out.
    EXPECT_EQ("editorAskBuildTrap 1 3 2 1 1 2 1", describe(spikes.mRequest));

    ActionCheckResult door;
    // The editor's door request does carry a count, unlike the game's: kind 4, seat 0, count 1,
    // tile (3,3). The 0 is the seat of an input on which none was set.
    TrapManager::checkBuildTrapEditor(mWorld.mapPtr(), TrapType::doorWooden, input(3, 3, 3, 3, release), door);
    EXPECT_EQ("editorAskBuildTrap 4 0 1 3 3", describe(door.mRequest));
    ActionCheckResult refused;
    // (1,2) has a wall on its left but open floor on its right, and a spike trap already stands on
    // it.
    TrapManager::checkBuildTrapEditor(mWorld.mapPtr(), TrapType::doorWooden, input(1, 2, 1, 2, drag), refused);
    EXPECT_EQ("Cannot place door on this tile", refused.mText);
    EXPECT_TRUE(refused.mTextRed);

    in = input(3, 3, 3, 3, hover);
    // The pointer is on the valid door place, so the unknown seat is the one thing that can make
    // this check give up.
    in.mEditorSeatId = 9;
    ActionCheckResult noSeat;
    TrapManager::checkBuildTrapEditor(mWorld.mapPtr(), TrapType::doorWooden, in, noSeat);
    EXPECT_FALSE(noSeat.mHasText);
    EXPECT_EQ(Select::none, noSeat.mSelect);
    EXPECT_EQ(std::vector<std::string>{"seatId=9"}, mWorld.log().messages(LogLevel::critical));
}

TEST_F(ActionCheckTest, SellChecksCountTheLocalSeatsTilesAndTheirRefund)
{
    seat(1)->mGold = 1000;
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(mWorld.mapPtr(), RoomType::dormitory, mPlayer, {tile(5, 1)}, true));
    // The enemy's cannon lies inside the area dragged below. It must stay out of seat 1's sale,
    // and the editor removes it at the end.
    ASSERT_TRUE(TrapManager::buildTrapOnTiles(mWorld.mapPtr(), TrapType::cannon, seat(3), {tile(5, 4)}, true));
    // The dormitory and the cannon were built after the constructor's call, so the tiles need a
    // fresh view before the sell checks read them.
    asSeenBy(seat(1));

    // There is no purse or colour column, as selling costs nothing and the text is expected to be
    // white in each row.
    struct SellCase
    {
        const char* what;
        GameEntityType kind;
        int32_t x, y, dragX, dragY;
        InputCommandState command;
        std::string text;
        Select select;
        std::string request;
    };
    // The refund is half the price: 50 for a spike tile or the dormitory tile, 100 for both
    // spikes. A release shows no text and clears the selection. Its request is a count and then
    // the tiles, so "2 1 2 2 2" means two tiles, (1,2) and (2,2).
    const SellCase cases[] = {
        {"hover on own trap", GameEntityType::trap, 1, 2, 1, 2, hover, "retrieve 50 gold", Select::rectangle, "none"},
        {"hover on floor", GameEntityType::trap, 3, 2, 3, 2, hover, "retrieve 0 gold", Select::rectangle, "none"},
        {"drag: own trap tiles only", GameEntityType::trap, 1, 2, 6, 4, drag, "retrieve 100 gold", Select::list,
            "none"},
        {"release", GameEntityType::trap, 1, 2, 6, 4, release, "", Select::clear, "askSellTrapTiles 2 1 2 2 2"},
        {"release on nothing sends an empty list", GameEntityType::trap, 3, 1, 3, 1, release, "", Select::clear,
            "askSellTrapTiles 0"},
        {"hover on own room", GameEntityType::room, 5, 1, 5, 1, hover, "retrieve 50 gold", Select::rectangle, "none"},
        {"release rooms", GameEntityType::room, 1, 1, 6, 2, release, "", Select::clear, "askSellRoomTiles 1 5 1"},
    };
    for (const SellCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActionCheckResult result;
        const ActionCheckInput in = input(c.x, c.y, c.dragX, c.dragY, c.command);
        if (c.kind == GameEntityType::trap)
            TrapManager::checkSellTrapTiles(mWorld.mapPtr(), in, result);
        else
            RoomManager::checkSellRoomTiles(mWorld.mapPtr(), in, result);
        EXPECT_EQ(c.text, result.mText);
        EXPECT_FALSE(result.mTextRed);
        EXPECT_EQ(c.select, result.mSelect);
        EXPECT_EQ(c.request, describe(result.mRequest));
    }

    // The editor removes the traps of any seat its view shows (here seat 3's, who does not
    // know seat 1's spikes).
    asSeenBy(seat(3));
    ActionCheckResult removal;
    // The same area gave seat 1 its two spikes. With seat 3's view it gives one tile, (5,4), which
    // shows that the check goes by the view on the tiles.
    TrapManager::checkSellTrapTilesEditor(mWorld.mapPtr(), input(1, 2, 6, 4, release), removal);
    EXPECT_EQ("Remove tiles", removal.mText);
    EXPECT_EQ("editorAskDestroyTrapTiles 1 5 4", describe(removal.mRequest));
}

TEST_F(ActionCheckTest, RoomBuildChecksOfEachKindShapeTheSameAnswer)
{
    // The creature on (2,1) is what makes the first prison row fail. The other rows start at x 3
    // and so do not touch its tile.
    Creature* visitor = mWorld.addCreature(seat(1), 2, 1);
    (void)visitor;
    // No row builds anything, so both treasury rows are priced as the seat's first treasury: two
    // tiles cost (2 - 1) x 50 = 50. The prison costs 2 x 80 = 160 on empty ground, and over a
    // creature it is refused however much gold there is.
    const struct
    {
        const char* what;
        RoomType type;
        Case c;
    } cases[] = {
        {"dormitory", RoomType::dormitory,
            {"release", 3, 1, 4, 1, release, 200, "Build Dormitory room [200 gold]", false, Select::none,
                "askBuildRoom 2 2 3 1 4 1"}},
        {"dormitory short", RoomType::dormitory,
            {"release", 3, 1, 4, 1, release, 199, "Build Dormitory room [200 gold]", true, Select::none, "none"}},
        {"first treasury: one tile free", RoomType::treasury,
            {"hover", 3, 1, 3, 1, hover, 0, "Build Treasury room [0 gold]", false, Select::rectangle, "none"}},
        {"first treasury: two tiles, one paid", RoomType::treasury,
            {"release", 3, 1, 4, 1, release, 50, "Build Treasury room [50 gold]", false, Select::list,
                "askBuildRoom 3 2 3 1 4 1"}},
        {"prison over a creature", RoomType::prison,
            {"release", 1, 1, 3, 1, release, 1000, "Prison Room can only be placed on empty tiles, without Creatures  ",
                true, Select::none, "none"}},
        {"prison on empty ground", RoomType::prison,
            {"drag", 3, 1, 4, 1, drag, 1000, "Build Prison room [160 gold]", false, Select::list, "none"}},
        {"temple: nothing in the game", RoomType::dungeonTemple,
            {"hover", 3, 1, 3, 1, hover, 1000, "", false, Select::none, "none"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.what);
        seat(1)->mGold = static_cast<int32_t>(row.c.purse);
        ActionCheckResult result;
        RoomManager::checkBuildRoom(mWorld.mapPtr(), row.type,
            input(row.c.x, row.c.y, row.c.dragX, row.c.dragY, row.c.command), result);
        expectCase(row.c, result);
    }

    ActionCheckInput in = input(3, 1, 4, 1, release);
    // The request reads kind 2, seat 2, count 2, then (3,1) and (4,1). The editor's text names the
    // room without a price.
    in.mEditorSeatId = 2;
    ActionCheckResult editor;
    RoomManager::checkBuildRoomEditor(mWorld.mapPtr(), RoomType::dormitory, in, editor);
    EXPECT_EQ("Dormitory room", editor.mText);
    EXPECT_EQ("editorAskBuildRoom 2 2 2 3 1 4 1", describe(editor.mRequest));
}

TEST_F(ActionCheckTest, SpellsCoolingDownShowTheTimeLeftAndDoNothingElse)
{
    // The mana is far above the price, so the red text can come only from the cooldown.
    seat(1)->mMana = 1000.0;
    mPlayer->setSpellCooldownTurns(SpellType::callToWar, 1);
    // One turn lasts 1 / 1.4 s, about 0.714 s. Taking away about 0.294 s leaves the 0.42 s
    // expected in the text.
    mPlayer->decreaseSpellCooldowns(1.0f / 1.4f - 0.42f);
    for (InputCommandState command : {hover, drag, release})
    {
        ActionCheckResult result;
        SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::callToWar, input(3, 1, 3, 1, command), result);
        // The spell as the player knows it, not its code name.
        EXPECT_EQ("Call to war (0.42 s)", result.mText);
        EXPECT_TRUE(result.mTextRed);
        EXPECT_EQ(Select::none, result.mSelect);
        EXPECT_EQ(nullptr, result.mRequest);
    }
}

TEST_F(ActionCheckTest, SingleTileSpellsSendThePointerTile)
{
    // Mana matters only to the hover colour here: at 0 mana the drag text is white and the release
    // is still sent. The eye is cast on (5,4), enemy ground, and its drag start on (1,1) is
    // ignored.
    const struct
    {
        SpellType type;
        Case c;
    } cases[] = {
        {SpellType::callToWar,
            {"hover", 3, 1, 3, 1, hover, 100.7, "Cast Call to war [100 Mana]", false, Select::rectangle, "none"}},
        {SpellType::callToWar,
            {"hover short", 3, 1, 3, 1, hover, 99.9, "Cast Call to war [100 Mana]", true, Select::rectangle, "none"}},
        {SpellType::callToWar,
            {"drag: white, one tile", 3, 1, 1, 1, drag, 0, "Cast Call to war [100 Mana]", false, Select::list, "none"}},
        {SpellType::eyeEvil,
            {"release: the mana is the server's to test", 5, 4, 1, 1, release, 0, "", false, Select::clear,
                "askCastSpell 10 5 4"}},
        {SpellType::eyeEvil, {"off the map", 9, 1, 9, 1, release, 1000, "", false, Select::none, "none"}},
    };
    for (const auto& row : cases)
    {
        seat(1)->mMana = row.c.purse;
        ActionCheckResult result;
        SpellManager::checkSpellCast(mWorld.mapPtr(), row.type,
            input(row.c.x, row.c.y, row.c.dragX, row.c.dragY, row.c.command), result);
        expectCase(row.c, result);
    }
}

TEST_F(ActionCheckTest, SummonWorkerPricesTheTeamsGroundTiles)
{
    // Two workers leave one of the three free ones, so the next prices are 0, 100 and 200.
    seat(1)->mNumCreaturesWorkers = 2;
    // The loop below does not read the rows' purse, so this one setting holds for the whole table.
    // It pays for 0 + 100 but not for 300, which is why the release sends two of the four possible
    // tiles: kind 1, count 2, (1,4) and (2,4).
    seat(1)->mMana = 250.0;
    const Case cases[] = {
        {"hover: the next worker is free", 1, 1, 1, 1, hover, 250, "Cast Summon worker [0 Mana]", false,
            Select::rectangle, "none"},
        // (1,4), (2,4), (3,3), (3,4): one free, then 100; 200 more would pass the 250 mana.
        {"drag over own, ally and enemy ground and walls", 1, 3, 6, 4, drag, 250, "Cast Summon worker [100 Mana]",
            false, Select::list, "none"},
        {"release", 1, 3, 6, 4, release, 250, "", false, Select::clear, "askCastSpell 1 2 1 4 2 4"},
        {"release over the enemy: an empty list is sent", 4, 4, 6, 4, release, 250, "", false, Select::clear,
            "askCastSpell 1 0"},
    };
    for (const Case& c : cases)
    {
        ActionCheckResult result;
        SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::summonWorker,
            input(c.x, c.y, c.dragX, c.dragY, c.command), result);
        expectCase(c, result);
    }

    // Five workers are two beyond the free ones, so the price has doubled twice: 100, 200, 400.
    // The 399 mana is one short, hence the red text.
    seat(1)->mNumCreaturesWorkers = 5;
    seat(1)->mMana = 399.0;
    ActionCheckResult dear;
    SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::summonWorker, input(1, 1, 1, 1, hover), dear);
    EXPECT_EQ("Cast Summon worker [400 Mana]", dear.mText);
    EXPECT_TRUE(dear.mTextRed);
}

TEST_F(ActionCheckTest, OneCreatureSpellsTakeTheNearestCreatureOfTheirSide)
{
    // Two of one's own creatures on (2,1): the one nearer the pointer is taken.
    Creature* ownFar = mWorld.addCreature(seat(1), 2, 1);
    // This creature is added first and then moved away from the pointer, so a check that simply
    // took the first creature on the tile would name the wrong one.
    ownFar->setPosition(Ogre::Vector3(2.4f, 1.4f, 0.0f));
    Creature* own = mWorld.addCreature(seat(1), 2, 1);
    Creature* foe = mWorld.addCreature(seat(3), 5, 4);
    // 10 mana does not pay the 30 of a spell. This turns the hover text red, but a release with a
    // target is sent all the same.
    seat(1)->mMana = 10.0;

    // A price of 30 means that a target was found, 0 that none of the right side stands there.
    // Haste, defense and strength look for one's own creatures, slow and weak for enemies, so
    // defense on the foe's tile and weak on one's own both give 0 and send nothing. Off the map
    // there is no text at all.
    const struct
    {
        SpellType type;
        int32_t x, y;
        InputCommandState command;
        std::string text;
        bool red;
        std::string request;
    } cases[] = {
        {SpellType::creatureHaste, 2, 1, hover, "Cast Creature haste [30 Mana]", true, "none"},
        {SpellType::creatureHaste, 2, 1, drag, "Cast Creature haste [30 Mana]", false, "none"},
        {SpellType::creatureHaste, 2, 1, release, "Cast Creature haste [30 Mana]", false,
            "askCastSpell 5 " + own->getName()},
        {SpellType::creatureDefense, 5, 4, release, "Cast Creature defense [0 Mana]", false, "none"},
        {SpellType::creatureSlow, 5, 4, release, "Cast Creature Slow [30 Mana]", false,
            "askCastSpell 7 " + foe->getName()},
        {SpellType::creatureWeak, 2, 1, release, "Cast Creature Weak [0 Mana]", false, "none"},
        {SpellType::creatureStrength, 3, 2, release, "Cast Creature Strength [0 Mana]", false, "none"},
        {SpellType::creatureStrength, 12, 2, release, "", false, "none"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(SpellManager::getSpellNameFromSpellType(c.type) + " " + std::to_string(static_cast<int>(c.command)));
        ActionCheckResult result;
        SpellManager::checkSpellCast(mWorld.mapPtr(), c.type, input(c.x, c.y, c.x, c.y, c.command), result);
        EXPECT_EQ(c.text, result.mText);
        EXPECT_EQ(c.red, result.mTextRed);
        // These requests carry one name with no count before it, so the count must not be read.
        EXPECT_EQ(c.request, describeNames(result.mRequest, false));
    }
}

TEST_F(ActionCheckTest, AreaSpellsPickAsManyCandidatesAsTheManaPays)
{
    Creature* ownHurt = mWorld.addCreature(seat(1), 1, 1);
    ownHurt->setHP(40.0);
    Creature* ownHurtToo = mWorld.addCreature(seat(1), 4, 1);
    ownHurtToo->setHP(40.0);
    mWorld.addCreature(seat(1), 3, 1); // not hurt
    Creature* foeOnOwnGround = mWorld.addCreature(seat(3), 6, 1);
    mWorld.addCreature(seat(3), 6, 4); // on enemy ground

    // 45 mana pays for one heal at 30 but not for two at 60, so one of the two hurt creatures has
    // to be left out.
    seat(1)->mMana = 45.0;
    ActionCheckResult heal;
    SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::creatureHeal, input(1, 1, 6, 4, release), heal);
    EXPECT_EQ("Cast Creature heal [30 Mana]", heal.mText);
    const std::string healed = describeNames(heal.mRequest, true);
    // Which of the two is healed is not fixed, so either name passes.
    EXPECT_TRUE(healed == "askCastSpell 3 1 " + ownHurt->getName() || healed == "askCastSpell 3 1 " + ownHurtToo->getName())
        << healed;

    // 100 mana would pay for three explosions, so the price of 30 shows that there is a single
    // candidate: the foe on seat 1's ground, and not the one on (6,4).
    seat(1)->mMana = 100.0;
    ActionCheckResult explosion;
    SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::creatureExplosion, input(1, 1, 6, 4, drag), explosion);
    EXPECT_EQ("Cast Creature explosion [30 Mana]", explosion.mText);
    EXPECT_EQ(Select::rectangle, explosion.mSelect);
    ActionCheckResult released;
    SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::creatureExplosion, input(1, 1, 6, 4, release), released);
    EXPECT_EQ("askCastSpell 4 1 " + foeOnOwnGround->getName(), describeNames(released.mRequest, true));

    // Short of one price: the candidates are there, a count of 0 is sent.
    seat(1)->mMana = 29.9;
    ActionCheckResult poor;
    SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::creatureExplosion, input(1, 1, 6, 4, release), poor);
    EXPECT_EQ("Cast Creature explosion [0 Mana]", poor.mText);
    EXPECT_EQ("askCastSpell 4 0", describeNames(poor.mRequest, true));

    // No candidate: nothing is sent and the selection is left alone.
    ActionCheckResult none;
    // The creatures stand on rows 1 and 4, so this area on row 2 holds none. The text is the same
    // as for too little mana, and only the missing request tells the two cases apart.
    SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::creatureExplosion, input(1, 2, 2, 2, release), none);
    EXPECT_EQ("Cast Creature explosion [0 Mana]", none.mText);
    EXPECT_EQ(Select::none, none.mSelect);
    EXPECT_EQ(nullptr, none.mRequest);
}

TEST_F(ActionCheckTest, HealFallsBackToThePrisonersWhenNoOwnCreatureIsHurt)
{
    seat(1)->mGold = 1000;
    seat(1)->mMana = 1000.0;
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(mWorld.mapPtr(), RoomType::prison, mPlayer, row(3, 6, 1), true));
    // at(0) throws if the map lists no prison, where a plain index would read past the end of the
    // list.
    Room* prison = mWorld.map().getRoomsByType(RoomType::prison).at(0);
    Creature* prisoner = mWorld.addCreature(seat(3), 4, 1);
    // This is what makes the enemy creature a prisoner. Its hit points are left as created, and it
    // is still expected to be chosen.
    prisoner->setSeatPrison(prison);
    // This creature shows that an unhurt one of one's own neither becomes a target nor prevents
    // the fallback to the prisoner.
    mWorld.addCreature(seat(1), 3, 1); // own, not hurt

    ActionCheckResult heal;
    SpellManager::checkSpellCast(mWorld.mapPtr(), SpellType::creatureHeal, input(1, 1, 6, 2, release), heal);
    EXPECT_EQ("askCastSpell 3 1 " + prisoner->getName(), describeNames(heal.mRequest, true));
}
