/*
 * Plans the flight of a missile one turn at a time. doUpkeep follows the line of tiles given by
 * computeDestination, asks wallHitNextDirection, hitCreature and hitTargetEntity what happens on
 * the way, and hands the resulting points to setWalkPath. mIsMissileAlive turns false while
 * planning, and a later doUpkeep removes the missile once it has stopped moving. The target is a
 * raw pointer, forgotten when the listener calls report it gone. Streams and packets carry the
 * type number ahead of the missile's own data, so that reading can create the right subclass.
 */
#include "entities/MissileObject.h"

#include "entities/MissileBoulder.h"
#include "entities/MissileOneHit.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <ostream>
#include <vector>

namespace
{
// Whole coordinates are the middle of a tile, which is why computeDestination rounds a position to
// find its tile.
Ogre::Vector2 tileCentre(const Tile* tile)
{
    return Ogre::Vector2(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()));
}

// Accepts null because the log lines may run before a first tile has been passed.
std::string tileText(const Tile* tile)
{
    return tile != nullptr ? Tile::displayAsString(tile) : std::string("nullptr");
}
}

MissileObject::MissileObject(GameMap* gameMap, Seat* seat, const std::string& senderName,
    const std::string& meshName, const Ogre::Vector3& direction, double speed,
    GameEntity* targetEntity, bool damageAllies, bool koOnHit) :
    RenderedMovableEntity(gameMap, senderName, meshName, 0.0f, false, 1.0f),
    mDirection(direction),
    mIsMissileAlive(true),
    mTargetEntity(targetEntity),
    mDamageAllies(damageAllies),
    mKoOnHit(koOnHit),
    mSpeed(speed)
{
    setSeat(seat);
    // Registers for news of the target, so that the pointer is cleared before it can dangle. The
    // destructor undoes this if the target is still known.
    if (mTargetEntity != nullptr)
        mTargetEntity->addGameEntityListener(this);
}

// A missile made this way has no target, so its flight ends on creatures, walls or the edge of the
// map. The direction and the flags are placeholders until importFromStream fills them.
MissileObject::MissileObject(GameMap* gameMap) :
    RenderedMovableEntity(gameMap),
    mDirection(Ogre::Vector3::ZERO),
    mIsMissileAlive(true),
    mTargetEntity(nullptr),
    mDamageAllies(false),
    mKoOnHit(false),
    mSpeed(1.0)
{
}

MissileObject::~MissileObject()
{
    if (mTargetEntity != nullptr)
        mTargetEntity->removeGameEntityListener(this);
}

GameEntityType MissileObject::getObjectType() const
{
    return GameEntityType::missileObject;
}

double MissileObject::getMoveSpeed() const
{
    return mSpeed;
}

// Leaves the map first and is then queued instead of deleted on the spot, since the caller is the
// missile's own doUpkeep. That method must return right after this call.
void MissileObject::removeAndQueue()
{
    removeFromGameMap();
    queueForDeletion();
}

bool MissileObject::computeDestination(const Ogre::Vector3& start, double distance,
    const Ogre::Vector3& direction, Ogre::Vector3& destination, std::list<Tile*>& tiles)
{
    // From (2, 3) with direction (1, 0) and distance 5 the destination is (7, 3), and the line
    // runs from the tile at x = 2 to the one at x = 7.
    destination = start + direction * static_cast<float>(distance);
    GameMap* gameMap = getGameMap();
    tiles = gameMap->lineOfTiles(Helper::roundFloat(start.x), Helper::roundFloat(start.y),
        Helper::roundFloat(destination.x), Helper::roundFloat(destination.y));
    if (tiles.empty())
    {
        BD_LOG_ERR("missile=" + logText(getName()) + " has unexpected empty tiles destination");
        return false;
    }

    // Tiles count from 0, so on a map 10 wide the last one is at x = 9.
    const float maxX = static_cast<float>(gameMap->getMapSizeX() - 1);
    const float maxY = static_cast<float>(gameMap->getMapSizeY() - 1);
    bool leavesMap = (direction.x > 0.0f && destination.x > maxX)
        || (direction.x < 0.0f && destination.x < 0.0f)
        || (direction.y > 0.0f && destination.y > maxY)
        || (direction.y < 0.0f && destination.y < 0.0f);
    if (!leavesMap)
        return true;

    // Stopped by the edge of the map, on the last tile inside it.
    const Tile* lastTile = tiles.back();
    destination.x = static_cast<float>(lastTile->getX());
    destination.y = static_cast<float>(lastTile->getY());
    // A longer line lets the missile fly up to the edge this turn and stay alive. A line of one
    // tile means it already stands at the edge with nowhere to go, so its flight ends.
    return tiles.size() > 1;
}

// Works out the whole flight of this turn at once: the hits are dealt here, while the movement is
// played afterwards from the walk path. The loop ends when the tiles run out or when something
// sets alive to false, and the breaks leave destination at the point where the flight ends.
void MissileObject::doUpkeep()
{
    if (!getIsOnPositionTile())
        return;

    // The flight ended in the plan of an earlier turn, but its last path may still be playing.
    // Removing the missile before it stands still would cut that movement short.
    if (!mIsMissileAlive)
    {
        if (!isMoving())
            removeAndQueue();
        return;
    }

    Tile* positionTile = getPositionTile();
    if (positionTile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(getName()));
        removeAndQueue();
        return;
    }

    const Ogre::Vector3 start = getPosition();
    // The speed is the distance covered in one turn; what is left of it limits the flight after a
    // bounce.
    double remaining = getMoveSpeed();
    Ogre::Vector3 destination;
    std::list<Tile*> tiles;
    // False here, at the edge or without tiles, skips the loop, so nothing is hit this turn.
    bool alive = computeDestination(start, remaining, mDirection, destination, tiles);
    std::vector<Ogre::Vector2> path;
    Tile* lastTile = nullptr;
    GameMap* gameMap = getGameMap();

    while (!tiles.empty() && alive)
    {
        Tile* tile = tiles.front();
        tiles.pop_front();
        if (tile == nullptr)
        {
            BD_LOG_ERR("Unexpected null tile when reading missile path name=" + logText(getName())
                + ", lastTile=" + tileText(lastTile));
            continue;
        }

        if (tile->getFullness() > 0.0)
        {
            BD_LOG_INF("missile name=" + logText(getName()) + ", hit wall on tile=" + tileText(tile));
            if (lastTile == nullptr)
            {
                // A wall from the first tile on: no ground to stop on or bounce from, the
                // missile stops where it stands.
                alive = false;
                destination = start;
                break;
            }

            Ogre::Vector3 newDirection;
            alive = wallHitNextDirection(mDirection, lastTile, newDirection);
            if (!alive)
            {
                destination.x = static_cast<float>(lastTile->getX());
                destination.y = static_cast<float>(lastTile->getY());
                break;
            }

            // The new line starts at the bounce point, the last ground tile, which is
            // already counted: the flight goes on from the tile after it.
            path.push_back(tileCentre(lastTile));
            // The direction is kept in the member, so the next turn goes on along the bounced
            // line.
            mDirection = newDirection;
            Ogre::Vector3 bounceStart(static_cast<float>(lastTile->getX()),
                static_cast<float>(lastTile->getY()), start.z);
            // Only the distance not yet flown is used: with speed 5 and a wall met after 2 tiles,
            // the new line is 3 long. It replaces the tiles still waiting from the old line.
            alive = computeDestination(bounceStart, remaining, mDirection, destination, tiles);
            if (!tiles.empty() && tiles.front() == lastTile)
                tiles.pop_front();
            continue;
        }

        // The first tile is the one the missile stands on and costs nothing. After it a straight
        // step costs 1 and a diagonal one about 1.41.
        if (lastTile != nullptr)
            remaining -= tileCentre(lastTile).distance(tileCentre(tile));
        lastTile = tile;

        // The target is tested before the creatures, so on its tile it alone is hit, and the
        // flight ends whatever hitTargetEntity does.
        if (mTargetEntity != nullptr && tile->hasEntity(mTargetEntity))
        {
            hitTargetEntity(tile, mTargetEntity);
            alive = false;
            destination.x = static_cast<float>(tile->getX());
            destination.y = static_cast<float>(tile->getY());
            break;
        }

        std::vector<Tile*> oneTile(1, tile);
        // Enemies come first, allies in a second pass if the missile may harm them. A missile
        // stopped by an enemy therefore spares the allies on the same tile.
        for (int pass = 0; pass < 2 && alive; ++pass)
        {
            const bool enemies = (pass == 0);
            if (!enemies && !mDamageAllies)
                break;
            std::vector<GameEntity*> creatures = gameMap->getVisibleCreatures(oneTile, getSeat(), enemies);
            for (GameEntity* creature : creatures)
            {
                BD_LOG_INF("missile=" + logText(getName()) + " hit creature=" + logText(creature->getName())
                    + ", on tile=" + tileText(tile));
                if (!hitCreature(tile, creature))
                {
                    destination -= mDirection * static_cast<float>(remaining);
                    alive = false;
                    break;
                }
            }
        }
    }

    // Stored before the path is handed over: a false value makes the next turns wait for the end
    // of the movement and then remove the missile.
    mIsMissileAlive = alive;
    // The path holds the bounce points in order and then the end point, so it has at least one
    // step even when the missile stays in place.
    path.emplace_back(destination.x, destination.y);
    setWalkPath("Idle", "Idle", true, true, path, false);
}

// Without an override a wall ends the flight, as it does for MissileOneHit.
bool MissileObject::wallHitNextDirection(const Ogre::Vector3& /*direction*/, Tile* /*lastTile*/,
    Ogre::Vector3& /*newDirection*/)
{
    return false;
}

bool MissileObject::hitCreature(Tile* /*tile*/, GameEntity* /*creature*/)
{
    return false;
}

void MissileObject::hitTargetEntity(Tile* /*tile*/, GameEntity* /*target*/)
{
}

std::string MissileObject::getListenerName() const
{
    return getName();
}

// Clearing the pointer also means that the destructor no longer unregisters from this entity. Any
// other entity gets true and changes nothing.
bool MissileObject::forgetIfTarget(GameEntity* entity)
{
    if (entity != mTargetEntity)
        return true;
    mTargetEntity = nullptr;
    return false;
}

bool MissileObject::notifyDead(GameEntity* entity)
{
    return forgetIfTarget(entity);
}

bool MissileObject::notifyRemovedFromGameMap(GameEntity* entity)
{
    return forgetIfTarget(entity);
}

bool MissileObject::notifyPickedUp(GameEntity* entity)
{
    return forgetIfTarget(entity);
}

// A pickup has already made the missile forget its target, so a drop is not expected here and is
// logged as an error.
bool MissileObject::notifyDropped(GameEntity* entity)
{
    BD_LOG_ERR("name=" + logText(getName()) + ", entity=" + logText(entity->getName()));
    return true;
}

void MissileObject::exportHeadersToStream(std::ostream& os) const
{
    // The number itself ends up in saved levels, so renumbering MissileObjectType would change
    // what existing ones mean.
    os << static_cast<uint32_t>(getMissileType()) << "\t";
}

void MissileObject::exportHeadersToPacket(BDPacket& os) const
{
    // What the base writes goes ahead of the type. getMissileObjectFromPacket starts at the type,
    // so its caller must have read the base's part by then.
    RenderedMovableEntity::exportHeadersToPacket(os);
    os << static_cast<uint32_t>(getMissileType());
}

void MissileObject::exportToStream(std::ostream& os) const
{
    RenderedMovableEntity::exportToStream(os);
    os << mDirection.x << "\t" << mDirection.y << "\t" << mDirection.z << "\t";
    os << (mIsMissileAlive ? 1 : 0) << "\t" << (mDamageAllies ? 1 : 0) << "\t" << (mKoOnHit ? 1 : 0) << "\t";
    os << mSpeed << "\t";
}

bool MissileObject::importFromStream(std::istream& is)
{
    if (!RenderedMovableEntity::importFromStream(is))
        return false;
    if (!(is >> mDirection.x >> mDirection.y >> mDirection.z))
        return false;
    // Without boolalpha a bool reads from 0 or 1, and any other number fails the stream, so the
    // line is refused.
    if (!(is >> mIsMissileAlive >> mDamageAllies >> mKoOnHit))
        return false;
    if (!(is >> mSpeed))
        return false;
    return true;
}

// Of its own fields the missile sends just the speed, which update needs to move it along the
// path. Direction, flags and target serve the planning in doUpkeep.
void MissileObject::exportToPacket(BDPacket& os, const Seat* seat) const
{
    RenderedMovableEntity::exportToPacket(os, seat);
    os << mSpeed;
}

void MissileObject::importFromPacket(BDPacket& is)
{
    RenderedMovableEntity::importFromPacket(is);
    if (!(is >> mSpeed))
        BD_LOG_ERR("is >> mSpeed");
}

namespace
{
MissileObject* newMissileOfType(GameMap* gameMap, uint32_t type)
{
    switch (static_cast<MissileObjectType>(type))
    {
        case MissileObjectType::oneHit:
            return new MissileOneHit(gameMap);
        case MissileObjectType::boulder:
            return new MissileBoulder(gameMap);
    }
    // Reached with a number that matches no enumerator, which the cast lets through. Callers have
    // to expect the null result.
    BD_LOG_ERR("Unknown enum value : " + Helper::toString(type));
    return nullptr;
}
}

MissileObject* MissileObject::getMissileObjectFromPacket(GameMap* gameMap, BDPacket& is)
{
    uint32_t type = 0;
    if (!(is >> type))
    {
        BD_LOG_ERR("is >> type");
        return nullptr;
    }
    MissileObject* missile = newMissileOfType(gameMap, type);
    if (missile != nullptr)
        missile->importFromPacket(is);
    return missile;
}

MissileObject* MissileObject::getMissileObjectFromStream(GameMap* gameMap, std::istream& is)
{
    uint32_t type = 0;
    if (!(is >> type))
    {
        BD_LOG_ERR("is >> type");
        // The stream has already failed, so the one-hit missile made for type 0 cannot read its
        // values either: it is deleted below and the caller gets null.
        type = 0;
    }
    MissileObject* missile = newMissileOfType(gameMap, type);
    if (missile != nullptr && !missile->importFromStream(is))
    {
        // A line that does not read gives no entity: the level reader refuses it.
        delete missile;
        return nullptr;
    }
    return missile;
}

std::string MissileObject::getMissileObjectStreamFormat()
{
    std::string format = RenderedMovableEntity::getRenderedMovableEntityStreamFormat();
    if (!format.empty())
        format += "\t";
    return "missileType\t" + format
        + "directionX\tdirectionY\tdirectionZ\tmissileAlive\tdamageAllies\tspeed\toptionalData";
}
