#ifndef BD_FORCEINDEX_H
#define BD_FORCEINDEX_H

#include <cstdint>
#include <utility>
#include <vector>

class Building;
class Seat;

//! Which seats' creatures and which buildings stand in each block of BLOCK x BLOCK tiles of a
//! grid: the creatures by the seat they belong to, the buildings by the tiles they cover. A
//! query for the forces seen from a point asks it first whether a side can have anybody in
//! the square of the sight radius, and skips that side's walk when not. The answer may say
//! "maybe" for nobody (a dead creature, a building not attackable) but never "no" for somebody,
//! so it must hear of every creature put on or taken off a tile, every seat change of a
//! creature on a tile, and every tile a building starts or stops covering.
class ForceIndex
{
public:
    static constexpr int32_t BLOCK_SHIFT = 3;

    //! Empties the index for a grid of that size (none for a size below 1) and starts a new
    //! generation: counts made in an earlier one are never taken off this one.
    void reset(int32_t sizeX, int32_t sizeY);
    uint32_t getGeneration() const { return mGeneration; }

    //! The block of the tile (x, y), -1 outside the grid.
    int32_t blockOf(int32_t x, int32_t y) const;
    //! A creature of the seat came to (left) a tile of the block; an unknown block is ignored.
    void addCreature(int32_t block, const Seat* seat);
    void removeCreature(int32_t block, const Seat* seat);
    //! A tile of the block started (stopped) being covered by the building.
    void addBuildingTile(int32_t block, const Building* building);
    void removeBuildingTile(int32_t block, const Building* building);

    struct Sides
    {
        bool mEnemies = false;
        bool mAllies = false;
    };
    //! Whether a block overlapping the square of the radius around (x, y) holds a creature or
    //! a building of either side, the sides as the forces query draws them: creatures by their
    //! seat against the player's seat (an enemy must have a seat), buildings by their seat
    //! against the asking seat. The seats' alliances are read now.
    Sides sidesNear(int32_t x, int32_t y, int32_t radius, const Seat* seat, const Seat* playerSeat) const;

private:
    struct Block
    {
        std::vector<std::pair<const Seat*, uint32_t>> mCreatures;
        std::vector<std::pair<const Building*, uint32_t>> mBuildings;
    };
    template<typename Key>
    static void add(std::vector<std::pair<Key, uint32_t>>& counts, Key key);
    template<typename Key>
    static void remove(std::vector<std::pair<Key, uint32_t>>& counts, Key key);

    uint32_t mGeneration = 0;
    int32_t mSizeX = 0;
    int32_t mSizeY = 0;
    int32_t mBlocksY = 0;
    //! x major like the grid.
    std::vector<Block> mBlocks;
};

#endif // BD_FORCEINDEX_H
