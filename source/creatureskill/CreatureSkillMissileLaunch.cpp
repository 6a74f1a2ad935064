/*
 * Carries out the ranged attack: the damage is worked out when the skill is used, but it travels
 * with a missile that is put on the map. tryUseFight takes the direction from the creature's tile
 * to the attacked tile, computes the damages with computeSkillAttack and then creates, places and
 * starts the missile. The stream methods keep twelve columns in one fixed order after those of the
 * base class, with a placeholder for empty texts. A static object registers the factory that makes
 * blank skills.
 */
#include "creatureskill/CreatureSkillMissileLaunch.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureskill/CreatureSkillSound.h"
#include "entities/MissileOneHit.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"

#include <cmath>
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <ostream>

namespace
{
// Stands for an empty text in a class line. Columns are read by skipping whitespace, so a text
// left blank would vanish and the next column would be read in its place. A mesh or script can
// therefore not itself be called none.
const std::string NO_TEXT = "none";
}

namespace
{
const std::string SKILL_NAME = "MissileLaunch";

class CreatureSkillMissileLaunchFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillMissileLaunch; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillMissileLaunchRegistration
{
    CreatureSkillMissileLaunchFactory mFactory;
    CreatureSkillMissileLaunchRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillMissileLaunchRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillMissileLaunch::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillMissileLaunch::canBeUsedBy(const Creature& creature) const
{
    return creature.getLevel() >= mLevelMin;
}

double CreatureSkillMissileLaunch::getRangeMax(const Creature& creature, const GameEntity& target) const
{
    (void)target;
    // The reach grows with each level: a base of 3 and 0.1 per level give 4 at level 10.
    return mRangeMax + static_cast<double>(creature.getLevel()) * mRangePerLvl;
}

bool CreatureSkillMissileLaunch::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    (void)creature;
    return false;
}

bool CreatureSkillMissileLaunch::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
    Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const
{
    (void)range;
    Tile* posTile = creature.getPositionTile();
    // Without a tile there is no starting point for the missile, so the skill reports that it was
    // not used.
    if (posTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", pos=" + Helper::toString(creature.getPosition()));
        return false;
    }

    Ogre::Vector3 direction(0.0f, 0.0f, 0.0f);
    if (attackedTile != nullptr)
    {
        direction.x = static_cast<Ogre::Real>(attackedTile->getX() - posTile->getX());
        direction.y = static_cast<Ogre::Real>(attackedTile->getY() - posTile->getY());
    }
    // From tile (2,3) to tile (5,7) the offset (3,4) has length 5 and becomes (0.6,0.8), so
    // distance does not affect the direction's length. With no attacked tile, or with the
    // creature's own tile, the vector stays zero.
    if (direction.length() > 0.0f)
        direction.normalise();

    // The strength modifier does not apply to missiles.
    double physicalDamage = 0.0;
    double magicalDamage = 0.0;
    double elementDamage = 0.0;
    computeSkillAttack(creature, mPhyAtk, mPhyAtkPerLvl, mMagAtk, mMagAtkPerLvl, mEleAtk, mEleAtkPerLvl,
        physicalDamage, magicalDamage, elementDamage);

    // The damages are fixed at launch, so a later change of level or weapon does not alter a
    // missile in flight. The skill keeps no pointer to it.
    MissileOneHit* missile = new MissileOneHit(&gameMap, creature.getSeat(), creature.getName(), mMissileMesh,
        mMissilePartScript, direction, mMissileSpeed, physicalDamage, magicalDamage, elementDamage,
        &attackedObject, false, ko, notifyPlayerIfHit);
    missile->addToGameMap();
    missile->createMesh(EntityNotificationReason::gameMap);
    missile->setPosition(Ogre::Vector3(static_cast<Ogre::Real>(posTile->getX()),
        static_cast<Ogre::Real>(posTile->getY()), 0.3f));
    // The missile gets its first upkeep right away, which is why it must already be on the map and
    // in position.
    missile->doUpkeep();
    // True means that a missile was launched, not that it has hit.
    return true;
}

bool CreatureSkillMissileLaunch::isEqual(const CreatureSkill& other) const
{
    // Keeps the cast below from being reached once the base comparison has failed.
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillMissileLaunch& o = static_cast<const CreatureSkillMissileLaunch&>(other);
    return mRangeMax == o.mRangeMax && mRangePerLvl == o.mRangePerLvl && mLevelMin == o.mLevelMin && mMissileMesh == o.mMissileMesh && mMissilePartScript == o.mMissilePartScript && mMissileSpeed == o.mMissileSpeed && mPhyAtk == o.mPhyAtk && mPhyAtkPerLvl == o.mPhyAtkPerLvl && mMagAtk == o.mMagAtk && mMagAtkPerLvl == o.mMagAtkPerLvl && mEleAtk == o.mEleAtk && mEleAtkPerLvl == o.mEleAtkPerLvl;
}

void CreatureSkillMissileLaunch::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tRangeMax\tRangePerLvl\tLevelMin\tMissileMesh\tMissilePartScript\tMissileSpeed\tPhyAtk\tPhyAtkPerLvl\tMagAtk\tMagAtkPerLvl\tEleAtk\tEleAtkPerLvl";
}

void CreatureSkillMissileLaunch::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mRangeMax;
    os << "\t" << mRangePerLvl;
    os << "\t" << mLevelMin;
    os << "\t" << (mMissileMesh.empty() ? NO_TEXT : mMissileMesh);
    os << "\t" << (mMissilePartScript.empty() ? NO_TEXT : mMissilePartScript);
    os << "\t" << mMissileSpeed;
    os << "\t" << mPhyAtk;
    os << "\t" << mPhyAtkPerLvl;
    os << "\t" << mMagAtk;
    os << "\t" << mMagAtkPerLvl;
    os << "\t" << mEleAtk;
    os << "\t" << mEleAtkPerLvl;
}

bool CreatureSkillMissileLaunch::importFromStream(std::istream& is)
{
    if (!CreatureSkill::importFromStream(is))
        return false;
    if (!(is >> mRangeMax >> mRangePerLvl >> CreatureSkillCount{mLevelMin} >> mMissileMesh >> mMissilePartScript >> mMissileSpeed >> mPhyAtk >> mPhyAtkPerLvl >> mMagAtk >> mMagAtkPerLvl >> mEleAtk >> mEleAtkPerLvl))
        return false;
    // Undoes the placeholder written by exportToStream, so an empty text is empty again after a
    // save and a load.
    if (mMissileMesh == NO_TEXT)
        mMissileMesh.clear();
    if (mMissilePartScript == NO_TEXT)
        mMissilePartScript.clear();
    return true;
}
