/*
 * Gives an allied living creature a timed defense effect. The factory is the entry point: it
 * passes the client's targeting and the server's cast to the static functions below, which call
 * SpellCreatureCasting with this spell's keys, target side and effect maker. The outcome is a
 * CreatureEffect on the target, not a Spell object, so the two functions that would rebuild a
 * Spell log an error and return null.
 */
#include "spells/SpellCreatureDefense.h"

#include "creatureeffect/CreatureEffectDefense.h"
#include "entities/Tile.h"
#include "game/ActionCheck.h"
#include "spells/SpellCreatureCasting.h"
#include "spells/SpellManager.h"
#include "utils/LogManager.h"

namespace
{
// The getters return references to these strings, which stay valid because the strings live until
// the program ends.
const std::string SPELL_NAME = "creatureDefense";
const std::string SPELL_NAME_READABLE = "Creature defense";
const std::string SPELL_COOLDOWN_KEY = "CreatureDefenseCooldown";

class SpellCreatureDefenseFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::creatureDefense; }
    const std::string& getName() const override { return SPELL_NAME; }
    const std::string& getNameReadable() const override { return SPELL_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellCreatureDefense::checkSpellCreatureDefense(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellCreatureDefense::castSpellCreatureDefense(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellCreatureDefense::getSpellCreatureDefenseFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellCreatureDefense::getSpellCreatureDefenseFromPacket(gameMap, is);
    }
};

// Exists for what its constructor does. It must stay below the strings: objects in one file are
// initialised in order of definition, so the names are ready when it runs.
const SpellFactoryRegistration<SpellCreatureDefenseFactory> registration;
}

void SpellCreatureDefense::checkSpellCreatureDefense(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    // This key must equal the one keysFor builds for the cast, or the price shown would not be the
    // price charged.
    SpellCreatureCasting::checkOnOneCreature(gameMap, input, result, SpellType::creatureDefense, "CreatureDefensePrice",
        SelectionEntityWanted::creatureAliveAllied);
}

bool SpellCreatureDefense::castSpellCreatureDefense(GameMap* gameMap, Player* player, BDPacket& packet)
{
    return SpellCreatureCasting::castOnOneCreature(gameMap, player, packet,
        SpellCreatureCasting::TargetSide::allied, SpellCreatureCasting::keysFor("CreatureDefense"),
        [](int32_t nbTurns, double value) -> CreatureEffect* {
            // The configured value fills the third argument alone; the two amounts after it are
            // fixed at zero.
            return new CreatureEffectDefense(nbTurns, "SpellCreatureDefense", value, 0.0, 0.0);
        }, "Defense");
}

Spell* SpellCreatureDefense::getSpellCreatureDefenseFromStream(GameMap* gameMap, std::istream& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureDefense cannot be read from stream");
    return nullptr;
}

Spell* SpellCreatureDefense::getSpellCreatureDefenseFromPacket(GameMap* gameMap, BDPacket& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureDefense cannot be read from packet");
    return nullptr;
}
