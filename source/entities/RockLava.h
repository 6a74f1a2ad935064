#ifndef BD_ROCKLAVA_H
#define BD_ROCKLAVA_H

#include "entities/RenderedMovableEntity.h"

#include <OgreVector.h>

class BDPacket;
class GameMap;

//! The rock of a lava tile. It is sent to the clients like any map object; all its
//! motion is client side: dormant in the lava, it wakes at random, flies up under
//! gravity and turns dormant again once it sank below the lava's surface.
class RockLava : public RenderedMovableEntity
{
public:
    //! Height of the lava's surface.
    static constexpr float SURFACE_Z = -0.5f;

    explicit RockLava(GameMap* gameMap);

    GameEntityType getObjectType() const override;

    void setPosition(const Ogre::Vector3& v, GameMap* gameMap = nullptr) override;
    void clientUpkeep() override;
    void restoreVisualState() override;
    void exportToPacket(BDPacket& os, const Seat* seat) const override;
    void importFromPacket(BDPacket& is) override;
    void update(float timeSinceLastFrame) override;

    //! New start velocity (a fresh normal draw) and the position on the lava's surface.
    void resetRock();

    void setInitialTile(int32_t x, int32_t y)
    {
        mInitialX = x;
        mInitialY = y;
    }
    int32_t getInitialX() const { return mInitialX; }
    int32_t getInitialY() const { return mInitialY; }
    bool isDormant() const { return mDormant; }
    void setDormant(bool dormant) { mDormant = dormant; }
    const Ogre::Vector3& getVelocity() const { return mVelocity; }
    void setVelocity(const Ogre::Vector3& velocity) { mVelocity = velocity; }

    static RockLava* getRockLavaFromPacket(GameMap* gameMap, BDPacket& is);

private:
    int32_t mInitialX;
    int32_t mInitialY;
    bool mDormant;
    //! Tiles per second; z is the height.
    Ogre::Vector3 mVelocity;
};

#endif // BD_ROCKLAVA_H
