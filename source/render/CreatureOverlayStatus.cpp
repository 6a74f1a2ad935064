/*
 * Keeps two child overlays on one MovableTextOverlay above a creature: the level on a square
 * coloured for the seat, and an icon for one mood bit. update() reads the creature, passes changes
 * on through refreshHealth(), lets updateStatus() choose the icon and then runs the overlay's own
 * update. The health, seat, level and bit last shown are cached, so update() touches captions and
 * materials only on a change. The creature is held by plain pointer and read at each update, so it
 * must outlive this object.
 */
#include "render/CreatureOverlayStatus.h"

#include "entities/Creature.h"
#include "game/Seat.h"
#include "render/MovableTextOverlay.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"

#include <OgreColourValue.h>

namespace
{
const char* const OverlayFont = "MedievalSharp";
const float OverlayCharHeight = 16.0f;
const float HealthSize = 42.0f;
const float StatusSize = 32.0f;
const std::string HealthMaterialPrefix = "CreatureOverlay";
const std::string StatusMaterialPrefix = "CreatureOverlayStatus_";
const uint32_t HighestBit = 0x80000000u;
}

CreatureOverlayStatus::CreatureOverlayStatus(Creature* creature, Ogre::MovableObject* movableObject,
                                             Ogre::Camera* camera) :
    mCreature(creature),
    mMovableTextOverlay(std::make_unique<MovableTextOverlay>(creature->getName(), movableObject, camera)),
    mChildOverlayIds(2, 0)
{
    // Slot 0 holds the health child and slot 1 the icon child, as the id getters expect. Both
    // start hidden: the first waits for displayHealthOverlay(), the second for a mood bit.
    mChildOverlayIds[0]
        = mMovableTextOverlay->createChildOverlay(OverlayFont, OverlayCharHeight, Ogre::ColourValue::White, "");
    mMovableTextOverlay->setCaption(mChildOverlayIds[0], Helper::toString(creature->getLevel()));
    mMovableTextOverlay->setChildOverlaySize(mChildOverlayIds[0], HealthSize, HealthSize);
    mMovableTextOverlay->displayOverlay(mChildOverlayIds[0], MovableTextOverlay::HIDDEN);

    mChildOverlayIds[1]
        = mMovableTextOverlay->createChildOverlay(OverlayFont, OverlayCharHeight, Ogre::ColourValue::White, "");
    mMovableTextOverlay->setChildOverlaySize(mChildOverlayIds[1], StatusSize, StatusSize);
    mMovableTextOverlay->setChildOverlayMaterialName(mChildOverlayIds[1], StatusMaterialPrefix + "1");
    mMovableTextOverlay->displayOverlay(mChildOverlayIds[1], MovableTextOverlay::HIDDEN);

    // The health square gets its material now, whatever the creature's first values.
    mHealthValue = static_cast<int32_t>(mCreature->getOverlayHealthValue());
    // First values equal to the member defaults (health 0, no seat) would look unchanged to
    // refreshHealth(), which would then set no material.
    mSeat = mCreature->getSeat();
    const Ogre::ColourValue colour = mSeat != nullptr ? mSeat->getColorValue() : Ogre::ColourValue::White;
    mMovableTextOverlay->setChildOverlayMaterialName(mChildOverlayIds[0],
        RenderManager::setOverlayMaterialColor(HealthMaterialPrefix + Helper::toString(mHealthValue), colour));
    // Health and seat are already stored, so this call only brings mLevel, still 0, in line with
    // the creature.
    refreshHealth();
}

// Defaulted here because the unique_ptr needs the complete MovableTextOverlay, which the header
// only declares.
CreatureOverlayStatus::~CreatureOverlayStatus() = default;

void CreatureOverlayStatus::displayHealthOverlay(float timeToDisplay)
{
    mMovableTextOverlay->displayOverlay(mChildOverlayIds[0], timeToDisplay);
}

void CreatureOverlayStatus::refreshHealth()
{
    const int32_t health = static_cast<int32_t>(mCreature->getOverlayHealthValue());
    const Seat* seat = mCreature->getSeat();
    // The seat counts as well as the health, since it gives the colour. Health 3 asks for
    // "CreatureOverlay3" and uses the material name that comes back.
    if (health != mHealthValue || seat != mSeat)
    {
        mHealthValue = health;
        mSeat = seat;
        const Ogre::ColourValue colour = seat != nullptr ? seat->getColorValue() : Ogre::ColourValue::White;
        mMovableTextOverlay->setChildOverlayMaterialName(mChildOverlayIds[0],
            RenderManager::setOverlayMaterialColor(HealthMaterialPrefix + Helper::toString(health), colour));
    }
    const int32_t level = static_cast<int32_t>(mCreature->getLevel());
    if (level != mLevel)
    {
        mLevel = level;
        mMovableTextOverlay->setCaption(mChildOverlayIds[0], Helper::toString(level));
    }
}

void CreatureOverlayStatus::updateStatus(float timeSinceLastFrame)
{
    const uint32_t bits = mCreature->getOverlayMoodValue();
    if (mStatus == 0 && bits == 0)
        return;

    // A shown state that has ended skips this block and is replaced at once, without waiting for
    // its timer.
    if ((mStatus & bits) != 0)
    {
        if (timeSinceLastFrame < mStatusTimer)
        {
            mStatusTimer -= timeSinceLastFrame;
            return;
        }
        // The only state: its icon stays.
        if ((bits & ~mStatus) == 0)
            return;
    }

    // The next state above the one shown, from the lowest again past the highest.
    uint32_t next = 0;
    // Shifting the highest bit left would give 0, and the search below would never get away from
    // 0.
    if (bits != 0 && mStatus != HighestBit)
    {
        next = (mStatus == 0) ? 1u : mStatus << 1;
        // With bits 5 (1 and 4) and 1 shown, next goes 2, then 4, which is set. From 4 it goes to
        // 8, which is above 5, so it restarts at 1.
        while ((next & bits) == 0)
            next = (next > bits) ? 1u : next << 1;
    }
    if (next == 0)
    {
        mStatus = 0;
        mMovableTextOverlay->displayOverlay(mChildOverlayIds[1], MovableTextOverlay::HIDDEN);
        mStatusTimer = 0.0f;
        return;
    }
    mStatus = next;
    mStatusTimer = STATUS_DISPLAY_TIME;
    // The material is named after the bit's value, not its position: bit value 4 uses
    // "CreatureOverlayStatus_4".
    mMovableTextOverlay->setChildOverlayMaterialName(mChildOverlayIds[1],
        StatusMaterialPrefix + Helper::toString(mStatus));
    mMovableTextOverlay->displayOverlay(mChildOverlayIds[1], MovableTextOverlay::ALWAYS);
}

void CreatureOverlayStatus::update(float timeSinceLastFrame)
{
    mMovableTextOverlay->setVisible(mCreature->getIsOnMap());
    refreshHealth();
    updateStatus(timeSinceLastFrame);
    mMovableTextOverlay->update(timeSinceLastFrame);
}
