/*
 * Prices and creates workers on tiles chosen by a player. On the client, checkSpellSummonWorker
 * previews the cost and sends the affordable tiles; on the server, castSpellSummonWorker filters
 * those tiles and summonWorkersOnTiles prices them again, takes the mana and spawns the creatures.
 * Both sides use priceTiles, so preview and charge follow the same rule, each working from the
 * worker count and mana it has at that moment. The spell itself leaves no entity on the map, so
 * the two readers return null.
 */
#include "spells/SpellSummonWorker.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/GameEntityType.h"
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
#include <cmath>
#include <limits>

namespace
{
const std::string SPELL_SUMMON_WORKER_NAME = "summonWorker";
const std::string SPELL_SUMMON_WORKER_NAME_READABLE = "Summon worker";
const std::string SPELL_SUMMON_WORKER_COOLDOWN_KEY = "SummonWorkerCooldown";

class SpellSummonWorkerFactory : public SpellFactory
{
public:
    SpellType getSpellType() const override { return SpellType::summonWorker; }
    const std::string& getName() const override { return SPELL_SUMMON_WORKER_NAME; }
    const std::string& getNameReadable() const override { return SPELL_SUMMON_WORKER_NAME_READABLE; }
    const std::string& getCooldownKey() const override { return SPELL_SUMMON_WORKER_COOLDOWN_KEY; }
    void checkSpellCast(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const override
    {
        SpellSummonWorker::checkSpellSummonWorker(gameMap, input, result);
    }
    bool castSpell(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        return SpellSummonWorker::castSpellSummonWorker(gameMap, player, packet);
    }
    Spell* getSpellFromStream(GameMap* gameMap, std::istream& is) const override
    {
        return SpellSummonWorker::getSpellSummonWorkerFromStream(gameMap, is);
    }
    Spell* getSpellFromPacket(GameMap* gameMap, BDPacket& is) const override
    {
        return SpellSummonWorker::getSpellSummonWorkerFromPacket(gameMap, is);
    }
};

const SpellFactoryRegistration<SpellSummonWorkerFactory> registration;

//! Workers are summoned on ground claimed by the caster's team.
constexpr SelectionTileAllowed SUMMON_TILES = SelectionTileAllowed::groundClaimedAllied;
//! The selection value that stands for the tile itself.
constexpr SelectionEntityWanted TILE_ITSELF = static_cast<SelectionEntityWanted>(2);

//! Prices grow past any mana a seat can hold long before this; capping keeps the doubling
//! free of overflow.
constexpr int64_t PRICE_CAP = std::numeric_limits<uint32_t>::max();

//! basePrice x 2^doublings, truncated and capped.
int64_t doubledPrice(int32_t basePrice, int64_t doublings)
{
    // A zero or negative base price makes every worker free.
    if (basePrice <= 0)
        return 0;
    // The exponent is limited to 64 before the cast to int; a base of 1 or more is past PRICE_CAP
    // by then, so the result does not change. A base of 100 with 3 doublings gives 800, and with
    // 26 doublings 6710886400, which is cut to 4294967295.
    double price = std::ldexp(static_cast<double>(basePrice), static_cast<int>(std::min<int64_t>(doublings, 64)));
    return price >= static_cast<double>(PRICE_CAP) ? PRICE_CAP : static_cast<int64_t>(price);
}

// The numbers a price depends on, read together so that one calculation works from a single worker
// count.
struct SummonPricing
{
    int32_t mNbWorkers;
    int32_t mNbFree;
    int32_t mBasePrice;
};

SummonPricing readPricing(const Seat& seat)
{
    const ConfigManager& config = ConfigManager::getSingleton();
    return SummonPricing{seat.mNumCreaturesWorkers, config.getSpellConfigInt32("SummonWorkerNbFree"),
                         config.getSpellConfigInt32("SummonWorkerBasePrice")};
}
}

uint32_t SpellSummonWorker::getSpellSummonWorkerPrice(GameMap* gameMap, Player* player)
{
    (void)gameMap;
    Seat* seat = player->getSeat();
    if (seat == nullptr)
        return 0;
    SummonPricing pricing = readPricing(*seat);
    // With 4 free workers and a base of 100, a seat with 3 workers pays 0, with 4 it pays 100 and
    // with 6 it pays 400.
    if (pricing.mNbWorkers < pricing.mNbFree)
        return 0;
    return static_cast<uint32_t>(
        doubledPrice(pricing.mBasePrice, static_cast<int64_t>(pricing.mNbWorkers) - pricing.mNbFree));
}

// Walks the tiles in order, raising the price as if each earlier worker already existed, and stops
// at the first one the mana cannot cover. With 4 free, a base of 100, 3 workers and 350 mana, four
// tiles give three workers: the first is free, the next two cost 100 and 200, and the fourth would
// bring the total to 700.
std::vector<Tile*> SpellSummonWorker::priceTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
    uint32_t& totalPrice)
{
    (void)gameMap;
    totalPrice = 0;
    std::vector<Tile*> taken;
    Seat* seat = player->getSeat();
    if (seat == nullptr)
        return taken;

    SummonPricing pricing = readPricing(*seat);
    int64_t nbWorkers = pricing.mNbWorkers;
    // At or below the free allowance, the first worker to be charged costs the base price without
    // doubling.
    int64_t price = pricing.mBasePrice > 0 ? pricing.mBasePrice : 0;
    if (nbWorkers > pricing.mNbFree)
        price = doubledPrice(pricing.mBasePrice, nbWorkers - pricing.mNbFree);
    // Truncated to compare with whole prices: 350.9 counts as 350.
    const int64_t mana = Helper::truncateToInt64(seat->getMana());

    int64_t total = 0;
    for (Tile* tile : tiles)
    {
        if (nbWorkers < pricing.mNbFree)
        {
            // Only free workers are counted here; once the allowance is used up, the doubling of
            // the price takes over.
            ++nbWorkers;
            taken.push_back(tile);
            continue;
        }
        // Later tiles never cost less, so the first one out of reach ends the list.
        if (total + price > mana)
            break;
        taken.push_back(tile);
        total += price;
        // Capping at each step keeps the price within 32 bits, so doubling it always fits in 64.
        price = std::min(price * 2, PRICE_CAP);
    }
    totalPrice = static_cast<uint32_t>(std::min(total, PRICE_CAP));
    return taken;
}

bool SpellSummonWorker::summonWorkersOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles)
{
    Seat* seat = player->getSeat();
    const CreatureDefinition* workerClass = seat != nullptr ? seat->getDefaultWorkerClass() : nullptr;
    if (workerClass == nullptr)
    {
        BD_LOG_ERR("No worker creature definition, class=nullptr, player=" + logText(player->getNickname()));
        return false;
    }

    uint32_t totalPrice = 0;
    // Priced once before anything spawns, so the new creatures cannot shift the worker count in
    // the middle of the calculation.
    std::vector<Tile*> taken = priceTiles(gameMap, player, tiles, totalPrice);
    // The whole sum is taken before the first worker is created; if that fails, nothing has been
    // spawned.
    if (!seat->takeMana(static_cast<double>(totalPrice)))
        return false;

    for (Tile* tile : taken)
    {
        Creature* creature = new Creature(gameMap, workerClass, seat, Ogre::Vector3::ZERO);
        BD_LOG_INF("Spawning a creature class=" + logText(workerClass->getClassName()) + ", name="
            + logText(creature->getName())
                   + ", seatId=" + Helper::toString(seat->getId()));
        creature->addToGameMap(gameMap);
        creature->createMesh(gameMap->getGameMapType());
        creature->setPosition(Ogre::Vector3(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.0f));
    }
    return true;
}

// Each input state has its own answer: infoOnly shows the price of the next worker, building shows
// the total and selects the tiles that can be paid for, and any other state sends the request.
void SpellSummonWorker::checkSpellSummonWorker(GameMap* gameMap, const ActionCheckInput& input,
    ActionCheckResult& result)
{
    Player* player = gameMap->getLocalPlayer();
    if (player == nullptr)
        return;
    if (input.mCommand == InputCommandState::infoOnly)
    {
        Spell::showHoverPrice(gameMap, input, result, SpellType::summonWorker,
            getSpellSummonWorkerPrice(gameMap, player));
        return;
    }

    static std::atomic<bool> wrongTargetReported(false);
    std::vector<GameEntity*> candidates;
    gameMap->getTilesForSelection(candidates, input.mMouseX, input.mMouseY, input.mDragStartX, input.mDragStartY,
        SUMMON_TILES, TILE_ITSELF, player);
    std::vector<Tile*> tiles;
    for (GameEntity* candidate : candidates)
    {
        if (candidate->getObjectType() != GameEntityType::tile)
        {
            Spell::reportWrongTarget(wrongTargetReported, *candidate);
            continue;
        }
        tiles.push_back(static_cast<Tile*>(candidate));
    }
    uint32_t total = 0;
    std::vector<Tile*> taken = priceTiles(gameMap, player, tiles, total);
    if (input.mCommand == InputCommandState::building)
    {
        Spell::showCastPrice(gameMap, result, SpellType::summonWorker, total, false);
        result.selectList(taken);
        return;
    }
    result.clearSelection();
    // The type is written first, then the tiles; castSpellSummonWorker expects a count followed by
    // that many tiles, so both ends must change together.
    ClientNotification* request = SpellManager::createSpellClientNotification(SpellType::summonWorker);
    ActionCheck::appendTiles(*request, *gameMap, taken);
    result.setRequest(request);
}

bool SpellSummonWorker::castSpellSummonWorker(GameMap* gameMap, Player* player, BDPacket& packet)
{
    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
    {
        BD_LOG_ERR("packet >> nbTiles");
        return false;
    }
    const Seat* seat = player->getSeat();
    std::vector<Tile*> tiles;
    // The count only bounds the loop: the first tile that does not read ends the cast.
    for (uint32_t i = 0; i < nbTiles; ++i)
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        if (tile == nullptr)
            return false;
        // The client's choice is not trusted: only ground of the team, each tile once.
        if (!GameMap::isTileAllowedForSelection(*tile, SUMMON_TILES, seat)
            || std::find(tiles.begin(), tiles.end(), tile) != tiles.end())
            continue;
        // The order of the message is kept, because priceTiles hands out free places and rising
        // prices from the front.
        tiles.push_back(tile);
    }
    if (tiles.empty())
        return false;
    return summonWorkersOnTiles(gameMap, player, tiles);
}

Spell* SpellSummonWorker::getSpellSummonWorkerFromStream(GameMap* gameMap, std::istream& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellSummonWorker cannot be read from stream");
    return nullptr;
}

Spell* SpellSummonWorker::getSpellSummonWorkerFromPacket(GameMap* gameMap, BDPacket& is)
{
    (void)gameMap;
    (void)is;
    BD_LOG_ERR("SpellSummonWorker cannot be read from packet");
    return nullptr;
}
