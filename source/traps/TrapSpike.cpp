/*
 * Implements the spike trap and registers its factory, through which the manager creates it. The
 * constructor loads the reload time, damage range and shot limit from the configuration. When
 * shoot is called for a tile, an enemy there sets the spikes off, and then both sides on that tile
 * are hurt.
 */
#include "traps/TrapSpike.h"

#include "entities/BuildingObject.h"
#include "entities/Tile.h"
#include "entities/TrapEntity.h"
#include "gamemap/GameMap.h"
#include "traps/TrapManager.h"
#include "utils/ConfigManager.h"
#include "utils/Random.h"

namespace
{
const std::string TRAP_SPIKE_NAME = "Spike";
const std::string TRAP_SPIKE_NAME_READABLE = "Spike trap";
const std::string TRAP_SPIKE_MESH = "Spiketrap";

class TrapSpikeFactory : public TrapFactory
{
public:
    TrapType getTrapType() const override { return TrapType::spike; }
    const std::string& getName() const override { return TRAP_SPIKE_NAME; }
    const std::string& getNameReadable() const override { return TRAP_SPIKE_NAME_READABLE; }
    int32_t getCostPerTile() const override
    {
        // Looked up at each call, unlike the damage and reload values, which a trap copies when it
        // is constructed.
        return ConfigManager::getSingleton().getTrapConfigInt32("SpikeCostPerTile");
    }
    const std::string& getMeshName() const override { return TRAP_SPIKE_MESH; }
    Trap* createTrap(GameMap* gameMap) const override { return new TrapSpike(gameMap); }
};

// Nothing refers to this object by name; its construction at program start puts the spike kind
// into the manager's table, so removing it would make the type unknown.
const TrapFactoryRegistration<TrapSpikeFactory> registration;
}

TrapSpike::TrapSpike(GameMap* gameMap) : Trap(gameMap)
{
    const ConfigManager& config = ConfigManager::getSingleton();
    mReloadTurns = config.getTrapConfigUInt32("SpikeReloadTurns");
    mMinDamage = config.getTrapConfigDouble("SpikeDamagePerHitMin");
    mMaxDamage = config.getTrapConfigDouble("SpikeDamagePerHitMax");
    mNbShootsBeforeDeactivation = static_cast<int32_t>(config.getTrapConfigUInt32("SpikeNbShootsBeforeDeactivation"));
    setMeshName(std::string());
}

TrapEntity* TrapSpike::makeTrapEntity(Tile* tile)
{
    // The last argument depends on the tile's state when the entity is made: 1.0 if activated, 0.7
    // if not.
    return new TrapEntity(mGameMap, *this, TRAP_SPIKE_MESH, tile, 0.0f, true, isActivated(tile) ? 1.0f : 0.7f);
}

bool TrapSpike::shoot(Tile* tile)
{
    const std::vector<Tile*> tiles(1, tile);
    // The last argument selects the seat's enemies here and its allies below. Without an enemy the
    // trap does not fire, so allies alone never trigger it.
    std::vector<GameEntity*> enemies = mGameMap->getVisibleCreatures(tiles, mSeat, true);
    if (enemies.empty())
        return false;

    // The animation is skipped when the tile has no object, but the damage still applies.
    if (BuildingObject* obj = getBuildingObjectFromTile(tile))
        obj->setAnimationState("Triggered", false, Ogre::Vector3::ZERO, true);

    auto stab = [this, tile](GameEntity* creature) {
        // Drawn anew for each creature: with a range of 10 to 20, one may lose 12 and its
        // neighbour 19.
        double damage = Random::uniformDouble(mMinDamage, mMaxDamage);
        creature->takeDamage(this, 0.0, damage, 0.0, 0.0, tile, false);
        creature->fireFightingEvent(tile);
    };
    for (GameEntity* creature : enemies)
        stab(creature);

    // Once set off, the spikes do not spare the owner's side standing on the tile.
    std::vector<GameEntity*> allies = mGameMap->getVisibleCreatures(tiles, mSeat, false);
    for (GameEntity* creature : allies)
        stab(creature);
    return true;
}
