/*
 * Keeps a building's state tile by tile: hit points, the seats that know of each tile and the
 * objects standing on it. Damage only lowers a tile's hit points; the next doUpkeep moves dead
 * tiles from the covered to the destroyed list and refreshes the layout. Tile data outlives the
 * tile's destruction, because notifySeatKnowledge still has to strike off the seats that remember
 * it. Once no tile is left and no human player's seat remembers one, doUpkeep removes the building
 * itself. Saving and loading use one header line followed by one line per tile.
 */
#include "entities/Building.h"

#include "entities/BuildingObject.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

namespace
{
// std::getline drops only the line feed, so a line from a file with Windows line ends keeps a
// carriage return that could stick to its last field.
void stripTrailingCR(std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}
}

Building::Building(GameMap* gameMap) : GameEntity(gameMap)
{
}

Building::~Building()
{
    // The building owns its tile data, including that of destroyed tiles, which stays in this map.
    for (auto& pair : mTileData)
        delete pair.second;
    mTileData.clear();
}

TileData* Building::getTileData(Tile* tile) const
{
    auto it = mTileData.find(tile);
    return it != mTileData.end() ? it->second : nullptr;
}

Tile* Building::getCoveredTile(int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mCoveredTiles.size())
    {
        BD_LOG_ERR("name=" + logText(mName) + ", index=" + Helper::toString(index)
                   + ", size=" + Helper::toString(static_cast<uint32_t>(mCoveredTiles.size())));
        return nullptr;
    }
    return mCoveredTiles[static_cast<std::size_t>(index)];
}

double Building::getHP(Tile* tile) const
{
    // No tile means the whole building. Destroyed tiles are still in the map but count 0, so tiles
    // with 10, 4 and 0 give 14.
    if (tile == nullptr)
    {
        double total = 0.0;
        for (const auto& pair : mTileData)
            total += pair.second->mHP;
        return total;
    }
    TileData* data = getTileData(tile);
    if (data == nullptr)
    {
        BD_LOG_ERR("couldn't find requested tile=" + Tile::displayAsString(tile));
        return 0.0;
    }
    return data->mHP;
}

bool Building::isAttackable(Tile* tile, Seat* seat) const
{
    (void)seat;
    // A tile unknown to the building yields 0 and is not attackable; a null tile asks whether any
    // hit points are left at all.
    return getHP(tile) > 0.0;
}

double Building::takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage,
                            double magicalDamage, double elementDamage, Tile* tileTakingDamage, bool ko)
{
    (void)attacker;
    (void)ko;
    TileData* data = getTileData(tileTakingDamage);
    if (data == nullptr)
    {
        BD_LOG_ERR("building=" + logText(mName) + ", tile=" + Tile::displayAsString(tileTakingDamage));
        return 0.0;
    }

    // Absolute damage ignores defence. Each other kind is reduced on its own and stops at 0, so
    // spare defence against one kind does not soften another: absolute 1, physical 10 against 4
    // and magical 2 against 5 give 1 + 6 + 0 = 7.
    double damage = absoluteDamage;
    damage += std::max(0.0, physicalDamage - getPhysicalDefense());
    damage += std::max(0.0, magicalDamage - getMagicalDefense());
    damage += std::max(0.0, elementDamage - getElementDefense());
    // The damage is capped at what the tile has left, so 7 against a tile with 5 takes and returns
    // 5.
    damage = std::min(damage, data->mHP);
    data->mHP -= damage;

    // The building counts as dead only when its last tile is down; the tiles themselves stay
    // covered until doUpkeep.
    bool anyAlive = std::any_of(mTileData.begin(), mTileData.end(),
                                [](const std::pair<Tile* const, TileData*>& p) { return p.second->mHP > 0.0; });
    if (!anyAlive)
        fireEntityDead();

    if (mSeat != nullptr && mSeat->getPlayer() != nullptr)
        mGameMap->playerIsFighting(mSeat->getPlayer(), tileTakingDamage);

    return damage;
}

bool Building::removeCoveredTile(Tile* tile)
{
    BD_LOG_INF(mGameMap->serverStr() + "building=" + logText(mName) + ", removing covered tile="
        + Tile::displayAsString(tile));
    auto it = std::find(mCoveredTiles.begin(), mCoveredTiles.end(), tile);
    if (it == mCoveredTiles.end())
    {
        BD_LOG_ERR("building=" + logText(mName) + ", removing unknown covered tile=" + Tile::displayAsString(tile));
        return false;
    }
    // The tile changes lists, but its data is kept for the seats that still know it.
    mCoveredTiles.erase(it);
    mCoveredTilesDestroyed.push_back(tile);
    if (TileData* data = getTileData(tile))
        data->mHP = 0.0;
    // The tile is released first, so that its visual is computed without the building.
    tile->setCoveringBuilding(nullptr);
    tile->computeTileVisual();
    return true;
}

void Building::doUpkeep()
{
    // Nothing stands any more, but the building stays as long as a human player's seat remembers
    // one of its tiles. Seats without a human player do not hold it back.
    if (mCoveredTiles.empty())
    {
        for (const auto& pair : mTileData)
        {
            for (Seat* seat : pair.second->mSeatsKnowing)
            {
                if (seatHasHumanPlayer(seat))
                    return;
            }
        }
        // Every object is asked (a persistent object learns that it is leaving).
        bool removable = true;
        for (const auto& pair : mBuildingObjects)
        {
            if (!pair.second->isRemovable())
                removable = false;
        }
        if (!removable)
            return;
        removeFromGameMap();
        queueForDeletion();
        return;
    }

    // Dead tiles are collected first, because removeCoveredTile erases from mCoveredTiles and
    // would invalidate a loop over it.
    std::vector<Tile*> deadTiles;
    for (Tile* tile : mCoveredTiles)
    {
        TileData* data = getTileData(tile);
        if (data != nullptr && data->mHP <= 0.0)
            deadTiles.push_back(tile);
    }
    if (deadTiles.empty())
        return;
    for (Tile* tile : deadTiles)
        removeCoveredTile(tile);
    // Layout and mesh are refreshed once, after all dead tiles are gone. If none is left, the
    // removal above waits for a later upkeep.
    updateLayout(nullptr);
    createMesh(EntityNotificationReason::gameMap);
}

void Building::notifySeatKnowledge(Tile* tile, Seat* seat)
{
    TileData* data = getTileData(tile);
    if (data == nullptr)
    {
        BD_LOG_ERR("building=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
        return;
    }
    auto it = std::find(data->mSeatsKnowing.begin(), data->mSeatsKnowing.end(), seat);
    // The seat now sees that the tile is destroyed, so it forgets it; this is what lets doUpkeep
    // remove the building in the end.
    if (data->mHP <= 0.0)
    {
        if (it == data->mSeatsKnowing.end())
        {
            BD_LOG_ERR("building=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
            return;
        }
        data->mSeatsKnowing.erase(it);
        return;
    }
    // A seat is listed once however often it sees the tile, so a single erase is enough to forget
    // it.
    if (it == data->mSeatsKnowing.end())
        data->mSeatsKnowing.push_back(seat);
}

double Building::getCreatureSpeed(const Creature* creature, Tile* tile) const
{
    return tile->getCreatureSpeedDefault(creature);
}

void Building::fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason)
{
    (void)seat;
    (void)async;
    (void)reason;
}

void Building::fireRemoveEntity(Seat* seat, EntityNotificationReason reason)
{
    (void)seat;
    (void)reason;
}

// ---- building objects ----

void Building::addBuildingObject(Tile* targetTile, BuildingObject* obj, GameMap* gameMap)
{
    if (obj == nullptr)
        return;
    // Objects are filed by tile, so a tile has at most one entry.
    mBuildingObjects[targetTile] = obj;
    obj->addToGameMap(mapOrOwn(gameMap));
    obj->setPosition(obj->getPosition(), nullptr);
}

BuildingObject* Building::getBuildingObjectFromTile(Tile* tile) const
{
    auto it = mBuildingObjects.find(tile);
    return it != mBuildingObjects.end() ? it->second : nullptr;
}

void Building::removeBuildingObjectOnTile(Tile* tile)
{
    auto it = mBuildingObjects.find(tile);
    if (it == mBuildingObjects.end())
        return;
    // The pointer is saved before the erase, which makes the iterator invalid.
    BuildingObject* obj = it->second;
    mBuildingObjects.erase(it);
    obj->removeFromGameMap();
    obj->queueForDeletion();
}

void Building::removeBuildingObject(BuildingObject* obj)
{
    for (auto it = mBuildingObjects.begin(); it != mBuildingObjects.end(); ++it)
    {
        if (it->second != obj)
            continue;
        // The loop must end after this erase, since the iterator can no longer be advanced.
        mBuildingObjects.erase(it);
        obj->removeFromGameMap();
        obj->queueForDeletion();
        return;
    }
}

void Building::removeAllBuildingObjects(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    for (auto& pair : mBuildingObjects)
    {
        pair.second->removeFromGameMap(map);
        pair.second->queueForDeletion(map);
    }
    // Cleared only after the loop, because erasing entries inside it would break the iteration.
    mBuildingObjects.clear();
}

Tile* Building::getCentralTile() const
{
    // During a game destroyed tiles count too, so the centre does not wander as tiles fall; in the
    // editor only standing tiles matter.
    bool includeDestroyed = !mGameMap->isInEditorMode();
    if (mCoveredTiles.empty() && (!includeDestroyed || mCoveredTilesDestroyed.empty()))
        return nullptr;

    // The limits start the wrong way round, so the first tile sets all four. Without the check
    // above, a building with no tiles would end up with (0,0).
    int32_t minX = std::numeric_limits<int32_t>::max();
    int32_t maxX = std::numeric_limits<int32_t>::min();
    int32_t minY = minX;
    int32_t maxY = maxX;
    auto extend = [&](const std::vector<Tile*>& tiles) {
        for (const Tile* tile : tiles)
        {
            minX = std::min(minX, tile->getX());
            maxX = std::max(maxX, tile->getX());
            minY = std::min(minY, tile->getY());
            maxY = std::max(maxY, tile->getY());
        }
    };
    extend(mCoveredTiles);
    if (includeDestroyed)
        extend(mCoveredTilesDestroyed);

    // This is the middle of the bounding box, rounded by integer division: x from 2 to 5 gives 3.
    // For an L-shaped building it may be a tile outside the building.
    return mGameMap->getTile((minX + maxX) / 2, (minY + maxY) / 2);
}

// ---- level lines ----

void Building::exportToStream(std::ostream& os) const
{
    bool editor = mGameMap->isInEditorMode();
    uint32_t nbTiles = static_cast<uint32_t>(mCoveredTiles.size());
    // The count must include the destroyed tiles whenever they are written below, because the
    // reader takes that many lines.
    if (!editor)
        nbTiles += static_cast<uint32_t>(mCoveredTilesDestroyed.size());
    int32_t seatId = mSeat != nullptr ? mSeat->getId() : -1;
    os << mName << "\t" << seatId << "\t" << nbTiles << "\n";

    auto writeTiles = [&](const std::vector<Tile*>& tiles) {
        for (Tile* tile : tiles)
        {
            TileData* data = getTileData(tile);
            if (data == nullptr)
            {
                BD_LOG_ERR("building=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
                continue;
            }
            os << tile->getX() << "\t" << tile->getY();
            exportTileDataToStream(os, tile, data);
            os << "\n";
        }
    };
    writeTiles(mCoveredTiles);
    if (!editor)
        writeTiles(mCoveredTilesDestroyed);
}

bool Building::importFromStream(std::istream& is)
{
    std::string line;
    if (!std::getline(is, line))
        return false;
    stripTrailingCR(line);
    std::istringstream header(line);
    // The classic locale keeps number reading independent of the program's global locale.
    header.imbue(std::locale::classic());
    std::string name;
    int32_t seatId = 0;
    int32_t nbTiles = 0;
    if (!(header >> name >> seatId >> nbTiles))
        return false;
    if (nbTiles < 0)
    {
        BD_LOG_ERR("name=" + logText(name) + ", nbTiles=" + Helper::toString(nbTiles));
        return false;
    }
    mName = name;

    Seat* seat = mGameMap->getSeatById(seatId);
    if (seat == nullptr)
    {
        BD_LOG_ERR("seatId=" + Helper::toString(seatId));
        return false;
    }
    mSeat = seat;
    // The owner and its allies know every loaded tile from the start.
    std::vector<Seat*> initialSeats = seat->getAlliedSeats();
    initialSeats.push_back(seat);

    // One line per announced tile; the count only bounds the loop, the stream ends it.
    for (int32_t i = 0; i < nbTiles; ++i)
    {
        if (!std::getline(is, line))
            return false;
        stripTrailingCR(line);
        std::istringstream tileLine(line);
        tileLine.imbue(std::locale::classic());
        int32_t x = 0;
        int32_t y = 0;
        if (!(tileLine >> x >> y))
            return false;
        Tile* tile = mGameMap->getTile(x, y);
        // A position off the map is reported and skipped, while an unreadable line or a repeated
        // tile ends the import.
        if (tile == nullptr)
        {
            BD_LOG_ERR("tile=" + Helper::toString(x) + "," + Helper::toString(y));
            continue;
        }
        if (mTileData.count(tile) != 0)
        {
            // The same tile twice would leak its first data.
            BD_LOG_ERR("name=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
            return false;
        }
        TileData* data = createTileData(tile);
        // Stored before its line is read, so the destructor frees the data even if the import
        // fails here.
        mTileData[tile] = data;
        data->mSeatsKnowing = initialSeats;
        if (!importTileDataFromStream(tileLine, tile, data))
        {
            BD_LOG_ERR("name=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
            return false;
        }
        // A tile saved as destroyed keeps the seat it has; only a standing one goes to the
        // building's owner.
        if (data->mHP > 0.0)
            tile->setSeat(mSeat);
    }
    return true;
}
