/*
 * Defines a timed map entity that reveals a disc of tiles to its seat, plus the factory that plugs
 * its kind into SpellManager. SpellManager calls the factory, which forwards to the static
 * methods: the check on the client, then the cast on the server, where makeEyeEvil builds the
 * entity. computeVisibleTiles works from the position tile and mSeat, so both must be set before
 * it can reveal anything.
 */
#include "spells/SpellEyeEvil.h"

#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "spells/SpellManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>

namespace
{
const std::string SPELL_EYE_EVIL_NAME = "eyeEvil";
const std::string SPELL_EYE_EVIL_NAME_READABLE = "Eye of Evil";
const std::string SPELL_EYE_EVIL_COOLDOWN_KEY = "EyeEvilCooldown";

class SpellEyeEvilFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::eyeEvil; }
    const std::string& getName() const override { return SPELL_EYE_EVIL_NAME; }
    const std::string& getNameReadable() const override { return SPELL_EYE_EVIL_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_EYE_EVIL_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellEyeEvil::checkSpellEyeEvil(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellEyeEvil::castSpellEyeEvil(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellEyeEvil::getSpellEyeEvilFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellEyeEvil::getSpellEyeEvilFromPacket(gameMap, is);
    }
};

// Its construction registers the factory, so no other code has to name the factory class.
const SpellFactoryRegistration<SpellEyeEvilFactory> registration;

// Passed to castOnTile as a plain function pointer, so the shared cast code can build this kind
// without knowing its class.
Spell* makeEyeEvil(GameMap* gameMap)
{
    return new SpellEyeEvil(gameMap);
}
}

SpellEyeEvil::SpellEyeEvil(GameMap* gameMap) :
    Spell(gameMap, SPELL_EYE_EVIL_NAME, "FlyingSkull", 0.0f,
        ConfigManager::getSingleton().getSpellConfigInt32("EyeEvilNbTurns"))
{
    setAnimationState("Triggered", true);
}

void SpellEyeEvil::computeVisibleTiles()
{
    uint32_t radius = ConfigManager::getSingleton().getSpellConfigUInt32("EyeEvilRadiusTiles");
    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(mName) + ", position=" + Helper::toString(mPosition));
        return;
    }
    // Without a seat there is nobody to reveal tiles to; unlike a missing tile, this is not
    // logged.
    if (mSeat == nullptr)
        return;

    // No disc reaches beyond the map: a larger radius changes nothing.
    int32_t mapSize = std::max(std::max(mGameMap->getMapSizeX(), mGameMap->getMapSizeY()), 0);
    // The value is bounded while still unsigned, so a huge setting cannot turn negative in the
    // cast: with 3000000000 on a 100 x 80 map, bounded is 100.
    int32_t bounded = static_cast<int32_t>(std::min<uint32_t>(radius, static_cast<uint32_t>(mapSize)));
    for (Tile* seen : mGameMap->circularRegion(tile->getX(), tile->getY(), bounded))
        seen->notifyVision(mSeat, mGameMap->getGameMapType());
}

void SpellEyeEvil::checkSpellEyeEvil(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    checkOnTile(gameMap, input, result, SpellType::eyeEvil, "EyeEvilPrice");
}

bool SpellEyeEvil::castSpellEyeEvil(GameMap* gameMap, Player* player, BDPacket& packet)
{
    return castOnTile(gameMap, player, packet, "EyeEvilPrice", 3.0f, &makeEyeEvil);
}

Spell* SpellEyeEvil::getSpellEyeEvilFromStream(GameMap* gameMap, std::istream& is)
{
    return readSpell(new SpellEyeEvil(gameMap), is);
}

Spell* SpellEyeEvil::getSpellEyeEvilFromPacket(GameMap* gameMap, BDPacket& is)
{
    return readSpell(new SpellEyeEvil(gameMap), is);
}
