// Look-ups, tile rectangles, rendering queries, the objectives text and the notifications
// of GameMap.

#include "gamemap/GameMap.h"

#include "entities/Building.h"
#include "entities/Creature.h"
#include "entities/GameEntity.h"
#include "entities/MapLight.h"
#include "entities/MovableGameEntity.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "goals/Goal.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "network/ClientNotification.h"
#include "network/ServerNotification.h"
#include "rooms/Room.h"
#include "spells/Spell.h"
#include "traps/Trap.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <atomic>
#include <sstream>
#include <type_traits>

// GameMap's lines carry the module "GameMap", whichever of its source files logs them.
#define BD_GAMEMAP_LOG(level, message) BD_LOG_AS("source/gamemap/GameMap.cpp", level, message)

namespace
{
// The caller gives the pointer up: it is either handed to the server's queue or deleted here when
// no BDServer exists. Nothing may use the notification after this call, so its packet must be
// filled beforehand.
void queueNotification(ServerNotification* notification)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

//! Set once the first unknown selection rule has been reported (server thread only).
std::atomic<bool> gWrongSelectionReported(false);

//! Calls visit for each tile of the list; a null tile is reported and skipped.
template<typename Visit>
void forEachListedTile(TileListView tiles, Visit visit)
{
    for (Tile* tile : tiles)
    {
        if (tile == nullptr)
        {
            BD_GAMEMAP_LOG(LogLevel::critical, "unexpected null tile");
            continue;
        }
        visit(tile);
    }
}

SelectionEntityWanted creaturesWanted(bool enemies)
{
    return enemies ? SelectionEntityWanted::creatureAliveEnemyAttackable : SelectionEntityWanted::creatureAliveAllied;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Look-ups
// ---------------------------------------------------------------------------------------------

MovableGameEntity* GameMap::getAnimatedObject(const std::string& name) const
{
    return mAnimatedObjects.find(name);
}

MapLight* GameMap::getMapLightByName(const std::string& name) const
{
    return mMapLights.find(name);
}

RenderedMovableEntity* GameMap::getRenderedMovableEntity(const std::string& name) const
{
    return mRenderedMovableEntities.find(name);
}

// The type does no more than pick the container to search. The kinds listed before
// getRenderedMovableEntity share one set of names, and the type of the entity found is not
// compared with the one asked for. A type with no case here gives null.
GameEntity* GameMap::getEntityFromTypeAndName(GameEntityType type, const std::string& name) const
{
    switch (type)
    {
    case GameEntityType::mapLight:
        return getMapLightByName(name);
    case GameEntityType::buildingObject:
    case GameEntityType::treasuryObject:
    case GameEntityType::chickenEntity:
    case GameEntityType::smallSpiderEntity:
    case GameEntityType::craftedTrap:
    case GameEntityType::missileObject:
    case GameEntityType::persistentObject:
    case GameEntityType::trapEntity:
    case GameEntityType::skillEntity:
    case GameEntityType::giftBoxEntity:
    case GameEntityType::rockLava:
        return getRenderedMovableEntity(name);
    case GameEntityType::creature:
        return getCreature(name);
    case GameEntityType::room:
        return getBuilding(name);
    case GameEntityType::trap:
        return getTrap(name);
    case GameEntityType::spell:
        return getSpell(name);
    default:
        return nullptr;
    }
}

// A linear scan in which the first match wins; null means no seat has the id. The elements are
// read without a null test, so mSeats must not hold null.
Seat* GameMap::getSeatById(int32_t id) const
{
    for (Seat* seat : mSeats)
    {
        if (seat->getId() == id)
            return seat;
    }
    return nullptr;
}

// Compares pointers, not ids. A null seat is not refused: it matches the first player that has no
// seat, so callers that mean "no player" must test the seat themselves.
Player* GameMap::getPlayerBySeat(const Seat* seat) const
{
    for (Player* player : mPlayers)
    {
        if (player->getSeat() == seat)
            return player;
    }
    return nullptr;
}

Player* GameMap::getPlayerBySeatId(int32_t seatId) const
{
    for (Player* player : mPlayers)
    {
        // Players without a seat are passed over here, so unlike getPlayerBySeat this look-up
        // cannot return one of them.
        if (player->getSeat() != nullptr && player->getSeat()->getId() == seatId)
            return player;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// What stands on tiles
// ---------------------------------------------------------------------------------------------

std::vector<GameEntity*> GameMap::getVisibleCreatures(const std::vector<Tile*>& tiles, Seat* seat, bool enemies) const
{
    return getVisibleCreatures(TileListView(tiles), seat, enemies);
}

std::vector<GameEntity*> GameMap::getVisibleCreatures(TileListView tiles, Seat* seat, bool enemies) const
{
    std::vector<GameEntity*> result;
    // A null seat, or a seat without a player, reaches fillWithEntities as a null player; the walk
    // over the tiles still takes place.
    const Player* player = (seat != nullptr) ? seat->getPlayer() : nullptr;
    const SelectionEntityWanted wanted = creaturesWanted(enemies);
    forEachListedTile(tiles, [&](Tile* tile) { tile->fillWithEntities(result, wanted, player); });
    return result;
}

std::vector<GameEntity*> GameMap::getVisibleForce(TileListView tiles, Seat* seat, bool enemies,
    const SightArea* area) const
{
    std::vector<GameEntity*> result;
    // Exactly one of the two destinations is non-null, and the null one switches that side off in
    // the walk, so a single vector serves for either side.
    getVisibleForces(tiles, seat, enemies ? &result : nullptr, enemies ? nullptr : &result, area);
    return result;
}

// The walk shared by getVisibleForces, hasVisibleEnemy and getReachableAllies. The visitor
// receives the entity and whether it is allied, and returns false to end the whole walk. It is
// called with a Creature pointer and with a Building pointer, so it has to accept both.
template<typename Take>
void GameMap::visitVisibleForces(TileListView tiles, Seat* seat, bool wantEnemies, bool wantAllies,
    const SightArea* area, Take take) const
{
    // What Tile::fillWithEntities takes for the attackable enemies and the living allies of the
    // seat's player, then the tile's building when it belongs in the list; each entity once,
    // at the first tile where it qualifies. The seats decide once which side an entity is on,
    // so one query mark per entity tells whether it was taken.
    const Player* player = (seat != nullptr) ? seat->getPlayer() : nullptr;
    // Creatures are judged by this seat, reached through the player, while buildings further down
    // are judged by the seat argument itself. For a seat without a player this is null, and then
    // no creature counts as allied.
    const Seat* playerSeat = (player != nullptr) ? player->getSeat() : nullptr;
    if (area != nullptr)
    {
        // A side with nobody in the blocks around is not walked: it would take nothing.
        const ForceIndex::Sides sides = forceIndex().sidesNear(area->mX, area->mY, area->mRadius, seat, playerSeat);
        // The index can only narrow what was asked for: a side the caller did not want stays off
        // even when it has members nearby. With a null area this filter is skipped and the tiles
        // alone decide.
        wantEnemies = wantEnemies && sides.mEnemies;
        wantAllies = wantAllies && sides.mAllies;
    }
    if (!wantEnemies && !wantAllies)
        return;
    // A fresh number for each walk makes the marks left on entities by earlier walks stale, so
    // nothing has to be cleared between queries.
    const uint64_t query = ++mLastQueryMark;
    // Most tiles in sight hold no entity and lie under no building. With the sight kept as
    // slots of this map's grid, a bit per slot passes over those without reading the tile;
    // the others are walked in the list's order as before.
    struct Release
    {
        // Stays null unless this walk claimed the shared buffer. A nested walk therefore leaves
        // the flag of the outer one alone, while the walk that did claim it clears the flag on
        // every way out, including the returns taken when the visitor stops.
        bool* mBusy = nullptr;
        ~Release()
        {
            if (mBusy != nullptr)
                *mBusy = false;
        }
    } release;
    // Null means there are no occupancy bits to use for this list; the list is then walked tile by
    // tile as it was given.
    const uint64_t* occupied = occupancyFor(tiles);
    // mForcesWalkTiles is one buffer shared by the walks of this map. If a visitor starts another
    // walk while the buffer is in use, that inner walk goes over its own list directly instead of
    // clearing the tiles the outer one is still reading.
    if (occupied != nullptr && !mForcesWalkTilesBusy)
    {
        mForcesWalkTilesBusy = true;
        release.mBusy = &mForcesWalkTilesBusy;
        mForcesWalkTiles.clear();
        Tile* const* grid = tiles.grid();
        // With the sight's columns, a word per column finds the occupied tiles in sight.
        forEachSightSlotWithBit(tiles, occupied, true, [this, grid](uint32_t slot) { mForcesWalkTiles.push_back(grid[slot]); });
        // From here the view reads the member vector, so that vector must not change until the
        // walk ends; the busy flag is what keeps other walks from refilling it.
        tiles = TileListView(mForcesWalkTiles);
    }
    // The walk waits on memory (tile, its entity list, its first entity): those of the tiles a
    // few steps ahead are asked for early, each stage reading only what the one before fetched.
    const std::size_t count = tiles.size();
    // With 20 tiles, tile 19 has its entity list object requested at i = 7, the list's storage at
    // i = 13 and its first entity at i = 17, and is walked at i = 19. The bounds tests stop each
    // stage at the end of the list, and the tiles at the start go without the earlier stages. The
    // prefetches affect speed, not the result.
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i + 12 < count && tiles[i + 12] != nullptr)
            __builtin_prefetch(&tiles[i + 12]->getEntitiesInTile());
        if (i + 6 < count && tiles[i + 6] != nullptr)
            __builtin_prefetch(tiles[i + 6]->getEntitiesInTile().data());
        if (i + 2 < count && tiles[i + 2] != nullptr)
        {
            // The position opens the cache line of what the walk reads of an entity.
            const std::vector<GameEntity*>& ahead = tiles[i + 2]->getEntitiesInTile();
            // front() on an empty vector is undefined, so the list has to be tested before its
            // first element is looked at.
            if (!ahead.empty())
                __builtin_prefetch(&ahead.front()->getPosition());
        }
        Tile* tile = tiles[i];
        if (tile == nullptr)
        {
            BD_GAMEMAP_LOG(LogLevel::critical, "unexpected null tile");
            continue;
        }
        for (GameEntity* entity : tile->getEntitiesInTile())
        {
            if (entity == nullptr)
            {
                BD_GAMEMAP_LOG(LogLevel::critical, "unexpected null entity in tile=" + Tile::displayAsString(tile));
                continue;
            }
            // Other kinds of entities in the list are ignored. Buildings come from
            // getCoveringBuilding after this loop, not from the tile's entity list.
            if (!entity->isCreature())
                continue;
            Creature* creature = static_cast<Creature*>(entity);
            const Seat* creatureSeat = creature->getSeat();
            // A creature without a seat gets false here and is dropped by the next test, so it
            // belongs to neither side. When playerSeat is null, each creature that has a seat
            // falls on the enemy side.
            const bool allied = creatureSeat != nullptr && playerSeat != nullptr && playerSeat->isAlliedSeat(creatureSeat);
            // Only the side asked for is looked at further.
            if (allied ? !wantAllies : (!wantEnemies || creatureSeat == nullptr))
                continue;
            if (!creature->isAlive())
                continue;
            // No kind of creature answers otherwise than Creature itself: no virtual call.
            if (!allied && !creature->Creature::isAttackable(tile, const_cast<Seat*>(playerSeat)))
                continue;
            // The mark is set after the other tests have passed. A creature refused on one tile is
            // thus still unmarked and can be taken on a later tile; marking it sooner would lose
            // it.
            if (creature->markForQuery(query) && !take(creature, allied))
                return;
        }

        // A building lying under several tiles of the list is met once for each of them; the query
        // mark below reduces this to one visit.
        Building* building = tile->getCoveringBuilding();
        if (building == nullptr)
            continue;
        // With a null seat no building is allied, so buildings can then be taken only when enemies
        // are wanted.
        const bool allied = (seat != nullptr) && seat->isAlliedSeat(building->getSeat());
        if (allied ? !wantAllies : !wantEnemies)
            continue;
        // An enemy building is taken only where attackable: one refused on a tile may be taken on the next.
        if (!allied && !building->isAttackable(tile, seat))
            continue;
        // As with creatures, the mark comes last, so that a refusal on this tile does not use up
        // the building's single visit.
        if (building->markForQuery(query) && !take(building, allied))
            return;
    }
}

// Fills both lists in one walk. A null list means the side is not wanted: the walk then never
// calls the visitor for it, which is why the visitor can dereference its choice untested. Entities
// are appended and earlier contents are kept.
void GameMap::getVisibleForces(TileListView tiles, Seat* seat, std::vector<GameEntity*>* enemies,
    std::vector<GameEntity*>* allies, const SightArea* area) const
{
    visitVisibleForces(tiles, seat, enemies != nullptr, allies != nullptr, area, [&](GameEntity* entity, bool allied) {
        (allied ? allies : enemies)->push_back(entity);
        return true;
    });
}

bool GameMap::hasVisibleEnemy(TileListView tiles, Seat* seat, const SightArea* area) const
{
    bool found = false;
    visitVisibleForces(tiles, seat, true, false, area, [&](GameEntity*, bool) {
        found = true;
        // Returning false ends the walk at the first enemy, so the cost depends on how early in
        // the list one stands.
        return false;
    });
    return found;
}

// The returned counts and the list answer different questions: the counts cover each enemy and
// ally visited, while reachableAllies receives just those allies that have hit points left and
// whose tile the reach accepts. Five allies seen with two within reach give mAllies = 5 and two
// appended entries.
GameMap::ForcesSeen GameMap::getReachableAllies(TileListView tiles, Seat* seat, const SightArea* area,
    const Reach& reach, std::vector<GameEntity*>& reachableAllies) const
{
    ForcesSeen seen;
    // Allies crowd on few tiles: the last tile's answer is kept (the colours do not change
    // during the walk).
    const Tile* lastTile = nullptr;
    bool lastReached = false;
    // Callers test the tile for null first. As lastTile starts as null, the first call therefore
    // always asks the reach instead of returning the initial false.
    auto reached = [&](Tile* tile) {
        if (tile != lastTile)
        {
            lastTile = tile;
            lastReached = reach.to(tile);
        }
        return lastReached;
    };
    // A creature's position tile is its map's tile at the rounded position: the last cell's tile
    // and answer are kept too, so allies on one cell look them up once. On this map the reach
    // reads the cell's colours without the tile.
    const GameMap* lastCellMap = nullptr;
    // These starting values are not an answer for cell (0, 0): lastCellMap is still null, which
    // forces a real look-up for the first creature.
    int32_t lastCellX = 0;
    int32_t lastCellY = 0;
    bool lastCellReached = false;
    // The generic parameter makes the compiler build this body once for Creature and once for
    // Building, so the type test below is settled at compile time and each version contains just
    // its own branch.
    visitVisibleForces(tiles, seat, true, true, area, [&](auto* entity, bool allied) {
        if (!allied)
        {
            ++seen.mEnemies;
            return true;
        }
        ++seen.mAllies;
        // Counted above but not listed: an ally without hit points still adds to mAllies.
        if (entity->getHP(nullptr) <= 0.0)
            return true;
        // A creature's covered tile 0 is its position tile.
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<decltype(entity)>>, Creature>)
        {
            const Ogre::Vector3& position = entity->getPosition();
            const int32_t x = Helper::roundFloat(position.x);
            const int32_t y = Helper::roundFloat(position.y);
            const GameMap* map = entity->getGameMap();
            // Allies at (10.2, 4.9) and (9.8, 5.1) both round to cell (10, 5), so the second
            // reuses the first one's answer. A null map is looked up each time, since it
            // identifies no cell that could be remembered.
            if (map == nullptr || map != lastCellMap || x != lastCellX || y != lastCellY)
            {
                lastCellMap = map;
                lastCellX = x;
                lastCellY = y;
                // The coordinates index this map's grid only if the creature is on this map.
                // Otherwise its own position tile is used, and the reach is asked by tile instead
                // of by cell.
                Tile* cellTile = (map == this) ? getTile(x, y) : entity->getPositionTile();
                lastCellReached = cellTile != nullptr
                    && (map == this ? reach.toTileAt(x, y, cellTile) : reached(cellTile));
            }
            if (lastCellReached)
                reachableAllies.push_back(entity);
        }
        else
        {
            Tile* tile = entity->getCoveredTile(0);
            if (tile != nullptr && reached(tile))
                reachableAllies.push_back(entity);
        }
        return true;
    });
    return seen;
}

std::vector<GameEntity*> GameMap::getVisibleCarryableEntities(Creature* carrier, TileListView tiles) const
{
    std::vector<GameEntity*> result;
    forEachListedTile(tiles, [&](Tile* tile) { tile->fillWithCarryableEntities(carrier, result); });
    return result;
}

std::vector<Tile*> GameMap::getBuildableTilesForPlayerInArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
    const Player* player) const
{
    std::vector<Tile*> result;
    // Without a player there is no seat to judge the ground for, so the result is empty and the
    // rectangle is not walked.
    if (player == nullptr)
        return result;
    const Seat* seat = player->getSeat();
    for (Tile* tile : rectangularRegion(x1, y1, x2, y2))
    {
        if (tile->isBuildableGroundForSeat(seat))
            result.push_back(tile);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Tile rectangles
// ---------------------------------------------------------------------------------------------

bool GameMap::isTileAllowedForSelection(const Tile& tile, SelectionTileAllowed tileAllowed, const Seat* seat)
{
    // Comes before the switch so that a full tile fails under each rule, groundTiles included.
    if (tile.isFullTile())
        return false;
    const Seat* tileSeat = tile.getSeat();
    switch (tileAllowed)
    {
    case SelectionTileAllowed::groundClaimedOwned:
        // The null test on tileSeat matters when seat is null too: without it, an ownerless
        // claimed tile would compare equal to "no seat" and pass as owned.
        return tileSeat != nullptr && tile.isClaimed() && tileSeat == seat;
    case SelectionTileAllowed::groundClaimedAllied:
        return tileSeat != nullptr && tile.isClaimed() && seat != nullptr && seat->isAlliedSeat(tileSeat);
    case SelectionTileAllowed::groundClaimedNotEnemy:
        // Claiming is what makes a tile count as someone's here. A tile that carries an enemy seat
        // but is not claimed passes, the same tile once claimed fails, and one without a seat
        // fails either way.
        return tileSeat != nullptr && (!tile.isClaimed() || (seat != nullptr && seat->isAlliedSeat(tileSeat)));
    case SelectionTileAllowed::groundTiles:
        return true;
    }
    return false;
}

// Matches are appended to entities, which is not cleared. Each tile is first filtered by
// tileAllowed, and entityWanted then decides whether the tile itself or what stands on it is
// added.
void GameMap::getTilesForSelection(std::vector<GameEntity*>& entities, int32_t x1, int32_t y1, int32_t x2,
    int32_t y2, SelectionTileAllowed tileAllowed, SelectionEntityWanted entityWanted, const Player* player)
{
    const int32_t rule = static_cast<int32_t>(tileAllowed);
    // The check treats groundTiles as the highest rule. A rule added after it in the enum would be
    // rejected here until this bound is moved.
    if (rule < 0 || rule > static_cast<int32_t>(SelectionTileAllowed::groundTiles))
    {
        // exchange returns the previous value, so just the first bad rule is logged. Later ones
        // return without a message, and in each case entities is left as it was.
        if (!gWrongSelectionReported.exchange(true))
            BD_GAMEMAP_LOG(LogLevel::critical, "Wrong SelectionTileAllowed int=" + Helper::toString(rule));
        return;
    }

    const Seat* playerSeat = (player != nullptr) ? player->getSeat() : nullptr;
    for (Tile* tile : rectangularRegion(x1, y1, x2, y2))
    {
        if (!isTileAllowedForSelection(*tile, tileAllowed, playerSeat))
            continue;
        // Value 2 of the wanted kinds stands for the tile itself.
        if (static_cast<int32_t>(entityWanted) == 2)
            entities.push_back(tile);
        else
            tile->fillWithEntities(entities, entityWanted, player);
    }
}

namespace
{
//! The copy walk between a container and a map: for i over the width (outer) and j over the
//! height (inner), the container's tile at (sx + i, sy + j) and the map's at (mx + i, my + j)
//! go to the visitor when both exist. True when some cell was missing on either side.
template<typename Visit>
bool forEachCopyCell(TileContainer& container, TileContainer& map, int32_t sx, int32_t sy, uint32_t width,
    uint32_t height, int32_t mx, int32_t my, Visit visit)
{
    bool missing = false;
    for (uint32_t i = 0; i < width; ++i)
    {
        for (uint32_t j = 0; j < height; ++j)
        {
            // The sums are made in 64 bits because a 32-bit one could wrap back onto a valid cell.
            // With sx = 2147483647 and i = 1 the result is 2147483648, above INT32_MAX, and the
            // cell counts as missing. No lower bound is needed, as i and j only add to the start.
            const int64_t cx = static_cast<int64_t>(sx) + i;
            const int64_t cy = static_cast<int64_t>(sy) + j;
            const int64_t tx = static_cast<int64_t>(mx) + i;
            const int64_t ty = static_cast<int64_t>(my) + j;
            Tile* inContainer = (cx <= INT32_MAX && cy <= INT32_MAX)
                ? container.getTile(static_cast<int32_t>(cx), static_cast<int32_t>(cy))
                : nullptr;
            Tile* onMap = (tx <= INT32_MAX && ty <= INT32_MAX)
                ? map.getTile(static_cast<int32_t>(tx), static_cast<int32_t>(ty))
                : nullptr;
            if (inContainer == nullptr || onMap == nullptr)
            {
                // A missing cell is noted and the walk goes on, so an area that hangs over an edge
                // is still handled for the part that exists on both sides.
                missing = true;
                continue;
            }
            visit(*inContainer, *onMap);
        }
    }
    return missing;
}

// The client's counterpart of queueNotification, with the same rule: the pointer is given up by
// the caller and deleted here when there is no BDClient.
void queueEditorRequest(ClientNotification* notification)
{
    if (BDClient* client = BDClient::getSingletonPtr())
        client->queueClientNotification(notification);
    else
        delete notification;
}
} // namespace

// Copies from the map into the container. The result is not a success flag: true means at least
// one cell was missing, and the other cells have been copied all the same.
bool GameMap::copyTilesToContainer(TileContainer& container, int32_t sx, int32_t sy, uint32_t width,
    uint32_t height, int32_t mx, int32_t my)
{
    return forEachCopyCell(container, *this, sx, sy, width, height, mx, my,
        [](Tile& inContainer, const Tile& onMap) { inContainer.copyTileData(onMap); });
}

// Goes the other way from copyTilesToContainer: the container's tiles are the source. The map is
// not changed here; one request is queued for each cell that exists on both sides, and true again
// means some cell was missing.
bool GameMap::sendEditorAskCopyTiles(TileContainer& container, int32_t sx, int32_t sy, uint32_t width,
    uint32_t height, int32_t mx, int32_t my)
{
    return forEachCopyCell(container, *this, sx, sy, width, height, mx, my,
        [](const Tile& inContainer, const Tile& onMap) {
            ClientNotification* notification = new ClientNotification(ClientNotificationType::editorAskChangeTile);
            const Seat* seat = inContainer.getSeat();
            // The position comes from the map's tile, and the type, fullness and seat from the
            // container's. The reader must extract the values in this order, with -1 standing for
            // no seat.
            notification->mPacket << onMap.getX() << onMap.getY() << static_cast<int32_t>(inContainer.getType())
                                  << inContainer.getFullness() << (seat != nullptr ? seat->getId() : -1);
            queueEditorRequest(notification);
        });
}

bool GameMap::sendEditorAskCopyRoom(TileContainer&, int32_t, int32_t, uint32_t, uint32_t, int32_t, int32_t)
{
    queueEditorRequest(new ClientNotification(ClientNotificationType::editorAskCopyRoom));
    return true;
}

bool GameMap::sendEditorAskCopyTrap(TileContainer&, int32_t, int32_t, uint32_t, uint32_t, int32_t, int32_t)
{
    queueEditorRequest(new ClientNotification(ClientNotificationType::editorAskCopyTrap));
    return true;
}

// The upper bounds are exclusive: x1 = 3 and x2 = 6 refresh columns 3, 4 and 5. When a lower bound
// is not below its upper one, nothing is refreshed and the result is false, as no cell was
// missing.
bool GameMap::refreshTilesInArea(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, EntityNotificationReason reason)
{
    bool missing = false;
    for (uint32_t x = x1; x < x2; ++x)
    {
        for (uint32_t y = y1; y < y2; ++y)
        {
            // Coordinates above INT32_MAX are treated as missing, since the cast would otherwise
            // turn them into other values.
            Tile* tile = (x <= INT32_MAX && y <= INT32_MAX) ? getTile(static_cast<int32_t>(x), static_cast<int32_t>(y))
                                                            : nullptr;
            if (tile == nullptr)
            {
                missing = true;
                continue;
            }
            tile->refreshMesh(reason, nullptr);
        }
    }
    return missing;
}

void GameMap::refreshBorderingTilesOf(const std::vector<Tile*>& tiles, EntityNotificationReason reason)
{
    // The neighbours are included because a tile's mesh is chosen by its neighbour mask (see
    // getMeshForTile), so a change to the given tiles can alter the look of those around them.
    std::vector<Tile*> toRefresh = tilesBorderingRegion(tiles);
    toRefresh.insert(toRefresh.end(), tiles.begin(), tiles.end());
    for (Tile* tile : toRefresh)
    {
        if (tile != nullptr)
            tile->refreshMesh(reason, this);
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering queries
// ---------------------------------------------------------------------------------------------

float GameMap::getGroundHeight(const Tile* tile) const
{
    // Zero is the answer wherever no height is known: here, and again when the visual or the
    // neighbour mask has no entry in the map.
    if (tile == nullptr || tile->getHasBridge() || mTileSetHighMap == nullptr)
        return 0.0f;
    auto visual = mTileSetHighMap->find(static_cast<int32_t>(tile->getTileVisual()));
    if (visual == mTileSetHighMap->end())
        return 0.0f;
    auto height = visual->second.find(getNeighbourMask(tile));
    if (height == visual->second.end())
        return 0.0f;
    return height->second;
}

namespace
{
const TileSetValue& missingMesh()
{
    // A static object, because the callers return it by reference; a local value would be gone by
    // the time the reference is used.
    static const TileSetValue empty;
    return empty;
}
} // namespace

const TileSetValue& GameMap::getMeshForDefaultTile() const
{
    if (mTileSet == nullptr)
        return missingMesh();
    const TileSet::LinkLists& lists = mTileSet->getTileValues(TileVisual::dirtFull);
    if (lists.empty() || lists[0].empty())
        return missingMesh();
    // Always the first variant of the first list. Unlike getMeshForTile it draws no random number,
    // so repeated calls agree and the method can be const.
    return lists[0][0];
}

// Picks at random among the variants listed for the tile's visual and neighbour mask. Each
// successful call advances mGenerator, so asking twice for one tile may give two different meshes;
// a caller that needs a stable look must keep the answer.
const TileSetValue& GameMap::getMeshForTile(const Tile* tile)
{
    if (mTileSet == nullptr || tile == nullptr)
        return missingMesh();
    const TileSet::LinkLists& lists = mTileSet->getTileValues(tile->getTileVisual());
    const int mask = getNeighbourMask(tile);
    // The empty test also protects the draw below, where a count of zero would lead to a remainder
    // by zero.
    if (mask < 0 || static_cast<size_t>(mask) >= lists.size() || lists[mask].empty())
    {
        BD_GAMEMAP_LOG(LogLevel::critical, "No mesh for tile=" + Tile::displayAsString(tile) + ", visual="
            + tileVisualToString(tile->getTileVisual()) + ", mask=" + Helper::toString(static_cast<int32_t>(mask)));
        return missingMesh();
    }
    const std::vector<TileSetValue>& values = lists[mask];
    // An unbiased draw in [0, n - 1]: the upper half of n x d, drawing again when the lower
    // half falls below 2^32 mod n.
    const uint32_t n = static_cast<uint32_t>(values.size());
    // Unsigned negation gives 2^32 - n, which has the same remainder as 2^32. For n = 3 the
    // threshold is 1, so only a lower half of 0 is drawn again; a draw of 2147483648 gives
    // 6442450944, whose upper half is index 1. When n is a power of two the threshold is 0 and
    // nothing is redrawn.
    const uint32_t threshold = static_cast<uint32_t>(-n) % n;
    uint64_t product = static_cast<uint64_t>(n) * static_cast<uint32_t>(mGenerator());
    while (static_cast<uint32_t>(product) < threshold)
        product = static_cast<uint64_t>(n) * static_cast<uint32_t>(mGenerator());
    return values[static_cast<size_t>(product >> 32)];
}

// ---------------------------------------------------------------------------------------------
// Objectives text
// ---------------------------------------------------------------------------------------------

std::string GameMap::getGoalsStringForPlayer(Player* player) const
{
    if (player == nullptr || player->getSeat() == nullptr)
        return std::string();
    Seat* seat = player->getSeat();
    // These tags are written as they are, while the goals' texts pass through escapeGuiMarkup.
    // Escaping the finished string instead would disable the formatting along with any markup in
    // the texts.
    static const char* HEADING = "[font='MedievalSharp-12'][colour='CCBBBBFF']";
    static const char* BODY = "[font='MedievalSharp-10'][colour='FFFFFFFF']";

    // Building the text also clears the seat's change flag, although the method is const for the
    // map. A caller that drops the result loses the sign that the goals had changed.
    seat->mHasGoalsChanged = false;
    // The goals' texts carry what the level wrote (a creature's name): text, never markup.
    std::ostringstream text;
    // A winning seat gets the congratulation in place of the failed goals. The unfinished and
    // completed sections below do not depend on this and are added in either case.
    if (std::find(mWinnerSeats.begin(), mWinnerSeats.end(), seat) != mWinnerSeats.end())
    {
        text << "Congratulations, you have completed this level.";
    }
    else if (seat->numFailedGoals() > 0)
    {
        text << HEADING << "Failed Goals:\n" << BODY << "(You cannot complete this level!)\n\n";
        for (uint32_t i = 0; i < seat->numFailedGoals(); ++i)
            text << Helper::escapeGuiMarkup(seat->getFailedGoal(i)->getFailedMessage(*seat)) << "\n";
    }

    if (seat->numUncompleteGoals() > 0)
    {
        text << HEADING << "Unfinished Goals:" << BODY << "\n\n";
        for (uint32_t i = 0; i < seat->numUncompleteGoals(); ++i)
            text << Helper::escapeGuiMarkup(seat->getUncompleteGoal(i)->getDescription(*seat)) << "\n";
    }

    if (seat->numCompletedGoals() > 0)
    {
        text << "\n" << HEADING << "Completed Goals:" << BODY << "\n\n";
        for (uint32_t i = 0; i < seat->numCompletedGoals(); ++i)
            text << Helper::escapeGuiMarkup(seat->getCompletedGoal(i)->getSuccessMessage(*seat)) << "\n";
    }
    return text.str();
}

// ---------------------------------------------------------------------------------------------
// Notifications (server)
// ---------------------------------------------------------------------------------------------

void GameMap::playSpatialSound(const Tile* tile, const std::string& soundName)
{
    if (tile == nullptr)
        return;
    // Vision decides who hears the sound: each seat that sees the tile gets its own notification,
    // provided its player is human.
    for (Seat* seat : tile->getSeatsWithVision())
    {
        Player* player = seat->getPlayer();
        if (player == nullptr || !player->getIsHuman())
            continue;
        ServerNotification* notification = new ServerNotification(ServerNotificationType::playSpatialSound, player);
        // The "Game/" prefix is added here, so callers pass the name without it.
        // playRelativeSoundForSeats sends its name unchanged.
        notification->mPacket << "Game/" + soundName << tile->getX() << tile->getY();
        queueNotification(notification);
    }
}

void GameMap::playRelativeSoundForSeats(const std::vector<Seat*>& seats, const std::string& soundName)
{
    // Null seats are skipped, but duplicates are not merged: a seat listed twice has two
    // notifications queued.
    for (Seat* seat : seats)
    {
        if (seat == nullptr)
            continue;
        Player* player = seat->getPlayer();
        if (player == nullptr || !player->getIsHuman())
            continue;
        ServerNotification* notification = new ServerNotification(ServerNotificationType::playRelativeSound, player);
        notification->mPacket << soundName;
        queueNotification(notification);
    }
}

// Tells the human players allied with the fighting one. The loop does not single out the fighting
// player, so whether that player is told too rests on isAlliedSeat. The tile is passed on
// unchecked.
void GameMap::playerIsFighting(Player* player, Tile* tile)
{
    if (player == nullptr || player->getSeat() == nullptr)
        return;
    const Seat* fightingSeat = player->getSeat();
    for (Player* other : mPlayers)
    {
        if (!other->getIsHuman() || other->getSeat() == nullptr)
            continue;
        if (!other->getSeat()->isAlliedSeat(fightingSeat))
            continue;
        other->notifyTeamFighting(player, tile);
    }
}

void GameMap::fireRefreshEntities()
{
    // The changed tiles of all seats are handled before any creature is refreshed. Neither loop
    // tests for null, so both lists must hold valid pointers.
    for (Seat* seat : mSeats)
        seat->sendChangedTiles();
    for (Creature* creature : mCreatures)
        creature->fireCreatureRefreshIfNeeded();
}
