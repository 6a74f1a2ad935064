#ifndef BD_CREATUREEFFECT_H
#define BD_CREATUREEFFECT_H

#include <cstdint>
#include <iosfwd>
#include <string>

class Creature;

//! A timed change on one creature (defense, speed, strength, healing, damage, slap, dig
//! smoke). Owned by the creature it was added to (Creature::addCreatureEffect).
class CreatureEffect
{
public:
    //! nbTurnsEffect: above 0 counts down, 0 ended, below 0 lasts until stopped.
    CreatureEffect(int32_t nbTurnsEffect, const std::string& particleScript) :
        mNbTurnsEffect(nbTurnsEffect), mParticleScript(particleScript)
    {
    }
    virtual ~CreatureEffect() = default;

    virtual const std::string& getEffectName() const = 0;
    //! Called once when the effect is added to the creature.
    virtual void startEffect(Creature& creature) { (void)creature; }
    //! Called once when the effect ends.
    virtual void releaseEffect(Creature& creature) { (void)creature; }
    //! A tab, the turn count, a tab and the script ("none" when empty); kinds then write a tab
    //! before each of their values.
    virtual void exportToStream(std::ostream& os) const;
    //! The turn count and the script word, then the kind's values; false when a read fails.
    virtual bool importFromStream(std::istream& is);

    //! One turn of the effect: false once it has ended (the caller releases and deletes it).
    bool upkeepEffect(Creature& creature);

    int32_t getNbTurnsEffect() const { return mNbTurnsEffect; }
    void setNbTurnsEffect(int32_t nbTurns) { mNbTurnsEffect = nbTurns; }
    const std::string& getParticleScript() const { return mParticleScript; }

protected:
    //! The per-turn action of the kind.
    virtual void applyEffect(Creature& creature) = 0;

    int32_t mNbTurnsEffect;
    std::string mParticleScript;
};

#endif // BD_CREATUREEFFECT_H
