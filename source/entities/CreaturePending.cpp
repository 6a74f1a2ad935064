// Weak placeholders for creature operations whose bodies need classes that are not in the
// code base yet (actions, effects, skills, rooms, the map's creature registry, the
// renderer's creature requests). A real definition replaces each of them at link time.
// This file goes away once they have all landed.
#include "entities/Creature.h"

#include "utils/LogManager.h"

#include <ostream>

// Gives the linker a body for creature operations so that the program links before each has its
// full one. Every function here is a weak symbol, so an ordinary definition of the same function
// in another object file is taken instead, as happens with doUpkeep, drop or changeSeat from
// CreatureTurn.cpp. The bodies change no creature state of their own; most log an error and return
// a neutral result that tells the caller nothing was done or found. The signatures must match the
// class declaration exactly, since the linker pairs definitions by them.
#define BD_PENDING __attribute__((weak))

namespace
{
const std::string NOT_IMPLEMENTED = "not implemented";
}

BD_PENDING void CreatureActionDeleter::operator()(CreatureAction*) const { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING CreatureParticleEffect::CreatureParticleEffect(Creature* creature, const std::string& name,
    const std::string& script, int32_t nbTurns, CreatureEffect* effect) :
    EntityParticleEffect(name, script, nbTurns), mEffect(effect), mCreature(creature)
{
}
BD_PENDING CreatureParticleEffect::~CreatureParticleEffect() { BD_LOG_ERR(NOT_IMPLEMENTED); }

// Links of the creature's own code.
BD_PENDING void Creature::addBrighter() { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING void Creature::removeBrighter() { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING void Creature::setOutline() { BD_LOG_ERR(NOT_IMPLEMENTED); }

// Turn, combat and action stack.
BD_PENDING void Creature::runActionPasses() { BD_LOG_ERR(NOT_IMPLEMENTED); }
// Returns an empty set of flags without logging, unlike most of its neighbours.
BD_PENDING uint32_t Creature::getActionsStatusFlags() const { return 0; }
BD_PENDING void Creature::drop(const Ogre::Vector3&) { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING bool Creature::isAttackable(Tile*, Seat*) const { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
BD_PENDING void Creature::doUpkeep() { BD_LOG_ERR(NOT_IMPLEMENTED); }
// Still runs the base class's upkeep, so the entity's own client step is not lost while this body
// is the one linked.
BD_PENDING void Creature::clientUpkeep() { GameEntity::clientUpkeep(); }
BD_PENDING double Creature::takeDamage(GameEntity*, double, double, double, double, Tile*, bool) { BD_LOG_ERR(NOT_IMPLEMENTED); return 0.0; }
BD_PENDING bool Creature::isDangerous(const Creature*, int32_t) const { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
BD_PENDING void Creature::checkLevelUp() { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING void Creature::resetKoTurns() { BD_LOG_ERR(NOT_IMPLEMENTED); }
// The argument is not moved from, so the action stays with the caller's pointer and is never
// queued.
BD_PENDING void Creature::pushAction(CreatureActionPtr&&) { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING void Creature::popAction() { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING bool Creature::isActionInList(CreatureActionType) const { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
BD_PENDING bool Creature::isActionTriedThisTurn(CreatureActionType) const { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
BD_PENDING bool Creature::decideNextAction() { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
BD_PENDING void Creature::goToSleep() { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING void Creature::leaveDungeon() { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING bool Creature::setDestination(Tile*) { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
BD_PENDING bool Creature::setDestinationNextToTile(Tile*, Tile*) { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
BD_PENDING void Creature::setRandomDestinationInSight(const std::string&) { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING void Creature::collapse() { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING void Creature::changeSeat(Seat*) { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING void Creature::computeVisibleTiles() { BD_LOG_ERR(NOT_IMPLEMENTED); }
BD_PENDING std::vector<GameEntity*> Creature::getVisibleEnemyObjects() { BD_LOG_ERR(NOT_IMPLEMENTED); return {}; }
// The false result is the only answer: the target, tile and skill references are left as the
// caller set them.
BD_PENDING bool Creature::searchBestTargetInList(const std::vector<GameEntity*>&, const std::vector<Tile*>&,
    GameEntity*&, Tile*&, Tile*&, CreatureSkillData*&) { BD_LOG_ERR(NOT_IMPLEMENTED); return false; }
// Hands back the current experience rather than zero, so a caller that takes the result as the new
// experience loses none.
BD_PENDING double Creature::useAttack(CreatureSkillData&, GameEntity&, Tile&, bool, bool) { BD_LOG_ERR(NOT_IMPLEMENTED); return getExp(); }
