/*
 * Supplies the boulder kind of trap: a factory that describes and creates it, and the behaviour of
 * its tiles. The constructor copies reload time, damage bounds and shot count from the definitions
 * into the base class fields. When an armed tile fires, shoot looks for enemies on the
 * neighbouring tiles, picks one of those tiles and launches a missile from the trap's tile.
 */
#include "traps/TrapBoulder.h"

#include "entities/MissileBoulder.h"
#include "entities/Tile.h"
#include "entities/TrapEntity.h"
#include "gamemap/GameMap.h"
#include "traps/TrapManager.h"
#include "utils/ConfigManager.h"
#include "utils/Random.h"

namespace
{
const std::string TRAP_BOULDER_NAME = "Boulder";
const std::string TRAP_BOULDER_NAME_READABLE = "Boulder trap";
const std::string TRAP_BOULDER_MESH = "Boulder";

class TrapBoulderFactory : public TrapFactory
{
public:
    TrapType getTrapType() const override { return TrapType::boulder; }
    const std::string& getName() const override { return TRAP_BOULDER_NAME; }
    const std::string& getNameReadable() const override { return TRAP_BOULDER_NAME_READABLE; }
    int32_t getCostPerTile() const override
    {
        return ConfigManager::getSingleton().getTrapConfigInt32("BoulderCostPerTile");
    }
    const std::string& getMeshName() const override { return TRAP_BOULDER_MESH; }
    Trap* createTrap(GameMap* gameMap) const override { return new TrapBoulder(gameMap); }
};

// Standing below the name strings, it is constructed after them, so the factory's getters can
// already return them.
const TrapFactoryRegistration<TrapBoulderFactory> registration;
}

TrapBoulder::TrapBoulder(GameMap* gameMap) : Trap(gameMap)
{
    const ConfigManager& config = ConfigManager::getSingleton();
    mReloadTurns = config.getTrapConfigUInt32("BoulderReloadTurns");
    mMinDamage = config.getTrapConfigDouble("BoulderDamagePerHitMin");
    mMaxDamage = config.getTrapConfigDouble("BoulderDamagePerHitMax");
    mNbShootsBeforeDeactivation = static_cast<int32_t>(config.getTrapConfigUInt32("BoulderNbShootsBeforeDeactivation"));
    setMeshName(std::string());
}

TrapEntity* TrapBoulder::makeTrapEntity(Tile* tile)
{
    return new TrapEntity(mGameMap, *this, TRAP_BOULDER_MESH, tile, 0.0f, false, isActivated(tile) ? 1.0f : 0.5f);
}

bool TrapBoulder::shoot(Tile* tile)
{
    std::vector<Tile*> candidates;
    for (Tile* neighbour : tile->getAllNeighbors())
    {
        // Each neighbour is queried alone, so a tile holding three enemies enters the list once:
        // the draw is between tiles, not creatures.
        const std::vector<Tile*> tiles(1, neighbour);
        if (!mGameMap->getVisibleCreatures(tiles, mSeat, true).empty())
            candidates.push_back(neighbour);
    }
    // Must come before the draw, since size() - 1 would wrap around on an empty list.
    if (candidates.empty())
        return false;

    Tile* target = candidates[Random::uniformUInt(0, static_cast<uint32_t>(candidates.size() - 1))];
    // From (5,5) to a target at (6,5) this gives (1,0,0), already of length one for a tile
    // directly beside the trap.
    Ogre::Vector3 direction(static_cast<float>(target->getX() - tile->getX()),
                            static_cast<float>(target->getY() - tile->getY()), 0.0f);

    double damage = Random::uniformDouble(mMinDamage, mMaxDamage);
    MissileBoulder* boulder = new MissileBoulder(mGameMap, mSeat, mName, "Boulder", direction,
        ConfigManager::getSingleton().getTrapConfigDouble("BoulderSpeed"), damage, nullptr, true);
    boulder->addToGameMap();
    boulder->createMesh(mGameMap->getGameMapType());
    boulder->setPosition(Ogre::Vector3(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.0f));
    boulder->doUpkeep();
    boulder->setAnimationState("Triggered", true, Ogre::Vector3::ZERO, true);
    return true;
}
