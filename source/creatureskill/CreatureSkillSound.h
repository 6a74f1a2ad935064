#ifndef BD_CREATURESKILLSOUND_H
#define BD_CREATURESKILLSOUND_H

class Creature;

//! The damages of an attack skill for the creature: each base value plus the creature's level
//! times its per-level value, plus the damages of the weapons the creature holds.
void computeSkillAttack(const Creature& creature, double phyAtk, double phyAtkPerLvl, double magAtk,
    double magAtkPerLvl, double eleAtk, double eleAtkPerLvl, double& physicalDamage, double& magicalDamage,
    double& elementDamage);

#endif // BD_CREATURESKILLSOUND_H
