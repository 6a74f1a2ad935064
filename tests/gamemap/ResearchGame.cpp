#include "ResearchGame.h"

#include "HeadlessGame.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillManager.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <list>
#include <sstream>
#include <vector>

namespace ResearchGame
{
namespace
{
//! The ground the keeper digs out: the library in the middle of a square of 5 x 5 (floor all
//! round it), the dormitory and the hatchery side by side beyond it. The block lies along the
//! map's x axis, or turned along its y axis.
constexpr int32_t LIBRARY_SQUARE = 5;
//! How far from the dungeon temple the block may lie (its middle, in tiles on each axis).
constexpr int32_t BLOCK_REACH = 14;

struct RoomPlan
{
    RoomType mType;
    //! The rectangle in the block's own coordinates.
    int32_t mU0, mV0, mWidth, mHeight;
    int32_t Outcome::*mBuilt;
};

//! In the order the keeper pays for them: the library first, or last when it comes late.
std::vector<RoomPlan> roomPlans(const Plan& plan)
{
    const RoomPlan library = {RoomType::library, 1, 1, 3, 3, &Outcome::mLibraryBuilt};
    std::vector<RoomPlan> rooms = {
        {RoomType::dormitory, LIBRARY_SQUARE, 0, plan.mDormitoryWidth, plan.mDormitoryHeight,
            &Outcome::mDormitoryBuilt},
        {RoomType::hatchery, LIBRARY_SQUARE, plan.mDormitoryHeight, plan.mHatcheryWidth, plan.mHatcheryHeight,
            &Outcome::mHatcheryBuilt},
    };
    if (plan.mLibraryTurn > 0)
        rooms.push_back(library);
    else
        rooms.insert(rooms.begin(), library);
    return rooms;
}

struct Block
{
    int32_t mX = 0;
    int32_t mY = 0;
    bool mTurned = false;
    //! Its extent along u and v.
    int32_t mLong = 0;
    int32_t mShort = 0;

    Tile* at(GameMap& map, int32_t u, int32_t v) const
    {
        return mTurned ? map.getTile(mX + v, mY + u) : map.getTile(mX + u, mY + v);
    }
};

bool isSeatFloor(const Tile* tile, const Seat* seat)
{
    return tile != nullptr && tile->getFullness() == 0.0 && tile->isClaimedForSeat(seat);
}

//! The walls to dig out for the block, or -1 when the keeper cannot make it its own ground
//! (the map's edge, a building, rock, water, lava or another keeper's ground, or not next to
//! its dungeon).
int32_t wallsToDig(const Block& block, GameMap& map, const Seat* seat)
{
    int32_t walls = 0;
    bool joined = false;
    for (int32_t u = 0; u < block.mLong; ++u)
    {
        for (int32_t v = 0; v < block.mShort; ++v)
        {
            const Tile* tile = block.at(map, u, v);
            if (tile == nullptr || tile->getX() == 0 || tile->getY() == 0 || tile->getX() == map.getMapSizeX() - 1
                || tile->getY() == map.getMapSizeY() - 1 || tile->getCoveringBuilding() != nullptr)
            {
                return -1;
            }
            if (tile->getType() != TileType::dirt && tile->getType() != TileType::gold)
                return -1;
            if (tile->getFullness() > 0.0)
            {
                if (!tile->isDiggable(seat))
                    return -1;
                ++walls;
                continue;
            }
            if (tile->isClaimed() && !tile->isClaimedForSeat(seat))
                return -1;
            joined = joined || isSeatFloor(tile, seat);
        }
    }
    if (!joined)
    {
        // Or the block touches the dungeon's floor along a side.
        for (int32_t u = -1; u <= block.mLong && !joined; ++u)
        {
            for (int32_t v = -1; v <= block.mShort && !joined; ++v)
            {
                const bool inside = u >= 0 && u < block.mLong && v >= 0 && v < block.mShort;
                const bool corner = (u == -1 || u == block.mLong) && (v == -1 || v == block.mShort);
                if (!inside && !corner)
                    joined = isSeatFloor(block.at(map, u, v), seat);
            }
        }
    }
    return joined ? walls : -1;
}

//! The block with the fewest walls to dig near the temple, the nearest among those.
bool findBlock(GameMap& map, const Seat* seat, const Tile* temple, const Plan& plan, Block& found)
{
    int32_t bestWalls = std::numeric_limits<int32_t>::max();
    int32_t bestDistance = std::numeric_limits<int32_t>::max();
    for (bool turned : {false, true})
    {
        Block block;
        block.mTurned = turned;
        block.mLong = LIBRARY_SQUARE + std::max(plan.mDormitoryWidth, plan.mHatcheryWidth);
        block.mShort = std::max(LIBRARY_SQUARE, plan.mDormitoryHeight + plan.mHatcheryHeight);
        const int32_t sizeX = turned ? block.mShort : block.mLong;
        const int32_t sizeY = turned ? block.mLong : block.mShort;
        for (int32_t dx = -BLOCK_REACH; dx <= BLOCK_REACH; ++dx)
        {
            for (int32_t dy = -BLOCK_REACH; dy <= BLOCK_REACH; ++dy)
            {
                block.mX = temple->getX() + dx - sizeX / 2;
                block.mY = temple->getY() + dy - sizeY / 2;
                const int32_t walls = wallsToDig(block, map, seat);
                const int32_t distance = std::abs(dx) + std::abs(dy);
                if (walls < 0 || walls > bestWalls || (walls == bestWalls && distance >= bestDistance))
                    continue;
                bestWalls = walls;
                bestDistance = distance;
                found = block;
            }
        }
    }
    return bestWalls != std::numeric_limits<int32_t>::max();
}

//! The gold nearest to the temple that the seat's workers can dig their way to, with the
//! walls on the way and the gold around it (as far as two tiles on); empty when there is none.
std::vector<Tile*> goldToDig(GameMap& map, Seat* seat, Tile* temple)
{
    Creature* worker = map.getWorkerOfSeat(seat);
    if (worker == nullptr)
        return {};
    auto isGold = [](const Tile* tile) { return tile->getType() == TileType::gold && tile->getFullness() > 0.0; };
    const int32_t reach = std::max(map.getMapSizeX(), map.getMapSizeY());
    for (int32_t ring = 1; ring < reach; ++ring)
    {
        for (int32_t dx = -ring; dx <= ring; ++dx)
        {
            for (int32_t dy = -ring; dy <= ring; ++dy)
            {
                if (std::max(std::abs(dx), std::abs(dy)) != ring)
                    continue;
                Tile* gold = map.getTile(temple->getX() + dx, temple->getY() + dy);
                if (gold == nullptr || !isGold(gold) || !gold->isDiggable(seat))
                    continue;
                std::list<Tile*> path = map.pathBetweenTiles(temple, gold, worker, seat, true);
                if (path.empty())
                    continue;
                std::vector<Tile*> tiles;
                for (Tile* tile : path)
                    if (tile->getFullness() > 0.0 && tile->isDiggable(seat))
                        tiles.push_back(tile);
                for (int32_t pass = 0; pass < 2; ++pass)
                {
                    const std::vector<Tile*> current = tiles;
                    for (const Tile* tile : current)
                        for (Tile* neighbour : tile->getAllNeighbors())
                            if (isGold(neighbour) && neighbour->isDiggable(seat)
                                && std::find(tiles.begin(), tiles.end(), neighbour) == tiles.end())
                                tiles.push_back(neighbour);
                }
                return tiles;
            }
        }
    }
    return {};
}

std::vector<Tile*> roomTiles(const Block& block, GameMap& map, const RoomPlan& room)
{
    std::vector<Tile*> tiles;
    for (int32_t u = room.mU0; u < room.mU0 + room.mWidth; ++u)
        for (int32_t v = room.mV0; v < room.mV0 + room.mHeight; ++v)
            tiles.push_back(block.at(map, u, v));
    return tiles;
}

//! Builds the room as the server builds a player's request, when all its ground is ready and
//! the keeper can pay for it.
bool tryToBuild(GameMap& map, Player& player, const std::vector<Tile*>& tiles, RoomType type)
{
    Seat* seat = player.getSeat();
    for (const Tile* tile : tiles)
        if (!tile->isBuildableGroundForSeat(seat))
            return false;
    const int64_t price = static_cast<int64_t>(RoomManager::costPerTile(type)) * static_cast<int64_t>(tiles.size());
    if (seat->getGold() < price || !SkillManager::isRoomAvailable(type, seat))
        return false;
    BDPacket request;
    request << static_cast<uint32_t>(tiles.size());
    for (const Tile* tile : tiles)
        request << tile->getX() << tile->getY();
    return RoomManager::buildRoom(&map, type, &player, request);
}

//! The level's first seat meant for a human player (else its first seat), from the level's
//! text; -1 when it has none or cannot be read.
int32_t playedSeat(const std::string& levelPath)
{
    std::ifstream in(levelPath);
    std::string line;
    int32_t seatId = -1;
    int32_t first = -1;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("seatId\t", 0) == 0)
        {
            seatId = std::atoi(line.c_str() + 7);
            if (first == -1)
                first = seatId;
        }
        else if (line == "player\tHuman" && seatId > 0)
            return seatId;
        else if (line == "[/Seats]")
            break;
    }
    return first;
}

std::string turnText(int32_t turn)
{
    return turn < 0 ? std::string("never") : std::to_string(turn);
}
} // namespace

bool worksInLibrary(const CreatureDefinition* def)
{
    if (def == nullptr || def->isWorker())
        return false;
    const CreatureRoomAffinity& affinity = def->getRoomAffinity(RoomType::library);
    return affinity.mLikeness > 0 && affinity.mEfficiency > 0.0;
}

Outcome play(const Plan& plan)
{
    Outcome outcome;
    HeadlessGame::Server server;
    outcome.mSeatId = playedSeat(plan.mLevelPath);
    HeadlessGame::Seating seating;
    seating.mPlayed.push_back(outcome.mSeatId);
    if (!plan.mFaction.empty())
        seating.mFactions[outcome.mSeatId] = plan.mFaction;
    if (!plan.mComputerOpponents)
    {
        for (int32_t id = 1; id <= 64; ++id)
            if (id != outcome.mSeatId)
                seating.mIdle.push_back(id);
    }
    if (outcome.mSeatId == -1 || !server.startGame(plan.mLevelPath, plan.mSeed, seating))
    {
        outcome.mProblem = "cannot start " + plan.mLevelPath;
        return outcome;
    }

    GameMap& map = server.map();
    Seat* seat = map.getSeatById(outcome.mSeatId);
    Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
    if (player == nullptr)
    {
        outcome.mProblem = "no keeper on seat " + std::to_string(outcome.mSeatId);
        return outcome;
    }
    outcome.mFaction = seat->getFaction();
    std::vector<Room*> temples = map.getRoomsByTypeAndSeat(RoomType::dungeonTemple, seat);
    Tile* templeTile = temples.empty() ? nullptr : temples.front()->getCentralTile();
    Block block;
    if (templeTile == nullptr || !findBlock(map, seat, templeTile, plan, block))
    {
        outcome.mProblem = "no ground for the rooms next to the dungeon of seat " + std::to_string(outcome.mSeatId);
        return outcome;
    }

    // Turn 0: the keeper marks the library's square for digging (the whole block when the
    // library comes late) and queues the skill; the rest of the block (and the gold) once the
    // library stands.
    auto markWalls = [&](int32_t u0, int32_t u1) {
        std::vector<Tile*> walls;
        for (int32_t u = u0; u < u1; ++u)
        {
            for (int32_t v = 0; v < block.mShort; ++v)
            {
                Tile* tile = block.at(map, u, v);
                if (tile->getFullness() > 0.0)
                    walls.push_back(tile);
            }
        }
        player->markTilesForDigging(true, walls, true);
    };
    const bool lateLibrary = plan.mLibraryTurn > 0;
    markWalls(0, lateLibrary ? block.mLong : LIBRARY_SQUARE);
    if (plan.mDigGold && lateLibrary)
        player->markTilesForDigging(true, goldToDig(map, seat, templeTile), true);
    if (!seat->setSkillTree({plan.mSkill}))
    {
        outcome.mProblem = "the skill cannot be queued";
        return outcome;
    }

    const std::vector<RoomPlan> rooms = roomPlans(plan);
    Tile* libraryMiddle = block.at(map, 2, 2);
    for (int32_t turn = 1; turn <= plan.mMaxTurns && outcome.mDone == -1; ++turn)
    {
        server.playTurn();
        for (const RoomPlan& room : rooms)
        {
            if (outcome.*room.mBuilt != -1)
                continue;
            if (room.mType == RoomType::library && lateLibrary)
            {
                if (static_cast<int32_t>(map.getTurnNumber()) < plan.mLibraryTurn)
                    break;
                // By then a player would have mined the library's price; this keeper's pay days
                // may have taken it.
                const int32_t price = RoomManager::costPerTile(RoomType::library) * room.mWidth * room.mHeight;
                if (seat->getGold() < price)
                    map.addGoldToSeat(price - seat->getGold(), seat->getId());
            }
            if (tryToBuild(map, *player, roomTiles(block, map, room), room.mType))
            {
                outcome.*room.mBuilt = static_cast<int32_t>(map.getTurnNumber());
                if (room.mType == RoomType::library && !lateLibrary)
                {
                    markWalls(LIBRARY_SQUARE, block.mLong);
                    if (plan.mDigGold)
                        player->markTilesForDigging(true, goldToDig(map, seat, templeTile), true);
                }
            }
            // The keeper pays for the rooms in this order.
            if (outcome.*room.mBuilt == -1)
                break;
        }
        Room* library = libraryMiddle->getCoveringRoom();
        if (library != nullptr && outcome.mLibrarySpots == -1)
        {
            outcome.mLibrarySpots = library->getNumActiveSpots();
            outcome.mFightersAtLibrary = seat->mNumCreaturesFighters;
            outcome.mFighterLimitAtLibrary = seat->mNumCreaturesFightersMax;
        }
        if (outcome.mResearcherCame == -1)
        {
            for (const Creature* creature : map.getCreaturesBySeat(seat))
                if (worksInLibrary(creature->getDefinition()))
                    outcome.mResearcherCame = static_cast<int32_t>(map.getTurnNumber());
        }
        if (library != nullptr && outcome.mFirstReader == -1 && library->numCreaturesUsingRoom() > 0)
        {
            outcome.mFirstReader = static_cast<int32_t>(map.getTurnNumber());
            const CreatureDefinition* def = library->getCreaturesUsingRoom().front()->getDefinition();
            outcome.mReaderClass = def != nullptr ? def->getClassName() : std::string();
        }
        if (seat->isSkillDone(plan.mSkill))
            outcome.mDone = static_cast<int32_t>(map.getTurnNumber());
        if (plan.mStopAtFirstReader && outcome.mFirstReader != -1)
            break;
    }
    return outcome;
}

std::string describe(const Outcome& outcome)
{
    if (!outcome.mProblem.empty())
        return outcome.mProblem;
    std::ostringstream os;
    os << "seat " << outcome.mSeatId << " (" << outcome.mFaction << "): dormitory " << turnText(outcome.mDormitoryBuilt)
       << ", hatchery " << turnText(outcome.mHatcheryBuilt) << ", library " << turnText(outcome.mLibraryBuilt)
       << " (" << outcome.mLibrarySpots << " active spot" << (outcome.mLibrarySpots == 1 ? "" : "s")
       << ", fighters " << outcome.mFightersAtLibrary << "/" << outcome.mFighterLimitAtLibrary << "), a class that researches came " << turnText(outcome.mResearcherCame) << ", first reader "
       << turnText(outcome.mFirstReader) << (outcome.mReaderClass.empty() ? "" : " (" + outcome.mReaderClass + ")")
       << ", skill done " << turnText(outcome.mDone);
    return os.str();
}
}
