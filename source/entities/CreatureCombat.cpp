// What a creature does in a fight on the server: sight, target and skill choice, attacks
// and the damage it takes.
#include "entities/Creature.h"

#include "creatureaction/CreatureActionFlee.h"
#include "creatureskill/CreatureSkill.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/Weapon.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Left squared to spare the root, so callers compare it with a squared range: tiles 3 and 4 apart
// on the axes give 25, which is within a range of 5.
int32_t squaredDistance(const Tile* tile1, const Tile* tile2)
{
    int32_t dx = tile1->getX() - tile2->getX();
    int32_t dy = tile1->getY() - tile2->getY();
    return dx * dx + dy * dy;
}

// Falls back to 10 turns when no configuration is loaded.
int32_t nbTurnsKoCreatureAttacked()
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getNbTurnsKoCreatureAttacked() : 10;
}
}

// Depends on this creature's own class alone: workers are not dangerous, and a creature without a
// definition counts as a fighter.
bool Creature::isDangerous(const Creature* creature, int32_t distance) const
{
    (void)creature;
    (void)distance;
    return mDefinition == nullptr || !mDefinition->isWorker();
}

// Ends the counting that takeDamage starts with a negative number, and flags the creature so that
// its clients are told.
void Creature::resetKoTurns()
{
    mKoTurnCounter = 0;
    mNeedsClientRefresh = true;
}

// Refreshes the stored vision that the other sight methods read, so it has to run before them
// whenever the creature or the map has changed. Without a tile or a map the previous vision is
// kept.
void Creature::computeVisibleTiles()
{
    Tile* myTile = getPositionTile();
    GameMap* gameMap = getGameMap();
    if (myTile == nullptr || gameMap == nullptr)
        return;

    int32_t radius = mDefinition != nullptr ? mDefinition->getTileSightRadius() : 0;
    // The stored result is reused when the tile and the radius are the same and the map reports no
    // change of sight in that area since mVisionClock.
    if (myTile == mVisionTile && radius == mVisionRadius
        && gameMap->sightUnchangedSince(myTile->getX(), myTile->getY(), radius, mVisionClock))
    {
        return;
    }
    // Position, radius and clock describe the slots computed below and must change together with
    // them, because getVisibleTiles uses them to turn the slots back into tiles.
    mVisionClock = gameMap->getSightClock();
    mVisionTile = myTile;
    mVisionX = myTile->getX();
    mVisionY = myTile->getY();
    mVisionRadius = radius;
    mVisionArea = GameMap::SightArea{mVisionX, mVisionY, radius};
    gameMap->visibleSlotsInto(mVisionX, mVisionY, radius, mVisibleSlots, &mVisibleColumns);
}

// Resolves the slots with the position they were computed for, not the current one. A creature
// that has moved since still gets its old view until computeVisibleTiles runs again.
TileListView Creature::getVisibleTiles() const
{
    const GameMap* gameMap = getGameMap();
    if (gameMap == nullptr)
        return TileListView();
    return gameMap->tilesAtSlots(mVisibleSlots, mVisionX, mVisionY, mVisionRadius, mVisibleColumns);
}

// Empty until computeVisibleTiles has succeeded once, as mVisionTile is null before that.
SightTiles Creature::getTilesWithinSightRadius() const
{
    const GameMap* gameMap = getGameMap();
    if (mVisionTile == nullptr || gameMap == nullptr)
        return SightTiles();
    return gameMap->sightTiles(mVisionX, mVisionY, mVisionRadius, nullptr);
}

std::vector<GameEntity*> Creature::getVisibleEnemyObjects()
{
    GameMap* gameMap = getGameMap();
    if (gameMap == nullptr)
        return {};
    return gameMap->getVisibleForce(getVisibleTiles(), getSeat(), true, visionArea());
}

bool Creature::hasVisibleEnemy() const
{
    const GameMap* gameMap = getGameMap();
    return gameMap != nullptr
        && gameMap->hasVisibleEnemy(getVisibleTiles(), getSeat(), visionArea());
}

// Picks the tile from which to fight a target: within range of it, not full and reachable from
// myTile. An empty tilesAllowed means no restriction, so the tiles in view of the target are
// tried. Returns null if nothing fits.
Tile* Creature::findFightStandTile(Tile& myTile, Tile& targetTile, int32_t range,
    const std::vector<Tile*>& tilesAllowed)
{
    GameMap* gameMap = getGameMap();
    if (gameMap == nullptr)
        return nullptr;

    int32_t rangeSquared = range * range;
    std::vector<Tile*> candidates;
    if (tilesAllowed.empty())
    {
        candidates = gameMap->visibleTiles(targetTile.getX(), targetTile.getY(), range);
    }
    else
    {
        for (Tile* tile : tilesAllowed)
        {
            if (tile == nullptr)
                continue;
            if (static_cast<float>(squaredDistance(tile, &targetTile)) <= static_cast<float>(rangeSquared))
                candidates.push_back(tile);
        }
    }

    Tile* bestTile = nullptr;
    int64_t bestScore = 0;
    for (Tile* candidate : candidates)
    {
        if (candidate == nullptr || candidate->isFullTile() || !gameMap->pathExists(this, &myTile, candidate))
            continue;
        // The lowest score wins. Missing the wanted range weighs double, the way to walk counts
        // once. With range 3, a tile at squared distance 9 from the target and 16 from the
        // creature scores 0 + 16 = 16, and beats one at 4 and 9, which scores 2 * 5 + 9 = 19.
        int64_t score = 2 * std::llabs(static_cast<int64_t>(rangeSquared) - squaredDistance(candidate, &targetTile))
            + squaredDistance(candidate, &myTile);
        if (bestTile == nullptr || score < bestScore)
        {
            bestTile = candidate;
            bestScore = score;
        }
    }
    return bestTile;
}

// Has two kinds of success. Either a target, its tile, a stand tile and a skill are set, or, when
// no skill is of use, only a stand tile with a null attackedObject and attackedTile. In the second
// case creatureSkillData is not written, so callers should test attackedObject first. On failure
// no output is changed.
bool Creature::searchBestTargetInList(const std::vector<GameEntity*>& listObjects,
    const std::vector<Tile*>& tilesAllowed, GameEntity*& attackedObject, Tile*& attackedTile, Tile*& positionTile,
    CreatureSkillData*& creatureSkillData)
{
    Tile* myTile = getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(getName()) + ", position=" + Helper::toString(getPosition()));
        return false;
    }

    // Squared distance of the best result, -1 while there is none.
    int32_t bestDist = -1;
    GameEntity* resultObject = nullptr;
    Tile* resultAttackedTile = nullptr;
    Tile* resultStandTile = nullptr;
    CreatureSkillData* resultSkill = nullptr;
    GameEntity* fallback = nullptr;
    const TileListView visibleTiles = getVisibleTiles();

    for (GameEntity* object : listObjects)
    {
        if (object == nullptr)
            continue;

        // Only an object strictly nearer than the best result so far is considered.
        int32_t dist = bestDist;
        Tile* nearestTile = nullptr;
        for (Tile* tile : object->getCoveredTiles())
        {
            // Tiles of the object that are out of sight do not count, so a large object is
            // attacked at its nearest visible tile.
            if (tile == nullptr || std::find(visibleTiles.begin(), visibleTiles.end(), tile) == visibleTiles.end())
                continue;
            int32_t tileDist = squaredDistance(tile, myTile);
            if (dist == -1 || tileDist < dist)
            {
                nearestTile = tile;
                dist = tileDist;
            }
        }
        if (nearestTile == nullptr)
            continue;

        // The first dangerous object is remembered before the skills are looked at, so it is there
        // even when no skill is ready.
        if (fallback == nullptr && object->isDangerous(this, dist))
            fallback = object;

        double range = 0.0;
        CreatureSkillData* chosenSkill = nullptr;
        for (CreatureSkillData& skillData : mSkillData)
        {
            if (skillData.mCooldown > 0 || skillData.mSkill == nullptr || !skillData.mSkill->canBeUsedBy(*this))
                continue;
            double skillRange = skillData.mSkill->getRangeMax(*this, *object);
            // The usable skill with the longest range is taken, and among equal ranges the later
            // one: ranges 1, 4 and 4 give the third. A skill with no positive range is passed
            // over.
            if (skillRange > 0.0 && skillRange >= range)
            {
                range = skillRange;
                // Points into mSkillData, so the result holds only as long as that list is not
                // changed.
                chosenSkill = &skillData;
            }
        }
        if (chosenSkill == nullptr)
            continue;

        // Both sides are squared: with range 3 a target at squared distance 9 is hit from where
        // the creature stands, and at 10 it has to move.
        if (static_cast<double>(dist) <= range * range)
        {
            if (bestDist == -1 || dist < bestDist)
            {
                resultObject = object;
                resultAttackedTile = nearestTile;
                resultStandTile = myTile;
                resultSkill = chosenSkill;
                bestDist = dist;
            }
            continue;
        }

        // Reaches at least the tile it stands on; a range beyond any map is not a radius.
        int32_t reach = static_cast<int32_t>(std::min(range, 1000.0));
        Tile* standTile = findFightStandTile(*myTile, *nearestTile, reach, tilesAllowed);
        if (standTile == nullptr)
            continue;
        // This object is nearer than any earlier result, so it replaces even one that could be hit
        // without moving.
        resultObject = object;
        resultAttackedTile = nearestTile;
        resultStandTile = standTile;
        resultSkill = chosenSkill;
        bestDist = dist;
    }

    // With a skill found, the target is returned. With neither skill nor dangerous object the
    // result is empty and the search fails.
    if (resultSkill != nullptr || fallback == nullptr)
    {
        if (resultObject == nullptr || resultAttackedTile == nullptr || resultStandTile == nullptr)
            return false;
        attackedObject = resultObject;
        attackedTile = resultAttackedTile;
        positionTile = resultStandTile;
        creatureSkillData = resultSkill;
        return true;
    }

    // A dangerous object is in sight but no skill reaches anything: keep at the class's
    // idle distance from it.
    Tile* fallbackTile = fallback->getPositionTile();
    if (fallbackTile == nullptr)
    {
        BD_LOG_ERR("entity=" + logText(fallback->getName()) + ", position="
            + Helper::toString(fallback->getPosition()));
        return false;
    }
    // The limits keep the distance from being negative and its square within 32 bits, as 1000 *
    // 1000 is 1,000,000.
    int32_t idleDist = mDefinition != nullptr ? std::max(0, std::min(mDefinition->getFightIdleDist(), 1000)) : 0;
    Tile* standTile = findFightStandTile(*myTile, *fallbackTile, idleDist, tilesAllowed);
    if (standTile == nullptr)
        return false;
    attackedObject = nullptr;
    attackedTile = nullptr;
    positionTile = standTile;
    return true;
}

// Turns towards the target, uses the skill and pays for it. The value returned is the creature's
// experience after the attack, not the damage dealt.
double Creature::useAttack(CreatureSkillData& skillData, GameEntity& entityAttack, Tile& tileAttack, bool ko,
    bool notifyPlayerIfHit)
{
    Ogre::Vector3 direction(static_cast<Ogre::Real>(tileAttack.getX()) - getPosition().x,
        static_cast<Ogre::Real>(tileAttack.getY()) - getPosition().y, 0.0f);
    // An attack on the very spot the creature stands on has no direction, and a zero vector cannot
    // be normalised.
    if (direction.length() > 0.0f)
        direction.normalise();
    setAnimationState("Attack1", false, direction, true);

    fireCreatureSound(CreatureSound::attack);

    mNbTurnsWithoutFight = 0;

    // This is the true distance in tiles, not the squared one used to choose targets. It stays 0
    // if the creature is on no tile.
    float range = 0.0f;
    if (Tile* myTile = getPositionTile())
    {
        float dx = static_cast<float>(tileAttack.getX() - myTile->getX());
        float dy = static_cast<float>(tileAttack.getY() - myTile->getY());
        range = std::sqrt(dx * dx + dy * dy);
    }

    const CreatureSkill* skill = skillData.mSkill;
    GameMap* gameMap = getGameMap();
    if (skill != nullptr && gameMap != nullptr)
    {
        skill->tryUseFight(*gameMap, *this, range, entityAttack, &tileAttack, ko, notifyPlayerIfHit);
        // The cooldown starts whatever the skill achieved, and searchBestTargetInList passes over
        // the skill until it is back to 0.
        skillData.mCooldown = static_cast<int32_t>(skill->getCooldownNbTurns());
        skillData.mWarmup = static_cast<int32_t>(skill->getWarmupNbTurns());
    }

    // Attacking tires a creature by half a point, down to 0 at the least. Creatures of seat 0 do
    // not tire.
    if (getSeat() == nullptr || getSeat()->getId() != 0)
        mWakefulness = std::max(mWakefulness - 0.5, 0.0);

    mExp += 1.5;
    return mExp;
}

// Takes the damage left after defence, then settles knock-out, death and flight in that order.
// Returns the health actually taken, which is also the full amount when the creature is knocked
// out and put back to 1.
double Creature::takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage, double magicalDamage,
    double elementDamage, Tile* tileTakingDamage, bool ko)
{
    (void)tileTakingDamage;
    mNbTurnsWithoutFight = 0;

    double physicalDefense = mPhysicalDefense;
    double magicalDefense = mMagicalDefense;
    double elementDefense = mElementDefense;
    for (const Weapon* weapon : {mWeaponL, mWeaponR})
    {
        if (weapon == nullptr)
            continue;
        physicalDefense += weapon->getPhysicalDefense();
        magicalDefense += weapon->getMagicalDefense();
        elementDefense += weapon->getElementDefense();
    }

    // Each kind is cut by its own defence and stops at 0, so spare defence against one kind does
    // not reduce another; absolute damage is not reduced. Physical 10 against 4, magical 3 against
    // 5 and absolute 2 give 6 + 0 + 2 = 8, or 5 if only 5 health is left.
    double damageTaken = std::max(elementDamage - elementDefense, 0.0) + std::max(magicalDamage - magicalDefense, 0.0)
        + (std::max(physicalDamage - physicalDefense, 0.0) + absoluteDamage);
    // Never heals, never more than what is left.
    damageTaken = std::max(0.0, std::min(damageTaken, mHp));
    mHp -= damageTaken;

    // A blow meant to knock out leaves a fighter at 1 health. This comes before the isAlive test,
    // which then sees the restored health. Workers get no such mercy.
    if (mHp <= 0.0 && ko && (mDefinition == nullptr || !mDefinition->isWorker()))
    {
        mHp = 1.0;
        mKoTurnCounter = -nbTurnsKoCreatureAttacked();
        BD_LOG_INF("creature=" + logText(getName()) + " has been KO by "
            + (attacker != nullptr ? logText(attacker->getName()) : std::string()));
        collapse();
    }

    updateOverlayHealthValue();
    updateOverlayStatusValue();

    if (!isAlive())
        fireEntityDead();

    GameMap* gameMap = getGameMap();
    // A client stops here: what the creature does next is decided on the server.
    if (gameMap == nullptr || !isOnServerMap())
        return damageTaken;

    // A keeper's worker hit by a fighter, a trap or a spell runs away.
    bool attackerIsWorker = false;
    if (attacker != nullptr && attacker->getObjectType() == GameEntityType::creature)
    {
        const CreatureDefinition* attackerDef = static_cast<Creature*>(attacker)->getDefinition();
        attackerIsWorker = attackerDef != nullptr && attackerDef->isWorker();
    }
    // A missing attacker counts as no worker, so damage without a known source also makes the
    // worker run. Seats without a player are left out.
    if (isAlive() && mDefinition != nullptr && mDefinition->isWorker() && !attackerIsWorker
        && gameMap->getPlayerBySeat(getSeat()) != nullptr)
    {
        clearDestinations("Idle", true, true);
        // The queue has to be emptied before the flight is pushed, or the flight would be cleared
        // along with the old actions.
        clearActionQueue();
        pushAction(std::make_unique<CreatureActionFlee>(*this));
    }
    return damageTaken;
}
