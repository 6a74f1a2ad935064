/*
 * Keeps the state shared by the entities of a map and passes its changes on to whoever depends on
 * them: the tile underneath, the force index, the listeners, the render and the players' clients.
 * The list of notified seats records who has been told of the entity, so that appearing and
 * vanishing are each sent once; pickup and drop rework that same list. Tile and force index
 * registrations remember what was entered, and must be undone from that memory before it changes.
 * Particle effects are owned here, travel in the full and the update packets, and are counted down
 * by clientUpkeep.
 */
#include "entities/GameEntity.h"

#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerMessageBounds.h"
#include "network/ServerNotification.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <ostream>

// Whether the entity is on a server map is settled here once, from the map given; without a map it
// counts as not on the server.
GameEntity::GameEntity(GameMap* gameMap, const std::string& name, const std::string& meshName, Seat* seat) :
    mPosition(Ogre::Vector3::ZERO),
    mSeat(seat),
    mGameMap(gameMap),
    mOnServerMap(gameMap != nullptr && gameMap->isServerGameMap()),
    mName(name),
    mMeshName(meshName),
    mMeshExists(false),
    mIsQueuedForDeletion(false),
    mParentSceneNode(nullptr),
    mEntityNode(nullptr),
    mIsOnPositionTile(false),
    mParticleSystemsNumber(0),
    mCarryLock(false),
    mHiddenMask(0)
{
}

// Frees the effect records only. Taking their particle systems out of the render is the work of
// destroyMeshLocal.
GameEntity::~GameEntity()
{
    for (EntityParticleEffect* effect : mEntityParticleEffects)
        delete effect;
    mEntityParticleEffects.clear();
}

// Stores the position and leaves the tile's list alone. An entity registered on a tile has to be
// removed from it before the move and added again after, because the removal finds the tile from
// the position.
void GameEntity::setPosition(const Ogre::Vector3& v, GameMap* gameMap)
{
    (void)gameMap;
    mPosition = v;
}

// A missing seat and a seat without a player both count as not human. The vision methods use this
// to decide whether a message is worth sending.
bool GameEntity::seatHasHumanPlayer(const Seat* seat)
{
    if (seat == nullptr)
        return false;
    const Player* player = seat->getPlayer();
    return player != nullptr && player->getIsHuman();
}

// Goes through setSeat, so the force index and the seatSet hook follow the change.
void GameEntity::copyMeshNameAndSeat(const GameEntity& other)
{
    mMeshName = other.mMeshName;
    setSeat(other.mSeat);
}

void GameEntity::setSeat(Seat* seat)
{
    // A counted entity is moved from its old seat's count to the new one within the same block.
    // Counted in block 12 for seat 1 and given seat 2, it is removed from (12, seat 1) and added
    // to (12, seat 2). With an outdated generation there is no current entry to move.
    if (seat != mSeat && mForceBlock >= 0 && mGameMap != nullptr
        && mForceGeneration == mGameMap->forceIndex().getGeneration())
    {
        ForceIndex& index = mGameMap->forceIndex();
        index.removeCreature(mForceBlock, mForceSeat);
        index.addCreature(mForceBlock, seat);
        mForceSeat = seat;
    }
    mSeat = seat;
    // Called after the seat is stored, and also when the seat is the same as before.
    seatSet();
}

// Leaves the old block first, so an entity is not counted twice. A negative block or a missing map
// therefore just takes it out of the index.
void GameEntity::enterForceIndex(int32_t block)
{
    leaveForceIndex();
    if (mGameMap == nullptr || block < 0)
        return;
    ForceIndex& index = mGameMap->forceIndex();
    index.addCreature(block, mSeat);
    mForceBlock = block;
    // Block, generation and seat are kept together, because the later removal must name exactly
    // what was added here, even if the index or the seat has changed since.
    mForceGeneration = index.getGeneration();
    mForceSeat = mSeat;
}

void GameEntity::leaveForceIndex()
{
    if (mForceBlock < 0)
        return;
    // A different generation means the entry belongs to an earlier state of the index; removing it
    // now would lower a count that never included this entity. The local record is forgotten
    // either way.
    if (mGameMap != nullptr && mGameMap->forceIndex().getGeneration() == mForceGeneration)
        mGameMap->forceIndex().removeCreature(mForceBlock, mForceSeat);
    mForceBlock = -1;
    mForceSeat = nullptr;
}

Tile* GameEntity::getPositionTile(GameMap* gameMap) const
{
    GameMap* map = mapOrOwn(gameMap);
    if (map == nullptr)
        return nullptr;
    return map->getTileUnder(mPosition.x, mPosition.y);
}

// The kind's number and a dash: a kind numbered 3 gives "3-".
std::string GameEntity::getNodeNamePrefix() const
{
    return Helper::toString(static_cast<int32_t>(getObjectType())) + "-";
}

// The map is told after the new name is stored and gets the old one beside it. The import methods
// write mName directly and do not pass through here.
void GameEntity::setName(const std::string& name)
{
    if (name == mName)
        return;
    const std::string oldName = mName;
    mName = name;
    // Tiles are found by place, never by name.
    if (mGameMap != nullptr && getObjectType() != GameEntityType::tile)
        mGameMap->entityRenamed(*this, oldName);
}

std::string GameEntity::nextParticleSystemName()
{
    // Raised before use, so an entity named "Lamp" with a fresh counter gives "Lamp_Particle1",
    // then "Lamp_Particle2".
    ++mParticleSystemsNumber;
    return mName + "_Particle" + Helper::toString(mParticleSystemsNumber);
}

// Names the columns in the order exportToStream writes them and importFromStream reads them; the
// three change together.
std::string GameEntity::getGameEntityStreamFormat()
{
    return "SeatId\tName\tMeshName\tPosX\tPosY\tPosZ";
}

// ---- mesh lifecycle ----

void GameEntity::createMesh(EntityNotificationReason reason)
{
    if (mMeshExists)
        return;
    // Set before the local work, so a call coming back here from createMeshLocal returns at once.
    mMeshExists = true;
    createMeshLocal(reason);
}

void GameEntity::destroyMesh(EntityNotificationReason reason)
{
    if (!mMeshExists)
        return;
    mMeshExists = false;
    destroyMeshLocal(reason);
}

void GameEntity::destroyMeshLocal(EntityNotificationReason reason)
{
    (void)reason;
    // The render is asked to remove each system while its record still exists. On a server map
    // that step is left out and only the records are freed.
    if (!isOnServerMap())
    {
        for (EntityParticleEffect* effect : mEntityParticleEffects)
        {
            RenderManager::rrEntityRemoveParticleEffect(this, effect->mParticleSystem);
            effect->mParticleSystem = nullptr;
        }
    }
    for (EntityParticleEffect* effect : mEntityParticleEffects)
        delete effect;
    mEntityParticleEffects.clear();
}

// The mesh goes on the first call, while the deletion itself is left to the map. The flag keeps a
// repeated call from putting the same entity in the map's queue twice.
void GameEntity::queueForDeletion(GameMap* gameMap, EntityNotificationReason reason)
{
    destroyMesh(reason);
    if (mIsQueuedForDeletion)
        return;
    mIsQueuedForDeletion = true;
    GameMap* map = mapOrOwn(gameMap);
    if (map != nullptr)
        map->queueEntityForDeletion(this);
}

// Each bit is a separate reason to hide, and the entity shows only when none is left. Starting
// from 0, setting 1 detaches it; setting 2 gives 3 and clearing 1 gives 2, both without a render
// call; clearing 2 gives 0 and attaches it again. detachNode matters only for the detaching step.
void GameEntity::setHiddenFlags(uint32_t mask, bool set, bool detachNode)
{
    uint32_t before = mHiddenMask;
    if (set)
        mHiddenMask |= mask;
    else
        mHiddenMask &= ~mask;

    if (before == 0 && mHiddenMask != 0)
        RenderManager::rrDetachEntity(this, detachNode);
    else if (before != 0 && mHiddenMask == 0)
        RenderManager::rrAttachEntity(this);
}

// ---- listeners ----

void GameEntity::addGameEntityListener(GameEntityListener* listener)
{
    // A listener is held once, since a second entry would have it called twice for one event.
    if (std::find(mGameEntityListeners.begin(), mGameEntityListeners.end(), listener) != mGameEntityListeners.end())
    {
        BD_LOG_ERR("Entity=" + logText(listener->getListenerName()) + " already listening entity=" + logText(mName));
        return;
    }
    mGameEntityListeners.push_back(listener);
}

void GameEntity::removeGameEntityListener(GameEntityListener* listener)
{
    auto it = std::find(mGameEntityListeners.begin(), mGameEntityListeners.end(), listener);
    if (it == mGameEntityListeners.end())
    {
        BD_LOG_ERR("Entity=" + logText(listener->getListenerName()) + " not listening entity=" + logText(mName)
                   + " but wants to stop listening");
        return;
    }
    mGameEntityListeners.erase(it);
}

// Listeners are called in the order they were added, and the size is read anew each time, so one
// added during the event is called too. A listener that wants to leave during its own call answers
// false; removing itself by removeGameEntityListener would shift the list under the index.
void GameEntity::fireListeners(ListenerEvent event)
{
    // A listener answering false leaves the list; the one taking its place is called next.
    for (std::size_t i = 0; i < mGameEntityListeners.size();)
    {
        GameEntityListener* listener = mGameEntityListeners[i];
        bool keep = true;
        switch (event)
        {
            case ListenerEvent::dead:
                keep = listener->notifyDead(this);
                break;
            case ListenerEvent::removedFromGameMap:
                keep = listener->notifyRemovedFromGameMap(this);
                break;
            case ListenerEvent::pickedUp:
                keep = listener->notifyPickedUp(this);
                break;
            case ListenerEvent::dropped:
                keep = listener->notifyDropped(this);
                break;
        }
        if (keep)
            ++i;
        else
            mGameEntityListeners.erase(mGameEntityListeners.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GameEntity::fireEntityDead()
{
    fireListeners(ListenerEvent::dead);
}

void GameEntity::fireEntityRemoveFromGameMap()
{
    fireListeners(ListenerEvent::removedFromGameMap);
}

// ---- position tile ----

void GameEntity::addEntityToPositionTile(GameMap* gameMap)
{
    // Already listed on a tile: adding again would do nothing for a new position, so a moving
    // entity is removed first.
    if (mIsOnPositionTile)
        return;
    GameMap* map = mapOrOwn(gameMap);
    Tile* tile = getPositionTile(map);
    if (tile == nullptr)
    {
        BD_LOG_ERR((map != nullptr ? map->serverStr() : std::string()) + "entityName=" + logText(mName)
                   + ", pos=" + Helper::toString(mPosition));
        return;
    }
    // The height follows the ground of the tile, whatever z was set before.
    mPosition.z = map->getGroundHeight(tile);
    if (!tile->addEntity(this))
    {
        BD_LOG_ERR(map->serverStr() + "entity=" + logText(mName) + ", pos=" + Helper::toString(mPosition)
                   + ", tile=" + Tile::displayAsString(tile));
        return;
    }
    // Only an entity the tile holds counts as registered: one placed outside the map
    // is listed on its tile once it moves onto the map.
    mIsOnPositionTile = true;
}

void GameEntity::removeEntityFromPositionTile(GameMap* gameMap)
{
    if (!mIsOnPositionTile)
        return;
    // Cleared before the tile is looked up, so the entity counts as unregistered even when no tile
    // is found.
    mIsOnPositionTile = false;
    Tile* tile = getPositionTile(gameMap);
    if (tile == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(mName) + ", pos=" + Helper::toString(mPosition));
        return;
    }
    tile->removeEntity(this);
}

// ---- seats with vision ----

void GameEntity::notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason)
{
    // First the seats that lost sight, then those that gained it. With A and B notified and B and
    // C now seeing, A gets a removal, B nothing and C an addition. Seats without a human player
    // are listed as well, but no message is made for them.
    for (auto it = mSeatsWithVisionNotified.begin(); it != mSeatsWithVisionNotified.end();)
    {
        Seat* seat = *it;
        if (std::find(seats.begin(), seats.end(), seat) != seats.end())
        {
            ++it;
            continue;
        }
        it = mSeatsWithVisionNotified.erase(it);
        if (seatHasHumanPlayer(seat))
            fireRemoveEntity(seat, EntityNotificationReason::gameMap);
    }

    for (Seat* seat : seats)
    {
        if (std::find(mSeatsWithVisionNotified.begin(), mSeatsWithVisionNotified.end(), seat)
            != mSeatsWithVisionNotified.end())
            continue;
        mSeatsWithVisionNotified.push_back(seat);
        if (seatHasHumanPlayer(seat))
            fireAddEntity(seat, false, reason);
    }
}

// Adds a single seat without touching the others. A seat already listed gets no second message;
// unlike notifySeatsWithVision, this does not ask whether its player is human.
void GameEntity::addSeatWithVision(Seat* seat, bool async)
{
    if (std::find(mSeatsWithVisionNotified.begin(), mSeatsWithVisionNotified.end(), seat)
        != mSeatsWithVisionNotified.end())
        return;
    mSeatsWithVisionNotified.push_back(seat);
    fireAddEntity(seat, async, EntityNotificationReason::gameMap);
}

void GameEntity::removeSeatWithVision(Seat* seat)
{
    auto it = std::find(mSeatsWithVisionNotified.begin(), mSeatsWithVisionNotified.end(), seat);
    if (it == mSeatsWithVisionNotified.end())
        return;
    mSeatsWithVisionNotified.erase(it);
    fireRemoveEntity(seat, EntityNotificationReason::gameMap);
}

void GameEntity::fireRemoveEntityToSeatsWithVision(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    // The map type's number is taken over as the reason, so the values of the two enums have to
    // stay in step.
    EntityNotificationReason reason = map != nullptr ? static_cast<EntityNotificationReason>(map->getGameMapType()) : EntityNotificationReason::gameMap;
    for (Seat* seat : mSeatsWithVisionNotified)
    {
        if (seatHasHumanPlayer(seat))
            fireRemoveEntity(seat, reason);
    }
    // Emptied for all seats, human or not, so a later notifySeatsWithVision treats each seat as
    // new.
    mSeatsWithVisionNotified.clear();
}

// ---- hand and fights ----

void GameEntity::firePickupEntity(Player* player)
{
    Seat* playerSeat = player->getSeat();
    int32_t seatId = playerSeat != nullptr ? playerSeat->getId() : -1;
    GameEntityType type = getObjectType();

    // Three outcomes: seats without a human player stay listed and get nothing, other human
    // players see the entity vanish and leave the list, and the player picking it up stays listed
    // and gets entityPickedUp instead of a removal.
    for (auto it = mSeatsWithVisionNotified.begin(); it != mSeatsWithVisionNotified.end();)
    {
        Seat* seat = *it;
        if (!seatHasHumanPlayer(seat))
        {
            ++it;
            continue;
        }
        if (seat->getPlayer() != player)
        {
            fireRemoveEntity(seat, EntityNotificationReason::gameMap);
            it = mSeatsWithVisionNotified.erase(it);
            continue;
        }
        ServerNotification notif(ServerNotificationType::entityPickedUp, player);
        // Kind and name together identify the entity for the client.
        notif.mPacket << seatId << type << mName;
        if (BDServer* server = BDServer::getSingletonPtr())
            server->sendNotificationNow(notif);
        ++it;
    }

    fireListeners(ListenerEvent::pickedUp);
}

void GameEntity::fireDropEntity(Player* player, Tile* tile)
{
    Seat* playerSeat = player->getSeat();
    int32_t seatId = playerSeat != nullptr ? playerSeat->getId() : -1;

    // Walks all seats of the map, not the notified ones, because firePickupEntity took the other
    // human players off that list. The entity must have a map here.
    for (Seat* seat : mGameMap->getSeats())
    {
        if (!seatHasHumanPlayer(seat))
            continue;
        if (!seat->hasVisionOnTile(tile))
            continue;
        if (seat->getPlayer() != player)
        {
            // Added without a search for duplicates, which relies on the pickup having removed
            // this seat.
            mSeatsWithVisionNotified.push_back(seat);
            fireAddEntity(seat, false, EntityNotificationReason::gameMap);
            continue;
        }
        // The dropping player was kept on the list at pickup, so it is told of the drop and not of
        // a new entity. It too needs vision on the tile to get the message.
        ServerNotification notif(ServerNotificationType::entityDropped, player);
        notif.mPacket << seatId;
        mGameMap->tileToPacket(notif.mPacket, tile);
        // Which entity: the player's window may order its hand otherwise than the server.
        Player::writeDroppedEntity(notif.mPacket, *this);
        if (BDServer* server = BDServer::getSingletonPtr())
            server->sendNotificationNow(notif);
    }

    fireListeners(ListenerEvent::dropped);
}

void GameEntity::fireFightingEvent(Tile* tile)
{
    // Without a seat or a player there is nobody to report the fight for.
    if (mSeat == nullptr || mSeat->getPlayer() == nullptr)
        return;
    mGameMap->playerIsFighting(mSeat->getPlayer(), tile);
}

// ---- particle effects ----

void GameEntity::clientUpkeep()
{
    // A negative turn count lasts without limit, a positive one is counted down, and zero removes
    // the effect. An effect with 2 turns goes to 1, then 0, and is removed on the third call.
    for (auto it = mEntityParticleEffects.begin(); it != mEntityParticleEffects.end();)
    {
        EntityParticleEffect* effect = *it;
        if (effect->mNbTurns < 0)
        {
            ++it;
            continue;
        }
        if (effect->mNbTurns > 0)
        {
            --effect->mNbTurns;
            ++it;
            continue;
        }
        RenderManager::rrEntityRemoveParticleEffect(this, effect->mParticleSystem);
        delete effect;
        it = mEntityParticleEffects.erase(it);
    }
}

// Makes a new particle system for each record and overwrites the old pointer without removing
// anything, so the former systems must already be gone.
void GameEntity::restoreVisualState()
{
    for (EntityParticleEffect* effect : mEntityParticleEffects)
        effect->mParticleSystem = RenderManager::rrEntityAddParticleEffect(this, effect->mName, effect->mScript);
}

// ---- serialisation ----

void GameEntity::exportHeadersToPacket(BDPacket& os) const
{
    os << getObjectType();
}

void GameEntity::exportToStreamWithHeaders(std::ostream& os) const
{
    exportHeadersToStream(os);
    exportToStream(os);
}

void GameEntity::exportToStream(std::ostream& os) const
{
    // -1 stands for no seat. The last column ends with a tab too, so more columns can follow
    // directly.
    int32_t seatId = mSeat != nullptr ? mSeat->getId() : -1;
    os << seatId << "\t";
    os << mName << "\t";
    os << mMeshName << "\t";
    os << mPosition.x << "\t";
    os << mPosition.y << "\t";
    os << mPosition.z << "\t";
}

// Stops at the first field that cannot be read and returns false, leaving the fields read so far
// in place. A seat of -1 keeps the seat the entity already has.
bool GameEntity::importFromStream(std::istream& is)
{
    int32_t seatId = -1;
    if (!(is >> seatId))
        return false;
    if (seatId != -1)
        setSeat(mGameMap->getSeatById(seatId));
    // A word read ends at white space, so a name holding a space would spill into the next column.
    if (!(is >> mName))
        return false;
    // Columns are tab-separated: two tabs in a row are an empty mesh name, which a plain
    // word read would skip, taking the next column as the mesh.
    if (is.peek() == '\t')
    {
        is.get();
        // In "1, Lamp, empty, 4, 5, 0" written with tabs, the tab after "Lamp" has just been taken
        // and the next character is a tab again: the mesh is empty and 4 is left for the position.
        // With a mesh name there, a letter is seen and the word is read.
        if (is.peek() == '\t')
            mMeshName.clear();
        else if (!(is >> mMeshName))
            return false;
    }
    else if (!(is >> mMeshName))
        return false;
    if (!(is >> mPosition.x >> mPosition.y >> mPosition.z))
        return false;
    return true;
}

void GameEntity::exportToPacket(BDPacket& os, const Seat* seat) const
{
    (void)seat;
    // The order of fields is the one importFromPacket reads. The effect count comes before the
    // effects so that the reader knows how many follow.
    int32_t seatId = mSeat != nullptr ? mSeat->getId() : -1;
    os << seatId;
    os << mName;
    os << mMeshName;
    os << mPosition;
    os << static_cast<uint32_t>(mEntityParticleEffects.size());
    for (const EntityParticleEffect* effect : mEntityParticleEffects)
        os << effect->mName << effect->mScript << effect->mNbTurns;
}

// Effects are only recorded here, without a particle system; restoreVisualState makes the systems
// from the records.
void GameEntity::importFromPacket(BDPacket& is)
{
    // A failed field is logged and reading goes on, as every layer of the full packet does.
    int32_t seatId = -1;
    if (!(is >> seatId))
        BD_LOG_ERR("is >> seatId");
    else if (seatId != -1)
        setSeat(mGameMap->getSeatById(seatId));
    if (!(is >> mName))
        BD_LOG_ERR("is >> mName");
    if (!(is >> mMeshName))
        BD_LOG_ERR("is >> mMeshName");
    if (!(is >> mPosition))
        BD_LOG_ERR("is >> mPosition");
    uint32_t nbEffects = 0;
    if (!(is >> nbEffects))
    {
        BD_LOG_ERR("is >> nbEffects");
        return;
    }
    uint32_t leftOut = 0;
    while (nbEffects > 0)
    {
        --nbEffects;
        // The count is bounded by the bytes left: a broken effect ends the loop.
        EntityParticleEffect* effect = getEntityParticleEffectFromPacket(is);
        if (effect == nullptr)
        {
            BD_LOG_ERR("entity=" + logText(mName) + ", nbEffects=" + Helper::toString(nbEffects));
            break;
        }
        if (!keepEffect(effect))
            ++leftOut;
    }
    logEffectsLeftOut(leftOut);
}

// Takes over the effect in both cases. After false it has been deleted, and the caller must not
// touch it again.
bool GameEntity::keepEffect(EntityParticleEffect* effect)
{
    // What an entity shows at once is bounded, whatever a server sends: the rest is read and
    // dropped.
    if (mEntityParticleEffects.size() >= ServerMessageBounds::ENTITY_EFFECTS)
    {
        delete effect;
        return false;
    }
    mEntityParticleEffects.push_back(effect);
    return true;
}

// One line with the total, so a long list of surplus effects does not fill the log.
void GameEntity::logEffectsLeftOut(uint32_t leftOut) const
{
    if (leftOut > 0)
        BD_LOG_ERR("entity=" + logText(mName) + " shows " + Helper::toString(static_cast<uint32_t>(ServerMessageBounds::ENTITY_EFFECTS))
            + " particle effects at most: " + Helper::toString(leftOut) + " left out");
}

// The caller owns the new effect. Null means one of the three fields could not be read.
EntityParticleEffect* GameEntity::getEntityParticleEffectFromPacket(BDPacket& is)
{
    std::string name;
    std::string script;
    int32_t nbTurns = 0;
    if (!(is >> name) || !(is >> script) || !(is >> nbTurns))
    {
        BD_LOG_ERR("error");
        return nullptr;
    }
    return new EntityParticleEffect(name, script, nbTurns);
}

// Writes the same effect block that ends exportToPacket, without seat, name, mesh or position.
void GameEntity::exportToPacketForUpdate(BDPacket& os, const Seat* seat)
{
    (void)seat;
    os << static_cast<uint32_t>(mEntityParticleEffects.size());
    for (const EntityParticleEffect* effect : mEntityParticleEffects)
        os << effect->mName << effect->mScript << effect->mNbTurns;
}

void GameEntity::importFromPacketForUpdate(BDPacket& is)
{
    uint32_t nbEffects = 0;
    if (!(is >> nbEffects))
    {
        BD_LOG_ERR("is >> nbEffects");
        return;
    }
    uint32_t leftOut = 0;
    while (nbEffects > 0)
    {
        --nbEffects;
        EntityParticleEffect* effect = getEntityParticleEffectFromPacket(is);
        if (effect == nullptr)
            break;

        // Effects are matched by name. If "Glow" is shown with 1 turn and the packet brings "Glow"
        // with 5 and "Smoke" with 3, "Glow" is set to 5 and keeps its particle system, while
        // "Smoke" is added. Effects the packet does not name stay and run out in clientUpkeep.
        auto it = std::find_if(mEntityParticleEffects.begin(), mEntityParticleEffects.end(),
                               [effect](const EntityParticleEffect* e) { return e->mName == effect->mName; });
        if (it != mEntityParticleEffects.end())
        {
            (*it)->mNbTurns = effect->mNbTurns;
            delete effect;
            continue;
        }
        if (!keepEffect(effect))
        {
            ++leftOut;
            continue;
        }
        // Reached only for an effect that was kept, so each new record gets one particle system.
        effect->mParticleSystem = RenderManager::rrEntityAddParticleEffect(this, effect->mName, effect->mScript);
    }
    logEffectsLeftOut(leftOut);
}
