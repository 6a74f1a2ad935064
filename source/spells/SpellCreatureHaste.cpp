/*
 * Speeds up one allied living creature for a number of turns. The client check and the server cast
 * both go through the one-target functions of SpellCreatureCasting; what belongs to this spell is
 * the key prefix, the allied side and the speed change effect. The factory makes these reachable
 * through the SpellFactory interface. No Spell object comes out of a cast, hence the two functions
 * that log and return null.
 */
#include "spells/SpellCreatureHaste.h"

#include "creatureeffect/CreatureEffectSpeedChange.h"
#include "entities/Tile.h"
#include "game/ActionCheck.h"
#include "spells/SpellCreatureCasting.h"
#include "spells/SpellManager.h"
#include "utils/LogManager.h"

namespace
{
const std::string SPELL_NAME = "creatureHaste";
const std::string SPELL_NAME_READABLE = "Creature haste";
const std::string SPELL_COOLDOWN_KEY = "CreatureHasteCooldown";

class SpellCreatureHasteFactory : public SpellFactory
{
public:
    // The same enumerator is passed to the shared client check, so the factory and the cast
    // request refer to one spell.
    SpellType getSpellType() const override { return SpellType::creatureHaste; }
    const std::string& getName() const override { return SPELL_NAME; }
    const std::string& getNameReadable() const override { return SPELL_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellCreatureHaste::checkSpellCreatureHaste(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellCreatureHaste::castSpellCreatureHaste(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellCreatureHaste::getSpellCreatureHasteFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellCreatureHaste::getSpellCreatureHasteFromPacket(gameMap, is);
    }
};

// Static initialisation runs this constructor without any call from elsewhere; the strings above
// are initialised first because they are defined first.
const SpellFactoryRegistration<SpellCreatureHasteFactory> registration;
}

void SpellCreatureHaste::checkSpellCreatureHaste(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    SpellCreatureCasting::checkOnOneCreature(gameMap, input, result, SpellType::creatureHaste, "CreatureHastePrice",
        SelectionEntityWanted::creatureAliveAllied);
}

bool SpellCreatureHaste::castSpellCreatureHaste(GameMap* gameMap, Player* player, BDPacket& packet)
{
    // The prefix expands to CreatureHastePrice, CreatureHasteDuration and CreatureHasteValue, the
    // first being the key the client check spells out in full.
    return SpellCreatureCasting::castOnOneCreature(gameMap, player, packet,
        SpellCreatureCasting::TargetSide::allied, SpellCreatureCasting::keysFor("CreatureHaste"),
        [](int32_t nbTurns, double value) -> CreatureEffect* {
            // The slow spell builds the same effect class, so nothing here fixes the direction: it
            // comes from the configured value.
            return new CreatureEffectSpeedChange(nbTurns, "SpellCreatureHaste", value);
        }, "");
}

Spell* SpellCreatureHaste::getSpellCreatureHasteFromStream(GameMap* gameMap, std::istream& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureHaste cannot be read from stream");
    return nullptr;
}

Spell* SpellCreatureHaste::getSpellCreatureHasteFromPacket(GameMap* gameMap, BDPacket& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellCreatureHaste cannot be read from packet");
    return nullptr;
}
