/*
 * Changes the strength of one allied living creature for a limited number of turns. The static
 * functions supply the choices particular to this spell, while SpellCreatureCasting does the
 * targeting, checking and payment they share with the other creature spells. Calls arrive through
 * the factory, which the registration object announces during static initialisation. The cast
 * leaves an effect on the creature and creates no Spell, so the stream and packet readers have
 * nothing to build.
 */
#include "spells/SpellCreatureStrength.h"

#include "creatureeffect/CreatureEffectStrengthChange.h"
#include "entities/Tile.h"
#include "game/ActionCheck.h"
#include "spells/SpellCreatureCasting.h"
#include "spells/SpellManager.h"
#include "utils/LogManager.h"

namespace
{
// These strings outlive the calls to the getters, which return them by reference.
const std::string SPELL_NAME = "creatureStrength";
const std::string SPELL_NAME_READABLE = "Creature Strength";
const std::string SPELL_COOLDOWN_KEY = "CreatureStrengthCooldown";

class SpellCreatureStrengthFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::creatureStrength; }
    const std::string& getName() const override { return SPELL_NAME; }
    const std::string& getNameReadable() const override { return SPELL_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellCreatureStrength::checkSpellCreatureStrength(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellCreatureStrength::castSpellCreatureStrength(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellCreatureStrength::getSpellCreatureStrengthFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellCreatureStrength::getSpellCreatureStrengthFromPacket(gameMap, is);
    }
};

// The template argument names the factory class to register; the object comes after the strings so
// that they exist when its constructor runs.
const SpellFactoryRegistration<SpellCreatureStrengthFactory> registration;
}

void SpellCreatureStrength::checkSpellCreatureStrength(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    // The wanted kind here and TargetSide::allied in the cast must change together, or the client
    // would propose targets the server rejects.
    SpellCreatureCasting::checkOnOneCreature(gameMap, input, result, SpellType::creatureStrength, "CreatureStrengthPrice",
        SelectionEntityWanted::creatureAliveAllied);
}

bool SpellCreatureStrength::castSpellCreatureStrength(GameMap* gameMap, Player* player, BDPacket& packet)
{
    return SpellCreatureCasting::castOnOneCreature(gameMap, player, packet,
        SpellCreatureCasting::TargetSide::allied, SpellCreatureCasting::keysFor("CreatureStrength"),
        [](int32_t nbTurns, double value) -> CreatureEffect* {
            // Duration and value are not known here; the shared cast passes them in when it calls
            // the maker.
            return new CreatureEffectStrengthChange(nbTurns, "SpellCreatureStrength", value);
        }, "");
}

Spell* SpellCreatureStrength::getSpellCreatureStrengthFromStream(GameMap* gameMap, std::istream& is)
{
    (void)gameMap;
    (void)is;
    // Logged because reaching this point means a caller expected an entity this spell never makes.
    BD_LOG_ERR("SpellCreatureStrength cannot be read from stream");
    return nullptr;
}

Spell* SpellCreatureStrength::getSpellCreatureStrengthFromPacket(GameMap* gameMap, BDPacket& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureStrength cannot be read from packet");
    return nullptr;
}
