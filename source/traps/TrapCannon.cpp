/*
 * Supplies the cannon kind of trap: a factory that describes and creates it, and the tiles'
 * defence values and firing. The constructor copies range, reload time, damage bounds and shot
 * count from the definitions. One shot runs from the tiles in sight to the enemies on them, then
 * to one random target, whose direction both the missile and the turning of the cannon use.
 */
#include "traps/TrapCannon.h"

#include "entities/MissileOneHit.h"
#include "entities/Tile.h"
#include "entities/TrapEntity.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "traps/TrapManager.h"
#include "utils/ConfigManager.h"
#include "utils/Random.h"

#include <algorithm>

namespace
{
const std::string TRAP_CANNON_NAME = "Cannon";
const std::string TRAP_CANNON_NAME_READABLE = "Cannon trap";
const std::string TRAP_CANNON_MESH = "Cannon";

class TrapCannonFactory : public TrapFactory
{
public:
    TrapType getTrapType() const override { return TrapType::cannon; }
    const std::string& getName() const override { return TRAP_CANNON_NAME; }
    const std::string& getNameReadable() const override { return TRAP_CANNON_NAME_READABLE; }
    int32_t getCostPerTile() const override
    {
        return ConfigManager::getSingleton().getTrapConfigInt32("CannonCostPerTile");
    }
    const std::string& getMeshName() const override { return TRAP_CANNON_MESH; }
    Trap* createTrap(GameMap* gameMap) const override { return new TrapCannon(gameMap); }
};

// Constructed after the name strings above it, so they are ready for the factory's getters.
const TrapFactoryRegistration<TrapCannonFactory> registration;
}

TrapCannon::TrapCannon(GameMap* gameMap) : Trap(gameMap), mRange(0)
{
    const ConfigManager& config = ConfigManager::getSingleton();
    mReloadTurns = config.getTrapConfigUInt32("CannonReloadTurns");
    mRange = config.getTrapConfigUInt32("CannonRange");
    mMinDamage = config.getTrapConfigDouble("CannonDamagePerHitMin");
    mMaxDamage = config.getTrapConfigDouble("CannonDamagePerHitMax");
    // Stored signed: a value of -1 in the definitions means unlimited.
    mNbShootsBeforeDeactivation = static_cast<int32_t>(config.getTrapConfigUInt32("CannonNbShootsBeforeDeactivation"));
    setMeshName(std::string());
}

// The setting is a whole number, widened to double on return. Unlike range and damage, the three
// defences are not copied at construction.
double TrapCannon::getPhysicalDefense() const
{
    return ConfigManager::getSingleton().getTrapConfigUInt32("CannonPhyDef");
}

double TrapCannon::getMagicalDefense() const
{
    return ConfigManager::getSingleton().getTrapConfigUInt32("CannonMagDef");
}

double TrapCannon::getElementDefense() const
{
    return ConfigManager::getSingleton().getTrapConfigUInt32("CannonEleDef");
}

TrapEntity* TrapCannon::makeTrapEntity(Tile* tile)
{
    // An armed tile gets an opaque cannon and an unarmed one a half transparent cannon, until
    // activate makes it opaque.
    return new TrapEntity(mGameMap, *this, TRAP_CANNON_MESH, tile, 180.0f, false, isActivated(tile) ? 1.0f : 0.5f);
}

bool TrapCannon::shoot(Tile* tile)
{
    // No sight reaches beyond the map: a larger range changes nothing.
    int32_t mapSize = std::max(mGameMap->getMapSizeX(), mGameMap->getMapSizeY());
    // The minimum is taken unsigned, before the cast to signed: a range of 4294967295 on a 400 by
    // 300 map becomes 400, where a plain cast would turn it negative. The inner max keeps a
    // negative map size from becoming a huge unsigned limit.
    int32_t range = static_cast<int32_t>(std::min<uint32_t>(mRange, static_cast<uint32_t>(std::max(mapSize, 0))));
    std::vector<Tile*> visibleTiles = mGameMap->visibleTiles(tile->getX(), tile->getY(), range);
    std::vector<GameEntity*> enemies = mGameMap->getVisibleCreatures(visibleTiles, mSeat, true);
    if (enemies.empty())
        return false;

    GameEntity* target = enemies[Random::uniformUInt(0, static_cast<uint32_t>(enemies.size() - 1))];
    Tile* targetTile = target->getCoveredTile(0);
    // Returning false here reports that no shot was fired; nothing has been created yet, so there
    // is nothing to undo.
    if (targetTile == nullptr)
        return false;

    Ogre::Vector3 direction(static_cast<float>(targetTile->getX() - tile->getX()),
                            static_cast<float>(targetTile->getY() - tile->getY()), 0.0f);
    // Speed is passed to the missile separately, so only the heading is kept: (3,4,0) becomes
    // (0.6,0.8,0). A target on the cannon's own tile gives a zero vector, which is left as it is.
    if (direction.length() > 0.0f)
        direction.normalise();

    const ConfigManager& config = ConfigManager::getSingleton();
    double damage = Random::uniformDouble(mMinDamage, mMaxDamage);
    MissileOneHit* missile = new MissileOneHit(mGameMap, mSeat, mName, "Cannonball", std::string(), direction,
        config.getTrapConfigDouble("CannonSpeed"), damage, 0.0, 0.0, nullptr, false, false, true);
    missile->addToGameMap();
    missile->createMesh(mGameMap->getGameMapType());
    // The ball starts 0.3 above the ground level at which the boulder trap places its missile.
    missile->setPosition(Ogre::Vector3(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.3f));

    // The cannon of the firing tile turns toward its target.
    TrapTileData* data = getTrapTileData(tile);
    BDServer* server = BDServer::getSingletonPtr();
    // Without an entity on the tile or a running server only the turning is left out; the shot
    // itself goes on.
    if (data != nullptr && data->mTrapEntity != nullptr && server != nullptr)
    {
        ServerNotification* notification = new ServerNotification(ServerNotificationType::orientEntity, nullptr);
        notification->mPacket << data->mTrapEntity->getName() << direction;
        server->queueServerNotification(notification);
    }

    missile->doUpkeep();
    // The family is appended to the common prefix, giving "Traps/Cannon/Fire".
    playSpatialSound(tile, "Cannon/Fire");
    return true;
}
