/*
 * Keeps a coarse grid of square blocks over the map and counts, per block, the creatures of each
 * seat and the tiles of each building. Callers turn a tile into a block number with blockOf, then
 * add and remove under that number; sidesNear reads the counts to tell whether allies or enemies
 * are around a place. Each add needs a matching remove with the same block and key, or the entry
 * stays behind. The index holds plain pointers and owns none of them.
 */
#include "gamemap/ForceIndex.h"

#include "entities/Building.h"
#include "game/Seat.h"

#include <algorithm>

void ForceIndex::reset(int32_t sizeX, int32_t sizeY)
{
    mBlocks.clear();
    // Counts up even when the new grid is empty, because block numbers taken before a reset no
    // longer fit the grid.
    ++mGeneration;
    mSizeX = 0;
    mSizeY = 0;
    mBlocksY = 0;
    if (sizeX < 1 || sizeY < 1)
        return;
    mSizeX = sizeX;
    mSizeY = sizeY;
    // Rounds up so that a partial last block counts: with a shift of 3, 17 tiles give (16 >> 3) +
    // 1 = 3 blocks, and 16 tiles give 2.
    mBlocksY = ((sizeY - 1) >> BLOCK_SHIFT) + 1;
    const int32_t blocksX = ((sizeX - 1) >> BLOCK_SHIFT) + 1;
    mBlocks.resize(static_cast<std::size_t>(blocksX) * static_cast<std::size_t>(mBlocksY));
}

int32_t ForceIndex::blockOf(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= mSizeX || y >= mSizeY)
        return -1;
    // Blocks are numbered column by column, the same layout sidesNear uses. The -1 for a tile off
    // the map is ignored by the add and remove methods.
    return (x >> BLOCK_SHIFT) * mBlocksY + (y >> BLOCK_SHIFT);
}

template<typename Key>
void ForceIndex::add(std::vector<std::pair<Key, uint32_t>>& counts, Key key)
{
    for (std::pair<Key, uint32_t>& count : counts)
    {
        if (count.first == key)
        {
            ++count.second;
            return;
        }
    }
    counts.emplace_back(key, 1);
}

// A key that is not listed changes nothing. Counts start at 1 and leave at 0, so the decrement
// cannot wrap.
template<typename Key>
void ForceIndex::remove(std::vector<std::pair<Key, uint32_t>>& counts, Key key)
{
    for (auto it = counts.begin(); it != counts.end(); ++it)
    {
        if (it->first != key)
            continue;
        // The last one out takes the entry with it: a building gone keeps no pointer here.
        if (--it->second == 0)
            counts.erase(it);
        return;
    }
}

void ForceIndex::addCreature(int32_t block, const Seat* seat)
{
    if (block >= 0 && static_cast<std::size_t>(block) < mBlocks.size())
        add(mBlocks[static_cast<std::size_t>(block)].mCreatures, seat);
}

void ForceIndex::removeCreature(int32_t block, const Seat* seat)
{
    if (block >= 0 && static_cast<std::size_t>(block) < mBlocks.size())
        remove(mBlocks[static_cast<std::size_t>(block)].mCreatures, seat);
}

// Counts tiles, not buildings: one covering three tiles of a block needs three removals before its
// entry goes. Null is kept out because sidesNear dereferences the pointer.
void ForceIndex::addBuildingTile(int32_t block, const Building* building)
{
    if (block >= 0 && static_cast<std::size_t>(block) < mBlocks.size() && building != nullptr)
        add(mBlocks[static_cast<std::size_t>(block)].mBuildings, building);
}

void ForceIndex::removeBuildingTile(int32_t block, const Building* building)
{
    if (block >= 0 && static_cast<std::size_t>(block) < mBlocks.size() && building != nullptr)
        remove(mBlocks[static_cast<std::size_t>(block)].mBuildings, building);
}

// The answer is coarse: every block touched by the square around the centre counts whole, so a
// force slightly beyond the radius may be reported.
ForceIndex::Sides ForceIndex::sidesNear(int32_t x, int32_t y, int32_t radius, const Seat* seat,
    const Seat* playerSeat) const
{
    Sides sides;
    if (mBlocks.empty() || radius < 0)
        return sides;
    // 64-bit bounds clamped to the grid: any centre and radius give blocks inside it.
    const int64_t xMin = std::max<int64_t>(0, static_cast<int64_t>(x) - radius);
    const int64_t xMax = std::min<int64_t>(mSizeX - 1, static_cast<int64_t>(x) + radius);
    const int64_t yMin = std::max<int64_t>(0, static_cast<int64_t>(y) - radius);
    const int64_t yMax = std::min<int64_t>(mSizeY - 1, static_cast<int64_t>(y) + radius);
    // A centre far off the map leaves nothing: with 20 columns, x = 30 and radius 5 give 25 to 19.
    if (xMin > xMax || yMin > yMax)
        return sides;
    for (int64_t bx = xMin >> BLOCK_SHIFT; bx <= (xMax >> BLOCK_SHIFT); ++bx)
    {
        for (int64_t by = yMin >> BLOCK_SHIFT; by <= (yMax >> BLOCK_SHIFT); ++by)
        {
            const Block& block = mBlocks[static_cast<std::size_t>(bx * mBlocksY + by)];
            // A creature counts under the seat it was added with, so a change of seat needs a
            // remove and an add. Entries without a seat belong to no side.
            for (const std::pair<const Seat*, uint32_t>& count : block.mCreatures)
            {
                const bool allied = count.first != nullptr && playerSeat != nullptr && playerSeat->isAlliedSeat(count.first);
                if (allied)
                    sides.mAllies = true;
                else if (count.first != nullptr)
                    sides.mEnemies = true;
            }
            for (const std::pair<const Building*, uint32_t>& count : block.mBuildings)
            {
                // The building's seat is read at query time, so the building must still exist
                // while it is listed.
                if (seat != nullptr && seat->isAlliedSeat(count.first->getSeat()))
                    sides.mAllies = true;
                else
                    sides.mEnemies = true;
            }
            // Both flags are set, so further blocks could not change the result.
            if (sides.mEnemies && sides.mAllies)
                return sides;
        }
    }
    return sides;
}
