/*
 * Lets a rock leap out of a lava tile on the client. While it lies dormant, clientUpkeep draws
 * whether to wake it, and resetRock puts it on the surface with a new upward speed; update then
 * moves it until it has sunk below SURFACE_Z and is dormant again. mDormant divides the work: the
 * upkeep acts only while it is set, the motion only while it is not.
 */
#include "entities/RockLava.h"

#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "render/RenderManager.h"
#include "utils/LogManager.h"
#include "utils/Random.h"

namespace
{
const float GRAVITY = 9.81f;
}

RockLava::RockLava(GameMap* gameMap) :
    RenderedMovableEntity(gameMap, "", "Rocklava", 0.1f, false, 1.0f),
    mInitialX(0),
    mInitialY(0),
    mDormant(true),
    mVelocity(0.05f, 0.04f, static_cast<float>(3.0 * Random::normalDouble() + 9.0))
{
}

GameEntityType RockLava::getObjectType() const
{
    return GameEntityType::rockLava;
}

void RockLava::resetRock()
{
    mVelocity = Ogre::Vector3(0.05f, 0.04f, static_cast<float>(Random::normalDouble() + 10.0));
    setPosition(Ogre::Vector3(static_cast<float>(mInitialX), static_cast<float>(mInitialY), SURFACE_Z));
}

void RockLava::setPosition(const Ogre::Vector3& v, GameMap* gameMap)
{
    MovableGameEntity::setPosition(v, gameMap);
    // The rock spins while it flies.
    if (!isOnServerMap())
        RenderManager::rrRotateEntity(this, 5.0f);
}

void RockLava::clientUpkeep()
{
    // The rock has no particle effect to count down.
    if (!mDormant)
        return;

    Tile* tile = getGameMap()->getTile(mInitialX, mInitialY);
    if (tile == nullptr || tile->getHasBridge())
        return;

    if (Random::uniformInt(0, 100) != 0)
        return;

    // Every wake-up is a fresh jump from the surface, not the rest of the last fall.
    resetRock();
    mDormant = false;
}

void RockLava::restoreVisualState()
{
    setPosition(Ogre::Vector3(static_cast<float>(mInitialX), static_cast<float>(mInitialY), SURFACE_Z));
}

void RockLava::update(float timeSinceLastFrame)
{
    if (!mDormant)
    {
        // Speed changes before position. A start speed of 10 brings the rock back to the surface
        // after about 2 * 10 / 9.81 = 2.04 seconds, some 0.1 tile further in x.
        mVelocity.z -= GRAVITY * timeSinceLastFrame;
        setPosition(getPosition() + mVelocity * timeSinceLastFrame);
    }
    // Strictly below, because a rock just reset lies exactly at SURFACE_Z and must stay awake for
    // its first step.
    if (getPosition().z < SURFACE_Z)
        mDormant = true;
}

void RockLava::exportToPacket(BDPacket& os, const Seat* seat) const
{
    RenderedMovableEntity::exportToPacket(os, seat);
    os << mInitialX << mInitialY << mVelocity << mDormant;
}

void RockLava::importFromPacket(BDPacket& is)
{
    // Reads in the order exportToPacket writes; a field added there belongs at the same place
    // here.
    RenderedMovableEntity::importFromPacket(is);
    if (!(is >> mInitialX))
        BD_LOG_ERR("is >> mInitialX");
    if (!(is >> mInitialY))
        BD_LOG_ERR("is >> mInitialY");
    if (!(is >> mVelocity))
        BD_LOG_ERR("is >> velocity");
    if (!(is >> mDormant))
        BD_LOG_ERR("is >> dormant");
}

RockLava* RockLava::getRockLavaFromPacket(GameMap* gameMap, BDPacket& is)
{
    RockLava* rock = new RockLava(gameMap);
    rock->importFromPacket(is);
    return rock;
}
