/*
 * Weakens one creature not allied with the caster for a number of turns. It mirrors the strength
 * spell: the same effect class and the same shared one-target functions, but aimed at the other
 * side and fed from its own parameters. The factory forwards the client's check and the server's
 * cast to the static functions, whose result comes back unchanged. Attempts to read such a spell
 * as an entity are logged and give null.
 */
#include "spells/SpellCreatureWeak.h"

#include "creatureeffect/CreatureEffectStrengthChange.h"
#include "entities/Tile.h"
#include "game/ActionCheck.h"
#include "spells/SpellCreatureCasting.h"
#include "spells/SpellManager.h"
#include "utils/LogManager.h"

namespace
{
const std::string SPELL_NAME = "creatureWeak";
const std::string SPELL_NAME_READABLE = "Creature Weak";
const std::string SPELL_COOLDOWN_KEY = "CreatureWeakCooldown";

class SpellCreatureWeakFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::creatureWeak; }
    const std::string& getName() const override { return SPELL_NAME; }
    const std::string& getNameReadable() const override { return SPELL_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellCreatureWeak::checkSpellCreatureWeak(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellCreatureWeak::castSpellCreatureWeak(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellCreatureWeak::getSpellCreatureWeakFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellCreatureWeak::getSpellCreatureWeakFromPacket(gameMap, is);
    }
};

// Needs the strings above to be initialised first, which their position in the file guarantees.
const SpellFactoryRegistration<SpellCreatureWeakFactory> registration;
}

void SpellCreatureWeak::checkSpellCreatureWeak(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    // Asks for a living enemy at the pointer, which corresponds to the notAllied side that the
    // server tests in the cast.
    SpellCreatureCasting::checkOnOneCreature(gameMap, input, result, SpellType::creatureWeak, "CreatureWeakPrice",
        SelectionEntityWanted::creatureAliveEnemy);
}

bool SpellCreatureWeak::castSpellCreatureWeak(GameMap* gameMap, Player* player, BDPacket& packet)
{
    // The shared price, duration and value keys all start with CreatureWeak, so a change of prefix
    // must be matched in the client's CreatureWeakPrice.
    return SpellCreatureCasting::castOnOneCreature(gameMap, player, packet,
        SpellCreatureCasting::TargetSide::notAllied, SpellCreatureCasting::keysFor("CreatureWeak"),
        [](int32_t nbTurns, double value) -> CreatureEffect* {
            // Only the name and the configured value set this apart from the strength spell's
            // effect; a weakening has to come from CreatureWeakValue, as the code does not negate
            // it.
            return new CreatureEffectStrengthChange(nbTurns, "SpellCreatureWeak", value);
        }, "");
}

Spell* SpellCreatureWeak::getSpellCreatureWeakFromStream(GameMap* gameMap, std::istream& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureWeak cannot be read from stream");
    return nullptr;
}

Spell* SpellCreatureWeak::getSpellCreatureWeakFromPacket(GameMap* gameMap, BDPacket& is)
{
    (void)gameMap;
    (void)is;
    // As with the stream version, the argument stays unread and callers must handle null.
    BD_LOG_ERR("SpellCreatureWeak cannot be read from packet");
    return nullptr;
}
