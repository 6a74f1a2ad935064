/*
 * Runs the life of a chicken from free through eaten or dying to its removal from the map. Each
 * upkeep on the map first settles the end states, then counts turns away from a hatchery, and last
 * lets an idle chicken peck or step to a neighbouring tile. Slapping and eating only set state;
 * the next upkeep acts on it. Slap and pick-up share canBeHandled, which also supplies the tile
 * they test for ownership.
 */
#include "entities/ChickenEntity.h"

#include "entities/Tile.h"
#include "entities/TreasuryObject.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "rooms/RoomType.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <istream>
#include <ostream>
#include <vector>

namespace
{
const std::string CHICKEN_MESH = "Chicken";
}

ChickenEntity::ChickenEntity(GameMap* gameMap, const std::string& baseName) :
    RenderedMovableEntity(gameMap, baseName, CHICKEN_MESH, 0.0f, false, 1.0f),
    mChickenState(ChickenState::free),
    mNbTurnOutsideHatchery(0),
    mNbTurnDie(0),
    mIsSlapped(false),
    mLockedEat(false)
{
}

ChickenEntity::ChickenEntity(GameMap* gameMap) :
    RenderedMovableEntity(gameMap),
    mChickenState(ChickenState::free),
    mNbTurnOutsideHatchery(0),
    mNbTurnDie(0),
    mIsSlapped(false),
    mLockedEat(false)
{
    setMeshName(CHICKEN_MESH);
}

GameEntityType ChickenEntity::getObjectType() const
{
    return GameEntityType::chickenEntity;
}

double ChickenEntity::getMoveSpeed() const
{
    return 0.4;
}

void ChickenEntity::doUpkeep()
{
    // This test must come before the one for the position tile: eatChicken has already taken the
    // chicken off its tile, so the later return would keep it from ever being removed.
    if (mChickenState == ChickenState::eaten)
    {
        removeFromGameMap();
        queueForDeletion();
        return;
    }

    if (!getIsOnPositionTile())
        return;

    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(getName()));
        return;
    }

    if (mChickenState == ChickenState::dying)
    {
        // The counter starts at 0, so five upkeeps raise it to 5 and the sixth removes the
        // chicken.
        if (mNbTurnDie >= NB_TURNS_DIE_BEFORE_REMOVE)
        {
            removeFromGameMap();
            queueForDeletion();
            return;
        }
        ++mNbTurnDie;
        return;
    }

    // A single upkeep inside a hatchery sets the count back to 0, so only consecutive turns
    // outside add up.
    const bool inHatchery = tile->checkCoveringRoomType(RoomType::hatchery);
    if (inHatchery)
        mNbTurnOutsideHatchery = 0;
    else
        ++mNbTurnOutsideHatchery;

    // With a limit of 30, the 30th upkeep in a row outside starts the death, whereas a slap starts
    // it at the next upkeep wherever the chicken stands.
    if (mIsSlapped || mNbTurnOutsideHatchery >= MAX_TURNS_OUTSIDE_HATCHERY)
    {
        mChickenState = ChickenState::dying;
        clearDestinations("Die", false, false);
        return;
    }

    if (isMoving())
        return;

    // One idle upkeep in two is spent pecking; the other looks for a tile to walk to.
    if (Random::uniformInt(1, 2) == 1)
    {
        setAnimationState("Pick", true, Ogre::Vector3::ZERO, false);
        return;
    }

    GameMap* gameMap = getGameMap();
    const int32_t x = tile->getX();
    const int32_t y = tile->getY();
    const int32_t offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    std::vector<Tile*> candidates;
    for (const auto& offset : offsets)
    {
        Tile* neighbour = gameMap->getTile(x + offset[0], y + offset[1]);
        if (neighbour == nullptr || neighbour->getFullness() > 0.0)
            continue;
        TileType type = neighbour->getType();
        // Only open ground of these three types is walked on; everything else is left out of the
        // choice.
        if (type != TileType::dirt && type != TileType::gold && type != TileType::rock)
            continue;
        // Inside a hatchery the chicken stays in it.
        if (inHatchery && neighbour->getCoveringBuilding() != tile->getCoveringBuilding())
            continue;
        candidates.push_back(neighbour);
    }

    if (candidates.empty())
        return;

    // The empty case has returned above; otherwise size() - 1 would wrap around to a huge upper
    // bound.
    uint32_t index = Random::uniformUInt(0, static_cast<uint32_t>(candidates.size() - 1));
    Tile* dest = candidates[index];
    std::vector<Ogre::Vector2> path;
    path.emplace_back(static_cast<float>(dest->getX()), static_cast<float>(dest->getY()));
    setWalkPath("Walk", "Idle", true, true, path, true);
}

void ChickenEntity::jitterDestination(Ogre::Vector2& destination)
{
    // A coordinate of 0 is left alone, so the shift cannot make it negative. A coordinate of 5
    // ends between 4.7 and 5.3, which still rounds to tile 5.
    if (destination.x > 0.0f)
        destination.x += static_cast<float>(Random::uniformDouble(-0.3, 0.3));
    if (destination.y > 0.0f)
        destination.y += static_cast<float>(Random::uniformDouble(-0.3, 0.3));
}

void ChickenEntity::correctDestination(Ogre::Vector2& destination)
{
    jitterDestination(destination);
}

bool ChickenEntity::eatChicken(GameEntity* eater)
{
    // The state changes within this call, so a second eater in the same turn gets false.
    if (mChickenState != ChickenState::free)
        return false;

    BD_LOG_INF("chicken=" + logText(getName()) + " eaten by " + logText(eater->getName()));
    removeEntityFromPositionTile();
    mChickenState = ChickenState::eaten;
    clearDestinations("Idle", true, true);
    return true;
}

bool ChickenEntity::canBeHandled(Seat* seat, Tile*& tile)
{
    if (!getIsOnPositionTile())
        return false;
    // The state is tested only on the server map; this class adds nothing of its own to packets,
    // so a client's copy is not told of it.
    if (isOnServerMap() && mChickenState != ChickenState::free)
        return false;

    tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(getName()));
        return false;
    }
    (void)seat;
    return true;
}

bool ChickenEntity::canSlap(Seat* seat)
{
    Tile* tile = nullptr;
    if (!canBeHandled(seat, tile))
        return false;

    if (mIsSlapped)
        return false;

    if (getGameMap()->isInEditorMode())
        return true;

    // Being claimed is not enough: the tile's seat must be the very seat that asks.
    return tile->isClaimedForSeat(seat) && tile->getSeat() == seat;
}

void ChickenEntity::slap()
{
    mIsSlapped = true;
}

bool ChickenEntity::tryPickup(Seat* seat)
{
    Tile* tile = nullptr;
    if (!canBeHandled(seat, tile))
        return false;

    if (getGameMap()->isInEditorMode())
        return true;

    return tile->isClaimedForSeat(seat) && tile->getSeat() == seat;
}

void ChickenEntity::pickup()
{
    // The tile is left first, while the position still names the tile the chicken is listed on.
    removeEntityFromPositionTile();
    RenderedMovableEntity::pickup();
}

bool ChickenEntity::tryDrop(Seat* seat, Tile* tile)
{
    return mapObjectTryDrop(this, seat, tile);
}

void ChickenEntity::exportToStream(std::ostream& os) const
{
    RenderedMovableEntity::exportToStream(os);
    const Ogre::Vector3& pos = getPosition();
    // The order x, y, z must match importFromStream and the column names in
    // getChickenEntityStreamFormat.
    os << pos.x << "\t" << pos.y << "\t" << pos.z << "\t";
}

bool ChickenEntity::importFromStream(std::istream& is)
{
    if (!RenderedMovableEntity::importFromStream(is))
        return false;
    // Read into a local, so a line that breaks off leaves mPosition unchanged.
    Ogre::Vector3 pos;
    if (!(is >> pos.x >> pos.y >> pos.z))
        return false;
    mPosition = pos;
    return true;
}

ChickenEntity* ChickenEntity::getChickenEntityFromPacket(GameMap* gameMap, BDPacket& is)
{
    return newFromPacket<ChickenEntity>(gameMap, is);
}

ChickenEntity* ChickenEntity::getChickenEntityFromStream(GameMap* gameMap, std::istream& is)
{
    return newFromStream<ChickenEntity>(gameMap, is);
}

std::string ChickenEntity::getChickenEntityStreamFormat()
{
    return streamFormatFollowedBy("PosX\tPosY\tPosZ");
}
