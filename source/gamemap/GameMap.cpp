/*
 * Fills, edits and tears down a map, and keeps the lists other code walks. loadLevel puts the
 * configured definitions and one seat in place before the level file is read; initTeamIds then
 * sizes the tiles' flood-fill tables, and createAllEntities finishes the entities. An entity dies
 * in two steps: it is taken off its list and queued, and processDeletionQueue deletes it later.
 * The server flag selects the update lists in use, the work of createAllEntities and whether base
 * definitions are deleted with the map. clearAllGameMap brings a game map back to an empty state,
 * so that one object can serve several levels.
 */
#include "gamemap/GameMap.h"

#include "ai/AIManager.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/GameEntityType.h"
#include "entities/GameEntity.h"
#include "entities/MapLight.h"
#include "entities/MovableGameEntity.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "entities/Weapon.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/MapHandler.h"
#include "goals/Goal.h"
#include "rooms/Room.h"
#include "spells/Spell.h"
#include "traps/Trap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <ostream>

// The server flag is const and fixed here, because addActiveObject, addClientUpkeepEntity and
// clearCreatureDefinitions decide by it what to list and what to delete. It must not change during
// the map's life.
GameMap::GameMap(bool isServerGameMap, GameMapType gameMapType) :
    TileContainer(isServerGameMap ? 15 : 0),
    mIsServerGameMap(isServerGameMap),
    mGameMapType(gameMapType)
{
    // Only the server asks for visible tiles; its tiles tell it of every change to what they let through.
    setSightGridKept(isServerGameMap);
}

GameMap::~GameMap()
{
    // On a map that is not a game map this only clears the computer keepers and returns, so the
    // steps below do the freeing for that kind. On a game map they find most of the work done.
    clearAllGameMap();
    // The tiles leave the map while it still exists (a lava tile leaves the active objects).
    freeMapMemory(static_cast<EntityNotificationReason>(mGameMapType));
    // clearAllGameMap returned before its own passes over the queue unless this is a game map; for
    // the other kinds this is the pass that deletes what waits there.
    processDeletionQueue();
    // Goals still owned (clearAll deleted them already in the usual case).
    for (Goal* goal : mGoalsForAllSeats)
        delete goal;
    mGoalsForAllSeats.clear();
}

void GameMap::clearAll()
{
    clearAllGameMap();
}

Ogre::Vector2 GameMap::getPositionOffset() const
{
    return Ogre::Vector2(0.0f, 0.0f);
}

std::string GameMap::serverStr() const
{
    if (mIsServerGameMap)
        return "SERVER - ";
    return "CLIENT (" + mLocalPlayerNick + ") - ";
}

bool GameMap::isInEditorMode() const
{
    if (mIsServerGameMap)
    {
        const BDServer* server = BDServer::getSingletonPtr();
        // A server map without a BDServer object answers false instead of failing.
        return server != nullptr && server->getServerMode() == ServerMode::editor;
    }
    return mClientEditorMode;
}

// Works in a fixed order: keepers, entities, tiles, goals, seats, players, then counters and
// texts. A new step belongs before the deletion of whatever it still reads.
void GameMap::clearAllGameMap()
{
    // Stands before the type test, so it runs for every kind of map.
    clearAIList();
    if (mGameMapType != GameMapType::gameMap)
        return;

    removeAllCreatures();
    clearCreatureDefinitions();
    clearWeapons();
    removeAllTraps(false);

    // With true, removeAndQueueAll hands EntityNotificationReason::gameMap to queueForDeletion;
    // false would hand it draggableTileContainer.
    removeAndQueueAll(mMapLights, true);

    removeAllRooms();
    removeAllRenderedMovableEntities(true);
    removeAllSpells();

    // First pass: the queued entities are deleted while the tiles are still there.
    processDeletionQueue();

    freeMapMemory(EntityNotificationReason::gameMap);

    // Second pass: takes what the deletions of the first one or the freeing of the tiles have
    // queued since.
    processDeletionQueue();

    // One Goal object given to all seats is listed by each of them, so the seats drop their goals
    // first and the map then deletes each shared goal once, through its own list.
    for (Seat* seat : mSeats)
    {
        seat->clearUncompleteGoals();
        seat->clearCompletedGoals();
    }
    for (Goal* goal : mGoalsForAllSeats)
        delete goal;
    mGoalsForAllSeats.clear();

    for (Seat* seat : mSeats)
        delete seat;
    mSeats.clear();
    // The winners point to seats deleted just above, and the local player may be one of those
    // deleted just below, so neither pointer may outlive this step.
    mWinnerSeats.clear();
    mLocalPlayer = nullptr;
    clearPlayers();

    mLocalPlayerNick = "You";
    // The same value as in a newly made map. The name counters below restart as well, so the first
    // light named in the next level is Map_light_1 unless that name is taken.
    mTurnNumber = -1;
    mUniqueNumberCreature = 0;
    mUniqueNumberRoom = 0;
    mUniqueNumberRenderedMovableEntity = 0;
    mUniqueNumberTrap = 0;
    mUniqueNumberMapLight = 0;
    mLastFloodFillColor = 0;
    mIsFOWActivated = true;
    mTimePayDay = 0.0f;
    // The level's file name and texts go with it. A level file may leave a text out, and the
    // reader keeps what the map holds for it: the server's map serves one level after the
    // other, and a new level without a description would show the last level's.
    mLevelFileName.clear();
    mLevelName.clear();
    mLevelDescription.clear();
    mLevelMusicFile.clear();
    mLevelFightMusicFile.clear();
    mTileSetName.clear();

    // The entities were expected to take themselves off the update lists on their way out. A
    // leftover is logged by name and its pointer dropped; nothing is deleted here.
    if (!mActiveObjects.empty())
    {
        BD_LOG_ERR("mActiveObjects not empty size=" + Helper::toString(static_cast<uint32_t>(mActiveObjects.size())));
        for (GameEntity* entity : mActiveObjects)
            BD_LOG_ERR("entity not removed=" + logText(entity->getName()));
        mActiveObjects.clear();
    }
    if (!mAnimatedObjects.empty())
    {
        BD_LOG_ERR("mAnimatedObjects not empty size="
            + Helper::toString(static_cast<uint32_t>(mAnimatedObjects.size())));
        for (MovableGameEntity* entity : mAnimatedObjects)
            BD_LOG_ERR("entity not removed=" + logText(entity->getName()));
        mAnimatedObjects.clear();
    }
    // processDeletionQueue leaves alone what its own deletions queue, so entities queued during
    // the second pass show up here.
    if (!mEntitiesToDelete.empty())
    {
        BD_LOG_ERR("mEntitiesToDelete not empty size="
            + Helper::toString(static_cast<uint32_t>(mEntitiesToDelete.size())));
        for (GameEntity* entity : mEntitiesToDelete)
            BD_LOG_ERR("entity not removed=" + logText(entity->getName()));
        mEntitiesToDelete.clear();
    }
    if (!mGameEntityClientUpkeep.empty())
    {
        BD_LOG_ERR("mGameEntityClientUpkeep not empty size="
            + Helper::toString(static_cast<uint32_t>(mGameEntityClientUpkeep.size())));
        for (GameEntity* entity : mGameEntityClientUpkeep)
            BD_LOG_ERR("entity not removed=" + logText(entity->getName()));
        mGameEntityClientUpkeep.clear();
    }

    mEverVisitedTiles.clear();
    // clear() keeps the capacity. The largest table has 1024 x 1024 x 64 = 67,108,864 entries,
    // about 8 MiB at one bit each, so the memory is asked back.
    mEverVisitedTiles.shrink_to_fit();
    // With the sizes at 0, setTileEverVisited and isTileEverVisited turn down every tile before
    // they index the empty table.
    mEverVisitedSizeX = 0;
    mEverVisitedSizeY = 0;
    mEverVisitedNbBits = 0;
    mEverVisitedSeatIds.clear();
}

// ---- Entity registry ---------------------------------------------------------------------

void GameMap::addRenderedMovableEntity(RenderedMovableEntity* obj)
{
    BD_LOG_INF(serverStr() + "Adding rendered object " + logText(obj->getName()) + ",MeshName="
        + logText(obj->getMeshName()));
    mRenderedMovableEntities.add(obj);
}

// Only takes the object off the list. Deleting it is a separate step through
// queueEntityForDeletion.
void GameMap::removeRenderedMovableEntity(RenderedMovableEntity* obj)
{
    BD_LOG_INF(serverStr() + "Removing rendered object " + logText(obj->getName()) + ",MeshName="
        + logText(obj->getMeshName()));
    if (!mRenderedMovableEntities.remove(obj))
        BD_LOG_ERR("obj name=" + logText(obj->getName()));
}

void GameMap::addMapLight(MapLight* mapLight)
{
    BD_LOG_INF(serverStr() + "Adding MapLight " + logText(mapLight->getName()));
    mMapLights.add(mapLight);
}

void GameMap::removeMapLight(MapLight* mapLight)
{
    BD_LOG_INF(serverStr() + "Removing MapLight " + logText(mapLight->getName()));
    if (!mMapLights.remove(mapLight))
        BD_LOG_ERR("MapLight name=" + logText(mapLight->getName()));
}

// ---- Update lists ------------------------------------------------------------------------

void GameMap::addActiveObject(GameEntity* entity)
{
    // Does nothing on a client's map, so a caller need not ask which side it is on.
    if (!mIsServerGameMap)
        return;
    // Appended without a look for duplicates. removeActiveObject takes out one entry a call, so an
    // entity added twice has to be removed twice.
    mActiveObjects.push_back(entity);
}

void GameMap::removeActiveObject(GameEntity* entity)
{
    if (!mIsServerGameMap)
        return;
    // The search is linear and the erase keeps the order of the remaining entities.
    if (!removeFirst(mActiveObjects, entity))
        BD_LOG_ERR("ActiveObject name=" + logText(entity->getName()));
}

void GameMap::addAnimatedObject(MovableGameEntity* entity)
{
    mAnimatedObjects.add(entity);
}

void GameMap::removeAnimatedObject(MovableGameEntity* entity)
{
    mAnimatedObjects.remove(entity);
}

void GameMap::addClientUpkeepEntity(GameEntity* entity)
{
    if (mIsServerGameMap)
        return;
    mGameEntityClientUpkeep.push_back(entity);
}

void GameMap::removeClientUpkeepEntity(GameEntity* entity)
{
    if (mIsServerGameMap)
        return;
    removeFirst(mGameEntityClientUpkeep, entity);
}

void GameMap::removeAllRenderedMovableEntities(bool destroyMesh)
{
    removeAndQueueAll(mRenderedMovableEntities, destroyMesh);
}

// ---- Deferred deletion -------------------------------------------------------------------

void GameMap::queueEntityForDeletion(GameEntity* entity)
{
    // An entity may be queued only once, since entries are not compared and processDeletionQueue
    // deletes each one. Until that pass the pointer stays valid, which lets a caller finish a walk
    // that still holds it.
    mEntitiesToDelete.push_back(entity);
}

void GameMap::processDeletionQueue()
{
    // Deleting an entity may queue others; take the list first so that those wait for the
    // next pass instead of invalidating this one.
    std::vector<GameEntity*> entities;
    // If A is queued and its destructor queues B, this call deletes A and leaves B in
    // mEntitiesToDelete; the next call deletes B.
    entities.swap(mEntitiesToDelete);
    for (GameEntity* entity : entities)
        delete entity;
}

// ---- Seats, players, goals ---------------------------------------------------------------

bool GameMap::addSeat(Seat* seat)
{
    if (seat == nullptr)
    {
        BD_LOG_ERR("unexpected null seat");
        return false;
    }
    // Seat ids are kept unique, so a walk by id such as nextSeatId may stop at its first match.
    for (const Seat* other : mSeats)
    {
        if (other->getId() == seat->getId())
        {
            BD_LOG_ERR("Duplicated seat id=" + Helper::toString(seat->getId()));
            return false;
        }
    }
    mSeats.push_back(seat);
    // Without a ConfigManager the seat keeps the colour value it came with; this is not a reason
    // to refuse it.
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        seat->setColorValue(config->getSeatColor(seat->getColorId()));
    // Catches up on the goals given out before this seat came. With addGoalForAllSeats the result
    // is the same whichever is called first.
    for (Goal* goal : mGoalsForAllSeats)
        seat->addGoal(goal);
    return true;
}

bool GameMap::addPlayer(Player* player)
{
    // No duplicate check: clearPlayers deletes each entry, so a player may be added only once.
    mPlayers.push_back(player);
    BD_LOG_INF(serverStr() + "Added player: " + logText(player->getNickname()));
    return true;
}

// Leaves mLocalPlayer as it is. clearAllGameMap sets it to null beforehand, and any other caller
// must do so too when the local player is in the list.
void GameMap::clearPlayers()
{
    for (Player* player : mPlayers)
        delete player;
    mPlayers.clear();
}

void GameMap::addGoalForAllSeats(Goal* goal)
{
    for (Seat* seat : mSeats)
        seat->addGoal(goal);
    mGoalsForAllSeats.push_back(goal);
}

int32_t GameMap::nextSeatId(int32_t seatId) const
{
    if (mSeats.empty())
        return -1;
    // The loop stops before the last seat, so the last id and an unknown one both fall through to
    // the first seat. With the ids 0, 2, 5: 2 gives 5, 5 gives 0 and 7 gives 0.
    for (size_t i = 0; i + 1 < mSeats.size(); ++i)
    {
        if (mSeats[i]->getId() == seatId)
            return mSeats[i + 1]->getId();
    }
    return mSeats.front()->getId();
}

// ---- Ever-visited tiles ------------------------------------------------------------------

bool GameMap::allocateSeatTileFlags(int32_t width, int32_t height, uint32_t nbBits)
{
    // The old table goes before the arguments are checked, so a refused size leaves an empty table
    // and not the previous level's marks.
    mEverVisitedTiles.clear();
    mEverVisitedSeatIds.clear();
    mEverVisitedSizeX = 0;
    mEverVisitedSizeY = 0;
    mEverVisitedNbBits = 0;
    if (width < 1 || height < 1 || width > MAX_MAP_SIZE || height > MAX_MAP_SIZE || nbBits < 1
        || nbBits > MAX_SEAT_BITS)
    {
        BD_LOG_ERR("Failed to allocate map memory");
        return false;
    }
    // One entry for each tile and bit: 4 x 3 tiles with 2 bits take 24. The factors are widened to
    // size_t before they are multiplied, and the limits above bound the product.
    mEverVisitedTiles.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * nbBits, false);
    mEverVisitedSizeX = width;
    mEverVisitedSizeY = height;
    mEverVisitedNbBits = nbBits;
    return true;
}

bool GameMap::setTileEverVisited(int32_t seatId, int32_t x, int32_t y)
{
    if (seatId < 0 || x < 0 || y < 0 || x >= mEverVisitedSizeX || y >= mEverVisitedSizeY)
        return false;
    auto it = std::find(mEverVisitedSeatIds.begin(), mEverVisitedSeatIds.end(), seatId);
    // Taken before the push_back below, which may invalidate the iterator. For a new id the
    // distance equals the list's size, which is exactly the position the id is about to get.
    size_t bit = static_cast<size_t>(it - mEverVisitedSeatIds.begin());
    if (it == mEverVisitedSeatIds.end())
    {
        // Each tile has mEverVisitedNbBits entries, so one id more would write into the next
        // tile's entries.
        if (mEverVisitedSeatIds.size() >= mEverVisitedNbBits)
            return false;
        mEverVisitedSeatIds.push_back(seatId);
    }
    // Tiles run x major, with the bits of one tile side by side. With a height of 3 and 2 bits,
    // tile (2, 1) and bit 1 give (2 * 3 + 1) * 2 + 1 = 15.
    size_t index = (static_cast<size_t>(x) * static_cast<size_t>(mEverVisitedSizeY) + static_cast<size_t>(y))
        * mEverVisitedNbBits + bit;
    mEverVisitedTiles[index] = true;
    return true;
}

bool GameMap::isTileEverVisited(int32_t seatId, int32_t x, int32_t y) const
{
    if (seatId < 0 || x < 0 || y < 0 || x >= mEverVisitedSizeX || y >= mEverVisitedSizeY)
        return false;
    auto it = std::find(mEverVisitedSeatIds.begin(), mEverVisitedSeatIds.end(), seatId);
    // An id without a bit has never marked a tile. Asking does not give it one, so queries use up
    // no bits.
    if (it == mEverVisitedSeatIds.end())
        return false;
    size_t bit = static_cast<size_t>(it - mEverVisitedSeatIds.begin());
    // Must stay the same formula as in setTileEverVisited, or marks are read from other tiles or
    // seats.
    size_t index = (static_cast<size_t>(x) * static_cast<size_t>(mEverVisitedSizeY) + static_cast<size_t>(y))
        * mEverVisitedNbBits + bit;
    return mEverVisitedTiles[index];
}

// ---- Definitions ---------------------------------------------------------------------------

void GameMap::addCreatureDefinition(CreatureDefinition* def)
{
    // Appended even when the class name is already there. The look-ups by name return the first
    // match, so a later pair of the same name is reached only by index.
    mCreatureDefinitions.emplace_back(def, nullptr);
}

void GameMap::addWeapon(Weapon* weapon)
{
    mWeapons.emplace_back(weapon, nullptr);
}

void GameMap::clearCreatureDefinitions()
{
    for (auto& pair : mCreatureDefinitions)
    {
        // Pairs without an override hold null here, and deleting null does nothing.
        delete pair.second;
        if (!mIsServerGameMap)
            delete pair.first;
    }
    mCreatureDefinitions.clear();
}

void GameMap::clearWeapons()
{
    // Pointers handed out by getWeapon, getWeaponByName or getWeaponForEdit may dangle after this,
    // since overrides are deleted on both sides.
    for (auto& pair : mWeapons)
    {
        delete pair.second;
        if (!mIsServerGameMap)
            delete pair.first;
    }
    mWeapons.clear();
}

void GameMap::exportCreatureDefinitionOverrides(std::ostream& file) const
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    // Static because configured is a reference and may be bound to it: without a ConfigManager the
    // comparison runs against an empty table.
    static const CreatureDefinitionTable noDefinitions;
    const CreatureDefinitionTable& configured = config != nullptr ? config->getCreatureDefinitions() : noDefinitions;
    for (const auto& pair : mCreatureDefinitions)
    {
        if (pair.second == nullptr)
            continue;
        // The base is null for a class that getCreatureDefinitionForEdit made from its name alone,
        // so the writer has to cope with a missing base.
        CreatureDefinition::writeCreatureDefinitionDiff(pair.first, pair.second, file, configured);
    }
}

void GameMap::exportWeaponOverrides(std::ostream& file) const
{
    for (const auto& pair : mWeapons)
    {
        if (pair.second == nullptr)
            continue;
        // As with the creature classes, the base is null for a weapon only the level defines.
        Weapon::writeWeaponDiff(pair.first, pair.second, file);
    }
}

// Copies on first edit: an override already there is returned, a bare base is copied into its
// pair, and an unknown name gets a new pair. The map owns the result, which lives until
// clearCreatureDefinitions.
CreatureDefinition* GameMap::getCreatureDefinitionForEdit(const std::string& className)
{
    for (auto& pair : mCreatureDefinitions)
    {
        if (pair.second != nullptr)
        {
            if (pair.second->getClassName() == className)
                return pair.second;
            // Once a pair has an override, its base name no longer counts.
            // getCreatureDefinitionByName follows the same rule, so both find the same pair.
            continue;
        }
        if (pair.first != nullptr && pair.first->getClassName() == className)
        {
            // The copy keeps the base unchanged, which on the server is the configuration's own
            // object. It goes into the existing pair, so the indexes used by getCreatureDefinition
            // do not move.
            pair.second = new CreatureDefinition(*pair.first);
            return pair.second;
        }
    }
    CreatureDefinition* def = new CreatureDefinition(className);
    // A null base marks a class without a configured counterpart. Appending leaves the earlier
    // indexes alone.
    mCreatureDefinitions.emplace_back(nullptr, def);
    return def;
}

Weapon* GameMap::getWeaponForEdit(const std::string& weaponName)
{
    for (auto& pair : mWeapons)
    {
        if (pair.second != nullptr)
        {
            if (pair.second->getName() == weaponName)
                return pair.second;
            continue;
        }
        if (pair.first != nullptr && pair.first->getName() == weaponName)
        {
            // Same scheme as for creature classes: the edit goes to a copy in the same pair and
            // the base stays as it was.
            pair.second = new Weapon(*pair.first);
            return pair.second;
        }
    }
    // A weapon only the level defines: the name, empty texts and zero values.
    Weapon* weapon = new Weapon();
    // The new weapon is filled through its packet form, so number, order and type must fit what
    // importFromPacket reads: three strings, the name first, then six doubles. A field added to
    // that reader must be added here.
    BDPacket fields;
    fields << weaponName << std::string() << std::string();
    for (int i = 0; i < 6; ++i)
        fields << 0.0;
    Weapon::importFromPacket(fields, *weapon);
    mWeapons.emplace_back(nullptr, weapon);
    return weapon;
}

const CreatureDefinition* GameMap::getCreatureDefinitionByName(const std::string& name) const
{
    for (const auto& pair : mCreatureDefinitions)
    {
        // The override hides its base entirely. If it carries another name, the base's name is no
        // longer found.
        const CreatureDefinition* def = pair.second != nullptr ? pair.second : pair.first;
        if (def != nullptr && def->getClassName() == name)
            return def;
    }
    return nullptr;
}

const Weapon* GameMap::getWeaponByName(const std::string& name) const
{
    for (const auto& pair : mWeapons)
    {
        const Weapon* weapon = pair.second != nullptr ? pair.second : pair.first;
        if (weapon != nullptr && weapon->getName() == name)
            return weapon;
    }
    return nullptr;
}

const CreatureDefinition* GameMap::getCreatureDefinition(int32_t index) const
{
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (index < 0 || static_cast<size_t>(index) >= mCreatureDefinitions.size())
    {
        BD_LOG_ERR("index=" + Helper::toString(index));
        return nullptr;
    }
    const auto& pair = mCreatureDefinitions[static_cast<size_t>(index)];
    // A pair made by addCreatureDefinition or getCreatureDefinitionForEdit has at least one side
    // set; the override wins where both are.
    return pair.second != nullptr ? pair.second : pair.first;
}

const Weapon* GameMap::getWeapon(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mWeapons.size())
    {
        BD_LOG_ERR("index=" + Helper::toString(index));
        return nullptr;
    }
    const auto& pair = mWeapons[static_cast<size_t>(index)];
    return pair.second != nullptr ? pair.second : pair.first;
}

// ---- Unique names --------------------------------------------------------------------------

std::string GameMap::nextUniqueNameRenderedMovableEntity(const std::string& baseName)
{
    std::string entityName;
    do
    {
        // Counts up before use, so the first number is 1. The loop steps over names already
        // listed: with number 1 taken for this base name, the counter goes 1, 2 and the name ends
        // in _2. One counter serves all base names, so two calls in a row never give the same
        // name, even before the first object is added.
        ++mUniqueNumberRenderedMovableEntity;
        entityName = "RenderedMovableEntity_" + baseName + "_" + Helper::toString(mUniqueNumberRenderedMovableEntity);
    } while (getRenderedMovableEntity(entityName) != nullptr);
    return entityName;
}

std::string GameMap::nextUniqueNameMapLight()
{
    std::string entityName;
    do
    {
        // The same scheme with a counter of its own. Only lights already in the map are checked;
        // the counter keeps apart names handed out but not yet added.
        ++mUniqueNumberMapLight;
        entityName = "Map_light_" + Helper::toString(mUniqueNumberMapLight);
    } while (getMapLightByName(entityName) != nullptr);
    return entityName;
}

// ---- Level set-up and game start -----------------------------------------------------------

bool GameMap::loadLevel(const std::string& levelFilepath, std::string* refusal)
{
    // The pairs are appended below, so without this a second load would list every definition
    // twice.
    clearCreatureDefinitions();
    clearWeapons();
    // These go in before the level is read: getCreatureDefinitionForEdit and getWeaponForEdit then
    // find a base to copy, and do not start from a bare name.
    if (const ConfigManager* config = ConfigManager::getSingletonPtr())
    {
        // The map holds the configuration's definitions without owning them (server map).
        for (const auto& entry : config->getCreatureDefinitions())
            mCreatureDefinitions.emplace_back(entry.second, nullptr);
        for (const Weapon* weapon : config->getWeapons())
            mWeapons.emplace_back(weapon, nullptr);
    }

    // Added before the file is read, so it has its id first; a later seat with the same id is
    // refused by addSeat.
    Seat* rogueSeat = Seat::createRogueSeat(this);
    if (!addSeat(rogueSeat))
    {
        BD_LOG_ERR("Couldn't add rogue seat");
        // addSeat takes ownership only when it returns true, so a refused seat is still ours to
        // delete.
        delete rogueSeat;
    }

    // On a refusal the definitions and seats added so far stay in the map, and mLevelFileName is
    // not set to this path.
    if (!MapHandler::readGameMapFromFile(levelFilepath, *this, refusal))
        return false;

    // A level saved before its author placed the seats' starts: the cameras start over the
    // dungeons rather than in a corner of the map.
    for (Seat* seat : mSeats)
        seat->placeStartIfUnset(*this);

    mLevelFileName = levelFilepath;
    return true;
}

bool GameMap::createNewMap(int32_t sizeX, int32_t sizeY)
{
    // Tests the upper limit only, and a side of exactly MAX_MAP_SIZE passes. Other sizes are left
    // to allocateMapMemory, whose refusal ends the call too.
    if (sizeX > MAX_MAP_SIZE || sizeY > MAX_MAP_SIZE)
    {
        BD_LOG_ERR("Invalid map size given, xSize=" + Helper::toString(sizeX) + ", ySize=" + Helper::toString(sizeY));
        return false;
    }
    if (!allocateMapMemory(sizeX, sizeY))
        return false;

    for (int32_t jj = 0; jj < sizeY; ++jj)
    {
        for (int32_t ii = 0; ii < sizeX; ++ii)
        {
            Tile* tile = new Tile(this, ii, jj, TileType::dirt, 100.0);
            tile->setName(Tile::buildName(ii, jj));
            // A tile that addTile turns down has no owner but this loop.
            if (!addTile(tile))
                delete tile;
        }
    }

    mTurnNumber = -1;
    return true;
}

void GameMap::setAllTilesPosition()
{
    for (int32_t ii = 0; ii < getMapSizeX(); ++ii)
    {
        for (int32_t jj = 0; jj < getMapSizeY(); ++jj)
        {
            Tile* tile = getTile(ii, jj);
            if (tile == nullptr)
                continue;
            tile->setPosition(Ogre::Vector3(static_cast<float>(ii), static_cast<float>(jj), 0.0f));
        }
    }
}

void GameMap::setAllNeighbors()
{
    for (int32_t ii = 0; ii < getMapSizeX(); ++ii)
    {
        for (int32_t jj = 0; jj < getMapSizeY(); ++jj)
        {
            Tile* tile = getTile(ii, jj);
            if (tile == nullptr)
                continue;
            // The value stays the same, so the call matters only for what setFullness does besides
            // storing it. It comes before the tile is linked to its neighbours.
            tile->setFullness(tile->getFullness());
            linkNeighbours(tile);
        }
    }
}

void GameMap::initTeamIds()
{
    mTeamIds.clear();
    // Index 0 is reserved for team 0, even when no seat has that team. With the seats 1, 2, 3 in
    // the teams 1, 2, 1 the list becomes 0, 1, 2 and the seats get the indexes 1, 2, 1.
    mTeamIds.push_back(0);
    for (Seat* seat : mSeats)
    {
        // The seat with id 0 is not numbered here and keeps the team index it has.
        if (seat->getId() == 0)
            continue;
        auto it = std::find(mTeamIds.begin(), mTeamIds.end(), seat->getTeamId());
        if (it == mTeamIds.end())
        {
            mTeamIds.push_back(seat->getTeamId());
            // push_back may have moved the list, so the iterator is taken anew before the index is
            // computed from it.
            it = mTeamIds.end() - 1;
        }
        seat->setTeamIndex(static_cast<uint32_t>(it - mTeamIds.begin()));
    }

    uint32_t nbTeams = static_cast<uint32_t>(mTeamIds.size());
    // Runs after the seat loop because the table size needs the final team count, and before
    // enableFloodFill, which computes the colours in those tables. A change of teams needs the
    // whole method again.
    for (int32_t ii = 0; ii < getMapSizeX(); ++ii)
    {
        for (int32_t jj = 0; jj < getMapSizeY(); ++jj)
        {
            Tile* tile = getTile(ii, jj);
            if (tile != nullptr)
                tile->allocateFloodFill(nbTeams);
        }
    }

    enableFloodFill();
}

void GameMap::createAllEntities()
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    // Without a configuration the tile set pointers keep their values; while mTileSet is null,
    // getNeighbourMask answers 0.
    if (config != nullptr)
    {
        mTileSet = config->getTileSet(mTileSetName);
        mTileSetHighMap = config->getTileSetHighMap(mTileSetName);
    }
    const CreatureDefinition* defaultWorker = config != nullptr ? config->getCreatureDefinitionDefaultWorker() : nullptr;

    if (mIsServerGameMap)
    {
        // Here and below, entities are given the position they already have. The stored value does
        // not change; the call is for what setPosition does beyond that.
        for (RenderedMovableEntity* entity : mRenderedMovableEntities)
            entity->setPosition(entity->getPosition());
        for (Room* room : mRooms)
            room->updateLayout(this);
        for (Spell* spell : mSpells)
            spell->setPosition(spell->getPosition());
        for (Trap* trap : mTraps)
            trap->updateLayout();
        // Creatures come after the rooms and traps have been laid out, and each gets its
        // definition before it is placed.
        for (Creature* creature : mCreatures)
        {
            creature->setupDefinition(*this, defaultWorker);
            creature->setPosition(creature->getPosition());
        }
        // A level's light stands on no tile, so no visibility pass would ever send it; every
        // seat sees it from the start.
        for (MapLight* mapLight : mMapLights)
            mapLight->notifySeatsWithVision(mSeats, EntityNotificationReason::gameMap);
    }
    else
    {
        // On a client the tiles' scene objects are made first, then those of the entities.
        for (int32_t jj = 0; jj < getMapSizeY(); ++jj)
        {
            for (int32_t ii = 0; ii < getMapSizeX(); ++ii)
            {
                Tile* tile = getTile(ii, jj);
                if (tile != nullptr)
                    tile->createMesh(static_cast<EntityNotificationReason>(mGameMapType));
            }
        }
        for (RenderedMovableEntity* entity : mRenderedMovableEntities)
        {
            // The mesh is made before the position is set again, so the scene object exists by
            // then. Creatures, lights and spells keep the same order below.
            entity->createMesh(static_cast<EntityNotificationReason>(mGameMapType));
            entity->setPosition(entity->getPosition());
        }
        for (Creature* creature : mCreatures)
        {
            creature->setupDefinition(*this, defaultWorker);
            creature->createMesh(EntityNotificationReason::gameMap);
            creature->setPosition(creature->getPosition());
        }
        for (MapLight* mapLight : mMapLights)
        {
            mapLight->createMesh(EntityNotificationReason::gameMap);
            mapLight->setPosition(mapLight->getPosition());
        }
        for (Room* room : mRooms)
            room->createMesh(EntityNotificationReason::gameMap);
        for (Trap* trap : mTraps)
            trap->createMesh(EntityNotificationReason::gameMap);
        for (Spell* spell : mSpells)
        {
            spell->createMesh(EntityNotificationReason::gameMap);
            spell->setPosition(spell->getPosition());
        }
    }

    // Once every entity exists: what rooms and traps kept by name or tile in the level (beds,
    // captives, the seats that knew their tiles) is linked again.
    for (Room* room : mRooms)
        room->restoreSeatsVision();
    for (Trap* trap : mTraps)
        trap->restoreSeatsVision();

    BD_LOG_INF("entities created");
}

// ---- Misc ------------------------------------------------------------------------------------

int GameMap::getNeighbourMask(const Tile* tile) const
{
    // A missing tile or tile set gives 0, the same answer as for a tile without links.
    if (tile == nullptr || mTileSet == nullptr)
        return 0;
    const int32_t x = tile->getX();
    const int32_t y = tile->getY();
    // The order of this array fixes the bit numbers, so it cannot be changed alone. Links to (x, y
    // - 1) and (x - 1, y) only give 1 + 8 = 9.
    const Tile* neighbours[4] = {getTile(x, y - 1), getTile(x + 1, y), getTile(x, y + 1), getTile(x - 1, y)};
    int mask = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The neighbour is tested for null first, since a tile at the map's edge has fewer than
        // four.
        if (neighbours[i] != nullptr && mTileSet->hasLink(tile->getTileVisual(), neighbours[i]->getTileVisual()))
            mask |= (1 << i);
    }
    return mask;
}

bool GameMap::toggleFogOfWar()
{
    mIsFOWActivated = !mIsFOWActivated;
    return mIsFOWActivated;
}

void GameMap::unlockAllSkills()
{
    for (Seat* seat : mSeats)
    {
        // Starts at 1, so the enum value 0 is never added; NB_SKILL_TYPES is itself excluded.
        for (int32_t i = 1; i < NB_SKILL_TYPES; ++i)
        {
            SkillType skill = static_cast<SkillType>(i);
            // Skills the seat already has are skipped, so running the command again adds nothing
            // twice.
            if (!seat->isSkillDone(skill))
                seat->addSkill(skill);
        }
    }
}

void GameMap::consoleToggleSeatVisualDebug(int32_t seatId)
{
    for (Seat* seat : mSeats)
    {
        if (seat->getId() != seatId)
            continue;
        seat->toggleVisualDebug();
        seat->sendSeatVisualDebug();
        // Ids are unique, so the walk ends at the first match; an unknown id changes nothing and
        // logs nothing.
        return;
    }
}

void GameMap::logFloodFill()
{
    // Goes row by row, with y in the outer loop, and skips cells without a tile.
    for (int32_t jj = 0; jj < getMapSizeY(); ++jj)
    {
        for (int32_t ii = 0; ii < getMapSizeX(); ++ii)
        {
            Tile* tile = getTile(ii, jj);
            if (tile != nullptr)
                tile->logFloodFill();
        }
    }
}
