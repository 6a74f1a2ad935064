#ifndef BD_CREATURESKILLSOUND_H
#define BD_CREATURESKILLSOUND_H

#include <string>

class Creature;
class GameMap;
class Tile;

//! Plays the spell sound family "Spells/" + soundFamily at the tile for the human players
//! whose seats see it.
void playSkillSound(GameMap& gameMap, Tile* tile, const std::string& soundFamily);

//! The damages of an attack skill for the creature: each base value plus the creature's level
//! times its per-level value, plus the damages of the weapons the creature holds.
void computeSkillAttack(const Creature& creature, double phyAtk, double phyAtkPerLvl, double magAtk,
    double magAtkPerLvl, double eleAtk, double eleAtkPerLvl, double& physicalDamage, double& magicalDamage,
    double& elementDamage);

#endif // BD_CREATURESKILLSOUND_H
