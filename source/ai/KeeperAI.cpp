/*
 * Plays a keeper's seat by fixed rules, one doTurn call per turn. Fleeing creatures and defence
 * come first; then worker summoning, treasury growth, room building and gold digging are tried in
 * that order until one reports true. Only when none does are rooms repaired and tired or hungry
 * creatures moved. Most steps are spaced by random countdowns through cooldownElapsed. Room
 * building spans several turns: one call picks a site, keeps it in mRoomSize, mRoomPosX and
 * mRoomPosY and marks it for digging, and later calls build there. Sites and digging paths are
 * sought from the dungeon temple.
 */
#include "ai/KeeperAI.h"

#include "creatureaction/CreatureActionType.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillManager.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "spells/SpellSummonWorker.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <cstdlib>
#include <list>

namespace
{
// The type alone is not enough: a tile of type gold with fullness 0 is open ground with nothing
// left to dig.
bool isGoldWall(const Tile* tile)
{
    return tile->getType() == TileType::gold && tile->getFullness() > 0.0;
}
}

// Each pair bounds the draw made by cooldownElapsed. Only these three countdowns vary with the
// caller; workers, treasury, digging and repair use ranges fixed in their own methods.
KeeperAI::KeeperAI(GameMap& gameMap, Player& player, int32_t cooldownDefenseMin, int32_t cooldownDefenseMax,
    int32_t cooldownFleeingMin, int32_t cooldownFleeingMax, int32_t cooldownLookForRoomToBuildMin,
    int32_t cooldownLookForRoomToBuildMax) :
    BaseAI(gameMap, player),
    mCooldownDefenseMin(cooldownDefenseMin),
    mCooldownDefenseMax(cooldownDefenseMax),
    mCooldownFleeingMin(cooldownFleeingMin),
    mCooldownFleeingMax(cooldownFleeingMax),
    mCooldownLookForRoomToBuildMin(cooldownLookForRoomToBuildMin),
    mCooldownLookForRoomToBuildMax(cooldownLookForRoomToBuildMax)
{
}

// The order is the building priority: lookForRoomToBuild takes the first type that is wanted,
// available and can be built. canBuildRoomType also walks this list to decide on a second
// dormitory.
const std::vector<RoomType>& KeeperAI::roomTypesToBuild()
{
    static const std::vector<RoomType> types = {RoomType::dormitory, RoomType::treasury, RoomType::hatchery,
        RoomType::library, RoomType::trainingHall, RoomType::workshop, RoomType::arena, RoomType::crypt};
    return types;
}

// Counts calls, not seconds. A positive countdown loses one and the call fails; at 0 a new wait is
// drawn and the call passes. A draw of 3 therefore blocks three calls and lets the fourth through,
// and a draw of 0 lets the very next one through. The new wait is set before the caller acts, so a
// step that then gives up still waits the full time.
bool KeeperAI::cooldownElapsed(int32_t& countdown, int32_t min, int32_t max)
{
    if (countdown > 0)
    {
        --countdown;
        return false;
    }
    countdown = Random::uniformInt(min, max);
    return true;
}

Seat* KeeperAI::getSeat() const
{
    return mPlayer.getSeat();
}

Room* KeeperAI::getDungeonTemple() const
{
    std::vector<Room*> temples = mGameMap.getRoomsByTypeAndSeat(RoomType::dungeonTemple, getSeat());
    return temples.empty() ? nullptr : temples.front();
}

Tile* KeeperAI::getTempleTile() const
{
    Room* temple = getDungeonTemple();
    return temple == nullptr ? nullptr : temple->getCentralTile();
}

// Moves a creature through the player's hand in one go. Nothing is checked here, so callers must
// have had a true tryPickup for the creature first.
void KeeperAI::dropCreatureOnTile(Creature* creature, Tile* tile)
{
    mPlayer.pickUpEntity(creature);
    mPlayer.dropHand(tile, 0);
}

// Visits the square rings around the centre from the inside out, and within a ring from the middle
// of the sides (j = 0) to the corners (j = i). Each step hands over the up to eight mirrored tiles
// at the same distance: i = 2, j = 1 gives (1,2), (-1,2), (2,1) and so on. The centre itself is
// not visited. The walk ends as soon as fn returns true.
template<typename Fn>
void KeeperAI::forEachRingStep(const Tile* centre, Fn fn) const
{
    const int32_t cx = centre->getX();
    const int32_t cy = centre->getY();
    const int32_t maxSize = std::max(mGameMap.getMapSizeX(), mGameMap.getMapSizeY());
    std::vector<Tile*> step;
    for (int32_t i = 1; i < maxSize; ++i)
    {
        for (int32_t j = 0; j <= i; ++j)
        {
            step.clear();
            // At j == i the first four offsets equal the last four, so corner tiles appear twice
            // in a step and fn must cope with repeats.
            const int32_t offsets[8][2] = {{j, i}, {-j, i}, {j, -i}, {-j, -i}, {i, j}, {i, -j}, {-i, j}, {-i, -j}};
            for (int32_t k = 0; k < 8; ++k)
            {
                // The mirror images with -j are the same tiles when j is 0.
                if (j == 0 && (k == 1 || k == 3 || k == 5 || k == 7))
                    continue;
                Tile* tile = mGameMap.getTile(cx + offsets[k][0], cy + offsets[k][1]);
                // Rings may reach past the map's edge, so a step can hold fewer tiles or be empty.
                if (tile != nullptr)
                    step.push_back(tile);
            }
            if (fn(step))
                return;
        }
    }
}

// False means the keeper could not play, having no seat or no temple. The steps below rely on that
// check for their seat pointer.
bool KeeperAI::doTurn(double)
{
    Seat* seat = getSeat();
    if (seat == nullptr || getDungeonTemple() == nullptr)
        return false;

    // Done once per keeper, on its first playable turn: the pending skills are read, passed
    // through SkillManager and set back as the seat's skill tree.
    if (!mResearchQueued)
    {
        mResearchQueued = true;
        std::vector<SkillType> queue = seat->getSkillPending();
        SkillManager::buildPendingSkillsForSeat(queue, seat);
        seat->setSkillTree(queue);
    }

    bringFleeingCreaturesHome();
    sendReinforcements();

    // The short circuit limits the keeper to one such job per turn. It also means that a step
    // behind a successful one is not called, so its countdown does not move that turn.
    if (checkNeedNewWorker() || checkTreasury() || lookForRoomToBuild() || digTiles())
        return true;

    repairRooms();
    // Moves at most one creature per turn; hungry creatures get their chance only when no tired
    // one was moved.
    if (!handleTiredCreatures())
        handleHungryCreatures();
    return true;
}

void KeeperAI::bringFleeingCreaturesHome()
{
    if (!cooldownElapsed(mCooldownFleeing, mCooldownFleeingMin, mCooldownFleeingMax))
        return;

    Tile* templeTile = getTempleTile();
    if (templeTile == nullptr)
    {
        BD_LOG_ERR("keeperAi=" + logText(mPlayer.getNickname()));
        return;
    }
    Seat* seat = getSeat();
    for (Creature* creature : mGameMap.getCreaturesBySeat(seat))
    {
        if (!creature->isActionInList(CreatureActionType::flee))
            continue;
        Tile* tile = creature->getPositionTile();
        if (tile == nullptr)
            continue;
        // Creatures within 5 tiles of the temple's centre on both axes, an 11 by 11 square, count
        // as home already. Without this they would be picked up and dropped again at each pass.
        if (std::abs(tile->getX() - templeTile->getX()) <= 5 && std::abs(tile->getY() - templeTile->getY()) <= 5)
            continue;
        if (!creature->tryPickup(seat))
            continue;
        dropCreatureOnTile(creature, templeTile);
    }
}

// Sends at most one creature per elapsed countdown. The fighters come from the allied seats' list,
// but the helper is taken from the keeper's own creatures.
void KeeperAI::sendReinforcements()
{
    if (!cooldownElapsed(mCooldownDefense, mCooldownDefenseMin, mCooldownDefenseMax))
        return;

    Seat* seat = getSeat();
    for (Creature* fighter : mGameMap.getCreaturesByAlliedSeat(seat))
    {
        if (!fighter->isActionInList(CreatureActionType::fight))
            continue;
        Tile* fightTile = fighter->getPositionTile();
        if (fightTile == nullptr)
            continue;

        Creature* reinforcement = nullptr;
        // Picks the highest level among non-workers that are not fighting and have at least half
        // their health, such as 15 of 30. On equal levels the first one stays chosen.
        for (Creature* creature : mGameMap.getCreaturesBySeat(seat))
        {
            const CreatureDefinition* def = creature->getDefinition();
            if (def == nullptr || def->isWorker())
                continue;
            if (creature->getHP(nullptr) < creature->getMaxHp() / 2.0)
                continue;
            if (creature->isActionInList(CreatureActionType::fight))
                continue;
            if (reinforcement == nullptr || creature->getLevel() > reinforcement->getLevel())
                reinforcement = creature;
        }
        if (reinforcement == nullptr || !reinforcement->tryPickup(seat))
            continue;

        // The helper lands beside the fight, on the first neighbouring tile that accepts it. If
        // none does, it has not been picked up yet, and the next fighter is tried.
        for (Tile* neighbour : fightTile->getAllNeighbors())
        {
            if (!reinforcement->tryDrop(seat, neighbour))
                continue;
            dropCreatureOnTile(reinforcement, neighbour);
            return;
        }
    }
}

bool KeeperAI::checkNeedNewWorker()
{
    if (!cooldownElapsed(mCooldownNewWorker, 3, 10))
        return false;

    Seat* seat = getSeat();
    const uint32_t price = SpellSummonWorker::getSpellSummonWorkerPrice(&mGameMap, &mPlayer);
    // Fractions of mana do not count: 99.9 is compared as 99.
    if (Helper::truncateToInt64(seat->getMana()) < static_cast<int64_t>(price))
        return false;

    const int32_t workers = seat->mNumCreaturesWorkers;
    // Below 4 workers a new one is always attempted. From there on a draw from 0 to three times
    // the number must hit 0, so with 4 workers the draw runs to 12 and summoning gets rarer as the
    // workforce grows.
    if (workers >= 4 && Random::uniformInt(0, 3 * workers) != 0)
        return false;

    Room* temple = getDungeonTemple();
    Tile* tile = temple == nullptr ? nullptr : temple->getCoveredTile(0);
    if (tile == nullptr)
        return false;
    return SpellSummonWorker::summonWorkersOnTiles(&mGameMap, &mPlayer, std::vector<Tile*>{tile});
}

// Adds one treasury tile at a time while the seat's rooms store less than 3000 gold in all. A tile
// next to an existing treasury is preferred; failing that, the nearest fitting one in the rings
// around the temple.
bool KeeperAI::checkTreasury()
{
    if (!cooldownElapsed(mCooldownCheckTreasury, 10, 30))
        return false;

    Seat* seat = getSeat();
    int64_t gold = 0;
    int64_t capacity = 0;
    for (Room* room : mGameMap.getRooms())
    {
        if (room->getSeat() != seat)
            continue;
        gold += room->getTotalGold();
        capacity += room->getTotalGoldStorage();
    }
    if (capacity > 2999)
        return false;
    // With some storage, the keeper waits until it holds the price of a tile. With none the test
    // is skipped, so a first treasury is attempted whatever the gold.
    if (capacity > 0 && gold < RoomManager::costPerTile(RoomType::treasury))
        return false;

    Creature* worker = mGameMap.getWorkerOfSeat(seat);
    Tile* templeTile = getTempleTile();
    if (worker == nullptr || templeTile == nullptr)
        return false;

    // The path test, made for one worker from the temple, keeps the treasury off ground that is
    // buildable but cut off.
    auto fits = [&](Tile* tile) {
        return tile->isBuildableGroundForSeat(seat) && mGameMap.pathExists(worker, templeTile, tile);
    };
    auto build = [&](Tile* tile) {
        return RoomManager::buildRoomOnTiles(&mGameMap, RoomType::treasury, &mPlayer, std::vector<Tile*>{tile}, false);
    };

    for (Room* treasury : mGameMap.getRoomsByTypeAndSeat(RoomType::treasury, seat))
    {
        for (Tile* covered : treasury->getCoveredTiles())
        {
            for (Tile* neighbour : covered->getAllNeighbors())
            {
                if (fits(neighbour))
                    return build(neighbour);
            }
        }
    }

    Tile* found = nullptr;
    forEachRingStep(templeTile, [&](const std::vector<Tile*>& step) {
        for (Tile* tile : step)
        {
            if (fits(tile))
            {
                found = tile;
                return true;
            }
        }
        return false;
    });
    if (found != nullptr)
        return build(found);
    return true;
}

// Works in two stages, told apart by mRoomSize: -1 means no site is chosen, otherwise it is the
// side of the chosen square. The first stage finds a 5 by 5 site and marks the way and the square
// for digging; the second, on later calls, tries to build there.
bool KeeperAI::lookForRoomToBuild()
{
    if (!cooldownElapsed(mCooldownLookForRoomToBuild, mCooldownLookForRoomToBuildMin, mCooldownLookForRoomToBuildMax))
        return false;

    Seat* seat = getSeat();
    if (mRoomSize == -1)
    {
        Tile* templeTile = getTempleTile();
        if (templeTile == nullptr)
            return false;
        int32_t x = 0;
        int32_t y = 0;
        if (!findBestRoomPosition(templeTile, seat, 5, true, x, y))
            return false;
        mRoomSize = 5;
        mRoomPosX = x;
        mRoomPosY = y;
        Tile* corner = mGameMap.getTile(x, y);
        if (corner == nullptr)
        {
            BD_LOG_ERR("tileDest=" + std::string("nullptr") + ", mRoomPosX=" + Helper::toString(x)
                + ", mRoomPosY=" + Helper::toString(y));
            return false;
        }
        if (!digPathToTile(templeTile, corner))
            return false;
        // x and y are the lowest corner, so the square covers x to x + 4 and y to y + 4.
        for (int32_t xx = x; xx < x + mRoomSize; ++xx)
        {
            for (int32_t yy = y; yy < y + mRoomSize; ++yy)
            {
                Tile* tile = mGameMap.getTile(xx, yy);
                if (tile == nullptr)
                {
                    BD_LOG_ERR("xx=" + Helper::toString(xx) + ", yy=" + Helper::toString(yy));
                    continue;
                }
                tile->setMarkedForDigging(true, &mPlayer);
            }
        }
        return true;
    }

    Tile* corner = mGameMap.getTile(mRoomPosX, mRoomPosY);
    if (corner == nullptr)
    {
        BD_LOG_ERR("mRoomPosX=" + Helper::toString(mRoomPosX) + ", mRoomPosY=" + Helper::toString(mRoomPosY));
        mRoomSize = -1;
        return false;
    }
    int32_t score = 0;
    // The site is tested again before building, because tiles may have been claimed or covered
    // since it was chosen. A site that no longer qualifies is dropped, and the next elapsed
    // countdown searches anew.
    if (!getSquareScore(corner, seat, mRoomSize, true, false, score))
    {
        mRoomSize = -1;
        return false;
    }
    for (RoomType type : roomTypesToBuild())
    {
        if (!canBuildRoomType(type) || !SkillManager::isRoomAvailable(type, seat))
            continue;
        if (!buildRoom(type, mRoomPosX, mRoomPosY, mRoomSize))
            continue;
        mRoomSize = -1;
        return true;
    }
    // The site is kept when no type could be built, for instance while part of the square is still
    // undug; the same square is tried again after the next wait.
    return false;
}

bool KeeperAI::canBuildRoomType(RoomType type) const
{
    const Seat* seat = getSeat();
    switch (type)
    {
        case RoomType::dormitory:
        {
            // The first dormitory is always wanted and a third never. A second is wanted only when
            // no other type in the list is both wanted and available. Skipping the dormitory in
            // the loop keeps the recursion one level deep.
            const uint32_t nb = seat->getNbRooms(RoomType::dormitory);
            if (nb == 0)
                return true;
            if (nb >= 2)
                return false;
            for (RoomType other : roomTypesToBuild())
            {
                if (other == RoomType::dormitory)
                    continue;
                if (canBuildRoomType(other) && SkillManager::isRoomAvailable(other, seat))
                    return false;
            }
            return true;
        }
        case RoomType::treasury:
            // Wanted when less than 200 gold of room is left and the seat holds under 20000: with
            // a maximum of 1000 and 850 gold, 150 is left and the answer is yes.
            return (seat->mGoldMax - seat->mGold) < 200 && seat->mGold <= 19999;
        case RoomType::bridgeWooden:
        case RoomType::bridgeStone:
            return false;
        default:
            // One room of each remaining type is enough.
            return seat->getNbRooms(type) == 0;
    }
}

bool KeeperAI::buildRoom(RoomType type, int32_t x, int32_t y, int32_t size)
{
    // Asks for the whole square and refuses a partial one: size 5 needs all 25 tiles, so nothing
    // is built until the last of them is buildable.
    std::vector<Tile*> tiles = mGameMap.getBuildableTilesForPlayerInArea(x, y, x + size - 1, y + size - 1, &mPlayer);
    if (static_cast<int64_t>(tiles.size()) < static_cast<int64_t>(size) * size)
        return false;
    if (!RoomManager::buildRoomOnTiles(&mGameMap, type, &mPlayer, tiles, false))
        return false;
    BD_LOG_INF("AI seatId=" + Helper::toString(getSeat()->getId()) + " builds room type="
        + Helper::toString(static_cast<uint32_t>(type)) + ", x=" + Helper::toString(x) + ", y=" + Helper::toString(y)
        + ", roomSize=" + Helper::toString(size));
    return true;
}

// Tells whether a size by size square can hold a room and, if scoring, rates its surroundings. The
// tile is the lowest corner when growUp is true and the highest when false. The score is 0
// whenever the result is false or scoring is off.
bool KeeperAI::getSquareScore(Tile* tile, const Seat* seat, int32_t size, bool growUp, bool scoring,
    int32_t& score) const
{
    score = 0;
    if (tile == nullptr || size <= 0)
        return false;
    const int32_t x = tile->getX();
    const int32_t y = tile->getY();
    const int32_t dir = growUp ? 1 : -1;

    for (int32_t i = 0; i < size; ++i)
    {
        for (int32_t j = 0; j < size; ++j)
        {
            Tile* t = mGameMap.getTile(x + dir * i, y + dir * j);
            if (t == nullptr)
                return false;
            if (t->getType() != TileType::dirt && t->getType() != TileType::gold)
                return false;
            // Unclaimed tiles pass on their type alone. A claimed one must belong to this seat,
            // carry no building and touch no room tile of the seat, which keeps a gap between a
            // new room and the existing ones.
            if (!t->isClaimed())
                continue;
            if (!t->isClaimedForSeat(seat) || t->getCoveringBuilding() != nullptr)
                return false;
            for (Tile* neighbour : t->getAllNeighbors())
            {
                if (neighbour->isClaimedForSeat(seat) && neighbour->getCoveringRoom() != nullptr)
                    return false;
            }
        }
    }
    if (!scoring)
        return true;

    // The four sides, each walked in the growing direction: the two columns beside the
    // square, then the two rows.
    auto scoreSide = [&](int32_t startX, int32_t startY, int32_t stepX, int32_t stepY) {
        int32_t run = 0;
        int32_t segments = 0;
        for (int32_t k = 0; k < size; ++k)
        {
            const Tile* t = mGameMap.getTile(startX + stepX * k, startY + stepY * k);
            if (t == nullptr)
                continue;
            // Counts solid tiles that are dirt or a wall already claimed by the seat. Open ground,
            // and gold not claimed as a wall, break the run.
            const bool good = t->getFullness() > 0.0
                && (t->getType() == TileType::dirt || t->isWallClaimedForSeat(seat));
            run = good ? run + 1 : 0;
            // The first segment of a side takes 3 good tiles in a row, each further one 2 more. A
            // fully good side of 5 gives 3 + 2, so 2 segments and 100 points; four such sides give
            // 400.
            if (segments == 0 && run == 3)
            {
                segments = 1;
                run = 0;
            }
            else if (segments > 0 && run == 2)
            {
                ++segments;
                run = 0;
            }
        }
        return segments * 50;
    };
    score += scoreSide(x - dir, y, 0, dir);
    score += scoreSide(x + dir * size, y, 0, dir);
    score += scoreSide(x, y - dir, dir, 0);
    score += scoreSide(x, y + dir * size, dir, 0);
    return true;
}

// Tries squares in rings around the centre and returns the lowest corner of the best one in x and
// y, which are left untouched when none is found. Better surroundings win; on equal points, the
// square whose middle is closer to the centre.
bool KeeperAI::findBestRoomPosition(Tile* centre, const Seat* seat, int32_t size, bool scoring, int32_t& x,
    int32_t& y) const
{
    if (centre == nullptr)
        return false;
    // The most getSquareScore can give: size 5 makes (5 - 3) / 2 + 1 = 2 segments on each of four
    // sides, so 400. It lets the search stop early.
    const int32_t bestPossible = (size > 2 && scoring) ? ((size - 3) / 2 + 1) * 200 : 0;
    int32_t bestNet = 0;
    int64_t bestDist = 0;
    int32_t penalty = 0;
    bool found = false;
    const int32_t maxSize = std::max(mGameMap.getMapSizeX(), mGameMap.getMapSizeY());
    if (maxSize < 2)
        return false;
    const int32_t cx = centre->getX();
    const int32_t cy = centre->getY();

    auto consider = [&](int32_t tx, int32_t ty, bool growUp) {
        Tile* tile = mGameMap.getTile(tx, ty);
        if (tile == nullptr)
            return;
        int32_t score = 0;
        if (!getSquareScore(tile, seat, size, growUp, scoring, score))
            return;
        const int32_t net = score - penalty;
        const int32_t dir = growUp ? 1 : -1;
        const int64_t dx = static_cast<int64_t>(tx + dir * (size / 2)) - cx;
        const int64_t dy = static_cast<int64_t>(ty + dir * (size / 2)) - cy;
        const int64_t dist = dx * dx + dy * dy;
        // Both best values start at 0, so a first candidate needs a net score above 0 to be taken.
        if (net > bestNet || (net == bestNet && dist < bestDist))
        {
            bestNet = net;
            bestDist = dist;
            found = true;
            // A square growing down is turned into its lowest corner: from 20 with size 5 it
            // covers 16 to 20, so x becomes 16. Callers can then treat each result as growing up.
            x = growUp ? tx : tx - (size - 1);
            y = growUp ? ty : ty - (size - 1);
        }
    };

    for (int32_t j = 1; j < maxSize; ++j)
    {
        // Slides the square along the four sides of ring j, its near edge j tiles from the centre.
        // The upper and right sides grow up, the lower and left ones grow down, so no square
        // covers the centre.
        for (int32_t k = 0; k <= size + 2 * j - 2; ++k)
        {
            consider(cx + k - j - size + 2, cy + j, true);
            consider(cx + j, cy + j - k, true);
            consider(cx + j + size - k - 2, cy - j, false);
            consider(cx - j, cy - j + k, false);
        }
        if (found)
        {
            // Once something is found, each further ring costs 20 points. The search ends when
            // even a perfect square there could not win: with a best of 350 out of 400 two more
            // rings are searched, while 400 ends it at once.
            penalty += 20;
            if (bestPossible - bestNet < penalty)
                break;
        }
    }
    return found;
}

// Marks the walls between the reachable area and a target. True means a path exists, even if
// nothing on it needed marking; false means a missing tile or worker, or no path.
bool KeeperAI::digPathToTile(Tile* from, Tile* to)
{
    Seat* seat = getSeat();
    Creature* worker = mGameMap.getWorkerOfSeat(seat);
    if (worker == nullptr || from == nullptr || to == nullptr)
        return false;

    // The search starts at the target, so the list leads from there back towards the starting
    // tile, and cutting its tail removes the part nearest to the start.
    std::list<Tile*> path = mGameMap.pathBetweenTiles(to, from, worker, seat, true);
    if (path.empty())
        return false;

    auto reachableFloor = [&](Tile* tile) {
        return tile->getFullness() == 0.0 && mGameMap.pathExists(worker, from, tile);
    };
    // Keeps only the stretch from the target to the first point workers can already get to.
    // Reachable floor is cut off with all behind it; a tile that merely touches such floor is kept
    // as the last one to dig. Without the cut, walls beyond that point would be dug for nothing.
    // The loop must end after erasing, since the iterator is no longer valid.
    for (auto it = path.begin(); it != path.end(); ++it)
    {
        if (reachableFloor(*it))
        {
            path.erase(it, path.end());
            break;
        }
        const std::vector<Tile*>& neighbours = (*it)->getAllNeighbors();
        if (std::any_of(neighbours.begin(), neighbours.end(), reachableFloor))
        {
            path.erase(std::next(it), path.end());
            break;
        }
    }

    for (Tile* tile : path)
    {
        if (tile->isDiggable(seat))
            tile->setMarkedForDigging(true, &mPlayer);
    }
    return true;
}

bool KeeperAI::digTiles()
{
    // Set when the search or the path below fails; from then on this method gives up before
    // touching its countdown.
    if (mNoMoreReachableGold)
        return false;
    if (!cooldownElapsed(mCooldownDigTiles, 70, 120))
        return false;

    Seat* seat = getSeat();
    int64_t freeCapacity = 0;
    for (Room* room : mGameMap.getRooms())
    {
        if (room->getSeat() == seat)
            freeCapacity += room->getTotalGoldStorage() - room->getTotalGold();
    }
    // Digging waits until the seat's rooms can take at least 100 more gold.
    if (freeCapacity < 100)
        return false;

    Tile* templeTile = getTempleTile();
    if (templeTile == nullptr)
        return false;

    Tile* gold = nullptr;
    forEachRingStep(templeTile, [&](const std::vector<Tile*>& step) {
        for (Tile* tile : step)
        {
            if (!isGoldWall(tile))
                continue;
            // The first gold wall of the step is taken, and each later one replaces it on an even
            // draw, so keepers do not always dig on the same side. The walk ends with the first
            // step that has gold, the nearest one.
            if (gold == nullptr || Random::uniformUInt(1, 2) == 1)
                gold = tile;
        }
        return gold != nullptr;
    });
    if (gold == nullptr || !digPathToTile(templeTile, gold))
    {
        mNoMoreReachableGold = true;
        return false;
    }

    std::vector<Tile*> vein = {gold};
    // Widens the mark to gold walls within two neighbour steps of the chosen tile. Each pass walks
    // a copy, because the vector grows meanwhile, which would break its iterators and let one pass
    // run on through the whole vein.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        const std::vector<Tile*> current = vein;
        for (Tile* tile : current)
        {
            for (Tile* neighbour : tile->getAllNeighbors())
            {
                if (isGoldWall(neighbour) && std::find(vein.begin(), vein.end(), neighbour) == vein.end())
                    vein.push_back(neighbour);
            }
        }
    }
    for (Tile* tile : vein)
        tile->setMarkedForDigging(true, &mPlayer);
    return true;
}

void KeeperAI::repairRooms()
{
    if (!cooldownElapsed(mCooldownRepair, 20, 60))
        return;

    Seat* seat = getSeat();
    for (Room* room : mGameMap.getRooms())
    {
        if (room->getSeat() != seat || !room->canBeRepaired())
            continue;
        if (mGameMap.withdrawFromTreasuries(room->getRepairCost(), seat))
            room->repairRoom();
        // Only the first repairable room is handled per elapsed countdown. If it cannot be paid
        // for, the others wait too.
        return;
    }
}

bool KeeperAI::handleTiredCreatures()
{
    Seat* seat = getSeat();
    if (seat->getNbRooms(RoomType::dormitory) == 0)
        return false;

    Tile* templeTile = getTempleTile();
    for (Creature* creature : mGameMap.getCreaturesBySeat(seat))
    {
        if (creature->isActionInList(CreatureActionType::fight) || !creature->isTired())
            continue;
        Tile* position = creature->getPositionTile();
        if (position == nullptr)
        {
            BD_LOG_ERR("null position tile for creature=" + logText(creature->getName()) + ", pos="
                + Helper::toString(creature->getPosition()));
            continue;
        }
        Tile* bed = creature->getHomeTile();
        if (bed == nullptr)
        {
            // A creature without a bed is moved only when it cannot walk to the temple; otherwise
            // it is left alone.
            if (templeTile != nullptr && !mGameMap.pathExists(creature, position, templeTile)
                && creature->tryPickup(seat))
            {
                dropCreatureOnTile(creature, templeTile);
                return true;
            }
            continue;
        }
        // Comparing the rooms rather than the tiles leaves a creature in peace once it is anywhere
        // in the room of its bed.
        if (position->getCoveringRoom() != bed->getCoveringRoom() && creature->tryPickup(seat))
        {
            dropCreatureOnTile(creature, bed);
            return true;
        }
    }
    return false;
}

// Hungry creatures are not carried to the hatchery: only one cut off from the temple is dropped
// there, and those that can walk to it are left to themselves.
bool KeeperAI::handleHungryCreatures()
{
    Seat* seat = getSeat();
    if (seat->getNbRooms(RoomType::hatchery) == 0)
        return false;

    Tile* templeTile = getTempleTile();
    for (Creature* creature : mGameMap.getCreaturesBySeat(seat))
    {
        if (creature->isActionInList(CreatureActionType::fight) || !creature->isHungry())
            continue;
        Tile* position = creature->getPositionTile();
        if (position == nullptr)
        {
            BD_LOG_ERR("null position tile for creature=" + logText(creature->getName()) + ", pos="
                + Helper::toString(creature->getPosition()));
            continue;
        }
        if (templeTile != nullptr && !mGameMap.pathExists(creature, position, templeTile)
            && creature->tryPickup(seat))
        {
            dropCreatureOnTile(creature, templeTile);
            return true;
        }
    }
    return false;
}
