/*
 * Runs a gambling room where creatures play in pairs at tables and the room's seat takes a cut of
 * the pot. Tables are kept in mTables under the tile of their central object and come and go with
 * it. addCreatureUsingRoom reserves a place, useRoom walks the creature there and marks it seated,
 * and doUpkeep plays a game once both players of a table are seated. When a player leaves,
 * removeCreatureUsingRoom may move its partner to another table, so seats must be looked up afresh
 * after anything that ends a creature's use of the room.
 */
#include "rooms/RoomCasino.h"

#include "creatureaction/CreatureActionFightFriendly.h"
#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
const std::string CASINO_MESH = "Casino";

// Gives a player's weight in the draw of playGame. A creature without a definition, or without an
// affinity for the casino, weighs 0.
double casinoEfficiency(const Creature& creature)
{
    const CreatureDefinition* def = creature.getDefinition();
    if (def == nullptr)
        return 0.0;
    const CreatureRoomAffinity& affinity = def->getRoomAffinity(RoomType::casino);
    return affinity.mRoomType == RoomType::casino ? affinity.mEfficiency : 0.0;
}

void playFacing(Creature& creature, const Ogre::Vector3& point, const std::string& animation)
{
    const Ogre::Vector3& pos = creature.getPosition();
    // Height is left out, so the creature turns without tilting. When it stands right on the point
    // there is no direction to normalise and the vector stays zero.
    Ogre::Vector3 direction(point.x - pos.x, point.y - pos.y, 0.0f);
    if (direction.length() > 0.0f)
        direction.normalise();
    creature.setAnimationState(animation, false, direction, true);
}

// Counts reserved places: a creature still walking to the table is included, because mIsSeated is
// not looked at.
int32_t countSeated(const CasinoTable& table)
{
    return (table.mFirstSeat.mCreature != nullptr ? 1 : 0) + (table.mSecondSeat.mCreature != nullptr ? 1 : 0);
}
}

// Orders tiles by x, then y, and not by address, so a container sorted this way is walked in the
// same order on each run. Two tiles with equal coordinates count as the same key.
bool CasinoTileOrder::operator()(const Tile* a, const Tile* b) const
{
    if (a->getX() != b->getX())
        return a->getX() < b->getX();
    return a->getY() < b->getY();
}

RoomCasino::RoomCasino(GameMap* gameMap) :
    Room(gameMap)
{
    setMeshName(CASINO_MESH);
}

RoomCasino::~RoomCasino() = default;

void RoomCasino::playIdleFacing(Creature& creature, const Ogre::Vector3& point)
{
    playFacing(creature, point, EntityAnimation::idleAnim);
}

void RoomCasino::playAttackFacing(Creature& creature, const Ogre::Vector3& point)
{
    playFacing(creature, point, EntityAnimation::attack1Anim);
}

BuildingObject* RoomCasino::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    switch (place)
    {
    case ActiveSpotPlace::central:
    {
        // The table is entered together with its object, because removeSpotObject reports a
        // central tile that has none. An entry already present is kept.
        mTables.emplace(tile, CasinoTable());
        const std::string mesh = Random::uniformUInt(0, 9) < 5 ? "CasinoPokerTable" : "Roulette";
        return new BuildingObject(getGameMap(), *this, mesh, tile, static_cast<float>(tile->getX()),
            static_cast<float>(tile->getY()), 0.0f, 0.0f, false, 1.0f, std::string(), true);
    }
    case ActiveSpotPlace::wallPlusY:
        return new BuildingObject(getGameMap(), *this, "CasinoWallBeer", tile, 0.0f, false, 1.0f, std::string(), true);
    case ActiveSpotPlace::wallMinusY:
        return new BuildingObject(getGameMap(), *this, "CasinoWallBeer", tile, 180.0f, false, 1.0f, std::string(), true);
    case ActiveSpotPlace::wallMinusX:
        return new BuildingObject(getGameMap(), *this, "CasinoWallBeer", tile, 90.0f, false, 1.0f, std::string(), true);
    case ActiveSpotPlace::wallPlusX:
        return new BuildingObject(getGameMap(), *this, "CasinoWallBeer", tile, 270.0f, false, 1.0f, std::string(), true);
    default:
        return nullptr;
    }
}

void RoomCasino::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    Room::removeSpotObject(place, tile);
    // Wall decorations have no table, so the base removal is all they need.
    if (place != ActiveSpotPlace::central)
        return;

    auto it = mTables.find(tile);
    if (it == mTables.end())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
        return;
    }

    // Ending a player's room use frees its seat (and may move its partner elsewhere).
    if (Creature* creature = it->second.mFirstSeat.mCreature)
        creature->clearActionQueue();
    // Read after the first player has been dealt with, since its leaving may already have moved
    // this one to another table.
    if (Creature* creature = it->second.mSecondSeat.mCreature)
        creature->clearActionQueue();

    // The table entry may have moved in the map meanwhile: look it up again.
    it = mTables.find(tile);
    if (it == mTables.end())
        return;
    // A player still found here is reported, and the table is erased all the same.
    if (it->second.mFirstSeat.mCreature != nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile) + ", creature="
            + logText(it->second.mFirstSeat.mCreature->getName()));
    }
    if (it->second.mSecondSeat.mCreature != nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile) + ", creature="
            + logText(it->second.mSecondSeat.mCreature->getName()));
    }
    mTables.erase(it);
}

bool RoomCasino::canAcceptCreature(Creature* creature)
{
    // A player needs gold to stake, and a place must be free at some table.
    if (creature->getGoldCarried() <= 0)
        return false;
    for (const auto& entry : mTables)
    {
        if (countSeated(entry.second) < 2)
            return true;
    }
    return false;
}

bool RoomCasino::addCreatureUsingRoom(Creature* creature)
{
    const CreatureDefinition* def = creature->getDefinition();
    if (def != nullptr)
    {
        const CreatureRoomAffinity& affinity = def->getRoomAffinity(RoomType::casino);
        if (affinity.mRoomType != RoomType::casino)
        {
            BD_LOG_ERR("name=" + logText(getName()) + ", creature=" + logText(creature->getName())
                + ", creatureRoomAffinityType="
                + Helper::toString(static_cast<uint32_t>(affinity.mRoomType)));
        }
    }
    // A wrong affinity or an empty purse is just logged. The creature is turned away when the base
    // room refuses it or when no place is free.
    if (creature->getGoldCarried() < 1)
        BD_LOG_ERR("name=" + logText(getName()) + ", creature=" + logText(creature->getName()));

    if (!Room::addCreatureUsingRoom(creature))
        return false;

    // A table where a player waits first, else an empty table.
    CasinoSeat* chosen = nullptr;
    // Filling half-empty tables first gets games started sooner. With two free tables, the first
    // two creatures share one table and the third opens the other.
    for (auto& entry : mTables)
    {
        if (countSeated(entry.second) != 1)
            continue;
        chosen = entry.second.mFirstSeat.mCreature == nullptr ? &entry.second.mFirstSeat : &entry.second.mSecondSeat;
        break;
    }
    if (chosen == nullptr)
    {
        for (auto& entry : mTables)
        {
            if (countSeated(entry.second) != 0)
                continue;
            chosen = &entry.second.mFirstSeat;
            break;
        }
    }
    if (chosen == nullptr)
        return false;

    // The place is only reserved here; useRoom marks the creature as seated once it has arrived
    // and has a partner.
    chosen->mCreature = creature;
    chosen->mIsSeated = false;
    return true;
}

void RoomCasino::removeCreatureUsingRoom(Creature* creature)
{
    Room::removeCreatureUsingRoom(creature);

    Tile* tableTile = nullptr;
    CasinoSeat* seat = nullptr;
    CasinoSeat* partnerSeat = nullptr;
    bool isFirstSeat = false;
    if (!findSeat(creature, tableTile, seat, partnerSeat, isFirstSeat))
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature->getName()));
        return;
    }

    *seat = CasinoSeat();
    if (partnerSeat->mCreature == nullptr)
        return;

    // The partner is alone now: it joins a player waiting alone at another table, if any.
    for (auto& entry : mTables)
    {
        // Say A and B share one table while C waits at another. When A leaves, B moves over to C
        // and the first table is empty. If nobody waits elsewhere, B keeps its place.
        if (entry.first == tableTile || countSeated(entry.second) != 1)
            continue;
        CasinoSeat& freeSeat
            = entry.second.mFirstSeat.mCreature == nullptr ? entry.second.mFirstSeat : entry.second.mSecondSeat;
        // The partner is copied before its old place is cleared, and counts as not seated because
        // it still has to walk to the new table.
        freeSeat.mCreature = partnerSeat->mCreature;
        freeSeat.mIsSeated = false;
        *partnerSeat = CasinoSeat();
        return;
    }
}

// Searches the tables for the creature's place and fills the output arguments only when it returns
// true. The creature must not be null, as free places hold null and would match. The pointers lead
// into mTables and are of no use once that table is erased.
bool RoomCasino::findSeat(const Creature* creature, Tile*& tableTile, CasinoSeat*& seat, CasinoSeat*& partnerSeat,
    bool& isFirstSeat)
{
    for (auto& entry : mTables)
    {
        if (entry.second.mFirstSeat.mCreature == creature)
        {
            tableTile = entry.first;
            seat = &entry.second.mFirstSeat;
            partnerSeat = &entry.second.mSecondSeat;
            isFirstSeat = true;
            return true;
        }
        if (entry.second.mSecondSeat.mCreature == creature)
        {
            tableTile = entry.first;
            seat = &entry.second.mSecondSeat;
            partnerSeat = &entry.second.mFirstSeat;
            isFirstSeat = false;
            return true;
        }
    }
    return false;
}

// Does one step for a player: leave when broke, walk to the table, sit down, or stroll while
// alone. It returns true just in the case where the creature gives up its action for lack of gold.
bool RoomCasino::useRoom(Creature* user, bool forced)
{
    Creature& creature = *user;
    (void)forced;
    Tile* tableTile = nullptr;
    CasinoSeat* seat = nullptr;
    CasinoSeat* partnerSeat = nullptr;
    bool isFirstSeat = false;
    if (!findSeat(&creature, tableTile, seat, partnerSeat, isFirstSeat))
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature.getName()));
        return false;
    }
    // The two players stand on opposite sides of the table along y.
    const float offset = isFirstSeat ? SEAT_OFFSET : -SEAT_OFFSET;

    if (creature.getGoldCarried() < 1)
    {
        // Broke: it leaves, and about half the time it picks a fight with its partner.
        Creature* partner = partnerSeat->mCreature;
        // The partner was noted before this call, because ending the action can free the place and
        // change who sits where.
        creature.popAction();
        if (partner != nullptr && Random::uniformUInt(0, 100) <= 50)
        {
            std::vector<Tile*> tiles = getCoveredTiles();
            creature.pushAction(std::make_unique<CreatureActionFightFriendly>(creature, partner, true, tiles, true));
            partner->pushAction(std::make_unique<CreatureActionFightFriendly>(*partner, &creature, true, tiles, true));
        }
        return true;
    }

    // A seated player with a partner has nothing to do here; doUpkeep runs the game. If the
    // partner has gone, the code goes on and clears the seated mark further down.
    if (seat->mIsSeated && partnerSeat->mCreature != nullptr)
        return false;

    if (creature.getPositionTile() == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature.getName()) + ", pos="
            + Helper::toString(creature.getPosition()));
        return false;
    }

    const Ogre::Vector2 place(static_cast<float>(tableTile->getX()), static_cast<float>(tableTile->getY()) + offset);
    const Ogre::Vector3& pos = creature.getPosition();
    const float dx = place.x - pos.x;
    const float dy = place.y - pos.y;
    const float squaredDistance = dx * dx + dy * dy;
    // The limit applies to the squared distance, so it is about 0.63 of a tile. At 0.6 the square
    // is 0.36 and the creature has arrived; at 0.7 it is 0.49 and it walks.
    if (static_cast<double>(squaredDistance) > 0.4)
    {
        std::list<Tile*> path = getGameMap()->pathFromEntity(&creature, tableTile, false);
        std::vector<Ogre::Vector2> positions;
        MovableGameEntity::tilePathToPositions(path, positions, true);
        // The tile path leads to the table's tile, so the exact spot beside the table is added as
        // the last step.
        positions.push_back(place);
        creature.setWalkPath(EntityAnimation::walkAnim, EntityAnimation::idleAnim, true, true, positions, true);
        return false;
    }

    if (partnerSeat->mCreature != nullptr)
    {
        // This mark is what doUpkeep waits for on both sides before it starts a game.
        seat->mIsSeated = true;
        return false;
    }

    // Alone at the table: a stroll through the casino until a partner comes.
    seat->mIsSeated = false;
    std::vector<Tile*> tiles = getCoveredTiles();
    if (tiles.empty())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature.getName()));
        return false;
    }
    // The upper bound is the last index. The check for an empty list has to come first, as 0 - 1
    // would wrap to a huge unsigned number.
    uint32_t index = Random::uniformUInt(0, static_cast<uint32_t>(tiles.size()) - 1);
    creature.setDestination(tiles[index]);
    return false;
}

void RoomCasino::doUpkeep()
{
    Room::doUpkeep();
    if (numCoveredTiles() == 0)
        return;

    for (auto& entry : mTables)
    {
        CasinoTable& table = entry.second;
        // A cooldown of 3 skips three upkeeps, going to 2, 1 and 0, and the table can play again
        // on the fourth.
        if (table.mCooldown != 0)
        {
            --table.mCooldown;
            continue;
        }
        if (table.mFirstSeat.mCreature == nullptr || table.mSecondSeat.mCreature == nullptr
            || !table.mFirstSeat.mIsSeated || !table.mSecondSeat.mIsSeated)
        {
            continue;
        }
        if (!playGame(entry.first, table))
            return;
    }
}

// Plays one round: both players pay the stake, the room's cut is taken, and one player drawn by
// efficiency gets the rest. A table without its object returns false before any gold has moved.
bool RoomCasino::playGame(Tile* tableTile, CasinoTable& table)
{
    BuildingObject* object = getBuildingObjectFromTile(tableTile);
    if (object == nullptr)
    {
        BD_LOG_ERR("unexpected null building object");
        return false;
    }
    object->setAnimationState("Triggered", false, Ogre::Vector3::ZERO, true);

    const ConfigManager& config = ConfigManager::getSingleton();
    // Capped before the cast, so that a huge configured value does not turn into a negative
    // cooldown.
    const int32_t cooldown = static_cast<int32_t>(std::min<uint32_t>(
        Random::uniformUInt(config.getRoomConfigUInt32("CasinoCooldownWorkMin"),
            config.getRoomConfigUInt32("CasinoCooldownWorkMax")),
        static_cast<uint32_t>(INT32_MAX)));
    // A negative fee or stake in the rooms file would make gold out of nothing.
    const double fee = std::max(0.0, std::min(config.getRoomConfigDouble("CasinoFee"), 1.0));
    const double wakefulnessLost = config.getRoomConfigDouble("CasinoWakefulnessPerWork");
    const int32_t bet = config.getRoomConfigInt32("CasinoBet");

    Creature* first = table.mFirstSeat.mCreature;
    Creature* second = table.mSecondSeat.mCreature;
    // Neither player can stake more than the poorer one holds. With a bet of 50 and purses of 30
    // and 80, the stake is 30 and the pot 60. At a fee of 0.25 the cut is 15, and the winner
    // receives 45.
    const int32_t stake = std::max(0, std::min({bet, first->getGoldCarried(), second->getGoldCarried()}));

    double efficiency[2] = {0.0, 0.0};
    Creature* players[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        Creature* player = players[i];
        // Both pay before the winner is known, and the winner gets its own stake back as part of
        // the pot.
        player->setGoldCarried(player->getGoldCarried() - stake);
        player->setWakefulness(std::max(0.0, player->getWakefulness() - wakefulnessLost));
        // Players and table get the same pause.
        player->setJobCooldown(cooldown);
        efficiency[i] = casinoEfficiency(*player);
    }
    table.mCooldown = cooldown;

    // Purses (a level or saved game gives them up to the most gold an amount holds) and so the
    // stake may be that large: the pot and its shares are counted wide and saturate where they
    // are paid out.
    const int64_t pot = 2 * static_cast<int64_t>(stake);
    // The cast drops fractions: a pot of 10 at a fee of 0.25 gives a cut of 2. The winner's share
    // is the pot minus this rounded cut, so the fraction goes to the winner.
    const int64_t cut = static_cast<int64_t>(static_cast<double>(pot) * fee);
    if (cut > 0 && getSeat() != nullptr)
        getGameMap()->addGoldToSeat(Helper::saturateToInt32(cut), getSeat()->getId());

    // The chance to win is in proportion to efficiency. With 1 and 3 the draw lies between 0 and 4
    // and the second player wins above 1, about three times in four. A draw equal to the first
    // efficiency goes to the first player, which also settles the case where both are 0.
    const double draw = Random::uniformDouble(0.0, efficiency[0] + efficiency[1]);
    Creature* winner = draw > efficiency[0] ? second : first;
    Creature* loser = winner == first ? second : first;
    playAttackFacing(*winner, object->getPosition());
    playIdleFacing(*loser, object->getPosition());
    winner->addGoldCarried(Helper::saturateToInt32(pot - cut));
    return true;
}

void RoomCasino::absorbRoom(Room* r)
{
    // The type check must come before the static_cast below, which does no checking of its own.
    if (r->getType() != getType())
    {
        BD_LOG_ERR("Trying to merge incompatible rooms: " + logText(getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(getType()) + ", with " + logText(r->getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(r->getType()));
        return;
    }

    Room::absorbRoom(r);

    // The tables taken over go on playing here (their players were sent back to work).
    RoomCasino* other = static_cast<RoomCasino*>(r);
    for (const auto& entry : other->mTables)
    {
        // A tile that already has a table here keeps it, with its players and cooldown.
        if (mTables.count(entry.first) != 0)
            continue;
        CasinoTable table;
        // Just the cooldown is carried over, so joining rooms does not cut a pause short. The
        // places start out empty.
        table.mCooldown = entry.second.mCooldown;
        mTables.emplace(entry.first, table);
    }
    other->mTables.clear();
}

namespace
{
class RoomCasinoFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::casino; }
    // The casino gives its tiles a floor of its own, unlike the bridges, which leave the terrain
    // in view.
    TileVisual getTileVisual() const override { return TileVisual::casinoRoom; }
    const std::string& getName() const override
    {
        // Created on the first call, so the name is ready even if it is asked for while other
        // static objects are still being set up.
        static const std::string name = "Casino";
        return name;
    }
    const std::string& getNameReadable() const override
    {
        static const std::string name = "Casino room";
        return name;
    }
    int32_t getCostPerTile() const override
    {
        return ConfigManager::getSingleton().getRoomConfigInt32("CasinoCostPerTile");
    }
    // The caller receives a newly allocated room and has to take ownership of it.
    Room* createRoom(GameMap* gameMap) const override { return new RoomCasino(gameMap); }
};

RoomFactoryRegistration<RoomCasinoFactory> registration;
}
