/*
 * Heals a group of hurt creatures through timed effects. Client and server use the area functions
 * of SpellCreatureCasting with the same kind, heal, so both apply the same sort of target test;
 * the server repeats it because the names arrive in a message. The factory forwards the spell
 * manager's calls to the static functions, and those for reading a Spell end in an error and null.
 */
#include "spells/SpellCreatureHeal.h"

#include "creatureeffect/CreatureEffectHeal.h"
#include "game/ActionCheck.h"
#include "spells/SpellCreatureCasting.h"
#include "spells/SpellManager.h"
#include "utils/LogManager.h"

namespace
{
const std::string SPELL_NAME = "creatureHeal";
const std::string SPELL_NAME_READABLE = "Creature heal";
const std::string SPELL_COOLDOWN_KEY = "CreatureHealCooldown";

class SpellCreatureHealFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::creatureHeal; }
    const std::string& getName() const override { return SPELL_NAME; }
    const std::string& getNameReadable() const override { return SPELL_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_COOLDOWN_KEY; }
    // The overrides hold no logic or state of their own, so the factory can be const and shared
    // between casts.
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellCreatureHeal::checkSpellCreatureHeal(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellCreatureHeal::castSpellCreatureHeal(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellCreatureHeal::getSpellCreatureHealFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellCreatureHeal::getSpellCreatureHealFromPacket(gameMap, is);
    }
};

// Keep this last in the namespace: its constructor may ask the factory for its strings, and they
// are initialised in definition order.
const SpellFactoryRegistration<SpellCreatureHealFactory> registration;
}

void SpellCreatureHeal::checkSpellCreatureHeal(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    // The price is per creature, so the total shown grows with the targets: three creatures at a
    // price of 50 show 150.
    SpellCreatureCasting::checkOnCreatures(gameMap, input, result, SpellType::creatureHeal, "CreatureHealPrice",
        SpellCreatureCasting::AreaKind::heal);
}

bool SpellCreatureHeal::castSpellCreatureHeal(GameMap* gameMap, Player* player, BDPacket& packet)
{
    return SpellCreatureCasting::castOnCreatures(gameMap, player, packet,
        SpellCreatureCasting::AreaKind::heal, SpellCreatureCasting::keysFor("CreatureHeal"),
        [](int32_t nbTurns, double value) -> CreatureEffect* {
            // Called once for each paid target, so each creature gets its own effect object rather
            // than sharing one.
            return new CreatureEffectHeal(nbTurns, "SpellCreatureHeal", value);
        });
}

Spell* SpellCreatureHeal::getSpellCreatureHealFromStream(GameMap* gameMap, std::istream& is)
{
    (void)gameMap;
    (void)is;
    // Returning null without touching the stream means a caller must not expect any data to have
    // been consumed.
    BD_LOG_ERR("SpellCreatureHeal cannot be read from stream");
    return nullptr;
}

Spell* SpellCreatureHeal::getSpellCreatureHealFromPacket(GameMap* gameMap, BDPacket& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureHeal cannot be read from packet");
    return nullptr;
}
