/*
 * Gives mood points for each other allied creature of one class that a creature can see.
 * computeMoodModifier collects candidates from the visible tiles, drops duplicates and multiplies
 * their number by the modifier. A static registration object hands the factory for this kind to
 * the mood manager, and the stream methods keep the class name and the points in a fixed column
 * order.
 */
#include "creaturemood/CreatureMoodCreature.h"

#include "creaturemood/CreatureMoodManager.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace
{
const std::string MOOD_NAME = "Creature";

class CreatureMoodCreatureFactory : public CreatureMoodFactory
{
    CreatureMood* createNewCreatureMood() const override { return new CreatureMoodCreature; }
    const std::string& getCreatureMoodName() const override { return MOOD_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureMoodCreatureRegistration
{
    CreatureMoodCreatureFactory mFactory;
    CreatureMoodCreatureRegistration() { CreatureMoodManager::registerFactory(&mFactory); }
    ~CreatureMoodCreatureRegistration() { CreatureMoodManager::unregisterFactory(&mFactory); }
} registration;
}

std::string CreatureMoodCreature::getModifierName() const
{
    return MOOD_NAME;
}

int32_t CreatureMoodCreature::computeMoodModifier(const Creature& creature) const
{
    GameMap* gameMap = creature.getGameMap();
    if (gameMap == nullptr)
        return 0;
    // The living creatures of the class on the visible tiles, allied to the seat of the
    // creature's player, each once.
    const Seat* seat = creature.getSeat();
    const Player* player = (seat != nullptr) ? seat->getPlayer() : nullptr;
    const Seat* playerSeat = (player != nullptr) ? player->getSeat() : nullptr;
    // Without a player's seat there is nothing to compare alliances with, so no points are given.
    if (playerSeat == nullptr)
        return 0;
    // One list per thread is reused between calls to save allocations; it still holds the pointers
    // of the last call, so it must be cleared before use.
    static thread_local std::vector<const Creature*> found;
    found.clear();
    auto look = [&](const Tile* tile) {
        if (tile == nullptr)
            return;
        for (const GameEntity* entity : tile->getEntitiesInTile())
        {
            if (entity == nullptr || entity == &creature || entity->getObjectType() != GameEntityType::creature)
                continue;
            // The type check above is what makes this cast valid.
            const Creature* other = static_cast<const Creature*>(entity);
            if (!playerSeat->isAlliedSeat(other->getSeat()) || !other->isAlive() || other->getDefinition() == nullptr)
                continue;
            if (other->getDefinition()->getClassName() == mCreatureClass)
                found.push_back(other);
        }
    };
    // Only tiles holding something can add to the count: with the sight kept as columns, those
    // are found a word per column (the count does not depend on the order).
    const TileListView tiles = creature.getVisibleTiles();
    Tile* const* grid = tiles.grid();
    // The callback gets slot numbers into the grid. When the call returns false, the loop below
    // looks at each visible tile instead; a tile looked at twice would do no harm, as duplicates
    // are dropped later.
    if (!gameMap->forEachSightSlotWithBit(tiles, gameMap->occupancyFor(tiles), true,
            [&look, grid](uint32_t slot) { look(grid[slot]); }))
    {
        for (const Tile* tile : tiles)
            look(tile);
    }
    // Sorting puts equal pointers side by side, which unique needs. Five entries for 3 different
    // creatures with a modifier of -5 give 3 * -5 = -15.
    std::sort(found.begin(), found.end());
    const int64_t nbCreatures = std::unique(found.begin(), found.end()) - found.begin();
    return Helper::saturateToInt32(nbCreatures * mMoodModifier);
}

bool CreatureMoodCreature::isEqual(const CreatureMood& other) const
{
    // Has to pass before the cast below, which is valid only for an object of this type.
    if (!CreatureMood::isEqual(other))
        return false;
    const CreatureMoodCreature& o = static_cast<const CreatureMoodCreature&>(other);
    return mCreatureClass == o.mCreatureClass && mMoodModifier == o.mMoodModifier;
}

void CreatureMoodCreature::getFormatString(std::string& format) const
{
    appendColumns(format, "CreatureClass\tMoodModifier");
}

bool CreatureMoodCreature::importFromStream(std::istream& is)
{
    return static_cast<bool>(is >> mCreatureClass >> mMoodModifier);
}

void CreatureMoodCreature::exportToStream(std::ostream& os) const
{
    os << "\t" << mCreatureClass << "\t" << mMoodModifier;
}
