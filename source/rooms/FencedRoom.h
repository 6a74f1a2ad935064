#ifndef BD_FENCEDROOM_H
#define BD_FENCEDROOM_H

#include "rooms/Room.h"

#include <vector>

//! A room whose middle is closed by a fence: its covered tiles split into inner tiles
//! (every neighbour covered by a room of the same kind and seat), fence tiles (the ring
//! around them) and unused tiles. Creatures outside cannot walk in; a creature dropped on
//! the inner area starts using the room. Kinds call updateFenceTiles at the start of their
//! updateLayout.
class FencedRoom : public Room
{
public:
    explicit FencedRoom(GameMap* gameMap);

    //! 0 for an inner tile when the creature is not itself on an inner tile; else its
    //! ground speed.
    double getCreatureSpeed(const Creature* creature, Tile* tile) const override;
    //! An own or enemy creature dropped on an inner tile uses the room (forced).
    void creatureDropped(Creature* creature) override;
    //! The base set-up, then creatures that could reach the inner area re-check their paths.
    void setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles) override;

    //! Recomputes the inner, fence and unused tiles from the covered tiles.
    void updateFenceTiles();
    //! The first fence tile that touches an inner tile side by side, or null.
    Tile* getGateTile() const;

    const std::vector<Tile*>& getInnerTiles() const { return mInnerTiles; }
    const std::vector<Tile*>& getFenceTiles() const { return mFenceTiles; }
    const std::vector<Tile*>& getUnusedTiles() const { return mUnusedTiles; }
    bool isInnerTile(const Tile* tile) const;

    //! The fixed total order of tiles the lists are sorted by (by position).
    static bool compareTileIdentity(const Tile* a, const Tile* b);

protected:
    std::vector<Tile*> mUnusedTiles;
    std::vector<Tile*> mFenceTiles;
    std::vector<Tile*> mInnerTiles;
};

#endif // BD_FENCEDROOM_H
