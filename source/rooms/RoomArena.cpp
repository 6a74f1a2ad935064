/*
 * Runs a ring in which creatures fight friendly bouts, and registers this room kind with the room
 * factories. A creature joins through addCreatureUsingRoom, which puts it in mFighters and makes
 * the arena its listener; it leaves through removeCreatureUsingRoom or through a notification
 * handled by dropFighter. The fights are handed out in doUpkeep, while useRoom only moves a
 * creature that is alone. Membership of mFighters and the listener link must change together, or
 * the arena would miss notices about a fighter it still points to.
 */
#include "rooms/RoomArena.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionFightFriendly.h"
#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <memory>

namespace
{
const std::string ARENA_MESH = "Room";
}

RoomArena::RoomArena(GameMap* gameMap) :
    FencedRoom(gameMap)
{
    setMeshName(ARENA_MESH);
}

RoomArena::~RoomArena() = default;

// The fence tiles are brought up to date before the inherited layout step runs, so keep this
// order.
void RoomArena::updateLayout(GameMap* gameMap)
{
    updateFenceTiles();
    FencedRoom::updateLayout(gameMap);
}

bool RoomArena::canAcceptCreature(Creature* creature)
{
    // One fighter per inner tile at most. An arena without inner tiles refuses everyone, since 0
    // >= 0 holds.
    if (mFighters.size() >= getInnerTiles().size())
        return false;
    // The limit itself is excluded: with a maximum of 10, level 9 gets in and level 10 does not.
    return creature->getLevel() < ConfigManager::getSingleton().getRoomConfigUInt32("ArenaMaxTrainingLevel");
}

bool RoomArena::addCreatureUsingRoom(Creature* creature)
{
    if (!FencedRoom::addCreatureUsingRoom(creature))
        return false;

    const std::vector<Tile*>& inner = getInnerTiles();
    Tile* tile = creature->getPositionTile();
    if (tile == nullptr || std::find(inner.begin(), inner.end(), tile) == inner.end())
        return false;

    // Appending keeps the order of admission, which settles ties when doUpkeep looks for the
    // nearest opponent.
    mFighters.push_back(creature);
    creature->addGameEntityListener(this);
    return true;
}

void RoomArena::removeCreatureUsingRoom(Creature* creature)
{
    FencedRoom::removeCreatureUsingRoom(creature);

    auto it = std::find(mFighters.begin(), mFighters.end(), creature);
    if (it == mFighters.end())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", trying to remove " + logText(creature->getName()));
        return;
    }
    // Here the arena leaves on its own initiative, so it must unregister itself; in dropFighter
    // the returned false does that.
    creature->removeGameEntityListener(this);
    mFighters.erase(it);
}

bool RoomArena::useRoom(Creature* user, bool forced)
{
    Creature& creature = *user;
    (void)forced;
    // With two or more in the ring, doUpkeep supplies the fights and no stroll is wanted.
    if (mFighters.size() >= 2)
        return false;

    // Alone in the ring: a stroll to a random inner tile.
    const std::vector<Tile*>& inner = getInnerTiles();
    // This check also protects the draw below: with no tiles, size() - 1 would wrap round to a
    // huge unsigned index.
    if (inner.empty())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature.getName()));
        return false;
    }
    Tile* tile = inner[Random::uniformUInt(0, static_cast<uint32_t>(inner.size()) - 1)];
    if (!creature.setDestination(tile))
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature.getName()) + ", tile="
            + Tile::displayAsString(tile));
    }
    return false;
}

void RoomArena::doUpkeep()
{
    FencedRoom::doUpkeep();
    if (numCoveredTiles() == 0)
        return;

    std::vector<Creature*> knockedOut;
    for (Creature* fighter : mFighters)
    {
        if (fighter->isKo())
            knockedOut.push_back(fighter);
    }
    // A fight needs a pair, so a lone fighter is left to useRoom.
    if (mFighters.size() < 2)
        return;

    // Pushing a fight never changes the ring; a copy keeps the loop safe all the same.
    const std::vector<Creature*> fighters = mFighters;
    for (Creature* creature : fighters)
    {
        // A fight already on the stack is kept; without this test another one would pile up at
        // each upkeep.
        if (creature->isActionInList(CreatureActionType::fightFriendly))
            continue;

        Tile* myTile = creature->getPositionTile();
        if (myTile == nullptr)
        {
            BD_LOG_ERR("room=" + logText(getName()) + ", creatureName=" + logText(creature->getName()) + ", position="
                + Helper::toString(creature->getPosition()));
            continue;
        }

        // Linear search for the nearest other fighter that is not knocked out and stands on a
        // tile.
        Creature* opponent = nullptr;
        double bestDistance = 0.0;
        for (Creature* other : fighters)
        {
            if (other == creature || std::find(knockedOut.begin(), knockedOut.end(), other) != knockedOut.end())
                continue;
            Tile* otherTile = other->getPositionTile();
            if (otherTile == nullptr)
            {
                BD_LOG_ERR("room=" + logText(getName()) + ", creatureName=" + logText(other->getName()) + ", position="
                    + Helper::toString(other->getPosition()));
                continue;
            }
            const int32_t dx = otherTile->getX() - myTile->getX();
            const int32_t dy = otherTile->getY() - myTile->getY();
            // The squared distance ranks tiles as the true one does, without a square root:
            // offsets (3, 4) give 25 and beat (5, 1) with 26.
            const double distance = static_cast<double>(dx * dx + dy * dy);
            // The strict comparison lets the earlier admitted fighter win a tie.
            if (opponent == nullptr || distance < bestDistance)
            {
                opponent = other;
                bestDistance = distance;
            }
        }

        // Reached when all the others are knocked out or have no tile, for example when one of two
        // fighters is down.
        if (opponent == nullptr)
        {
            BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature->getName()));
            continue;
        }
        creature->pushAction(
            std::make_unique<CreatureActionFightFriendly>(*creature, opponent, true, getCoveredTiles(), false));
    }
}

// Shifts the object 0.3 from the tile's position towards the wall and turns it to match. For a
// wallMinusX spot on tile (12, 7) the object stands at (11.7, 7), rotated by 90.
BuildingObject* RoomArena::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    float x = static_cast<float>(tile->getX());
    float y = static_cast<float>(tile->getY());
    float rotation = 0.0f;
    switch (place)
    {
    case ActiveSpotPlace::wallPlusY:
        y += 0.3f;
        rotation = 0.0f;
        break;
    case ActiveSpotPlace::wallMinusY:
        y -= 0.3f;
        rotation = 180.0f;
        break;
    case ActiveSpotPlace::wallMinusX:
        x -= 0.3f;
        rotation = 90.0f;
        break;
    case ActiveSpotPlace::wallPlusX:
        x += 0.3f;
        rotation = 270.0f;
        break;
    default:
        // Central spots get no object.
        return nullptr;
    }
    // Either mesh is picked at random for each new spot.
    const std::string mesh = Random::uniformInt(1, 2) == 2 ? "WeaponShield2" : "WeaponShield1";
    return new BuildingObject(getGameMap(), *this, mesh, tile, x, y, 0.0f, rotation, false, 1.0f, std::string(), true);
}

void RoomArena::absorbRoom(Room* r)
{
    // This test is what makes the static_cast further down valid, so it has to come first.
    if (r->getType() != getType())
    {
        BD_LOG_ERR("Trying to merge incompatible rooms: " + logText(getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(getType()) + ", with " + logText(r->getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(r->getType()));
        return;
    }

    FencedRoom::absorbRoom(r);

    RoomArena* other = static_cast<RoomArena*>(r);
    if (!other->mFighters.empty())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", roomAbs=" + logText(other->getName()) + ", creature="
            + Helper::toString(static_cast<uint32_t>(other->mFighters.size())));
    }
}

bool RoomArena::dropFighter(GameEntity* entity)
{
    // Compares by identity, so any entity may be passed; one that is not in the ring leaves the
    // list untouched.
    auto it = std::find(mFighters.begin(), mFighters.end(), entity);
    if (it == mFighters.end())
        return true;
    // No removeGameEntityListener here: the false returned below makes the entity drop the link
    // itself.
    mFighters.erase(it);
    return false;
}

bool RoomArena::notifyDead(GameEntity* entity)
{
    return dropFighter(entity);
}

bool RoomArena::notifyRemovedFromGameMap(GameEntity* entity)
{
    return dropFighter(entity);
}

bool RoomArena::notifyPickedUp(GameEntity* entity)
{
    return dropFighter(entity);
}

// A picked up fighter has already left the ring and lost its listener, so a drop is not expected
// here. It is logged, and true keeps the link as it is.
bool RoomArena::notifyDropped(GameEntity* entity)
{
    BD_LOG_ERR("name=" + logText(getName()) + ", entity=" + logText(entity->getName()));
    return true;
}

namespace
{
class RoomArenaFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::arena; }
    TileVisual getTileVisual() const override { return TileVisual::arenaRoom; }
    const std::string& getName() const override
    {
        // Static because the method returns a reference, which must outlive the call.
        static const std::string name = "Arena";
        return name;
    }
    const std::string& getNameReadable() const override
    {
        static const std::string name = "Arena room";
        return name;
    }
    int32_t getCostPerTile() const override
    {
        return ConfigManager::getSingleton().getRoomConfigInt32("ArenaCostPerTile");
    }
    Room* createRoom(GameMap* gameMap) const override { return new RoomArena(gameMap); }
};

// Being at namespace scope, this object is constructed during static initialisation, so no
// explicit call is needed to register the arena.
RoomFactoryRegistration<RoomArenaFactory> registration;
}
