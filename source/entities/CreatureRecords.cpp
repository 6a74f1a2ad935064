// The three serial forms of a creature (level line, full record, update record), their
// readers, and the class set-up that follows a read.
#include "entities/Creature.h"

#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "render/RenderManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace
{
// Writes a creature out and reads it back in three forms: tab-separated text for a level, a packet
// holding the full record, and a smaller packet for updates. The forms carry no field names here,
// so each writer and its reader must keep the same fields in the same order. A text read leaves
// the class name and health as strings, and setupDefinition later resolves them, builds the stats
// and sets the health. A full packet runs that set-up itself at the end, while an update expects a
// creature that already exists.
const std::string HP_MAX = "max";
// setupDefinition does not look this name up: like an empty name, it stands for whichever worker
// class applies to the creature's seat or map.
const std::string DEFAULT_WORKER = "DefaultWorker";

// Writes a word even for an empty hand, because an empty field would vanish when read with >> and
// shift every later field by one. The static string keeps the returned reference valid after the
// call.
const std::string& weaponName(const Weapon* weapon)
{
    static const std::string none = "none";
    return weapon != nullptr ? weapon->getName() : none;
}

const CreatureDefinition* configDefaultWorker()
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getCreatureDefinitionDefaultWorker() : nullptr;
}
}

// ---- level line ----

std::string Creature::getCreatureStreamFormat()
{
    std::string format = MovableGameEntity::getMovableGameEntityStreamFormat();
    if (!format.empty())
        format += "\t";
    // These columns must follow the order in which importFromStream reads them, ending with the
    // number of effects and then that many effects.
    return format
        + "ClassName\tLevel\tCurrentXP\tCurrentHP\tCurrentWakefulness\tCurrentHunger\tGoldToDeposit\tLeftWeapon"
          "\tRightWeapon\tCarriedSkill\tCarriedWeapon\tNbCreatureEffects\tN*CreatureEffects";
}

void Creature::exportToStream(std::ostream& os) const
{
    MovableGameEntity::exportToStream(os);
    // A creature whose class is not resolved yet writes back the name it was read with.
    os << (mDefinition != nullptr ? mDefinition->getClassName() : mDefinitionString) << "\t";
    os << mLevel << "\t";
    os << mExp << "\t";
    // Full health is written as a word, not a number, so that setupDefinition gives the creature
    // whatever maximum its class then has. With a maximum of 50, a health of 50 is written as max
    // and 49 as 49.
    if (mHp >= mMaxHP)
        os << HP_MAX;
    else
        os << mHp;
    os << "\t" << mWakefulness;
    os << "\t" << mHunger;
    os << "\t" << mGoldCarried;
    os << "\t" << weaponName(mWeaponL);
    os << "\t" << weaponName(mWeaponR);
    os << "\t" << skillTypeToString(mCarriedSkill);
    os << "\t" << mCarriedWeapon;
    exportCreatureEffectsToStream(os);
}

// Stops at the first field that cannot be read and returns false, leaving the earlier fields
// already changed, so a creature that fails here must be thrown away as getCreatureFromStream
// does.
bool Creature::importFromStream(std::istream& is)
{
    if (!MovableGameEntity::importFromStream(is))
        return false;

    // The level is read wide so that a negative or huge number is capped, not wrapped.
    int64_t level = 0;
    std::string weaponL;
    std::string weaponR;
    std::string carriedSkill;
    if (!(is >> mDefinitionString))
        return false;
    if (!(is >> level))
        return false;
    if (!(is >> mExp))
        return false;
    // Kept as text because it may be the word max, and the maximum is not known until buildStats
    // has run in setupDefinition.
    if (!(is >> mHpString))
        return false;
    if (!(is >> mWakefulness))
        return false;
    if (!(is >> mHunger))
        return false;
    if (!Helper::readGoldAmount(is, mGoldCarried, "creature=" + logText(getName()), "GoldToDeposit"))
        return false;
    if (!(is >> weaponL))
        return false;
    if (!(is >> weaponR))
        return false;
    if (!(is >> carriedSkill))
        return false;
    if (!(is >> mCarriedWeapon))
        return false;

    mWeaponL = weaponFromName(weaponL, true);
    mWeaponR = weaponFromName(weaponR, true);
    mCarriedSkill = skillTypeFromString(carriedSkill);
    mLevel = CreatureDefinition::clampLevel(level);
    // Wakefulness and hunger are percentages: a stored 130 becomes 100 and a stored -5 becomes 0.
    mWakefulness = std::min(100.0, std::max(0.0, mWakefulness));
    mHunger = std::min(100.0, std::max(0.0, mHunger));

    uint32_t nbEffects = 0;
    if (!(is >> nbEffects))
        return false;
    // The count comes from the file, so it is bounded before it drives the loop; one above the
    // limit rejects the whole creature.
    if (nbEffects > MAX_CREATURE_EFFECTS)
    {
        BD_LOG_ERR("creature=" + logText(getName()) + ", nbEffects=" + Helper::toString(nbEffects));
        return false;
    }
    for (uint32_t i = 0; i < nbEffects; ++i)
    {
        // A null effect while the stream is still good costs only that effect. If the stream
        // itself has failed, the loop ends, but the creature is kept with the effects read so far.
        CreatureEffect* effect = loadCreatureEffect(is);
        if (effect != nullptr)
            addCreatureEffect(effect);
        else if (!is)
            break;
    }
    return true;
}

// The caller owns the result, or gets null when the line cannot be read. The creature has no class
// yet: setupDefinition must run before its stats and health mean anything.
Creature* Creature::getCreatureFromStream(GameMap* gameMap, std::istream& is)
{
    Creature* creature = new Creature(gameMap);
    if (!creature->importFromStream(is))
    {
        delete creature;
        return nullptr;
    }
    return creature;
}

// ---- full record ----

void Creature::exportToPacket(BDPacket& os, const Seat* seat) const
{
    MovableGameEntity::exportToPacket(os, seat);
    os << (mDefinition != nullptr ? mDefinition->getClassName() : mDefinitionString);
    os << mLevel;
    os << mExp;
    os << mHp;
    os << mMaxHP;
    os << mDigRate;
    os << mClaimRate;
    os << mWakefulness;
    os << mHunger;
    os << mGroundSpeed;
    os << mWaterSpeed;
    os << mLavaSpeed;
    os << mPhysicalDefense;
    os << mMagicalDefense;
    os << mElementDefense;
    os << mOverlayHealthValue;
    // The mood is worked out for the receiving seat, so the same creature can give different
    // records to different seats.
    os << getOverlayMoodValueForSeat(seat);
    os << mSpeedModifier;
    os << weaponName(mWeaponL);
    os << weaponName(mWeaponR);
}

// A field that fails is logged and reading goes on to the next, so the caller gets no sign of
// failure. This differs from the update reader, which holds its values back.
void Creature::importFromPacket(BDPacket& is)
{
    MovableGameEntity::importFromPacket(is);

    if (!(is >> mDefinitionString))
        BD_LOG_ERR("is >> mDefinitionString");
    uint32_t level = mLevel;
    if (!(is >> level))
        BD_LOG_ERR("is >> mLevel");
    // Going through a local means that mLevel receives only a clamped value.
    mLevel = CreatureDefinition::clampLevel(level);
    if (!(is >> mExp))
        BD_LOG_ERR("is >> mExp");
    if (!(is >> mHp))
        BD_LOG_ERR("is >> mHp");
    if (!(is >> mMaxHP))
        BD_LOG_ERR("is >> mMaxHP");
    if (!(is >> mDigRate))
        BD_LOG_ERR("is >> mDigRate");
    if (!(is >> mClaimRate))
        BD_LOG_ERR("is >> mClaimRate");
    if (!(is >> mWakefulness))
        BD_LOG_ERR("is >> mWakefulness");
    if (!(is >> mHunger))
        BD_LOG_ERR("is >> mHunger");
    if (!(is >> mGroundSpeed))
        BD_LOG_ERR("is >> mGroundSpeed");
    if (!(is >> mWaterSpeed))
        BD_LOG_ERR("is >> mWaterSpeed");
    if (!(is >> mLavaSpeed))
        BD_LOG_ERR("is >> mLavaSpeed");
    if (!(is >> mPhysicalDefense))
        BD_LOG_ERR("is >> mPhysicalDefense");
    if (!(is >> mMagicalDefense))
        BD_LOG_ERR("is >> mMagicalDefense");
    if (!(is >> mElementDefense))
        BD_LOG_ERR("is >> mElementDefense");
    if (!(is >> mOverlayHealthValue))
        BD_LOG_ERR("is >> mOverlayHealthValue");
    if (!(is >> mOverlayMoodValue))
        BD_LOG_ERR("is >> mOverlayMoodValue");
    if (!(is >> mSpeedModifier))
        BD_LOG_ERR("is >> mSpeedModifier");
    std::string tempString;
    if (!(is >> tempString))
        BD_LOG_ERR("is >> tempString");
    else
        mWeaponL = weaponFromName(tempString, true);
    if (!(is >> tempString))
        BD_LOG_ERR("is >> tempString");
    else
        mWeaponR = weaponFromName(tempString, true);

    // Comes last because it needs the class name read above. Off the server map it leaves mHp as
    // the packet gave it, since mHpString is used only on the server.
    setupDefinition(*getGameMap(), configDefaultWorker());
}

// The caller owns the result, which is never null, even after a failed read.
Creature* Creature::getCreatureFromPacket(GameMap* gameMap, BDPacket& is)
{
    Creature* creature = new Creature(gameMap);
    creature->importFromPacket(is);
    return creature;
}

// ---- update record ----

void Creature::exportToPacketForUpdate(BDPacket& os, const Seat* seat)
{
    // The update starts from GameEntity's part, not MovableGameEntity's as the full record does;
    // the reader makes the same choice.
    GameEntity::exportToPacketForUpdate(os, seat);
    os << mLevel;
    os << (mSeat != nullptr ? mSeat->getId() : -1);
    os << mOverlayHealthValue;
    os << getOverlayMoodValueForSeat(seat);
    os << mGroundSpeed;
    os << mWaterSpeed;
    os << mLavaSpeed;
    os << mSpeedModifier;
    os << (mSeatPrison != nullptr ? mSeatPrison->getId() : -1);
}

void Creature::importFromPacketForUpdate(BDPacket& is)
{
    GameEntity::importFromPacketForUpdate(is);

    // The creature's own fields are read whole before any is applied: an update that cannot be
    // read (cut short, or a number that is not finite) changes none of them.
    uint32_t level = mLevel;
    int32_t seatId = -1;
    uint32_t overlayHealth = mOverlayHealthValue;
    uint32_t overlayMood = mOverlayMoodValue;
    double groundSpeed = mGroundSpeed;
    double waterSpeed = mWaterSpeed;
    double lavaSpeed = mLavaSpeed;
    double speedModifier = mSpeedModifier;
    if (!(is >> level))
        BD_LOG_ERR("is >> mLevel");
    const bool seatIdRead = static_cast<bool>(is >> seatId);
    if (!seatIdRead)
        BD_LOG_ERR("is >> seatId");
    if (!(is >> overlayHealth))
        BD_LOG_ERR("is >> mOverlayHealthValue");
    if (!(is >> overlayMood))
        BD_LOG_ERR("is >> mOverlayMoodValue");
    if (!(is >> groundSpeed))
        BD_LOG_ERR("is >> mGroundSpeed");
    if (!(is >> waterSpeed))
        BD_LOG_ERR("is >> mWaterSpeed");
    if (!(is >> lavaSpeed))
        BD_LOG_ERR("is >> mLavaSpeed");
    if (!(is >> speedModifier))
        BD_LOG_ERR("is >> mSpeedModifier");
    // The base class has already applied its own part by now, so this return protects only the
    // creature's fields.
    if (!is)
        return;
    mLevel = CreatureDefinition::clampLevel(level);
    mOverlayHealthValue = overlayHealth;
    mOverlayMoodValue = overlayMood;
    mGroundSpeed = groundSpeed;
    mWaterSpeed = waterSpeed;
    mLavaSpeed = lavaSpeed;
    mSpeedModifier = speedModifier;

    if (getIsOnMap())
        RenderManager::rrScaleCreature(this);

    GameMap* map = getGameMap();
    // Looks a seat up only when it has changed; an unknown id is logged and the old seat stays. It
    // calls setSeat, not changeSeat, so mood, hunger and destinations are not reset here.
    if (seatIdRead && (mSeat == nullptr || mSeat->getId() != seatId))
    {
        Seat* seat = map->getSeatById(seatId);
        if (seat == nullptr)
            BD_LOG_ERR("Creature " + logText(getName()) + ", wrong seatId=" + Helper::toString(seatId));
        else
            setSeat(seat);
    }

    // Read after the other fields have been applied: if it fails, the old captor stays and the
    // rest of the update stands. -1 means that the creature is not a captive.
    int32_t prisonSeatId = -1;
    if (!(is >> prisonSeatId))
    {
        BD_LOG_ERR("is >> seatId");
        return;
    }
    if (prisonSeatId == -1)
    {
        mSeatPrison = nullptr;
        return;
    }
    mSeatPrison = map->getSeatById(prisonSeatId);
    if (mSeatPrison == nullptr)
        BD_LOG_ERR("Creature " + logText(getName()) + ", wrong seatId=" + Helper::toString(prisonSeatId));
}

// ---- class set-up ----

void Creature::setupDefinition(GameMap& gameMap, const CreatureDefinition* defaultWorkerCreatureDefinition)
{
    // Remembers whether the class was found in this very call. A second call refreshes skills and
    // stats but must not set the health again from the string that was loaded.
    bool resolvedNow = false;
    if (mDefinition == nullptr)
    {
        const CreatureDefinition* definition;
        if (!mDefinitionString.empty() && mDefinitionString != DEFAULT_WORKER)
            definition = gameMap.getCreatureDefinitionByName(mDefinitionString);
        else
        {
            definition = defaultWorkerCreatureDefinition;
            // In a running game the seat's own worker class wins; in the editor, or without a
            // seat, the default passed in is used.
            if (!gameMap.isInEditorMode() && mSeat != nullptr)
                definition = mSeat->getDefaultWorkerClass();
        }
        mDefinition = definition;
        if (mDefinition == nullptr)
        {
            BD_LOG_ERR("Definition=" + logText(mDefinitionString));
            return;
        }
        resolvedNow = true;
        // A creature loaded under this name gets a unique one built from its class, which is why
        // the class is resolved first.
        if (gameMap.isServerGameMap() && getName() == "autoname")
            setName(gameMap.nextUniqueNameCreature(mDefinition->getClassName()));
    }

    if (gameMap.isServerGameMap())
        fillSkillData();

    buildStats();

    if (!resolvedNow || !gameMap.isServerGameMap())
        return;
    // Must follow buildStats, which sets up the maximum that is copied here.
    if (mHpString == HP_MAX)
        mHp = mMaxHP;
    else
    {
        mHp = Helper::toDouble(mHpString);
        // A level holding no finite number gets a creature at full health.
        if (!std::isfinite(mHp))
            mHp = mMaxHP;
    }
    updateOverlayHealthValue();
}
