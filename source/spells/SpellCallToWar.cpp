/*
 * Connects the call-to-war spell with the spell system: a registered factory forwards checks,
 * casts and loading to the static functions of SpellCallToWar. Those pass the work to the shared
 * single-tile helpers of Spell and supply only the spell type, price key, height and maker
 * function. The banner takes its lifetime from the configuration and can be slapped away early by
 * its own seat.
 */
#include "spells/SpellCallToWar.h"

#include "gamemap/GameMap.h"
#include "spells/SpellManager.h"
#include "utils/ConfigManager.h"

namespace
{
const std::string SPELL_CALL_TO_WAR_NAME = "callToWar";
const std::string SPELL_CALL_TO_WAR_NAME_READABLE = "Call to war";
const std::string SPELL_CALL_TO_WAR_COOLDOWN_KEY = "CallToWarCooldown";

class SpellCallToWarFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::callToWar; }
    const std::string& getName() const override { return SPELL_CALL_TO_WAR_NAME; }
    const std::string& getNameReadable() const override { return SPELL_CALL_TO_WAR_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_CALL_TO_WAR_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellCallToWar::checkSpellCallToWar(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellCallToWar::castSpellCallToWar(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellCallToWar::getSpellCallToWarFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellCallToWar::getSpellCallToWarFromPacket(gameMap, is);
    }
};

// Must stay below the name strings: objects of one source file are initialised in order of
// definition, so the strings exist when this constructor runs.
const SpellFactoryRegistration<SpellCallToWarFactory> registration;

// A plain function, because castOnTile takes a function pointer.
Spell* makeCallToWar(GameMap* gameMap)
{
    return new SpellCallToWar(gameMap);
}
}

// The configuration is read on each construction, also for a banner about to be filled from a
// stream or packet, so ConfigManager must exist by then.
SpellCallToWar::SpellCallToWar(GameMap* gameMap) :
    Spell(gameMap, SPELL_CALL_TO_WAR_NAME, "WarBanner", 0.0f,
        ConfigManager::getSingleton().getSpellConfigInt32("CallToWarNbTurnsMax"))
{
    setAnimationState("Loop", true);
}

bool SpellCallToWar::canSlap(Seat* seat)
{
    // Allied seats are refused, and the null test keeps a missing seat from matching a banner that
    // has none.
    return seat != nullptr && seat == mSeat && getIsOnMap();
}

void SpellCallToWar::slap()
{
    if (!isOnServerMap())
        return;
    // The same two steps, in the same order, as when the lifetime runs out in doUpkeep.
    removeFromGameMap();
    queueForDeletion();
}

void SpellCallToWar::checkSpellCallToWar(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    checkOnTile(gameMap, input, result, SpellType::callToWar, "CallToWarPrice");
}

bool SpellCallToWar::castSpellCallToWar(GameMap* gameMap, Player* player, BDPacket& packet)
{
    return castOnTile(gameMap, player, packet, "CallToWarPrice", 0.0f, &makeCallToWar);
}

Spell* SpellCallToWar::getSpellCallToWarFromStream(GameMap* gameMap, std::istream& is)
{
    return readSpell(new SpellCallToWar(gameMap), is);
}

Spell* SpellCallToWar::getSpellCallToWarFromPacket(GameMap* gameMap, BDPacket& is)
{
    return readSpell(new SpellCallToWar(gameMap), is);
}
