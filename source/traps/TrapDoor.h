#ifndef BD_TRAPDOOR_H
#define BD_TRAPDOOR_H

#include "traps/Trap.h"

class DoorEntity;

//! A one-tile door between two walls. Armed and closed, it stops the owner's team and any
//! fighting or fleeing creature, blocks sight and splits the owner's flood fill. The owner
//! opens and closes it by slapping its DoorEntity.
class TrapDoor : public Trap
{
public:
    explicit TrapDoor(GameMap* gameMap);

    //! The door's turn (rule check, pending state), then the trap turn.
    void doUpkeep() override;
    //! The building lines, then the closed flag (0 or 1) on a line of its own.
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    bool shouldDisplayTileMesh() const override { return true; }
    double getCreatureSpeed(const Creature* creature, Tile* tile) const override;
    bool permitsVision(Tile* tile) override;
    TrapType getType() const override { return TrapType::doorWooden; }
    bool isDoor() const override { return true; }
    TrapEntity* makeTrapEntity(Tile* tile) override;

    //! Walls both left and right of the tile, or both above and below.
    static bool canDoorBeOnTile(GameMap* gameMap, Tile* tile);
    //! Plays the open or close animation and, on an armed tile, splits or merges the flood fill.
    void setDoorState(DoorEntity* doorEntity, Tile* tile, bool isClosed);
    //! The owner's slap: flips the state and applies it at once.
    void toggleDoor(DoorEntity* doorEntity, Tile* tile);

    bool getIsClosed() const { return mIsClosed; }

private:
    //! Applies the closed flag (what blocks sight), telling the door's tiles when it changes.
    void applyClosed();

    bool mIsClosed;
    bool mIsClosedApplied;
};

#endif // BD_TRAPDOOR_H
