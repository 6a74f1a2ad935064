#ifndef BD_PERSISTENTOBJECT_H
#define BD_PERSISTENTOBJECT_H

#include "entities/BuildingObject.h"

#include <vector>

//! A building object that stays in the view of every seat that was told about it, even
//! out of sight, until that seat sees the place again after the object is gone. Its
//! building deletes it only once every told seat can be told it is gone.
class PersistentObject : public BuildingObject
{
public:
    explicit PersistentObject(GameMap* gameMap);
    PersistentObject(GameMap* gameMap, Building& building, const std::string& meshName, Tile* tile,
                     float rotationAngle, bool hideCoveredTile, float opacity,
                     const std::string& initialAnimationState, bool initialAnimationLoop);
    ~PersistentObject() override = default;

    GameEntityType getObjectType() const override { return GameEntityType::persistentObject; }
    void notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason) override;
    //! Removal to every human seat told about the object (not only those that see it).
    void fireRemoveEntityToSeatsWithVision(GameMap* gameMap = nullptr) override;
    //! Full packet of a rendered entity, then the tile reference.
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;
    //! Marks the object as leaving; true once every told seat sees it.
    bool isRemovable() override;

    // ---- added virtual operation ----

    virtual bool isVisibleToSeat(Seat* seat) { (void)seat; return true; }

    Tile* getTile() const { return mTile; }
    bool getIsPresent() const { return mIsPresent; }
    const std::vector<Seat*>& getSeatsAlreadyNotified() const { return mSeatsAlreadyNotified; }

    static PersistentObject* getPersistentObjectFromPacket(GameMap* gameMap, BDPacket& is);

protected:
    std::vector<Seat*> mSeatsAlreadyNotified;
    Tile* mTile;
    bool mIsPresent;
};

#endif // BD_PERSISTENTOBJECT_H
