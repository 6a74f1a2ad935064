/*
 * Works out the damages of an attack for both the melee and the missile skill, so that level and
 * weapons count the same way in each.
 */
#include "creatureskill/CreatureSkillSound.h"

#include "entities/Creature.h"
#include "entities/Weapon.h"


void computeSkillAttack(const Creature& creature, double phyAtk, double phyAtkPerLvl, double magAtk,
    double magAtkPerLvl, double eleAtk, double eleAtkPerLvl, double& physicalDamage, double& magicalDamage,
    double& elementDamage)
{
    double level = static_cast<double>(creature.getLevel());
    physicalDamage = phyAtk + level * phyAtkPerLvl;
    magicalDamage = magAtk + level * magAtkPerLvl;
    elementDamage = eleAtk + level * eleAtkPerLvl;
    // An empty hand adds nothing, and two weapons both count in full: a base of 4, 1 per level,
    // level 3 and weapons of 2 and 5 give 14.
    for (const Weapon* weapon : {creature.getWeaponL(), creature.getWeaponR()})
    {
        if (weapon == nullptr)
            continue;
        physicalDamage += weapon->getPhysicalDamage();
        magicalDamage += weapon->getMagicalDamage();
        elementDamage += weapon->getElementDamage();
    }
}
