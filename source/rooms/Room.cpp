/*
 * Carries what the room kinds share: joining and leaving the map, choosing active spots and their
 * objects, storing tile data, merging with neighbours, repair and the list of creatures at work. A
 * tile is listed as covered or as destroyed, while its hit points and the seats knowing it sit in
 * mTileData. updateLayout derives the spots from the covered tiles and compares them with the
 * previous ones, so it has to run after those tiles change. repairRoom does this itself; setupRoom
 * and absorbNeighbourRooms leave it to their caller.
 */
#include "rooms/Room.h"

#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "rooms/RoomManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <ostream>

Room::Room(GameMap* gameMap) : Building(gameMap), mNumActiveSpots(0)
{
}

Room::~Room() = default;

namespace
{
// Takes over the notification: it goes to the server's queue or, when no server exists, is
// deleted. Callers must not touch it afterwards.
void queueNotification(ServerNotification* notification)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

bool contains(const std::vector<Tile*>& tiles, const Tile* tile)
{
    return std::find(tiles.begin(), tiles.end(), tile) != tiles.end();
}

bool eraseFirst(std::vector<Tile*>& tiles, const Tile* tile)
{
    auto it = std::find(tiles.begin(), tiles.end(), tile);
    if (it == tiles.end())
        return false;
    tiles.erase(it);
    return true;
}

//! The five places in the order their objects are updated.
const ActiveSpotPlace PLACES_IN_UPDATE_ORDER[] = {ActiveSpotPlace::central, ActiveSpotPlace::wallMinusX,
    ActiveSpotPlace::wallPlusX, ActiveSpotPlace::wallPlusY, ActiveSpotPlace::wallMinusY};
}

void Room::addToGameMap(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    map->addRoom(this);
    map->addActiveObject(this);
}

void Room::removeFromGameMap(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    fireEntityRemoveFromGameMap();
    map->removeRoom(this);
    mIsOnPositionTile = false;
    // Destroyed tiles are reported as well as covered ones, since seats may still know the room on
    // them.
    for (Seat* seat : map->getSeats())
    {
        for (Tile* tile : mCoveredTiles)
            seat->notifyBuildingRemovedFromTile(this, tile);
        for (Tile* tile : mCoveredTilesDestroyed)
            seat->notifyBuildingRemovedFromTile(this, tile);
    }
    removeAllBuildingObjects(map);
    map->removeActiveObject(this);
}

// Works from the seats stored with each tile. Every knowing seat is told of the building again;
// human seats then get one refresh message holding all their tiles.
void Room::restoreSeatsVision()
{
    // Seats in the order they are first met, each with the tiles it knows.
    std::vector<std::pair<Seat*, std::vector<Tile*>>> tilesPerSeat;
    // Collects while it notifies: if seat A knows tiles 1 and 2 and seat B only tile 2, A ends up
    // with a list of two tiles and B with a list of one.
    auto visit = [&](const std::vector<Tile*>& tiles) {
        for (Tile* tile : tiles)
        {
            TileData* data = getTileData(tile);
            if (data == nullptr)
                continue;
            for (Seat* seat : data->mSeatsKnowing)
            {
                seat->notifyBuildingAddedOnTile(this, tile);
                auto it = std::find_if(tilesPerSeat.begin(), tilesPerSeat.end(),
                    [seat](const std::pair<Seat*, std::vector<Tile*>>& entry) { return entry.first == seat; });
                if (it == tilesPerSeat.end())
                    tilesPerSeat.emplace_back(seat, std::vector<Tile*>{tile});
                else
                    it->second.push_back(tile);
            }
        }
    };
    visit(mCoveredTiles);
    visit(mCoveredTilesDestroyed);

    for (auto& entry : tilesPerSeat)
    {
        Seat* seat = entry.first;
        if (!seat->isHumanSeat())
            continue;
        ServerNotification* notif = new ServerNotification(ServerNotificationType::refreshTiles, seat->getPlayer());
        // The tile count comes first because the reader needs it to know how many tile records
        // follow; the order of these writes is part of the message format.
        notif->mPacket << static_cast<uint32_t>(entry.second.size())
                       << static_cast<uint32_t>(mGameMap->getGameMapType());
        for (Tile* tile : entry.second)
        {
            mGameMap->tileToPacket(notif->mPacket, tile);
            tile->exportToPacketForUpdate(notif->mPacket, seat);
        }
        queueNotification(notif);
    }
}

void Room::exportHeadersToStream(std::ostream& os) const
{
    os << static_cast<uint32_t>(getType()) << "\t";
}

// Works in two phases. The new spots are first gathered in newSpots while the member lists still
// hold the old ones; then the difference between the two decides which objects are created or
// removed. Spots present before and after keep their object.
void Room::updateLayout(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);

    // Central spots: every neighbour is a covered tile not already chosen.
    std::vector<Tile*> newSpots[5];
    std::vector<Tile*>& newCentral = newSpots[static_cast<int32_t>(ActiveSpotPlace::central)];
    // The choice is greedy, so it depends on the order of mCoveredTiles. A 5x5 room at 0 to 4,
    // sorted by position, gets (1,1), (1,3), (3,1) and (3,3); had (2,2) come first, it would be
    // the only central spot.
    for (Tile* tile : mCoveredTiles)
    {
        bool central = true;
        for (int32_t dx = -1; dx <= 1 && central; ++dx)
        {
            for (int32_t dy = -1; dy <= 1 && central; ++dy)
            {
                if (dx == 0 && dy == 0)
                    continue;
                Tile* neighbour = map->getTile(tile->getX() + dx, tile->getY() + dy);
                if (neighbour == nullptr || !contains(mCoveredTiles, neighbour) || contains(newCentral, neighbour))
                    central = false;
            }
        }
        if (central)
            newCentral.push_back(tile);
    }

    // Wall spots, next to the central spots.
    auto isClaimedWall = [&](int32_t x, int32_t y) {
        Tile* tile = map->getTile(x, y);
        return tile != nullptr && tile->isWallClaimedForSeat(mSeat);
    };
    // Asks the tile, not mCoveredTiles, so the covering building must be set on the tiles before
    // the layout is updated.
    auto isOfRoom = [&](int32_t x, int32_t y) {
        Tile* tile = map->getTile(x, y);
        return tile != nullptr && tile->getCoveringBuilding() == this;
    };
    auto addSpot = [&](ActiveSpotPlace place, int32_t x, int32_t y) {
        if (Tile* tile = map->getTile(x, y))
            newSpots[static_cast<int32_t>(place)].push_back(tile);
    };
    for (Tile* central : newCentral)
    {
        int32_t x = central->getX();
        int32_t y = central->getY();
        // (dirX, dirY) points toward the wall; (sideX, sideY) runs along it.
        struct Direction
        {
            ActiveSpotPlace place;
            int32_t dirX;
            int32_t dirY;
        };
        static const Direction directions[] = {{ActiveSpotPlace::wallPlusY, 0, 1},
            {ActiveSpotPlace::wallMinusY, 0, -1}, {ActiveSpotPlace::wallMinusX, -1, 0},
            {ActiveSpotPlace::wallPlusX, 1, 0}};
        for (const Direction& d : directions)
        {
            int32_t sideX = d.dirY != 0 ? 1 : 0;
            int32_t sideY = d.dirX != 0 ? 1 : 0;
            // A wall two tiles away leaves one tile between: for the central spot (5,5) and a wall
            // at (5,7) the wall spot is (5,6).
            if (isClaimedWall(x + 2 * d.dirX, y + 2 * d.dirY))
                addSpot(d.place, x + d.dirX, y + d.dirY);
            int32_t rowX = x + 2 * d.dirX;
            int32_t rowY = y + 2 * d.dirY;
            // A wall three tiles away leaves two tiles between. The one at the wall is used,
            // provided it and both its neighbours along the wall belong to this room: with a wall
            // at (5,8), tiles (4,7), (5,7) and (6,7) are checked and (5,7) becomes the spot.
            if (isClaimedWall(x + 3 * d.dirX, y + 3 * d.dirY) && isOfRoom(rowX - sideX, rowY - sideY)
                && isOfRoom(rowX, rowY) && isOfRoom(rowX + sideX, rowY + sideY))
            {
                addSpot(d.place, rowX, rowY);
            }
        }
    }

    // Objects, place by place. A tile that moves from one place to another has its old
    // object removed before the new place puts its own there: removing it afterwards would
    // take the new object away and leave the old one on the map.
    std::vector<std::pair<ActiveSpotPlace, Tile*>> removedEarly;
    for (ActiveSpotPlace place : PLACES_IN_UPDATE_ORDER)
    {
        const std::vector<Tile*>& oldSpots = *activeSpotList(place);
        const std::vector<Tile*>& spots = newSpots[static_cast<int32_t>(place)];
        for (Tile* tile : spots)
        {
            if (contains(oldSpots, tile))
                continue;
            for (ActiveSpotPlace other : PLACES_IN_UPDATE_ORDER)
            {
                // Only a tile that really leaves the other place loses its object early; one that
                // is still a spot there is left alone.
                if (other == place || !contains(*activeSpotList(other), tile)
                    || contains(newSpots[static_cast<int32_t>(other)], tile))
                    continue;
                std::pair<ActiveSpotPlace, Tile*> key(other, tile);
                if (std::find(removedEarly.begin(), removedEarly.end(), key) != removedEarly.end())
                    continue;
                removeSpotObject(other, tile);
                removedEarly.push_back(key);
            }
            createSpotObjectOnTile(place, tile, map);
        }
        for (Tile* tile : oldSpots)
        {
            if (contains(spots, tile))
                continue;
            // Example: a tile goes from wallMinusX to central. The central pass removes its old
            // object and puts a new one there; when wallMinusX has its turn, the recorded pair
            // stops this loop from removing the central object.
            std::pair<ActiveSpotPlace, Tile*> key(place, tile);
            if (std::find(removedEarly.begin(), removedEarly.end(), key) != removedEarly.end())
                continue;
            removeSpotObject(place, tile);
        }
    }

    int32_t total = 0;
    // The member lists are replaced only now, since the loops above still compare against the old
    // spots.
    for (ActiveSpotPlace place : PLACES_IN_UPDATE_ORDER)
    {
        *activeSpotList(place) = newSpots[static_cast<int32_t>(place)];
        total += static_cast<int32_t>(activeSpotList(place)->size());
    }
    mNumActiveSpots = total;
}

void Room::createSpotObjectOnTile(ActiveSpotPlace place, Tile* tile, GameMap* gameMap)
{
    // Null is a normal answer and means that this spot gets no object.
    BuildingObject* obj = createSpotObject(place, tile);
    if (obj == nullptr)
        return;
    addBuildingObject(tile, obj, gameMap);
    obj->createMesh(EntityNotificationReason::gameMap);
}

// Does the same comparison for a single place: a tile in both lists keeps its object, and neither
// list is changed.
void Room::updateSpotObjects(ActiveSpotPlace place, const std::vector<Tile*>& oldSpots,
                             const std::vector<Tile*>& newSpots, GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    for (Tile* tile : newSpots)
    {
        if (!contains(oldSpots, tile))
            createSpotObjectOnTile(place, tile, map);
    }
    for (Tile* tile : oldSpots)
    {
        if (!contains(newSpots, tile))
            removeSpotObject(place, tile);
    }
}

void Room::creatureDropped(Creature* creature)
{
    pushSearchJobAction(creature, true);
}

void Room::exportTileDataToStream(std::ostream& os, Tile* tile, TileData* tileData) const
{
    (void)tile;
    // In the editor nothing is added, so the line ends after the coordinates;
    // importTileDataFromStream reads such a line as an undamaged tile.
    if (mGameMap->isInEditorMode())
        return;
    std::vector<int32_t> seatIds;
    for (Seat* seat : tileData->mSeatsKnowing)
    {
        // Allied seats are left out, and the count is taken after this filter because the import
        // reads exactly that many ids. A tile with 50 hit points known by seats 2 and 3 adds the
        // values 50, 2, 2, 3, each after a tab.
        if (mSeat != nullptr && mSeat->isAlliedSeat(seat))
            continue;
        seatIds.push_back(seat->getId());
    }
    os << "\t" << tileData->mHP << "\t" << static_cast<uint32_t>(seatIds.size());
    for (int32_t id : seatIds)
        os << "\t" << id;
}

bool Room::importTileDataFromStream(std::istream& is, Tile* tile, TileData* tileData)
{
    // A line with only x and y: a sound tile at full hit points.
    if (is.eof())
    {
        tileData->mHP = DEFAULT_TILE_HP;
        mCoveredTiles.push_back(tile);
        tile->setCoveringBuilding(this);
        return true;
    }

    if (!(is >> tileData->mHP))
        return false;
    // A tile without hit points still belongs to the room, as a destroyed one that can be
    // repaired, but the ground tile is not marked as covered by it.
    if (tileData->mHP <= 0.0)
    {
        mCoveredTilesDestroyed.push_back(tile);
    }
    else
    {
        mCoveredTiles.push_back(tile);
        tile->setCoveringBuilding(this);
    }

    uint32_t nbSeats = 0;
    if (!(is >> nbSeats))
        return false;
    // The count is only a loop bound: each id must still be read from the line.
    for (uint32_t i = 0; i < nbSeats; ++i)
    {
        int32_t seatId = 0;
        if (!(is >> seatId))
            return false;
        // A well-formed id without a seat on this map is logged and skipped, while an id that
        // cannot be read fails the whole import.
        Seat* seat = mGameMap->getSeatById(seatId);
        if (seat == nullptr)
        {
            BD_LOG_ERR("room=" + logText(mName) + ", seatId=" + Helper::toString(seatId));
            continue;
        }
        // An id repeated in the line is stored once, so the seat is not notified twice for the
        // tile.
        if (std::find(tileData->mSeatsKnowing.begin(), tileData->mSeatsKnowing.end(), seat)
            == tileData->mSeatsKnowing.end())
            tileData->mSeatsKnowing.push_back(seat);
    }
    return true;
}

// Moves spots, objects and tiles of the other room into this one and leaves the other an empty
// shell, which is then declared dead. The layout is not recomputed here, so until updateLayout
// runs the spots are just both rooms' lists joined.
void Room::absorbRoom(Room* room)
{
    BD_LOG_INF(mGameMap->serverStr() + "Room=" + logText(mName) + " is absorbing room=" + logText(room->getName()));

    for (ActiveSpotPlace place : PLACES_IN_UPDATE_ORDER)
    {
        std::vector<Tile*>& mine = *activeSpotList(place);
        std::vector<Tile*>& theirs = *room->activeSpotList(place);
        // Joined to the old spots, the absorbed ones are known to the next updateLayout: those
        // that remain keep their object, and those that do not have it removed.
        mine.insert(mine.end(), theirs.begin(), theirs.end());
        theirs.clear();
    }
    mNumActiveSpots += room->mNumActiveSpots;
    room->mNumActiveSpots = 0;

    // Releasing a creature ends its use-room action, which takes it off the other room.
    std::vector<Creature*> users = room->mCreaturesUsingRoom;
    // The loop walks a copy because each release may shorten the other room's own list.
    for (Creature* creature : users)
        releaseCreature(creature);
    mCreaturesUsingRoom.insert(mCreaturesUsingRoom.end(), room->mCreaturesUsingRoom.begin(),
                               room->mCreaturesUsingRoom.end());
    room->mCreaturesUsingRoom.clear();

    for (auto& pair : room->mBuildingObjects)
    {
        // The object itself changes hands, not a copy; clearing the other room's map below ends
        // its hold on it.
        if (mBuildingObjects.count(pair.first) == 0)
        {
            mBuildingObjects[pair.first] = pair.second;
            continue;
        }
        // This room keeps its own object; the other one would stay on the map unowned.
        pair.second->removeFromGameMap();
        pair.second->queueForDeletion();
    }
    room->mBuildingObjects.clear();

    for (Tile* tile : room->mCoveredTiles)
    {
        mCoveredTiles.push_back(tile);
        // A tile this room lost earlier comes back through the other room: it must not
        // stay among the destroyed tiles too (it would be listed twice in the level).
        eraseFirst(mCoveredTilesDestroyed, tile);
        TileData* theirs = room->getTileData(tile);
        // The data is copied because the other room keeps its own entry for the tile, now as a
        // destroyed one.
        TileData* copy = theirs != nullptr ? theirs->cloneTileData() : createTileData(tile);
        if (theirs == nullptr)
            copy->mHP = DEFAULT_TILE_HP;
        auto it = mTileData.find(tile);
        if (it != mTileData.end())
        {
            // The map holds plain pointers, so an entry left from the time this room lost the tile
            // must be deleted before it is replaced.
            delete it->second;
            it->second = copy;
        }
        else
        {
            mTileData[tile] = copy;
        }
        // Must come after the copy was made, or this room would take over a tile with 0 hit
        // points.
        if (theirs != nullptr)
            theirs->mHP = 0.0;
        tile->setCoveringBuilding(this);
    }
    // The other room keeps the tiles as destroyed, so its removal from the map still reports them
    // to the seats.
    room->mCoveredTilesDestroyed.insert(room->mCoveredTilesDestroyed.end(), room->mCoveredTiles.begin(),
                                        room->mCoveredTiles.end());
    room->mCoveredTiles.clear();

    room->fireEntityDead();
}

void Room::releaseCreature(Creature* creature)
{
    creature->setAnimationState("Idle", true);
    // The queue is emptied before the job search is pushed; the other way round the creature would
    // be left without an action.
    creature->clearActionQueue();
    pushSearchJobAction(creature, true);
}

// A refused creature is not listed, so the caller has to check the result before treating it as a
// user of the room.
bool Room::addCreatureUsingRoom(Creature* creature)
{
    if (!canAcceptCreature(creature))
        return false;
    mCreaturesUsingRoom.push_back(creature);
    return true;
}

void Room::removeCreatureUsingRoom(Creature* creature)
{
    // A creature that is not listed is ignored, so removing it twice does no harm.
    auto it = std::find(mCreaturesUsingRoom.begin(), mCreaturesUsingRoom.end(), creature);
    if (it != mCreaturesUsingRoom.end())
        mCreaturesUsingRoom.erase(it);
}

Creature* Room::getCreatureUsingRoom(uint32_t index)
{
    return index < mCreaturesUsingRoom.size() ? mCreaturesUsingRoom[index] : nullptr;
}

// Only fills in the name, the seat and the tiles at full hit points. Spots and objects come later,
// when updateLayout runs.
void Room::setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles)
{
    mIsOnPositionTile = true;
    mName = name;
    mSeat = seat;
    for (Tile* tile : tiles)
    {
        mCoveredTiles.push_back(tile);
        TileData* data = createTileData(tile);
        auto it = mTileData.find(tile);
        if (it != mTileData.end())
        {
            delete it->second;
            it->second = data;
        }
        else
        {
            mTileData[tile] = data;
        }
        data->mHP = DEFAULT_TILE_HP;
        tile->setCoveringBuilding(this);
    }
}

// Counts only the tiles that can be built on now: with five destroyed tiles, three of them
// buildable, and a price of 100 per tile the result is 300.
int32_t Room::getRepairCost() const
{
    if (!canBeRepaired())
        return 0;
    int32_t nbTiles = 0;
    for (Tile* tile : mCoveredTilesDestroyed)
    {
        if (tile->isBuildableGroundForSeat(mSeat))
            ++nbTiles;
    }
    return nbTiles * RoomManager::costPerTile(getType());
}

// Restores the buildable tiles and rebuilds the layout once at the end. No payment is taken here;
// getRepairCost only tells the price, and it must be asked before the repair because the list of
// destroyed tiles is empty afterwards.
bool Room::repairRoom()
{
    if (!canBeRepaired())
        return false;
    while (!mCoveredTilesDestroyed.empty())
    {
        Tile* tile = mCoveredTilesDestroyed.back();
        mCoveredTilesDestroyed.pop_back();
        if (!tile->isBuildableGroundForSeat(mSeat))
            continue;
        BD_LOG_INF("Repairing room=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
        mCoveredTiles.push_back(tile);
        TileData* data = getTileData(tile);
        // Data that still exists is reused, so the seats stored as knowing the tile are kept.
        if (data == nullptr)
        {
            data = createTileData(tile);
            mTileData[tile] = data;
        }
        data->mHP = DEFAULT_TILE_HP;
        tile->setCoveringBuilding(this);
    }
    updateLayout(mGameMap);
    return true;
}

// By default whatever object stands on the tile goes, no matter which place it was made for. That
// is why updateLayout takes care of the order when a tile changes places.
void Room::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    (void)place;
    removeBuildingObjectOnTile(tile);
}

void Room::absorbNeighbourRooms()
{
    std::vector<Tile*> bordering = mGameMap->tilesBorderingRegion(mCoveredTiles);
    bool absorbed = false;
    for (Tile* tile : bordering)
    {
        Room* room = tile->getCoveringRoom();
        // A neighbour usually borders this room with several tiles. After it is absorbed at the
        // first one, its tiles report this room as covering them, and the second test skips the
        // rest.
        if (room == nullptr || room == this || room->getSeat() != mSeat || room->getType() != getType())
            continue;
        absorbRoom(room);
        absorbed = true;
    }
    // Absorbed tiles were appended at the end; sorting makes the layout independent of the order
    // in which rooms were merged.
    if (absorbed)
        std::sort(mCoveredTiles.begin(), mCoveredTiles.end(), compareTilesByPosition);
}

// Temples and portals are refused whatever their damage. Other kinds need at least one destroyed
// tile that their seat can build on now, so a true result means there is something to restore.
bool Room::canBeRepaired() const
{
    RoomType type = getType();
    if (type == RoomType::dungeonTemple || type == RoomType::portal)
        return false;
    return std::any_of(mCoveredTilesDestroyed.begin(), mCoveredTilesDestroyed.end(),
                       [this](const Tile* tile) { return tile->isBuildableGroundForSeat(mSeat); });
}

// Orders by x and then by y, so (1,9) comes before (2,0). Tiles at different positions never
// compare as equal, which the sorted lists of FencedRoom depend on.
bool Room::compareTilesByPosition(const Tile* a, const Tile* b)
{
    if (a->getX() != b->getX())
        return a->getX() < b->getX();
    return a->getY() < b->getY();
}

bool Room::compareRooms(const Room* a, const Room* b)
{
    // A room without a seat counts as seat -1 and so sorts before those with ids from 0 up.
    int32_t seatA = a->getSeat() != nullptr ? a->getSeat()->getId() : -1;
    int32_t seatB = b->getSeat() != nullptr ? b->getSeat()->getId() : -1;
    if (seatA != seatB)
        return seatA < seatB;
    if (a->getType() != b->getType())
        return static_cast<uint32_t>(a->getType()) < static_cast<uint32_t>(b->getType());
    return a->getName() < b->getName();
}

std::string Room::getRoomStreamFormat()
{
    return "typeRoom\tname\tseatId\tnumTiles\t\tSubsequent Lines: tileX\ttileY";
}

void Room::playSpatialSound(Tile* tile, const std::string& family)
{
    if (tile == nullptr)
        return;
    // One message goes to each human seat that sees the tile; a tile nobody sees stays silent.
    for (Seat* seat : tile->getSeatsWithVision())
    {
        if (!seat->isHumanSeat())
            continue;
        ServerNotification* notif = new ServerNotification(ServerNotificationType::playSpatialSound, seat->getPlayer());
        notif->mPacket << "Rooms/" + family << tile->getX() << tile->getY();
        queueNotification(notif);
    }
}

const std::vector<Tile*>& Room::getActiveSpots(ActiveSpotPlace place) const
{
    // Returned by reference, so the fallback for an unlisted place has to outlive the call.
    static const std::vector<Tile*> empty;
    // The cast only lets this const method share the lookup below; the list is not modified
    // through it.
    const std::vector<Tile*>* list = const_cast<Room*>(this)->activeSpotList(place);
    return list != nullptr ? *list : empty;
}

// The single link between a place and its list. updateLayout uses the result without a null check,
// so a new place needs a case here, an entry in the update order and room in the newSpots array.
std::vector<Tile*>* Room::activeSpotList(ActiveSpotPlace place)
{
    switch (place)
    {
        case ActiveSpotPlace::central:
            return &mActiveSpotsCentral;
        case ActiveSpotPlace::wallPlusY:
            return &mActiveSpotsPlusY;
        case ActiveSpotPlace::wallMinusY:
            return &mActiveSpotsMinusY;
        case ActiveSpotPlace::wallMinusX:
            return &mActiveSpotsMinusX;
        case ActiveSpotPlace::wallPlusX:
            return &mActiveSpotsPlusX;
    }
    return nullptr;
}
