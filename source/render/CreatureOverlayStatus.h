#ifndef BD_CREATUREOVERLAYSTATUS_H
#define BD_CREATUREOVERLAYSTATUS_H

// The display that hangs above a creature on a client: its level on a square whose material
// tells its health and seat, and above it an icon that cycles through the creature's states
// (one second each, in increasing bit order). Refreshed from the creature every frame.

#include <cstdint>
#include <memory>
#include <vector>

class Creature;
class MovableTextOverlay;
class Seat;

namespace Ogre
{
class Camera;
class MovableObject;
}

class CreatureOverlayStatus
{
public:
    //! How long each state's icon stays before the next one is shown.
    static constexpr float STATUS_DISPLAY_TIME = 1.0f;

    CreatureOverlayStatus(Creature* creature, Ogre::MovableObject* movableObject, Ogre::Camera* camera);
    ~CreatureOverlayStatus();

    CreatureOverlayStatus(const CreatureOverlayStatus&) = delete;
    CreatureOverlayStatus& operator=(const CreatureOverlayStatus&) = delete;

    //! Shows the health and level for that long (-1 always, 0 hidden).
    void displayHealthOverlay(float timeToDisplay);
    //! Once a frame: visibility, health material, level, state icon, placement.
    void update(float timeSinceLastFrame);

    MovableTextOverlay& getMovableTextOverlay() { return *mMovableTextOverlay; }
    //! The state bit shown now (0 when none).
    uint32_t getStatus() const { return mStatus; }
    uint32_t getHealthChildId() const { return mChildOverlayIds[0]; }
    uint32_t getStatusChildId() const { return mChildOverlayIds[1]; }

private:
    void refreshHealth();
    void updateStatus(float timeSinceLastFrame);

    Creature* mCreature;
    std::unique_ptr<MovableTextOverlay> mMovableTextOverlay;
    std::vector<uint32_t> mChildOverlayIds;
    const Seat* mSeat = nullptr;
    int32_t mHealthValue = 0;
    int32_t mLevel = 0;
    float mStatusTimer = 0.0f;
    uint32_t mStatus = 0;
};

#endif // BD_CREATUREOVERLAYSTATUS_H
