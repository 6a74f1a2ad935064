#ifndef BD_CREATUREACTION_H
#define BD_CREATUREACTION_H

#include "creatureaction/CreatureActionType.h"
#include "entities/GameEntity.h"

#include <cstdint>
#include <functional>
#include <string>

class Creature;

//! One job on a creature's stack of actions (server only). The stack owns its actions.
//! Each pass of the creature's turn calls the top action's step: `action()` returns a
//! callable bound to the creature and to the action's arguments; calling it runs one step
//! and returns true to let the creature act again in this turn, false to end its turn.
//! The step may pop (delete) the action itself, so the callable binds values (or
//! references the kind documents) and never the action object; it is created, called
//! once and dropped within one pass.
class CreatureAction
{
public:
    virtual ~CreatureAction() = default;

    CreatureAction(const CreatureAction&) = delete;
    CreatureAction& operator=(const CreatureAction&) = delete;

    virtual CreatureActionType getType() const = 0;
    virtual std::function<bool()> action() = 0;
    //! Bits the creature's overlay status shows while the action is on the stack.
    virtual uint32_t getCreatureStatusFlags() const { return 0; }

    //! The kind's name; "unhandledAct=" + value for a value outside the kinds.
    static std::string typeToString(CreatureActionType type);

    Creature& getCreature() const { return mCreature; }
    int32_t getNbTurns() const { return mNbTurns; }
    int32_t getNbTurnsActive() const { return mNbTurnsActive; }
    //! End of a creature turn's passes: every action on the stack counts one turn, the top
    //! one also one active turn.
    void increaseNbTurns() { ++mNbTurns; }
    void increaseNbTurnsActive() { ++mNbTurnsActive; }

protected:
    explicit CreatureAction(Creature& creature) : mCreature(creature), mNbTurns(0), mNbTurnsActive(0) {}

    //! Text used as listener name by the kinds that listen to entities:
    //! type name + ", creature=" + creature name.
    std::string listenerNameFor(CreatureActionType type) const;
    //! The CRITICAL line of an unexpected drop notification:
    //! type name + ", creature=" + name + label + entity name (label ", entity=" or ", chicken=").
    void logUnexpectedDrop(const char* sourcePath, const std::string& label, GameEntity* entity) const;

    Creature& mCreature;
    int32_t mNbTurns;
    int32_t mNbTurnsActive;
};

#endif // BD_CREATUREACTION_H
