/*
 * Digs a marked wall in steps: handleDigTile checks that the wall is still wanted, brings the
 * creature to its stand tile, then takes one portion per call and turns gold and gem portions into
 * carried gold. When the load reaches the class limit, dropCarriedGold puts it on the ground and
 * may queue a CreatureActionGrabEntity on top of the digging. The parked flag and the dig effect
 * live on the creature, not in the action, so the destructor has to reset both along with the
 * digger's place.
 */
#include "creatureaction/CreatureActionDigTile.h"

#include "creatureaction/CreatureActionGrabEntity.h"
#include "creatureeffect/CreatureEffectDigTile.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/TreasuryObject.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>

namespace
{
const std::string DIG_EFFECT_PARTICLE_SCRIPT = "Examples/Smoke";

// The built-in value stands in while no ConfigManager exists, so digging gives gold without a
// loaded configuration too.
double digCoefGold()
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getDigCoefGold() : 5.0;
}

double digCoefGem()
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getDigCoefGem() : 1.0;
}

//! The unit vector from the creature toward the centre of the tile, flat; zero when the
//! creature stands on that centre.
Ogre::Vector3 directionToTile(const Creature& creature, const Tile& tile)
{
    Ogre::Vector3 direction(static_cast<Ogre::Real>(tile.getX()) - creature.getPosition().x,
                            static_cast<Ogre::Real>(tile.getY()) - creature.getPosition().y, 0);
    if (direction.squaredLength() > 0)
        direction.normalise();
    return direction;
}

void stopDigEffect(Creature& creature)
{
    // Both dropCarriedGold and the destructor come here, so a second call must find null and do
    // nothing.
    if (creature.getDigEffect() == nullptr)
        return;
    creature.stopCreatureEffect(creature.getDigEffect());
    creature.setDigEffect(nullptr);
}

//! The worker puts its gold down on its tile and, when a treasury of its seat has room and
//! can be reached, goes to carry it there. True when a carry was started.
bool dropCarriedGold(Creature& creature, Tile& posTile)
{
    GameMap* gameMap = creature.getGameMap();
    // The pile takes the amount before the creature's count is zeroed; the other way round, the
    // gold would be lost.
    TreasuryObject* pile = new TreasuryObject(gameMap, creature.getGoldCarried());
    creature.setGoldCarried(0);
    pile->addToGameMap();
    pile->createMesh(gameMap->getGameMapType());
    pile->setPosition(Ogre::Vector3(static_cast<Ogre::Real>(posTile.getX()),
                                    static_cast<Ogre::Real>(posTile.getY()), 0));

    // A pile already lying there takes the new gold in; the worker then goes for that one.
    GameEntity* toCarry = pile;
    if (!pile->getIsOnPositionTile())
    {
        toCarry = nullptr;
        for (GameEntity* entity : posTile.getEntitiesInTile())
        {
            // Piles with a carry lock are skipped because CreatureActionCarryEntity holds that
            // lock while a pile is on its way. If no unlocked pile is found, toCarry stays null
            // and no grab is queued, even when a treasury is found below.
            if (entity->getObjectType() == GameEntityType::treasuryObject && !entity->getCarryLock())
            {
                toCarry = entity;
                break;
            }
        }
    }

    Seat* seat = creature.getSeat();
    for (Room* room : gameMap->getRooms())
    {
        if (room->getSeat() != seat)
            continue;
        // A room without storage, or a full one, is passed over: storage 1000 with 1000 gold
        // fails, with 999 it passes.
        if (room->getTotalGoldStorage() <= 0 || room->getTotalGoldStorage() <= room->getTotalGold())
            continue;
        // The path test below uses covered tile 0 to stand for the whole room, so the room must
        // have at least one.
        if (room->numCoveredTiles() == 0)
            continue;
        if (!gameMap->pathExists(&creature, &posTile, room->getCoveredTile(0)))
            continue;
        if (toCarry != nullptr)
            creature.pushAction(std::make_unique<CreatureActionGrabEntity>(creature, *toCarry));
        stopDigEffect(creature);
        return true;
    }

    // Reached when no room qualified. The gold stays on the ground, and only a human player still
    // in the game is told.
    Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
    if (player != nullptr && player->getIsHuman() && !player->getHasLost())
        player->notifyNoTreasuryAvailable();
    return false;
}
}

CreatureActionDigTile::CreatureActionDigTile(Creature& creature, Tile& tileDig, Tile& tilePos) :
    CreatureAction(creature), mTileDig(tileDig), mTilePos(tilePos)
{
    mTileDig.addWorkerDigging(mCreature, mTilePos);
}

// Clearing the parked flag makes the next dig action start by approaching its own wall, instead of
// believing the creature is already in place.
CreatureActionDigTile::~CreatureActionDigTile()
{
    mTileDig.removeWorkerDigging(mCreature, mTilePos);
    stopDigEffect(mCreature);
    mCreature.setParked(false);
}

std::function<bool()> CreatureActionDigTile::action()
{
    Creature& creature = mCreature;
    Tile& tileDig = mTileDig;
    Tile& tilePos = mTilePos;
    return [&creature, &tileDig, &tilePos]() { return handleDigTile(creature, tileDig, tilePos); };
}

bool CreatureActionDigTile::handleDigTile(Creature& creature, Tile& tileDig, Tile& tilePos)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", pos=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    Seat* seat = creature.getSeat();
    Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
    // Asked on every call, because the mark can be taken off or the wall can change while the
    // creature walks or digs.
    if (!tileDig.getMarkedForDigging(player) || !tileDig.isDiggable(seat))
    {
        creature.popAction();
        return true;
    }

    if (!creature.getParked())
    {
        creature.setDestinationNextToTile(&tileDig, &tilePos);
        return true;
    }

    if (myTile != &tilePos)
    {
        if (creature.setDestination(&tilePos))
            return true;
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", myTile=" + Tile::displayAsString(myTile)
                   + ", tileDig=" + Tile::displayAsString(&tileDig) + ", tilePos=" + Tile::displayAsString(&tilePos));
        creature.popAction();
        return true;
    }

    // In place: face the wall and dig one portion.
    const Ogre::Vector3 direction = directionToTile(creature, tileDig);
    // One effect serves the whole dig: the pointer kept on the creature stops later calls from
    // adding another.
    if (creature.getDigEffect() == nullptr)
    {
        CreatureEffect* effect = new CreatureEffectDigTile(-1, DIG_EFFECT_PARTICLE_SCRIPT, 1.0);
        creature.setDigEffect(effect);
        creature.addCreatureEffect(effect);
    }
    creature.setAnimationState(EntityAnimation::digAnim, true, direction, true);

    const double digRate = creature.getDigRate();
    const double amount = tileDig.digOut(digRate);
    if (amount > 0.0)
    {
        creature.receiveExp(digRate * 0.05 * 1.5);
        double coef = 0.0;
        if (tileDig.getType() == TileType::gold)
            coef = digCoefGold();
        else if (tileDig.getType() == TileType::gem)
            coef = digCoefGem();
        // The coefficient stays 0.0 for other tile types, which give no gold and no extra
        // experience. At dig rate 4.0 a plain portion earns 4.0 * 0.05 * 1.5 = 0.3, and a gold or
        // gem portion 0.2 more.
        if (coef != 0.0)
        {
            // The dig rate comes from the class, which a level may set to any size; digging
            // never takes gold away.
            const int32_t gold = std::max(0, Helper::truncateToInt32(coef * amount));
            // Fractions are cut off and not carried over: coefficient 5.0 and amount 0.5 make 2.5,
            // so 2 gold is added.
            creature.addGoldCarried(gold);
            if (seat != nullptr)
                seat->addGoldMined(gold);
            creature.receiveExp(digRate * 0.05);
        }

        // The pop comes before setDestination, so it ends the digging and not whatever the new
        // walk queues. The code then goes on to the load check below, so a full creature also
        // drops its gold after the last portion.
        if (tileDig.getFullness() <= 0.0)
        {
            // Dug out: the worker steps onto the opened tile.
            creature.popAction();
            creature.receiveExp(2.5);
            creature.setParked(false);
            creature.setDestination(&tileDig);
        }
        creature.fireCreatureSound(CreatureSound::dig);
    }
    else
    {
        // Nothing came out although the wall passed the checks above, so the whole queue is
        // dropped rather than this action alone.
        creature.clearActionQueue();
    }

    const CreatureDefinition* def = creature.getDefinition();
    // The test for more than zero matters when the limit is 0: an empty-handed creature would pass
    // 0 >= 0 and put down a pile without gold.
    if (def != nullptr && creature.getGoldCarried() > 0 && creature.getGoldCarried() >= def->getMaxGoldCarryable())
    {
        // The load is on the ground either way. False means that no treasury could take it, so the
        // creature keeps digging with empty hands.
        if (dropCarriedGold(creature, *myTile))
            return true;
    }
    return false;
}
