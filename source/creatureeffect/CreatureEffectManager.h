#ifndef BD_CREATUREEFFECTMANAGER_H
#define BD_CREATUREEFFECTMANAGER_H

#include <iosfwd>
#include <string>

class CreatureEffect;

//! Makes effects of one kind; one instance per kind registers itself at start-up.
class CreatureEffectFactory
{
public:
    virtual ~CreatureEffectFactory() = default;
    //! A new effect of the kind: 0 turns, no script, values 0.
    virtual CreatureEffect* createNewCreatureEffect() const = 0;
    virtual const std::string& getCreatureEffectName() const = 0;
};

//! The effect kinds by name and their form inside a creature's level line.
class CreatureEffectManager
{
public:
    CreatureEffectManager() = delete;

    static void registerFactory(const CreatureEffectFactory* factory);
    static void unregisterFactory(const CreatureEffectFactory* factory);

    //! Reads one effect (its name, then its columns); a new effect owned by the caller, or null
    //! after a CRITICAL line.
    static CreatureEffect* load(std::istream& is);
    //! The effect's name, then its columns (no line end).
    static void write(const CreatureEffect& effect, std::ostream& os);
};

#endif // BD_CREATUREEFFECTMANAGER_H
