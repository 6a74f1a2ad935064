/*
 * Lets creatures walk over water and lava by joining the flood-fill colours of the banks a bridge
 * touches, and parts them again when a bridge tile goes. Colours are kept per seat and per kind of
 * walker, with 0 for impassable, so both steps are repeated for each seat on the map. A claim
 * counter, set from the number of tiles, decides when another seat takes the bridge over. For
 * building, checkBuildBridge turns a drag into a tile list and a request on the client, and
 * readBridgeFromPacket checks that list again on the server, so the two must agree on packet
 * layout and tile order.
 */
#include "rooms/RoomBridge.h"

#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/ClientNotification.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>

namespace
{
const FloodFillType ALL_KINDS[] = {FloodFillType::ground, FloodFillType::groundWater, FloodFillType::groundLava,
    FloodFillType::groundWaterLava};
// The tables below have one entry per kind. restoreFloodFillOfTile uses the enum value itself as
// the index, so the values of these kinds must stay below NB_KINDS.
constexpr std::size_t NB_KINDS = 4;

// Looks at the tile's own visual, whereas knownAsAllowed looks at what the seat was told. A
// player's request has to pass both on the server.
bool isAllowedVisual(const Tile* tile, const std::vector<TileVisual>& allowedVisuals)
{
    return std::find(allowedVisuals.begin(), allowedVisuals.end(), tile->getTileVisual()) != allowedVisuals.end();
}

//! A side neighbour claimed for the seat's team (and, when asked, not a wall).
bool touchesClaimedTile(const Tile* tile, const Seat* seat, bool groundOnly)
{
    for (const Tile* neighbour : tile->getAllNeighbors())
    {
        if (neighbour->isClaimedForSeat(seat) && !(groundOnly && neighbour->isFullTile()))
            return true;
    }
    return false;
}

bool holdsBridgeOnServer(const Tile* tile)
{
    // The server asks the covering room, while checkBuildBridge on the client goes by the tile's
    // bridge flag.
    const Room* room = tile->getCoveringRoom();
    return room != nullptr && room->isBridge();
}

//! Whether the seat's player was shown the tile as one the bridge may cross (what its
//! client chose from): a tile never seen is shown as a wall.
bool knownAsAllowed(Seat* seat, Tile* tile, const std::vector<TileVisual>& allowedVisuals)
{
    const TileStateNotified* known = seat != nullptr ? seat->getTileState(tile) : nullptr;
    return known != nullptr
        && std::find(allowedVisuals.begin(), allowedVisuals.end(), known->mTileVisual) != allowedVisuals.end();
}

//! Whether the tile lengthens the straight run of the tiles before it: on the row or the
//! column they all share, next to one of them.
bool extendsLine(const std::vector<Tile*>& tiles, const Tile* tile)
{
    // The first tile has no line to follow yet, so it passes here and fixes the row and column
    // that later tiles are compared with.
    if (tiles.empty())
        return true;
    const Tile* first = tiles.front();
    bool sameRow = tile->getY() == first->getY();
    bool sameColumn = tile->getX() == first->getX();
    bool touches = false;
    // With (3,5) and (4,5) accepted, (5,5) passes: it is on the same row and one step from (4,5).
    // (4,6) fails because it shares neither row nor column with (3,5), and (6,5) fails because its
    // nearest tile is two steps away.
    for (const Tile* previous : tiles)
    {
        sameRow = sameRow && previous->getY() == first->getY();
        sameColumn = sameColumn && previous->getX() == first->getX();
        touches = touches || std::abs(previous->getX() - tile->getX()) + std::abs(previous->getY() - tile->getY()) == 1;
    }
    return touches && (sameRow || sameColumn);
}
}

RoomBridge::RoomBridge(GameMap* gameMap) : Room(gameMap), mClaimedValue(0.0)
{
}

void RoomBridge::restoreSeatsVision()
{
    Room::restoreSeatsVision();
    for (Seat* seat : mGameMap->getSeats())
        updateFloodFillTiles(seat, mCoveredTiles);
}

void RoomBridge::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    os << mClaimedValue << "\n";
}

bool RoomBridge::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;
    // The counter has a line of its own after the base data, as exportToStream writes it. An empty
    // or non-numeric line makes the extraction fail, and the import with it.
    std::string line;
    if (!std::getline(is, line))
        return false;
    // A file with Windows line ends leaves a carriage return behind after getline.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::istringstream value(line);
    // The classic locale reads a point as the decimal mark, whatever the global locale is.
    value.imbue(std::locale::classic());
    return static_cast<bool>(value >> mClaimedValue);
}

bool RoomBridge::isClaimable(Seat* seat) const
{
    return seat != nullptr && mSeat != nullptr && !mSeat->isAlliedSeat(seat);
}

void RoomBridge::claimForSeat(Seat* seat, Tile* tile, double claimValue)
{
    (void)tile;
    // Claims wear the counter down. From 5, claims of 2 leave 3, then 1, and the third one takes
    // the whole bridge. A claim equal to the counter is enough.
    if (mClaimedValue > claimValue)
    {
        mClaimedValue -= claimValue;
        return;
    }

    BD_LOG_INF("Bridge=" + logText(mName) + " claimed by seat id=" + Helper::toString(seat->getId()));
    // The counter is refilled before neighbours are absorbed, because absorbRoom adds the other
    // bridge's counter to this one and a later reset would wipe out that sum.
    mClaimedValue = static_cast<double>(mCoveredTiles.size());
    mSeat = seat;
    for (Tile* covered : mCoveredTiles)
        covered->claimTile(seat);
    absorbNeighbourRooms();
    updateLayout(mGameMap);
}

bool RoomBridge::removeCoveredTile(Tile* tile)
{
    // The base may refuse, and then neither counter nor colours change. Otherwise a counter of 1.5
    // becomes 1, while one that claims have already brought below 1 stays as it is.
    if (!Room::removeCoveredTile(tile))
        return false;
    // The counter never drops below 1 through lost tiles.
    if (mClaimedValue > 1.0)
        mClaimedValue = std::max(1.0, mClaimedValue - 1.0);
    // Colours differ from seat to seat, so the regions are split once for each of them.
    for (Seat* seat : mGameMap->getSeats())
        updateFloodFillTile(seat, tile);
    return true;
}

double RoomBridge::getCreatureSpeed(const Creature* creature, Tile* tile) const
{
    (void)tile;
    return creature != nullptr ? creature->getGroundSpeed() : 0.0;
}

void RoomBridge::absorbRoom(Room* room)
{
    // The cast alone would let a stone bridge take in a wooden one, so the types are compared as
    // well. A refused room is left as it was.
    RoomBridge* bridge = dynamic_cast<RoomBridge*>(room);
    if (bridge == nullptr || room->getType() != getType())
    {
        BD_LOG_ERR("Trying to merge incompatible rooms: " + logText(mName) + ", type="
                   + RoomManager::getRoomNameFromRoomType(getType()) + ", with " + logText(room->getName()) + ", type="
                   + RoomManager::getRoomNameFromRoomType(room->getType()));
        return;
    }
    mClaimedValue += bridge->mClaimedValue;
    Room::absorbRoom(room);
}

void RoomBridge::setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles)
{
    Room::setupRoom(name, seat, tiles);
    // One claim point per tile, so a longer bridge takes more claiming.
    mClaimedValue = static_cast<double>(tiles.size());
    for (Seat* mapSeat : mGameMap->getSeats())
        updateFloodFillTiles(mapSeat, tiles);
}

void RoomBridge::updateFloodFillTiles(Seat* seat, const std::vector<Tile*>& tiles)
{
    // Colours are only kept up to date once flood fill runs: enabling it computes them all.
    if (!mGameMap->isFloodFillEnabled() || seat == nullptr || tiles.empty())
        return;

    // One colour per kind, taken from the first neighbour that has a non-zero one. Neighbours may
    // be tiles of the bridge itself; those still at 0 are passed over.
    uint32_t colors[NB_KINDS] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < NB_KINDS; ++k)
    {
        for (const Tile* tile : tiles)
        {
            for (const Tile* neighbour : tile->getAllNeighbors())
            {
                colors[k] = neighbour->getFloodFillValue(seat, ALL_KINDS[k]);
                if (colors[k] != 0)
                    break;
            }
            if (colors[k] != 0)
                break;
        }
        // Colours for all kinds are found before anything is written, so a kind without one leaves
        // the seat's regions untouched rather than half joined.
        if (colors[k] == 0)
        {
            BD_LOG_ERR("Couldn't find floodfill tile for bridge=" + logText(mName) + ", seatId="
                       + Helper::toString(seat->getId()));
            return;
        }
    }

    for (std::size_t k = 0; k < NB_KINDS; ++k)
    {
        for (Tile* tile : tiles)
        {
            if (tile->getFloodFillValue(seat, ALL_KINDS[k]) != colors[k])
                tile->setFloodFillValue(seat, ALL_KINDS[k], colors[k]);
            // Say the west bank bears 3 and the east bank 8, with 3 found first. The bridge tiles
            // take 3, and at the tile beside the east bank the neighbour's 8 is replaced by 3,
            // which makes one region of both. Neighbours at 0 stay impassable.
            for (const Tile* neighbour : tile->getAllNeighbors())
            {
                uint32_t color = neighbour->getFloodFillValue(seat, ALL_KINDS[k]);
                if (color != 0 && color != colors[k])
                    mGameMap->replaceFloodFillColor(seat, ALL_KINDS[k], color, colors[k]);
            }
        }
    }
}

void RoomBridge::restoreFloodFillOfTile(Seat* seat, Tile* tile)
{
    if (!mGameMap->isFloodFillEnabled() || seat == nullptr || tile == nullptr)
        return;

    // The kinds the bare terrain does not let through.
    std::vector<FloodFillType> lostKinds;
    // The tile kept its terrain look under the bridge, and that look decides here. Water still
    // lets groundWater and groundWaterLava through, lava still lets groundLava and groundWaterLava
    // through, so those colours are not touched.
    switch (tile->getTileVisual())
    {
        case TileVisual::waterGround:
            lostKinds = {FloodFillType::ground, FloodFillType::groundLava};
            break;
        case TileVisual::lavaGround:
            lostKinds = {FloodFillType::ground, FloodFillType::groundWater};
            break;
        default:
            BD_LOG_ERR("Unexpected tile visual " + tileVisualToString(tile->getTileVisual()));
            return;
    }

    uint32_t recorded[NB_KINDS] = {0, 0, 0, 0};
    // The old colours are saved and the tile is set to 0 for the lost kinds before any splitting,
    // so the gap is already closed when the new colours spread.
    for (FloodFillType kind : lostKinds)
    {
        recorded[static_cast<std::size_t>(kind)] = tile->getFloodFillValue(seat, kind);
        tile->setFloodFillValue(seat, kind, 0);
    }

    // Each lost kind is split on its own, so that a region is recoloured only through tiles
    // that walkers of that kind can cross. The first neighbour of the old region keeps its
    // colour; every further one still bearing it gets a fresh colour spread over what it
    // still reaches: banks connected another way end up sharing that colour, others part.
    for (FloodFillType kind : lostKinds)
    {
        std::size_t k = static_cast<std::size_t>(kind);
        // A recorded 0 means the tile joined nothing for this kind. Going on would match
        // impassable neighbours, which bear 0 too, and give them a colour.
        if (recorded[k] == 0)
            continue;
        bool first = true;
        for (Tile* neighbour : tile->getAllNeighbors())
        {
            // Say banks A, B and C all bear 5. A keeps 5, and B gets a fresh 9 that spreads over
            // what B reaches. If that includes C, C bears 9 by now and is skipped; if not, C still
            // bears 5 and gets a fresh colour of its own.
            if (neighbour->getFloodFillValue(seat, kind) != recorded[k])
                continue;
            if (first)
            {
                first = false;
                continue;
            }
            std::vector<uint32_t> oldColors(NB_KINDS, 0);
            std::vector<uint32_t> newColors(NB_KINDS, 0);
            // Just the entry of the current kind is filled, which keeps the recolouring to that
            // kind.
            oldColors[k] = recorded[k];
            newColors[k] = mGameMap->nextFloodFillColor();
            neighbour->setFloodFillValue(seat, kind, newColors[k]);
            mGameMap->collectFloodFillRegion(neighbour, seat, oldColors, newColors, tile);
        }
    }
}

// ---- factories ----

void BridgeRoomFactory::checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const
{
    Player* player = gameMap->getLocalPlayer();
    checkBuildBridge(getRoomType(), gameMap, player != nullptr ? player->getSeat() : nullptr, input, selection,
                     getAllowedTileVisuals(), false);
}

bool BridgeRoomFactory::buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const
{
    std::vector<Tile*> tiles;
    if (!readBridgeFromPacket(*this, tiles, gameMap, player->getSeat(), getAllowedTileVisuals(), packet, false))
        return false;
    return buildRoomOnTiles(gameMap, player, tiles, false);
}

void BridgeRoomFactory::checkBuildRoomEditor(GameMap* gameMap, const ActionCheckInput& input,
                                             ActionCheckResult& selection) const
{
    Seat* seat = gameMap->getSeatById(input.mEditorSeatId);
    if (seat == nullptr)
    {
        BD_LOG_ERR("seatId=" + Helper::toString(input.mEditorSeatId));
        return;
    }
    checkBuildBridge(getRoomType(), gameMap, seat, input, selection, getAllowedTileVisuals(), true);
}

bool BridgeRoomFactory::buildRoomEditor(GameMap* gameMap, BDPacket& packet) const
{
    // The editor's request names the seat first, as there is no player here to take it from.
    int32_t seatId = 0;
    if (!(packet >> seatId))
    {
        BD_LOG_ERR("packet >> seatId");
        return false;
    }
    Seat* seat = gameMap->getSeatById(seatId);
    if (seat == nullptr)
    {
        BD_LOG_ERR("seatId=" + Helper::toString(seatId));
        return false;
    }
    std::vector<Tile*> tiles;
    if (!readBridgeFromPacket(*this, tiles, gameMap, seat, getAllowedTileVisuals(), packet, true))
        return false;
    return createAndPlaceRoom(*this, gameMap, seat, tiles);
}

void BridgeRoomFactory::checkBuildBridge(RoomType type, GameMap* gameMap, Seat* seat, const ActionCheckInput& input,
                                         ActionCheckResult& selection, const std::vector<TileVisual>& allowedVisuals,
                                         bool editor)
{
    if (editor)
        selection.showText(RoomManager::getRoomReadableName(type), false);

    int32_t pricePerTile = RoomManager::costPerTile(type);
    int32_t gold = seat != nullptr ? seat->getGold() : 0;

    if (input.mCommand == InputCommandState::infoOnly)
    {
        if (!editor)
            selection.showText(RoomManager::formatBuildRoom(type, static_cast<uint32_t>(pricePerTile)),
                               gold < pricePerTile);
        selection.selectRectangle(input.mMouseX, input.mMouseY, input.mMouseX, input.mMouseY);
        return;
    }

    // A vertical line when the drag stays in one column, else the cursor's row.
    bool vertical = input.mMouseX == input.mDragStartX;
    // A drag from (4,7) to (9,8) covers columns 4 to 9 of row 8. The ends are sorted, so dragging
    // the other way along the line gives the same range.
    int32_t low = vertical ? std::min(input.mMouseY, input.mDragStartY) : std::min(input.mMouseX, input.mDragStartX);
    int32_t high = vertical ? std::max(input.mMouseY, input.mDragStartY) : std::max(input.mMouseX, input.mDragStartX);

    std::vector<Tile*> accepted;
    // Holds usable tiles met before one that ties the run to claimed ground.
    std::vector<Tile*> pending;
    bool connected = editor;
    // If tile 3 of a run 1 to 5 is the first to touch claimed ground, the list becomes 3, 2, 1, 4,
    // 5. The waiting tiles go in backwards so that each one adjoins a tile listed before it, as
    // extendsLine demands on the server.
    auto accept = [&](Tile* tile) {
        accepted.push_back(tile);
        accepted.insert(accepted.end(), pending.rbegin(), pending.rend());
        pending.clear();
    };
    for (int32_t i = low; i <= high; ++i)
    {
        Tile* tile = vertical ? gameMap->getTile(input.mMouseX, i) : gameMap->getTile(i, input.mMouseY);
        bool usable = tile != nullptr && !tile->getHasBridge() && isAllowedVisual(tile, allowedVisuals);
        // A gap drops the waiting tiles, which cannot be joined to anything beyond it. Once tiles
        // are accepted, a gap ends the run, because a bridge must be unbroken.
        if (!usable)
        {
            connected = false;
            pending.clear();
            if (!accepted.empty())
                break;
            continue;
        }
        if (!connected && touchesClaimedTile(tile, seat, true))
            connected = true;
        if (connected)
            accept(tile);
        else
            pending.push_back(tile);
    }

    if (input.mCommand == InputCommandState::building)
        selection.selectList(accepted);

    if (accepted.empty())
    {
        if (!editor)
            selection.showText(RoomManager::formatBuildRoom(type, 0), false);
        return;
    }

    if (!editor)
    {
        // Counted in 64 bits so that price times length does not overflow before it is compared
        // with the gold.
        int64_t total = static_cast<int64_t>(pricePerTile) * static_cast<int64_t>(accepted.size());
        if (gold < total)
        {
            selection.showText(RoomManager::formatBuildRoom(type, static_cast<uint32_t>(total)), true);
            return;
        }
        selection.showText(RoomManager::formatBuildRoom(type, static_cast<uint32_t>(total)), false);
    }

    // Up to here the drag has just been previewed; a request is made when it is confirmed.
    if (input.mCommand != InputCommandState::validated)
        return;

    ClientNotification* notif;
    if (editor)
    {
        notif = RoomManager::createRoomClientNotificationEditor(type);
        // The packet holds the seat id (editor only), the tile count, then the tiles.
        // buildRoomEditor and readBridgeFromPacket read them in that order.
        notif->mPacket << (seat != nullptr ? seat->getId() : input.mEditorSeatId);
    }
    else
    {
        notif = RoomManager::createRoomClientNotification(type);
    }
    notif->mPacket << static_cast<uint32_t>(accepted.size());
    for (Tile* tile : accepted)
        gameMap->tileToPacket(notif->mPacket, tile);
    // The selection owns the notification from here on.
    selection.mRequest.reset(notif);
}

bool BridgeRoomFactory::readBridgeFromPacket(const RoomFactory& factory, std::vector<Tile*>& tiles, GameMap* gameMap,
                                             Seat* seat, const std::vector<TileVisual>& allowedVisuals,
                                             BDPacket& packet, bool editor)
{
    (void)factory;
    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
    {
        BD_LOG_ERR("packet >> nbTiles");
        return false;
    }
    int32_t seatId = seat != nullptr ? seat->getId() : -1;
    // Each tile must still be read from the packet: the count cannot drive the loop past it.
    for (uint32_t i = 0; i < nbTiles; ++i)
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        if (tile == nullptr)
        {
            BD_LOG_ERR("unexpected null tile");
            return false;
        }
        // The client's choice is not trusted: each tile once, over water or lava its player
        // was shown, in one straight unbroken line from the first one.
        if (holdsBridgeOnServer(tile) || !isAllowedVisual(tile, allowedVisuals)
            || std::find(tiles.begin(), tiles.end(), tile) != tiles.end()
            || (!editor && !knownAsAllowed(seat, tile, allowedVisuals)) || !extendsLine(tiles, tile))
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(tile) + ", seatId=" + Helper::toString(seatId));
            return true;
        }
        // Just the first tile has to touch claimed ground, since extendsLine ties the later ones
        // to it. This is why the client lists the touching tile first. Requests from the editor
        // skip this test.
        if (!editor && tiles.empty() && !touchesClaimedTile(tile, seat, true))
        {
            BD_LOG_WRN("Unexpected tile for bridge: " + Tile::displayAsString(tile));
            return false;
        }
        tiles.push_back(tile);
    }
    return true;
}
