/*
 * Hits several creatures not allied with the caster with a timed explosion effect in one cast. On
 * the client the shared area check picks the targets and sends their names; on the server the
 * shared area cast checks those names again, takes the mana and calls the effect maker given here.
 * The factory connects both halves to the spell manager, and the Spell-building functions only
 * report an error.
 */
#include "spells/SpellCreatureExplosion.h"

#include "creatureeffect/CreatureEffectExplosion.h"
#include "game/ActionCheck.h"
#include "spells/SpellCreatureCasting.h"
#include "spells/SpellManager.h"
#include "utils/LogManager.h"

namespace
{
const std::string SPELL_NAME = "creatureExplosion";
const std::string SPELL_NAME_READABLE = "Creature explosion";
// The cooldown key is not part of SpellKeys; it is reached through getCooldownKey.
const std::string SPELL_COOLDOWN_KEY = "CreatureExplosionCooldown";

class SpellCreatureExplosionFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::creatureExplosion; }
    const std::string& getName() const override { return SPELL_NAME; }
    const std::string& getNameReadable() const override { return SPELL_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellCreatureExplosion::checkSpellCreatureExplosion(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellCreatureExplosion::castSpellCreatureExplosion(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellCreatureExplosion::getSpellCreatureExplosionFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellCreatureExplosion::getSpellCreatureExplosionFromPacket(gameMap, is);
    }
};

// Defined after the strings and the factory class, so that the strings are already constructed
// when the registration's constructor runs.
const SpellFactoryRegistration<SpellCreatureExplosionFactory> registration;
}

void SpellCreatureExplosion::checkSpellCreatureExplosion(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    // The area kind must match the one in the cast, otherwise the client would offer creatures
    // that the server then refuses.
    SpellCreatureCasting::checkOnCreatures(gameMap, input, result, SpellType::creatureExplosion, "CreatureExplosionPrice",
        SpellCreatureCasting::AreaKind::explosion);
}

bool SpellCreatureExplosion::castSpellCreatureExplosion(GameMap* gameMap, Player* player, BDPacket& packet)
{
    // Payment follows message order, so the order sent by the client decides who is hit when mana
    // is short: with a price of 100 and 250 mana, the first two of five valid names get the
    // effect.
    return SpellCreatureCasting::castOnCreatures(gameMap, player, packet,
        SpellCreatureCasting::AreaKind::explosion, SpellCreatureCasting::keysFor("CreatureExplosion"),
        [](int32_t nbTurns, double value) -> CreatureEffect* {
            return new CreatureEffectExplosion(nbTurns, "SpellCreatureExplosion", value);
        });
}

Spell* SpellCreatureExplosion::getSpellCreatureExplosionFromStream(GameMap* gameMap, std::istream& is)
{
    (void)gameMap;
    (void)is;
    // The stream is left unread and the caller receives null.
    BD_LOG_ERR("SpellCreatureExplosion cannot be read from stream");
    return nullptr;
}

Spell* SpellCreatureExplosion::getSpellCreatureExplosionFromPacket(GameMap* gameMap, BDPacket& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureExplosion cannot be read from packet");
    return nullptr;
}
