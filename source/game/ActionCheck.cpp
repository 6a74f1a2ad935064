/*
 * Turns the pointer state into an answer for the screen and, on release, a request for the server,
 * for building, selling and removing room and trap tiles. Each check branches on the command
 * state: hovering shows text and the single pointer tile, dragging collects and selects the
 * affected tiles, and releasing collects them again and wraps them in a request. The answer goes
 * only into the ActionCheckResult passed in, which owns the request. A request is written in a
 * fixed order, with the tile count and tiles last, so whatever precedes them must be in the packet
 * before appendTiles runs.
 */
#include "game/ActionCheck.h"

#include "entities/GameEntityType.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/ClientNotification.h"
#include "utils/Helper.h"

// ---- ActionCheckResult ----

ActionCheckResult::ActionCheckResult() = default;
// Defaulted here and not in the header, because the unique_ptr member needs the complete
// ClientNotification type to delete it and the header only forward-declares it.
ActionCheckResult::~ActionCheckResult() = default;
ActionCheckResult::ActionCheckResult(ActionCheckResult&&) noexcept = default;
ActionCheckResult& ActionCheckResult::operator=(ActionCheckResult&&) noexcept = default;

void ActionCheckResult::selectRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    mSelect = Select::rectangle;
    mX1 = x1;
    mY1 = y1;
    mX2 = x2;
    mY2 = y2;
    // A list left from an earlier selectList would otherwise travel along with the rectangle.
    mTiles.clear();
}

void ActionCheckResult::selectPointerTile(const ActionCheckInput& input)
{
    // A rectangle whose two corners are the same tile covers just that tile.
    selectRectangle(input.mMouseX, input.mMouseY, input.mMouseX, input.mMouseY);
}

void ActionCheckResult::selectList(const std::vector<Tile*>& tiles)
{
    mSelect = Select::list;
    mTiles = tiles;
}

void ActionCheckResult::clearSelection()
{
    mSelect = Select::clear;
    mTiles.clear();
}

void ActionCheckResult::showText(const std::string& text, bool red)
{
    mHasText = true;
    mText = text;
    mTextRed = red;
}

// The result owns the request from here on; a request set earlier is deleted by the reset.
void ActionCheckResult::setRequest(ClientNotification* request)
{
    mRequest.reset(request);
}

// ---- shared steps ----

namespace
{
// Null when the map, its local player or that player's seat is missing, so callers need a single
// null test.
const Seat* localSeat(const GameMap* gameMap)
{
    const Player* player = gameMap != nullptr ? gameMap->getLocalPlayer() : nullptr;
    return player != nullptr ? player->getSeat() : nullptr;
}

//! The tile carries a building of the kind (its per-seat view on a client).
bool carriesBuilding(const Tile& tile, GameEntityType buildingType)
{
    return buildingType == GameEntityType::trap ? tile.getIsTrap() : tile.getIsRoom();
}

// Like carriesBuilding, treats every kind other than trap as a room.
uint32_t refundOf(const Tile& tile, GameEntityType buildingType)
{
    return buildingType == GameEntityType::trap ? tile.getRefundPriceTrap() : tile.getRefundPriceRoom();
}

//! The rectangle's tiles that carry a building of the kind, of the seat when given.
std::vector<Tile*> buildingTilesInRectangle(GameMap* gameMap, const ActionCheckInput& input,
    GameEntityType buildingType, const Seat* seat)
{
    std::vector<Tile*> tiles;
    for (Tile* tile : gameMap->rectangularRegion(input.mMouseX, input.mMouseY, input.mDragStartX, input.mDragStartY))
    {
        // A null seat switches the owner test off and accepts tiles of any seat, which is what the
        // editor's removal wants.
        if (carriesBuilding(*tile, buildingType) && (seat == nullptr || tile->getSeat() == seat))
            tiles.push_back(tile);
    }
    return tiles;
}

// The caller owns the returned request and must hand it to setRequest, or delete it.
ClientNotification* tileListRequest(ClientNotificationType type, const GameMap& gameMap,
    const std::vector<Tile*>& tiles)
{
    ClientNotification* request = new ClientNotification(type);
    ActionCheck::appendTiles(*request, gameMap, tiles);
    return request;
}
}

int32_t ActionCheck::localGold(const GameMap* gameMap)
{
    const Seat* seat = localSeat(gameMap);
    return seat != nullptr ? seat->getGold() : 0;
}

int64_t ActionCheck::localMana(const GameMap* gameMap)
{
    const Seat* seat = localSeat(gameMap);
    if (seat == nullptr)
        return 0;
    return Helper::truncateToInt64(seat->getMana());
}

void ActionCheck::appendTiles(ClientNotification& request, const GameMap& gameMap, const std::vector<Tile*>& tiles)
{
    // The count goes first so that a reader knows how many tiles follow; an empty list is written
    // as a plain 0.
    request.mPacket << static_cast<uint32_t>(tiles.size());
    for (const Tile* tile : tiles)
        gameMap.tileToPacket(request.mPacket, tile);
}

std::string ActionCheck::formatSell(int64_t gold)
{
    return "retrieve " + Helper::toString(gold) + " gold";
}

std::string ActionCheck::formatBuild(const std::string& readableName, int64_t price)
{
    return "Build " + readableName + " [" + Helper::toString(price) + " gold]";
}

void ActionCheck::checkBuildOnTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    const std::string& readableName, int32_t pricePerTile, const RequestMaker& makeRequest)
{
    // Held in 64 bits so that it compares directly with the 64-bit total further down.
    const int64_t gold = localGold(gameMap);
    if (input.mCommand == InputCommandState::infoOnly)
    {
        result.showText(formatBuild(readableName, pricePerTile), gold < pricePerTile);
        result.selectPointerTile(input);
        return;
    }

    std::vector<Tile*> tiles = gameMap->getBuildableTilesForPlayerInArea(input.mMouseX, input.mMouseY,
        input.mDragStartX, input.mDragStartY, gameMap->getLocalPlayer());
    // Only a drag selects the tiles; on release mSelect keeps its value and the text alone is
    // updated.
    if (input.mCommand == InputCommandState::building)
        result.selectList(tiles);
    if (tiles.empty())
    {
        result.showText(formatBuild(readableName, 0), false);
        return;
    }

    // Both factors are widened before multiplying, so a large area cannot overflow 32 bits. With
    // 500 gold and 150 per tile, 3 tiles cost 450 and pass, while 4 tiles cost 600 and turn the
    // text red.
    const int64_t price = static_cast<int64_t>(pricePerTile) * static_cast<int64_t>(tiles.size());
    result.showText(formatBuild(readableName, price), gold < price);
    // Hovering has returned already, so this stops a drag and a release that costs too much. The
    // request is made only after this test, so none has to be freed.
    if (gold < price || input.mCommand != InputCommandState::validated)
        return;

    // The maker has already written the kind of building, so the tiles land right behind it in the
    // packet.
    ClientNotification* request = makeRequest();
    appendTiles(*request, *gameMap, tiles);
    result.setRequest(request);
}

void ActionCheck::checkBuildEditorOnTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    const std::string& readableName, const RequestMaker& makeRequest)
{
    result.showText(readableName, false);
    if (input.mCommand == InputCommandState::infoOnly)
    {
        result.selectPointerTile(input);
        return;
    }

    // No gold or ownership is looked at here; a tile only has to be free of rooms and traps.
    std::vector<Tile*> tiles;
    for (Tile* tile : gameMap->rectangularRegion(input.mMouseX, input.mMouseY, input.mDragStartX, input.mDragStartY))
    {
        if (!tile->getIsRoom() && !tile->getIsTrap())
            tiles.push_back(tile);
    }
    if (input.mCommand == InputCommandState::building)
    {
        result.selectList(tiles);
        return;
    }

    ClientNotification* request = makeRequest();
    // The seat id belongs between the kind written by the maker and the tile list.
    request->mPacket << input.mEditorSeatId;
    appendTiles(*request, *gameMap, tiles);
    result.setRequest(request);
}

void ActionCheck::checkSellTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    GameEntityType buildingType)
{
    const Seat* seat = localSeat(gameMap);
    if (input.mCommand == InputCommandState::infoOnly)
    {
        const Tile* tile = gameMap->getTile(input.mMouseX, input.mMouseY);
        int64_t refund = 0;
        // Each condition guards the refund: a position without a tile, a missing local seat,
        // another kind of building or another owner leaves it at 0.
        if (tile != nullptr && seat != nullptr && carriesBuilding(*tile, buildingType) && tile->getSeat() == seat)
            refund = refundOf(*tile, buildingType);
        result.showText(formatSell(refund), false);
        result.selectPointerTile(input);
        return;
    }

    std::vector<Tile*> tiles;
    // Without a local seat the list must stay empty: passing the null seat on would mean tiles of
    // any seat.
    if (seat != nullptr)
        tiles = buildingTilesInRectangle(gameMap, input, buildingType, seat);
    if (input.mCommand == InputCommandState::building)
    {
        // Refunds are 32-bit values, so the sum is kept in 64 bits.
        int64_t sum = 0;
        for (const Tile* tile : tiles)
            sum += refundOf(*tile, buildingType);
        result.selectList(tiles);
        result.showText(formatSell(sum), false);
        return;
    }
    // Released: the tiles are sent even when the list is empty, and the text is not touched.
    result.clearSelection();
    result.setRequest(tileListRequest(buildingType == GameEntityType::trap ? ClientNotificationType::askSellTrapTiles
                                                                            : ClientNotificationType::askSellRoomTiles,
        *gameMap, tiles));
}

void ActionCheck::checkRemoveTilesEditor(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result,
    GameEntityType buildingType)
{
    result.showText("Remove tiles", false);
    if (input.mCommand == InputCommandState::infoOnly)
    {
        result.selectPointerTile(input);
        return;
    }
    // The null seat includes the buildings of every owner in the rectangle.
    std::vector<Tile*> tiles = buildingTilesInRectangle(gameMap, input, buildingType, nullptr);
    if (input.mCommand == InputCommandState::building)
    {
        result.selectList(tiles);
        return;
    }
    // The tiles selected during the drag are dropped together with sending the request.
    result.clearSelection();
    result.setRequest(tileListRequest(buildingType == GameEntityType::trap
            ? ClientNotificationType::editorAskDestroyTrapTiles
            : ClientNotificationType::editorAskDestroyRoomTiles,
        *gameMap, tiles));
}
