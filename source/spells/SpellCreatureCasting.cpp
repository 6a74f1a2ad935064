/*
 * Covers both ends of the spells cast on creatures. The client checks show the price, find targets
 * at the pointer or in the dragged rectangle and, on release, send creature names. The server
 * casts look each name up, test side, tile, life and claim for themselves, take the mana and then
 * put an effect on each target. Single and area casts have one check and one cast each, and the
 * cast must read the packet in the order in which its check wrote it.
 */
#include "spells/SpellCreatureCasting.h"

#include "creatureeffect/CreatureEffect.h"
#include "entities/GameEntityType.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/ActionCheck.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/ClientNotification.h"
#include "spells/Spell.h"
#include "spells/SpellManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace SpellCreatureCasting
{
// The three settings of a spell differ only in their ending: the prefix "Heal" gives "HealPrice",
// "HealDuration" and "HealValue".
SpellKeys keysFor(const std::string& prefix)
{
    return SpellKeys{prefix + "Price", prefix + "Duration", prefix + "Value"};
}

// Refuses at the first failed test and takes the mana last, so a refused cast costs nothing and
// leaves no effect.
bool castOnOneCreature(GameMap* gameMap, Player* player, BDPacket& packet, TargetSide side, const SpellKeys& keys,
    const EffectMaker& makeEffect, const std::string& sound)
{
    std::string name;
    if (!(packet >> name))
        BD_LOG_ERR("packet >> creatureName");

    Creature* creature = gameMap->getCreature(name);
    if (creature == nullptr)
    {
        BD_LOG_ERR("creatureName=" + logText(name));
        return false;
    }

    Seat* caster = player->getSeat();
    // Without a caster seat this is false, so a spell not meant for allies passes the side test
    // and is refused at the claim test below.
    bool allied = caster != nullptr && caster->isAlliedSeat(creature->getSeat());
    // Works in both directions: an allied spell refuses other creatures, and any other spell
    // refuses allied ones.
    if (allied != (side == TargetSide::allied))
    {
        BD_LOG_ERR("creatureName=" + logText(name));
        return false;
    }

    Tile* tile = creature->getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("creatureName=" + logText(name));
        return false;
    }
    if (!creature->isAlive())
    {
        BD_LOG_WRN("creatureName=" + logText(name));
        return false;
    }
    // The ground under the creature must be claimed for the caster, whichever side the creature is
    // on.
    if (caster == nullptr || !tile->isClaimedForSeat(caster))
    {
        BD_LOG_WRN("Creature=" + logText(name) + ", tile=" + Tile::displayAsString(tile));
        return false;
    }

    const ConfigManager& config = ConfigManager::getSingleton();
    int32_t price = config.getSpellConfigInt32(keys.mPrice);
    if (!caster->takeMana(static_cast<double>(price)))
        return false;

    uint32_t duration = config.getSpellConfigUInt32(keys.mDuration);
    double value = config.getSpellConfigDouble(keys.mValue);
    creature->addCreatureEffect(makeEffect(static_cast<int32_t>(duration), value));
    // An empty sound name makes the cast silent.
    if (!sound.empty())
        Spell::playSpatialSound(tile, sound);
    return true;
}

namespace
{
//! The area tests of one named creature; null (after its log line) when it is refused.
//! The first heal target fixes the side of the whole cast.
Creature* checkAreaTarget(GameMap* gameMap, Seat* caster, const std::string& name, AreaKind kind,
    int32_t& healSide)
{
    Creature* creature = gameMap->getCreature(name);
    if (creature == nullptr)
    {
        BD_LOG_ERR("creatureName=" + logText(name));
        return nullptr;
    }
    bool allied = caster != nullptr && caster->isAlliedSeat(creature->getSeat());
    // Only the explosion settles the side here; a heal may go to either side and is checked for
    // consistency further down.
    if (kind == AreaKind::explosion && allied)
    {
        BD_LOG_WRN("creatureName=" + logText(name));
        return nullptr;
    }

    Tile* tile = creature->getPositionTile();
    if (tile == nullptr)
    {
        if (kind == AreaKind::heal)
            BD_LOG_ERR("creatureName=" + logText(name));
        else
            BD_LOG_WRN("creatureName=" + logText(name));
        return nullptr;
    }
    if (!creature->isAlive())
    {
        BD_LOG_WRN("creatureName=" + logText(name));
        return nullptr;
    }
    if (caster == nullptr || !tile->isClaimedForSeat(caster))
    {
        BD_LOG_INF("WARNING : " + logText(name) + ", tile=" + Tile::displayAsString(tile));
        return nullptr;
    }
    // The remaining tests concern heals alone.
    if (kind == AreaKind::explosion)
        return creature;

    if (!creature->isHurt())
    {
        BD_LOG_INF("WARNING : " + logText(name) + " is not hurt. Heal cannot be cast on it");
        return nullptr;
    }
    int32_t side = allied ? 1 : 0;
    // A negative healSide means undecided. If the first creature to pass all tests above is not
    // allied, the side becomes 0 and an allied creature later in the message is refused. A
    // creature refused earlier never fixes the side.
    if (healSide < 0)
        healSide = side;
    else if (healSide != side)
    {
        BD_LOG_ERR("creatureName=" + logText(name));
        return nullptr;
    }
    return creature;
}
}

// Unlike the cast on one creature, a refused target is merely left out and the cast goes on with
// the rest. It returns false only when no target remains or the mana cannot be taken.
bool castOnCreatures(GameMap* gameMap, Player* player, BDPacket& packet, AreaKind kind, const SpellKeys& keys,
    const EffectMaker& makeEffect)
{
    uint32_t nbCreatures = 0;
    if (!(packet >> nbCreatures))
        BD_LOG_ERR("packet >> nbCreatures");

    Seat* caster = player->getSeat();
    std::vector<Creature*> targets;
    // Negative until checkAreaTarget accepts the first heal target; it is shared by all names of
    // this message.
    int32_t healSide = -1;
    for (uint32_t i = 0; i < nbCreatures; ++i)
    {
        std::string name;
        if (!(packet >> name))
        {
            // Nothing more can be read from the message.
            BD_LOG_ERR("packet >> creatureName");
            // Targets accepted before the failed read are kept and still cast on.
            break;
        }
        Creature* creature = checkAreaTarget(gameMap, caster, name, kind, healSide);
        if (creature != nullptr)
            targets.push_back(creature);
    }
    if (targets.empty() || caster == nullptr)
        return false;

    const ConfigManager& config = ConfigManager::getSingleton();
    int32_t price = config.getSpellConfigInt32(keys.mPrice);
    // Keeps the division below away from zero; with a price of 0 or less all targets are kept and
    // no mana is taken.
    if (price > 0)
    {
        // As many targets as the mana pays for, in message order.
        int64_t affordable = Helper::truncateToInt64(caster->getMana()) / price;
        // With 250.9 mana and a price of 60, 250 / 60 allows 4 targets, so the last two of six are
        // dropped and 240 mana is taken. The lower bound of 0 keeps negative mana from turning
        // into a huge size.
        if (static_cast<int64_t>(targets.size()) > affordable)
            targets.resize(static_cast<std::size_t>(std::max<int64_t>(affordable, 0)));
        if (targets.empty())
            return false;
        if (!caster->takeMana(static_cast<double>(price) * static_cast<double>(targets.size())))
            return false;
    }

    uint32_t duration = config.getSpellConfigUInt32(keys.mDuration);
    double value = config.getSpellConfigDouble(keys.mValue);
    // Collects each tile once, so several creatures healed on the same tile cause one sound there.
    std::vector<Tile*> soundTiles;
    for (Creature* creature : targets)
    {
        creature->addCreatureEffect(makeEffect(static_cast<int32_t>(duration), value));
        if (kind != AreaKind::heal)
            continue;
        Tile* tile = creature->getPositionTile();
        // The tile is fetched again after the effect was added, hence the new null test; the
        // effect stays even when there is no tile for the sound.
        if (tile == nullptr)
        {
            BD_LOG_ERR("creature=" + logText(creature->getName()) + " on nullptr tile");
            continue;
        }
        if (std::find(soundTiles.begin(), soundTiles.end(), tile) == soundTiles.end())
            soundTiles.push_back(tile);
    }
    for (Tile* tile : soundTiles)
        Spell::playSpatialSound(tile, "Heal");
    return true;
}

// ---- client checks ----

namespace
{
//! The client's own draws for the order of area targets: the game's generator stays the
//! server's alone, so the pointer never changes the course of a local game.
uint32_t nextShuffleDraw()
{
    // Starts from the same value in each run, so the sequence of draws repeats. The state is
    // shared by all calls and has no lock.
    static uint32_t state = 0x2545F491u;
    // Unsigned arithmetic wraps round by definition, so the overflow of this product is part of
    // the generator.
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the upper ones are used; the
    // result lies between 0 and 32767.
    return (state >> 16) & 0x7FFFu;
}

void shuffle(std::vector<GameEntity*>& entities)
{
    // Swaps from the end, each time with a position not yet settled or with itself. For three
    // entities index 2 is swapped with 0, 1 or 2, then index 1 with 0 or 1. Lists of none or one
    // are left alone.
    for (std::size_t i = entities.size(); i > 1; --i)
    {
        std::size_t j = static_cast<std::size_t>(nextShuffleDraw()) % i;
        std::swap(entities[i - 1], entities[j]);
    }
}

// One flag for each kind of area spell, so a report about one does not silence the other. Neither
// is reset here, so each logs once per run.
std::atomic<bool> gWrongHealTargetReported(false);
std::atomic<bool> gWrongExplosionTargetReported(false);
}

void checkOnOneCreature(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result, SpellType type,
    const std::string& priceKey, SelectionEntityWanted wanted)
{
    const int32_t price = ConfigManager::getSingleton().getSpellConfigInt32(priceKey);
    // Handled before the tile look-up, so the price also appears when the pointer is off the map.
    if (input.mCommand == InputCommandState::infoOnly)
    {
        Spell::showHoverPrice(gameMap, input, result, type, price);
        return;
    }

    Tile* tile = gameMap->getTile(input.mMouseX, input.mMouseY);
    if (tile == nullptr)
        return;
    if (input.mCommand == InputCommandState::building)
        result.selectPointerTile(input);

    GameEntity* creature = tile->getClosestEntity(wanted, input.mMouseWorldX, input.mMouseWorldY);
    if (creature == nullptr)
    {
        // A price of 0 tells the player that nothing here can be targeted; no request is made,
        // even on release.
        Spell::showCastPrice(gameMap, result, type, 0, false);
        return;
    }
    Spell::showCastPrice(gameMap, result, type, price, false);
    if (input.mCommand != InputCommandState::validated)
        return;
    result.clearSelection();
    ClientNotification* request = SpellManager::createSpellClientNotification(type);
    // castOnOneCreature reads this name as the first field and finds the creature by it.
    request->mPacket << creature->getName();
    result.setRequest(request);
}

void checkOnCreatures(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result, SpellType type,
    const std::string& priceKey, AreaKind kind)
{
    const int64_t price = ConfigManager::getSingleton().getSpellConfigInt32(priceKey);
    if (input.mCommand == InputCommandState::infoOnly)
    {
        Spell::showHoverPrice(gameMap, input, result, type, price);
        return;
    }

    if (input.mCommand == InputCommandState::building)
        result.selectRectangle(input.mMouseX, input.mMouseY, input.mDragStartX, input.mDragStartY);

    const Player* player = gameMap->getLocalPlayer();
    std::vector<GameEntity*> candidates;
    // Both calls share the same rectangle and tile rule and differ only in the kind of creature
    // wanted.
    auto collect = [&](SelectionEntityWanted wanted) {
        gameMap->getTilesForSelection(candidates, input.mMouseX, input.mMouseY, input.mDragStartX,
            input.mDragStartY, SelectionTileAllowed::groundClaimedAllied, wanted, player);
    };
    if (kind == AreaKind::explosion)
    {
        collect(SelectionEntityWanted::creatureAliveEnemy);
    }
    else
    {
        // Prisoners are looked for only when this finds nobody, so the two groups are never mixed
        // in one request. That suits the server, which holds a heal to one side.
        collect(SelectionEntityWanted::creatureAliveOwnedHurt);
        // Nothing of one's own to heal: the prisoners held in one's prisons.
        if (candidates.empty())
            collect(SelectionEntityWanted::creatureAliveInOwnedPrison);
    }
    if (candidates.empty())
    {
        Spell::showCastPrice(gameMap, result, type, 0, false);
        return;
    }

    // Shuffled before the mana limit is applied, so chance and not the order of the map decides
    // who is left out. Each check shuffles anew, so the choice on release can differ from the one
    // priced while dragging.
    shuffle(candidates);
    std::atomic<bool>& reported = kind == AreaKind::heal ? gWrongHealTargetReported : gWrongExplosionTargetReported;
    int64_t spendable = ActionCheck::localMana(gameMap);
    int64_t total = 0;
    std::vector<GameEntity*> targets;
    for (GameEntity* entity : candidates)
    {
        // With 150 mana and a price of 60 two targets are taken, the total is 120 and the
        // remaining 30 end the loop. A price of 0 takes every creature found.
        if (spendable < price)
            break;
        if (entity->getObjectType() != GameEntityType::creature)
        {
            // Skipped before the sums change, so an entity of the wrong kind costs nothing and
            // takes no target's place.
            Spell::reportWrongTarget(reported, *entity);
            continue;
        }
        targets.push_back(entity);
        total += price;
        spendable -= price;
    }
    Spell::showCastPrice(gameMap, result, type, total, false);
    if (input.mCommand != InputCommandState::validated)
        return;

    result.clearSelection();
    ClientNotification* request = SpellManager::createSpellClientNotification(type);
    // The count goes first because castOnCreatures reads that many names after it. It can be 0
    // when the mana pays for no target, and the server then returns false without taking mana.
    request->mPacket << static_cast<uint32_t>(targets.size());
    for (GameEntity* target : targets)
        request->mPacket << target->getName();
    result.setRequest(request);
}
}
