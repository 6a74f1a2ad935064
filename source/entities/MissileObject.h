#ifndef BD_MISSILEOBJECT_H
#define BD_MISSILEOBJECT_H

#include "entities/GameEntity.h"
#include "entities/RenderedMovableEntity.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>

class BDPacket;
class Creature;
class GameMap;
class Seat;
class Tile;

enum class MissileObjectType : uint32_t
{
    oneHit = 0,
    boulder = 1
};

//! A projectile flying in a straight line across the grid, a given distance per turn,
//! hitting its target, enemy (and optionally allied) creatures and walls. The server
//! plans each turn's flight and turns it into a walk path the clients follow.
class MissileObject : public RenderedMovableEntity, public GameEntityListener
{
public:
    MissileObject(GameMap* gameMap, Seat* seat, const std::string& senderName,
        const std::string& meshName, const Ogre::Vector3& direction, double speed,
        GameEntity* targetEntity, bool damageAllies, bool koOnHit);
    //! For loading.
    explicit MissileObject(GameMap* gameMap);
    ~MissileObject() override;

    GameEntityType getObjectType() const override;
    void doUpkeep() override;
    void exportToStream(std::ostream& os) const override;
    void exportHeadersToStream(std::ostream& os) const override;
    void exportHeadersToPacket(BDPacket& os) const override;
    bool importFromStream(std::istream& is) override;
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;
    double getMoveSpeed() const override;

    //! Called when the missile meets a wall after the ground tile last; answers whether
    //! it goes on, with newDirection set then.
    virtual bool wallHitNextDirection(const Ogre::Vector3& direction, Tile* lastTile,
        Ogre::Vector3& newDirection);
    //! Called for each creature met; answers whether the missile goes on.
    virtual bool hitCreature(Tile* tile, GameEntity* creature);
    virtual void hitTargetEntity(Tile* tile, GameEntity* target);
    virtual MissileObjectType getMissileType() const = 0;

    // Listening to the target
    std::string getListenerName() const override;
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    //! destination = start + direction * distance; tiles = the line of tiles from the
    //! start's tile to the destination's; the destination is pulled back on the map's
    //! edge. Answers whether the missile goes on.
    bool computeDestination(const Ogre::Vector3& start, double distance,
        const Ogre::Vector3& direction, Ogre::Vector3& destination, std::list<Tile*>& tiles);

    const Ogre::Vector3& getDirection() const { return mDirection; }
    bool isMissileAlive() const { return mIsMissileAlive; }
    GameEntity* getTargetEntity() const { return mTargetEntity; }
    bool getDamageAllies() const { return mDamageAllies; }
    bool getKoOnHit() const { return mKoOnHit; }
    double getSpeed() const { return mSpeed; }

    static MissileObject* getMissileObjectFromPacket(GameMap* gameMap, BDPacket& is);
    static MissileObject* getMissileObjectFromStream(GameMap* gameMap, std::istream& is);
    static std::string getMissileObjectStreamFormat();

protected:
    Ogre::Vector3 mDirection;
    bool mIsMissileAlive;
    GameEntity* mTargetEntity;
    bool mDamageAllies;
    bool mKoOnHit;
    double mSpeed;

private:
    bool forgetIfTarget(GameEntity* entity);
    void removeAndQueue();
};

#endif // BD_MISSILEOBJECT_H
