/*
 * Runs a short-lived spider that wanders inside one crypt. Each doUpkeep first decides whether the
 * spider goes, because it was slapped, ran out of turns or no longer stands in a crypt, and only
 * then gives a resting spider a short random path over tiles of the same building. slap and the
 * turn counter merely prepare the removal that the upkeep carries out.
 */
#include "entities/SmallSpiderEntity.h"

#include "entities/Building.h"
#include "entities/ChickenEntity.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "rooms/RoomType.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <vector>

namespace
{
const std::string SPIDER_MESH = "SmallSpider";
const size_t MAX_PATH_POINTS = 3;
}

SmallSpiderEntity::SmallSpiderEntity(GameMap* gameMap, const std::string& baseName, int32_t nbTurnsToLive) :
    RenderedMovableEntity(gameMap, baseName, SPIDER_MESH, 0.0f, false, 1.0f),
    mNbTurnsToLive(nbTurnsToLive),
    mIsSlapped(false)
{
}

SmallSpiderEntity::SmallSpiderEntity(GameMap* gameMap) :
    RenderedMovableEntity(gameMap),
    mNbTurnsToLive(0),
    mIsSlapped(false)
{
    setMeshName(SPIDER_MESH);
}

GameEntityType SmallSpiderEntity::getObjectType() const
{
    return GameEntityType::smallSpiderEntity;
}

void SmallSpiderEntity::removeAndQueue()
{
    removeFromGameMap();
    queueForDeletion();
}

void SmallSpiderEntity::doUpkeep()
{
    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(getName()));
        removeAndQueue();
        return;
    }

    // Counted before the test, so a spider made with 3 turns survives two upkeeps and is removed
    // in the third.
    --mNbTurnsToLive;

    Building* crypt = tile->checkCoveringRoomType(RoomType::crypt) ? tile->getCoveringBuilding() : nullptr;
    if (mIsSlapped || mNbTurnsToLive <= 0 || crypt == nullptr)
    {
        removeAndQueue();
        return;
    }

    if (isMoving())
        return;

    GameMap* gameMap = getGameMap();
    const int32_t offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    std::vector<Ogre::Vector2> path;
    Tile* current = tile;
    std::vector<Tile*> candidates;
    // A new draw decides on each further step, so the path has 0 to MAX_PATH_POINTS tiles; with
    // none the spider idles.
    while (Random::uniformInt(1, 3) > 1 && path.size() < MAX_PATH_POINTS)
    {
        candidates.clear();
        for (const auto& offset : offsets)
        {
            Tile* neighbour = gameMap->getTile(current->getX() + offset[0], current->getY() + offset[1]);
            // Comparing the building itself, not its room type, keeps the spider out of another
            // crypt next door.
            if (neighbour != nullptr && neighbour->getCoveringBuilding() == crypt)
                candidates.push_back(neighbour);
        }
        if (candidates.empty())
            break;

        current = candidates[Random::uniformUInt(0, static_cast<uint32_t>(candidates.size() - 1))];
        path.emplace_back(static_cast<float>(current->getX()), static_cast<float>(current->getY()));
    }

    if (path.empty())
        setAnimationState("Idle", true, Ogre::Vector3::ZERO, false);
    else
        setWalkPath("Walk", "Idle", true, true, path, true);
}

bool SmallSpiderEntity::canSlap(Seat* seat)
{
    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(getName()));
        return false;
    }

    if (mIsSlapped)
        return false;

    if (!tile->checkCoveringRoomType(RoomType::crypt))
        return false;

    // The room type check above guarantees a covering building here.
    return tile->getCoveringBuilding()->getSeat() == seat;
}

void SmallSpiderEntity::slap()
{
    // Only marks the spider; the next doUpkeep removes it, and canSlap refuses a second slap until
    // then.
    mIsSlapped = true;
}

void SmallSpiderEntity::correctDestination(Ogre::Vector2& destination)
{
    ChickenEntity::jitterDestination(destination);
}

SmallSpiderEntity* SmallSpiderEntity::getSmallSpiderEntityFromPacket(GameMap* gameMap, BDPacket& is)
{
    SmallSpiderEntity* spider = new SmallSpiderEntity(gameMap);
    spider->importFromPacket(is);
    return spider;
}
