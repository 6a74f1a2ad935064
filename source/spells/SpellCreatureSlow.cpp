/*
 * Slows one creature that is not allied with the caster for a number of turns. The factory's
 * castSpell leads to the shared one-target cast, which reads the target's name from the message,
 * checks its side, takes the price and asks the lambda for the effect. The effect class is the one
 * haste uses; the parameters under this spell's prefix set the difference. Reading a Spell back is
 * answered with an error and null.
 */
#include "spells/SpellCreatureSlow.h"

#include "creatureeffect/CreatureEffectSpeedChange.h"
#include "entities/Tile.h"
#include "game/ActionCheck.h"
#include "spells/SpellCreatureCasting.h"
#include "spells/SpellManager.h"
#include "utils/LogManager.h"

namespace
{
// Other spell files use the same constant names; internal linkage keeps each set private to its
// own file.
const std::string SPELL_NAME = "creatureSlow";
const std::string SPELL_NAME_READABLE = "Creature Slow";
const std::string SPELL_COOLDOWN_KEY = "CreatureSlowCooldown";

class SpellCreatureSlowFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::creatureSlow; }
    const std::string& getName() const override { return SPELL_NAME; }
    const std::string& getNameReadable() const override { return SPELL_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellCreatureSlow::checkSpellCreatureSlow(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellCreatureSlow::castSpellCreatureSlow(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellCreatureSlow::getSpellCreatureSlowFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellCreatureSlow::getSpellCreatureSlowFromPacket(gameMap, is);
    }
};

// Runs its constructor before the program needs the spell, and after the strings above it, which
// are defined earlier.
const SpellFactoryRegistration<SpellCreatureSlowFactory> registration;
}

void SpellCreatureSlow::checkSpellCreatureSlow(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    SpellCreatureCasting::checkOnOneCreature(gameMap, input, result, SpellType::creatureSlow, "CreatureSlowPrice",
        SelectionEntityWanted::creatureAliveEnemy);
}

bool SpellCreatureSlow::castSpellCreatureSlow(GameMap* gameMap, Player* player, BDPacket& packet)
{
    // The side is notAllied, the opposite of haste, so an allied creature named in the message is
    // refused by the server whatever the client offered.
    return SpellCreatureCasting::castOnOneCreature(gameMap, player, packet,
        SpellCreatureCasting::TargetSide::notAllied, SpellCreatureCasting::keysFor("CreatureSlow"),
        [](int32_t nbTurns, double value) -> CreatureEffect* {
            // The maker captures nothing and keeps no pointer, so the new object belongs to
            // whoever called it.
            return new CreatureEffectSpeedChange(nbTurns, "SpellCreatureSlow", value);
        }, "");
}

Spell* SpellCreatureSlow::getSpellCreatureSlowFromStream(GameMap* gameMap, std::istream& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureSlow cannot be read from stream");
    return nullptr;
}

Spell* SpellCreatureSlow::getSpellCreatureSlowFromPacket(GameMap* gameMap, BDPacket& is)
{
    (void)gameMap;
    (void)is;
    // The packet is not read, so its position does not move.
    BD_LOG_ERR("SpellCreatureSlow cannot be read from packet");
    return nullptr;
}
