#ifndef BD_GAMEENTITY_H
#define BD_GAMEENTITY_H

#include "entities/GameEntityType.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class BDPacket;
class Creature;
class GameEntity;
class GameMap;
class Player;
class Seat;
class Tile;

namespace Ogre
{
class ParticleSystem;
class SceneNode;
}

//! One particle effect of an entity: a named particle system running a script for a
//! number of turns (negative: for ever). The particle system exists only on the client.
class EntityParticleEffect
{
public:
    EntityParticleEffect(const std::string& name, const std::string& script, int32_t nbTurns) :
        mName(name), mScript(script), mParticleSystem(nullptr), mNbTurns(nbTurns)
    {
    }
    virtual ~EntityParticleEffect() = default;

    virtual EntityParticleEffectType getEntityParticleEffectType() { return EntityParticleEffectType::entity; }

    std::string mName;
    std::string mScript;
    Ogre::ParticleSystem* mParticleSystem;
    int32_t mNbTurns;
};

//! Followers of an entity (creature actions, doors, missiles, rooms). Each notification
//! answers true to stay registered, false to be dropped by the entity.
class GameEntityListener
{
public:
    virtual ~GameEntityListener() = default;
    virtual std::string getListenerName() const = 0;
    virtual bool notifyDead(GameEntity* entity) = 0;
    virtual bool notifyRemovedFromGameMap(GameEntity* entity) = 0;
    virtual bool notifyPickedUp(GameEntity* entity) = 0;
    virtual bool notifyDropped(GameEntity* entity) = 0;
};

//! Root of every object of a game map. Server and client run the same classes; the entity
//! asks its map which side it is on. Operations taking a GameMap* accept null for the
//! entity's own map. Entities are never deleted directly: they leave their map and are
//! queued for deletion.
class GameEntity
{
public:
    GameEntity(GameMap* gameMap, const std::string& name = std::string(),
               const std::string& meshName = std::string(), Seat* seat = nullptr);
    virtual ~GameEntity();

    GameEntity(const GameEntity&) = delete;
    GameEntity& operator=(const GameEntity&) = delete;

    // ---- virtual operations, in their fixed order ----

    //! Stores the position (no tile bookkeeping here; movable entities move between tiles).
    virtual void setPosition(const Ogre::Vector3& v, GameMap* gameMap = nullptr);
    virtual GameEntityType getObjectType() const = 0;
    virtual bool canDisplayStatsWindow(Seat* seat) { (void)seat; return false; }
    virtual void createStatsWindow() {}
    virtual bool canSlap(Seat* seat) { (void)seat; return false; }
    virtual void slap() {}
    virtual bool tryPickup(Seat* seat) { (void)seat; return false; }
    virtual void pickup() {}
    virtual bool tryDrop(Seat* seat, Tile* tile) { (void)seat; (void)tile; return false; }
    virtual void drop(const Ogre::Vector3& v) { (void)v; }
    //! True: the hand's drop scales the node back by 20; false: the kind rescales itself.
    virtual bool resizeMeshInHand() { return true; }
    //! The particle effects (count, then name, script, turns of each).
    virtual void exportToPacketForUpdate(BDPacket& os, const Seat* seat);
    virtual void importFromPacketForUpdate(BDPacket& is);
    virtual bool isAttackable(Tile* tile, Seat* seat) const { (void)tile; (void)seat; return false; }
    virtual void doUpkeep() = 0;
    //! Client, each new turn: counts the particle effects down.
    virtual void clientUpkeep();
    virtual std::vector<Tile*> getCoveredTiles() = 0;
    virtual Tile* getCoveredTile(int32_t index) = 0;
    virtual uint32_t numCoveredTiles() const = 0;
    virtual double getHP(Tile* tile) const = 0;
    virtual double takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage,
                              double magicalDamage, double elementDamage, Tile* tileTakingDamage,
                              bool ko) = 0;
    virtual void addToGameMap(GameMap* gameMap = nullptr) = 0;
    virtual void removeFromGameMap(GameMap* gameMap = nullptr) = 0;
    //! Server, each turn: removal to the seats no longer listed, add to the new ones.
    virtual void notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason);
    virtual void addSeatWithVision(Seat* seat, bool async);
    virtual void removeSeatWithVision(Seat* seat);
    virtual void fireRemoveEntityToSeatsWithVision(GameMap* gameMap = nullptr);
    virtual EntityCarryType getEntityCarryType(Creature* carrier) { (void)carrier; return EntityCarryType::notCarryable; }
    virtual void notifyEntityCarryOn(Creature* carrier) { (void)carrier; }
    virtual void notifyEntityCarryOff(const Ogre::Vector3& position) { (void)position; }
    //! The carrier moved: the position follows, without tile bookkeeping.
    virtual void notifyCarryMove(const Ogre::Vector3& position) { mPosition = position; }
    virtual bool isDangerous(const Creature* creature, int32_t distance) const { (void)creature; (void)distance; return false; }
    //! Client, once the mesh exists: recreates the particle systems.
    virtual void restoreVisualState();
    virtual void restoreSeatsVision() {}
    virtual void correctDropPosition(Ogre::Vector3& position) { (void)position; }
    virtual void addEntityToPositionTile(GameMap* gameMap = nullptr);
    virtual void removeEntityFromPositionTile(GameMap* gameMap = nullptr);
    //! Level line: seat id, name, mesh name, x, y, z, each followed by a tab.
    virtual void exportToStream(std::ostream& os) const;
    virtual void exportHeadersToStream(std::ostream& os) const { (void)os; }
    //! The kind as int32.
    virtual void exportHeadersToPacket(BDPacket& os) const;
    virtual bool importFromStream(std::istream& is);
    //! Full packet: seat id, name, mesh name, position, particle effects.
    virtual void exportToPacket(BDPacket& os, const Seat* seat) const;
    virtual void importFromPacket(BDPacket& is);
    virtual void createMeshLocal(EntityNotificationReason reason) { (void)reason; }
    virtual void destroyMeshLocal(EntityNotificationReason reason);
    virtual void fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason) = 0;
    virtual void fireRemoveEntity(Seat* seat, EntityNotificationReason reason) = 0;

    // ---- identity and accessors ----

    GameMap* getGameMap() const { return mGameMap; }
    //! Whether the entity's map is a server's map (both fixed when the entity is made).
    bool isOnServerMap() const { return mOnServerMap; }
    //! Whether getObjectType() is GameEntityType::creature, without the virtual call.
    bool isCreature() const { return mIsCreature; }

    const Ogre::Vector3& getPosition() const { return mPosition; }
    const std::string& getName() const { return mName; }
    //! A listed entity's map learns of the new name (its look-ups by name follow).
    void setName(const std::string& name);
    const std::string& getMeshName() const { return mMeshName; }
    void setMeshName(const std::string& meshName) { mMeshName = meshName; }
    bool getMeshExists() const { return mMeshExists; }
    Seat* getSeat() const { return mSeat; }
    //! Also moves a creature's count in its map's force index to the new seat.
    void setSeat(Seat* seat);
    bool getIsQueuedForDeletion() const { return mIsQueuedForDeletion; }
    Ogre::SceneNode* getParentSceneNode() const { return mParentSceneNode; }
    void setParentSceneNode(Ogre::SceneNode* node) { mParentSceneNode = node; }
    Ogre::SceneNode* getEntityNode() const { return mEntityNode; }
    void setEntityNode(Ogre::SceneNode* node) { mEntityNode = node; }
    const std::vector<Seat*>& getSeatsWithVisionNotified() const { return mSeatsWithVisionNotified; }
    const std::vector<EntityParticleEffect*>& getEntityParticleEffects() const { return mEntityParticleEffects; }
    //! Registered on the tile under its position (not while in a hand or carried).
    bool getIsOnPositionTile() const { return mIsOnPositionTile; }
    bool getIsOnMap() const { return mIsOnPositionTile; }
    bool getCarryLock() const { return mCarryLock; }
    void setCarryLock(bool lock) { mCarryLock = lock; }
    //! For a query that lists each entity once: true the first time it is marked with this
    //! query's number (numbers come from the map's counter, never reused).
    //! Counts the entity in its map's force index in that block (Tile does it for the creatures
    //! it lists); leaving takes the count off again, from the index it was made in.
    void enterForceIndex(int32_t block);
    void leaveForceIndex();
    bool markForQuery(uint64_t query) const
    {
        if (mQueryMark == query)
            return false;
        mQueryMark = query;
        return true;
    }
    uint32_t getHiddenMask() const { return mHiddenMask; }
    const std::vector<GameEntityListener*>& getGameEntityListeners() const { return mGameEntityListeners; }

    //! Copies the mesh name and the seat only (a tile copying another tile).
    void copyMeshNameAndSeat(const GameEntity& other);

    //! The tile under the rounded position, or null outside the map.
    Tile* getPositionTile(GameMap* gameMap = nullptr) const;

    //! The kind in decimal followed by "-": scene names are this prefix plus the name.
    std::string getNodeNamePrefix() const;
    //! Name + "_Particle" + a running number starting at 1.
    std::string nextParticleSystemName();

    static std::string getGameEntityStreamFormat();

    // ---- client mesh lifecycle ----

    void createMesh(EntityNotificationReason reason);
    void destroyMesh(EntityNotificationReason reason);
    //! Destroys the mesh, then hands the entity to the map's deletion queue (once).
    void queueForDeletion(GameMap* gameMap = nullptr,
                          EntityNotificationReason reason = EntityNotificationReason::gameMap);
    //! Sets or clears bits of the hidden mask; detaches or re-attaches the scene node
    //! when the mask changes between zero and non-zero.
    void setHiddenFlags(uint32_t mask, bool set, bool detachNode);

    // ---- listeners ----

    void addGameEntityListener(GameEntityListener* listener);
    void removeGameEntityListener(GameEntityListener* listener);
    void fireEntityDead();
    void fireEntityRemoveFromGameMap();

    // ---- hand and fights (server) ----

    void firePickupEntity(Player* player);
    void fireDropEntity(Player* player, Tile* tile);
    void fireFightingEvent(Tile* tile);

    // ---- serialisation entry points ----

    void exportToStreamWithHeaders(std::ostream& os) const;
    //! Reads name, script and turns; null (and CRITICAL "error") on a failed read.
    static EntityParticleEffect* getEntityParticleEffectFromPacket(BDPacket& is);

protected:
    //! Takes a server's effect unless the entity shows ServerMessageBounds::ENTITY_EFFECTS
    //! already (then it is deleted): whether it was taken.
    bool keepEffect(EntityParticleEffect* effect);
    //! One line for the effects of a message that were left out (none for 0).
    void logEffectsLeftOut(uint32_t leftOut) const;
    //! The seat was set by setSeat, a stream, a packet or a copy (a tile keeps its map's
    //! claim marks up to date).
    virtual void seatSet() {}
    //! Seat of a human player (only those are sent messages).
    static bool seatHasHumanPlayer(const Seat* seat);
    //! The map a call is about: the given one, or the entity's own for null.
    GameMap* mapOrOwn(GameMap* gameMap) const { return gameMap != nullptr ? gameMap : mGameMap; }

    enum class ListenerEvent
    {
        dead,
        removedFromGameMap,
        pickedUp,
        dropped
    };
    void fireListeners(ListenerEvent event);

    // What the map's forces walk reads of each entity on a tile lies together, right after the
    // vtable pointer (one or two cache lines; not aligned to a line, since every tile of a map is
    // an entity too and aligned allocation made loading a level twice as slow). The hit points,
    // knock-out counter and prison seat are a creature's: kept here so that the walk reads
    // nothing else of a creature.
    Ogre::Vector3 mPosition;
    int32_t mKoTurnCounter = 0;
    Seat* mSeat;
    mutable uint64_t mQueryMark = 0;
    double mHp = 0.0;
    Seat* mSeatPrison = nullptr;
    GameMap* const mGameMap;
    const bool mOnServerMap;
    //! Set by the creature's constructors: getObjectType() is GameEntityType::creature.
    bool mIsCreature = false;

    std::string mName;
    std::string mMeshName;
    bool mMeshExists;
    bool mIsQueuedForDeletion;
    Ogre::SceneNode* mParentSceneNode;
    Ogre::SceneNode* mEntityNode;
    std::vector<Seat*> mSeatsWithVisionNotified;
    std::vector<EntityParticleEffect*> mEntityParticleEffects;
    bool mIsOnPositionTile;
    int32_t mParticleSystemsNumber;
    bool mCarryLock;
    uint32_t mHiddenMask;
    std::vector<GameEntityListener*> mGameEntityListeners;
    //! Where the entity is counted in its map's force index: the block (-1: not counted), the
    //! index's generation and the seat it is counted under.
    int32_t mForceBlock = -1;
    uint32_t mForceGeneration = 0;
    const Seat* mForceSeat = nullptr;
};

#endif // BD_GAMEENTITY_H
