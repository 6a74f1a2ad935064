#ifndef BD_TRAPENTITY_H
#define BD_TRAPENTITY_H

#include "entities/PersistentObject.h"

#include <vector>

class Trap;

//! Kinds of trap entity in packets.
enum class TrapEntityType : int32_t
{
    trapEntity = 0,
    doorEntity = 1
};

//! The visible part of a trap on one tile; only seats that know the trap may see it.
class TrapEntity : public PersistentObject
{
public:
    explicit TrapEntity(GameMap* gameMap);
    TrapEntity(GameMap* gameMap, Trap& trap, const std::string& meshName, Tile* tile, float rotationAngle,
               bool hideCoveredTile, float opacity);
    ~TrapEntity() override = default;

    GameEntityType getObjectType() const override { return GameEntityType::trapEntity; }
    //! Narrows the seats to those knowing the trap (all of them in the editor).
    void notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason) override;
    //! Kind, then the trap entity type.
    void exportHeadersToPacket(BDPacket& os) const override;
    bool isVisibleToSeat(Seat* seat) override;

    // ---- added virtual operation ----

    virtual TrapEntityType getTrapEntityType() const { return TrapEntityType::trapEntity; }

    void addSeatKnowingTrap(Seat* seat);
    const std::vector<Seat*>& getSeatsKnowingTrap() const { return mSeatsKnowingTrap; }

    //! After the kind was read: reads the trap entity type and builds the entity, or null.
    static TrapEntity* getTrapEntityFromPacket(GameMap* gameMap, BDPacket& is);

protected:
    //! For kinds that set their own identity.
    TrapEntity(GameMap* gameMap, Trap& trap, const std::string& meshName, Tile* tile, float rotationAngle,
               bool hideCoveredTile, float opacity, const std::string& initialAnimationState,
               bool initialAnimationLoop);

    std::vector<Seat*> mSeatsKnowingTrap;
};

//! The door of a wooden door trap: listens to its trap and opens or closes when its owner
//! slaps it.
class DoorEntity : public TrapEntity, public GameEntityListener
{
public:
    explicit DoorEntity(GameMap* gameMap);
    DoorEntity(GameMap* gameMap, Trap& trap, const std::string& meshName, Tile* tile, float rotationAngle,
               bool hideCoveredTile, float opacity, const std::string& initialAnimationState,
               bool initialAnimationLoop);
    ~DoorEntity() override;

    bool canSlap(Seat* seat) override;
    void slap() override;
    //! Persistent-object packet, then the door's seat id.
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;
    TrapEntityType getTrapEntityType() const override { return TrapEntityType::doorEntity; }

    std::string getListenerName() const override { return getName(); }
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    //! The door trap; null once it died or left the map.
    Trap* getTrap() const { return mTrap; }

private:
    Trap* mTrap;
};

#endif // BD_TRAPENTITY_H
