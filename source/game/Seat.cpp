/*
 * Runs one seat's goals, gold, mana, research and spawning, and keeps a human seat's remembered
 * view of the tiles. Research points flow through addResearchPoints into addSkill and
 * setSkillsDone, after which startNextSkill picks from the queue. Vision works on two shared tile
 * maps: clearTilesWithVision ages the marks, notifyVisionOnTile sets new ones, and
 * sendVisibleTiles and sendChangedTiles report the result. A saved seat is read by
 * importFromStream and exists only as raw lists until a player is bound and initSeat passes them
 * through the normal setters. Server-side changes leave as queued notifications.
 */
#include "game/Seat.h"

#include "entities/Building.h"
#include "entities/Creature.h"
#include "entities/GameEntityType.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Skill.h"
#include "game/SkillManager.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "goals/Goal.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "render/RenderManager.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomType.h"
#include "spawnconditions/SpawnCondition.h"
#include "traps/Trap.h"
#include "traps/TrapManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <unordered_set>

namespace
{
// Kinds of chat line (EventMessageType on the client).
constexpr int32_t EVENT_MESSAGE_SEAT = 1;
constexpr int32_t EVENT_MESSAGE_SKILL = 3;
constexpr int32_t EVENT_MESSAGE_OBJECTIVES = 4;

// Takes the notification over: it goes to the server's queue, or is deleted when no server exists.
// Callers must not touch it afterwards.
void queueNotification(ServerNotification* notification)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

bool contains(const std::vector<SkillType>& list, SkillType type)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}

// Relies on the room visuals lying together in the enum between these two values. A room visual
// placed outside that range would lose its owner in the seat's view.
bool isRoomVisual(TileVisual visual)
{
    int32_t value = static_cast<int32_t>(visual);
    return value >= static_cast<int32_t>(TileVisual::dungeonTempleRoom)
        && value <= static_cast<int32_t>(TileVisual::tortureRoom);
}

//! Visuals whose owner the seat's view shows.
bool isOwnedVisual(TileVisual visual)
{
    return visual == TileVisual::claimedGround || visual == TileVisual::claimedFull || isRoomVisual(visual);
}

// For these the owner is shown only while a building covers the tile, a rule that
// updateTileStateForSeat and exportTileToPacket both apply.
bool isBridgeableVisual(TileVisual visual)
{
    return visual == TileVisual::waterGround || visual == TileVisual::lavaGround;
}

//! The tile-visual lists of a saved game: every visual but the three a game starts with.
bool isSavedVisual(int32_t value)
{
    // exportToStream and importFromStream both walk the values upwards through this test, so
    // changing it changes which sections a saved seat must contain, and in what order.
    return value >= 1 && value < static_cast<int32_t>(TileVisual::countTileVisual) && value != 2 && value != 4
        && value != 6;
}

bool readToken(std::istream& is, std::string& token)
{
    if (is >> token)
        return true;
    BD_LOG_ERR("is >> str");
    return false;
}

// The token is consumed even when it does not match, so a caller cannot try another key after a
// failure.
bool expectToken(std::istream& is, const std::string& key)
{
    std::string token;
    if (!readToken(is, token))
        return false;
    if (token != key)
    {
        BD_LOG_INF("WARNING: expected " + key + " and read " + logText(token));
        return false;
    }
    return true;
}
}

// Comparing coordinates instead of addresses makes the order repeatable from run to run: (2,5)
// comes before (3,0), and (3,0) before (3,1).
bool Seat::TileOrder::operator()(const Tile* a, const Tile* b) const
{
    // Must come before the coordinates are read; a null on either side is ordered by address
    // alone.
    if (a == nullptr || b == nullptr)
        return a < b;
    if (a->getX() != b->getX())
        return a->getX() < b->getX();
    if (a->getY() != b->getY())
        return a->getY() < b->getY();
    // Tiles of two different maps can share coordinates; the address keeps them apart as separate
    // keys.
    return a < b;
}

Seat::Seat(GameMap* gameMap) :
    mGameMap(gameMap),
    mPlayer(nullptr),
    mGoldMined(0),
    mColorValue(1.0f, 1.0f, 1.0f, 1.0f),
    mTeamIndex(0),
    mConfigPlayerId(-1),
    mConfigTeamId(-1),
    mConfigFactionIndex(-1),
    mDefaultWorkerClass(nullptr),
    mVisualDebugActive(false),
    mResearchPoints(0),
    mCurrentSkill(nullptr),
    mSkillTreeChanged(false),
    mKoCreatures(true),
    mStartPlaced(false)
{
}

// Builds seat and team 0, which importFromStream refuses in level files. Only the player is
// registered with the map here; the seat itself is handed to the caller.
Seat* Seat::createRogueSeat(GameMap* gameMap)
{
    Seat* seat = new Seat(gameMap);
    seat->mId = 0;
    seat->mTeamId = 0;
    seat->mAvailableTeamIds.push_back(0);
    seat->mPlayerType = "Inactive";
    seat->mStartingX = 0;
    seat->mStartingY = 0;
    seat->mGold = 0;
    seat->mGoldMax = 0;
    seat->mGoldMined = 0;
    seat->mColorId = "0";
    seat->mMana = 0.0;
    // Without a map or in the editor the seat stays without a player, and initSeat then does
    // nothing for it.
    if (gameMap == nullptr || gameMap->isInEditorMode())
        return seat;

    Player* player = new Player(gameMap, 0);
    player->setNickname("Inactive rogue AI");
    gameMap->addPlayer(player);
    seat->setPlayer(player);
    return seat;
}

int32_t Seat::keeperAITypeToConfigPlayerId(int32_t keeperAIType)
{
    return keeperAIType + 1;
}

// Reverses keeperAITypeToConfigPlayerId: 1 gives 0, 2 gives 1, and 3 or more gives 2. An id of 0
// gives -1.
int32_t Seat::configPlayerIdToKeeperAIType(int32_t configPlayerId)
{
    if (configPlayerId >= 3)
        return 2;
    return configPlayerId - 1;
}

// A null first seat is neither allied nor an enemy, so "not allied" must not be read as "enemy".
// The second seat is passed on unchecked.
bool Seat::areAllied(const Seat* a, const Seat* b)
{
    return a != nullptr && a->isAlliedSeat(b);
}

bool Seat::areEnemies(const Seat* a, const Seat* b)
{
    return a != nullptr && a->isEnemySeat(b);
}

void Seat::addAlliedSeat(Seat* seat)
{
    mAlliedSeats.push_back(seat);
}

// Sets both directions of the link, seat to player and player to seat. An occupied seat is only
// logged and the new player still takes it; null leaves the seat without a player.
void Seat::setPlayer(Player* player)
{
    if (mPlayer != nullptr)
    {
        BD_LOG_ERR("A player=" + logText(mPlayer->getNickname()) + " already on seat id=" + Helper::toString(mId)
            + ", newNick=" + (player != nullptr ? logText(player->getNickname()) : std::string("nullptr")));
    }
    mPlayer = player;
    if (player != nullptr)
        player->setSeat(this);
}

// True also guarantees that mPlayer is set, which many methods here rely on when they use mPlayer
// straight after this test.
bool Seat::isHumanSeat() const
{
    return mPlayer != nullptr && mPlayer->getIsHuman();
}

bool Seat::isServerMap() const
{
    return mGameMap != nullptr && mGameMap->isServerGameMap();
}

// The line goes to mPlayer, so callers test isHumanSeat first.
void Seat::queueChat(const std::string& text, int32_t eventMessageType) const
{
    ServerNotification* notification = new ServerNotification(ServerNotificationType::chatServer, mPlayer);
    notification->mPacket << text << eventMessageType;
    queueNotification(notification);
}

void Seat::setPlayerSettings(bool koCreatures)
{
    // Stored on client and server alike; only a server seat with a player goes on to send it.
    mKoCreatures = koCreatures;
    if (!isServerMap() || mPlayer == nullptr)
        return;
    ServerNotification* notification = new ServerNotification(ServerNotificationType::setPlayerSettings, mPlayer);
    notification->mPacket << koCreatures;
    queueNotification(notification);
}

void Seat::placeStartIfUnset(GameMap& gameMap)
{
    // The pair (0,0) stands for "no start set", so a start with just one zero coordinate counts as
    // set. The rogue seat keeps (0,0).
    if (mId == 0 || mStartingX != 0 || mStartingY != 0)
        return;
    // The seat's temple, else its first room with tiles.
    Room* room = nullptr;
    // Temples without covered tiles are passed over, because the search below needs at least one
    // tile.
    for (Room* candidate : gameMap.getRoomsByTypeAndSeat(RoomType::dungeonTemple, this))
        if (candidate->numCoveredTiles() > 0)
        {
            room = candidate;
            break;
        }
    if (room == nullptr)
        for (Room* candidate : gameMap.getRooms())
            if (candidate->getSeat() == this && candidate->numCoveredTiles() > 0)
            {
                room = candidate;
                break;
            }

    const Tile* start = nullptr;
    if (room != nullptr)
    {
        // The covered tile nearest to the room's middle.
        const std::vector<Tile*> tiles = room->getCoveredTiles();
        // Averages the coordinates and then picks a real tile, since the middle of an irregular
        // room may lie outside it. Covered x values 4, 5 and 9 on one row average 6, so the tile
        // at x = 5 is chosen.
        double sumX = 0.0;
        double sumY = 0.0;
        for (const Tile* tile : tiles)
        {
            sumX += tile->getX();
            sumY += tile->getY();
        }
        // Depends on the room having been picked for its covered tiles; an empty list would divide
        // by zero.
        const double midX = sumX / static_cast<double>(tiles.size());
        const double midY = sumY / static_cast<double>(tiles.size());
        double best = 0.0;
        for (const Tile* tile : tiles)
        {
            const double dx = tile->getX() - midX;
            const double dy = tile->getY() - midY;
            // The null test admits the first tile, as best still holds 0 at that point. The strict
            // comparison then keeps the earlier tile on a tie.
            if (start == nullptr || dx * dx + dy * dy < best)
            {
                start = tile;
                best = dx * dx + dy * dy;
            }
        }
    }
    else
    {
        // With no usable room, the first creature of this seat that stands on a tile gives the
        // start.
        for (const Creature* creature : gameMap.getCreatures())
        {
            if (creature->getSeat() != this)
                continue;
            start = creature->getPositionTile(&gameMap);
            if (start != nullptr)
                break;
        }
    }
    // The start remains unset and mStartPlaced false, so a later call can try again.
    if (start == nullptr)
        return;
    mStartingX = start->getX();
    mStartingY = start->getY();
    // Marks the start as derived; exportToStream then writes 0 for both coordinates, and the
    // position is worked out afresh after loading.
    mStartPlaced = true;
}

void Seat::addGoldMined(int32_t gold)
{
    // Saturating, so a long game stops at the type's limit instead of wrapping round.
    mGoldMined = Helper::saturatingAdd(mGoldMined, gold);
}

// All or nothing: a price above the stock takes nothing and returns false, while a price equal to
// the stock leaves 0.
bool Seat::takeMana(double amount)
{
    if (amount > mMana)
        return false;
    mMana -= amount;
    return true;
}

// ---- Goals ----------------------------------------------------------------------------------

void Seat::addGoal(Goal* goal)
{
    mUncompleteGoals.push_back(goal);
}

// Sorts each open goal into completed or failed, or leaves it open. The returned count includes
// the sub-goals opened by this pass, so finishing the last goal does not give 0 when it has
// successors.
uint32_t Seat::checkAllGoals()
{
    // Collected apart because appending to mUncompleteGoals inside the loop could invalidate its
    // iterator.
    std::vector<Goal*> subGoals;
    // Goals settled in the first five turns change lists silently. The order matters too:
    // isHumanSeat has to pass before mPlayer is used.
    bool tell = mGameMap != nullptr && mGameMap->getTurnNumber() > 5 && isHumanSeat() && !mPlayer->getHasLost();
    for (auto it = mUncompleteGoals.begin(); it != mUncompleteGoals.end();)
    {
        Goal* goal = *it;
        // Met is tested before failed, so a goal that is both at once counts as completed.
        if (goal->isMet(*this, *mGameMap))
        {
            mCompletedGoals.push_back(goal);
            for (uint32_t i = 0; i < goal->numSuccessSubGoals(); ++i)
                subGoals.push_back(goal->getSuccessSubGoal(i));
            it = mUncompleteGoals.erase(it);
            mHasGoalsChanged = true;
            if (tell)
            {
                queueChat("You have met an objective.", EVENT_MESSAGE_OBJECTIVES);
                mGameMap->playRelativeSoundForSeats({this}, "Keeper/GoalMet");
            }
        }
        else if (goal->isFailed(*this, *mGameMap))
        {
            mFailedGoals.push_back(goal);
            for (uint32_t i = 0; i < goal->numFailSubGoals(); ++i)
                subGoals.push_back(goal->getFailSubGoal(i));
            it = mUncompleteGoals.erase(it);
            mHasGoalsChanged = true;
            if (tell)
            {
                queueChat("You have FAILED an objective!", EVENT_MESSAGE_SEAT);
                mGameMap->playRelativeSoundForSeats({this}, "Keeper/GoalFailed");
            }
        }
        else
        {
            ++it;
        }
    }
    // New sub-goals are first tested on the next call, not in this one.
    mUncompleteGoals.insert(mUncompleteGoals.end(), subGoals.begin(), subGoals.end());
    return numUncompleteGoals();
}

// Completed goals are not final: one that no longer holds reopens, and one that has since failed
// moves to the failed list. Unlike checkAllGoals, a failure here adds no sub-goals and sends no
// chat line, only the sound.
uint32_t Seat::checkAllCompletedGoals()
{
    for (auto it = mCompletedGoals.begin(); it != mCompletedGoals.end();)
    {
        Goal* goal = *it;
        if (goal->isUnmet(*this, *mGameMap))
        {
            mUncompleteGoals.push_back(goal);
            it = mCompletedGoals.erase(it);
            mHasGoalsChanged = true;
        }
        else if (goal->isFailed(*this, *mGameMap))
        {
            mFailedGoals.push_back(goal);
            it = mCompletedGoals.erase(it);
            mHasGoalsChanged = true;
            mGameMap->playRelativeSoundForSeats({this}, "Keeper/GoalFailed");
        }
        else
        {
            ++it;
        }
    }
    return numCompletedGoals();
}

// An index past the end gives null, here and in the two getters below.
Goal* Seat::getUncompleteGoal(uint32_t index) const
{
    return index < mUncompleteGoals.size() ? mUncompleteGoals[index] : nullptr;
}

Goal* Seat::getCompletedGoal(uint32_t index) const
{
    return index < mCompletedGoals.size() ? mCompletedGoals[index] : nullptr;
}

Goal* Seat::getFailedGoal(uint32_t index) const
{
    return index < mFailedGoals.size() ? mFailedGoals[index] : nullptr;
}

// ---- Spawning and game start ----------------------------------------------------------------

const CreatureDefinition* Seat::getNextFighterClassToSpawn(const SpawnSeatView& view)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    if (config == nullptr)
    {
        BD_LOG_ERR("seatId=" + Helper::toString(mId) + ", no configuration");
        return nullptr;
    }
    // The reference return type must stay spelled out. Without it the lambda would return a copy,
    // and the std::function would hand out a reference to a destroyed temporary.
    return getNextFighterClassToSpawn(view,
        [config](const CreatureDefinition& def) -> const std::vector<const SpawnCondition*>& {
            return config->getCreatureSpawnConditions(&def);
        },
        config->getBaseSpawnPoint());
}

const CreatureDefinition* Seat::getNextFighterClassToSpawn(const SpawnSeatView& view,
    const std::function<const std::vector<const SpawnCondition*>&(const CreatureDefinition&)>& conditions,
    uint32_t baseSpawnPoint)
{
    // Conditions and random numbers are passed in as functions, so a caller of this overload can
    // choose the conditions without a ConfigManager.
    SpawnChoice::Result result = SpawnChoice::chooseNextFighterClass(mSpawnPool, view, conditions, baseSpawnPoint,
        mId, [](int32_t a, int32_t b) { return Random::uniformInt(a, b); });
    if (result.mAnnounce && mGameMap != nullptr)
        mGameMap->playRelativeSoundForSeats({this}, "Keeper/CreatureNew");
    return result.mDefinition;
}

void Seat::initSeat()
{
    // The player must be bound before this call; without one nothing is set up and the loaded
    // lists stay as they were read.
    if (mPlayer == nullptr)
        return;
    ConfigManager* config = ConfigManager::getSingletonPtr();

    // The rogue seat gets a worker class but no spawn pool, research or restored tiles.
    if (mId == 0)
    {
        std::string workerClass = config != nullptr ? config->getDefaultWorkerClass() : std::string();
        mDefaultWorkerClass = mGameMap->getCreatureDefinitionByName(workerClass);
        if (mDefaultWorkerClass == nullptr)
            BD_LOG_ERR("No valid default worker class for rogue seat: " + logText(workerClass));
        return;
    }

    // An object that outlives the statement, so that pool can be bound by reference in both cases
    // without a copy.
    static const std::vector<std::string> noNames;
    const std::vector<std::string>& pool = config != nullptr ? config->getFactionSpawnPool(mFaction) : noNames;
    if (pool.empty())
        BD_LOG_ERR("Empty spawn pool seatId=" + Helper::toString(mId) + ", faction=" + logText(mFaction));
    for (const std::string& name : pool)
    {
        // An unknown name is logged and skipped; the rest of the pool is still used.
        const CreatureDefinition* def = mGameMap->getCreatureDefinitionByName(name);
        if (def == nullptr)
        {
            BD_LOG_ERR("defName=" + logText(name));
            continue;
        }
        mSpawnPool.emplace_back(def, false);
    }

    std::string workerClass = config != nullptr ? config->getFactionWorkerClass(mFaction) : std::string();
    mDefaultWorkerClass = mGameMap->getCreatureDefinitionByName(workerClass);
    if (mDefaultWorkerClass == nullptr)
        BD_LOG_ERR("No valid default worker class for seatId=" + Helper::toString(mId) + ", faction: "
            + logText(mFaction));

    // The lists read from the file are taken out and fed back through the setters, so that they
    // are checked and sent to a human player. Done skills go first because setSkillTree tests the
    // queue against them.
    std::vector<SkillType> skills = mSkillDone;
    mSkillDone.clear();
    setSkillsDone(skills);
    // Copied only now, after setSkillsDone has removed finished skills from the queue. If
    // setSkillTree refuses the list, the queue stays empty because of the clear below.
    skills = mSkillPending;
    mSkillPending.clear();
    setSkillTree(skills);

    if (!mLoadedTilesStates.empty())
        restoreLoadedTilesStates();
}

// ---- Research -------------------------------------------------------------------------------

void Seat::addResearchPoints(int32_t points)
{
    // Points are added even with no skill running, and count towards whichever skill starts next.
    mResearchPoints += points;
    if (mCurrentSkill == nullptr)
    {
        mCurrentSkillType = SkillType::nullSkillType;
        return;
    }
    int32_t cost = mCurrentSkill->getNeededSkillPoints();
    // The surplus carries over. With 90 points, 25 more and a cost of 100, the skill is finished,
    // 15 points stay, and a next skill costing 60 starts at 0.25. At most one skill is finished
    // per call; a larger surplus waits for the next one.
    if (mResearchPoints >= cost)
    {
        mResearchPoints -= cost;
        SkillType done = mCurrentSkill->getType();
        addSkill(done);
        // Needed at once, since mCurrentSkill still points to the finished skill. Passing its type
        // keeps it from being chosen again if addSkill found it already done and left it queued.
        startNextSkill(done);
        return;
    }
    mCurrentSkillType = mCurrentSkill->getType();
    mCurrentSkillProgress = static_cast<float>(mResearchPoints) / static_cast<float>(cost);
}

// Returns true only when the skill is new, so a repeated skill neither enters the list twice nor
// is announced again.
bool Seat::addSkill(SkillType type)
{
    if (!SeatData::isKnownSkillType(static_cast<int32_t>(type)))
    {
        BD_LOG_ERR("Unknown skill type=" + Helper::toString(static_cast<int32_t>(type)) + ", seatId="
            + Helper::toString(mId));
        return false;
    }
    if (isSkillDone(type))
        return false;
    // Works on a copy and goes through setSkillsDone, which also takes the skill off the queue and
    // informs the client.
    std::vector<SkillType> skills = mSkillDone;
    skills.push_back(type);
    setSkillsDone(skills);
    if (isHumanSeat() && !mPlayer->getHasLost())
        queueChat(skillTypeToPlayerString(type) + " is now available.", EVENT_MESSAGE_SKILL);
    return true;
}

bool Seat::setSkillsDone(const std::vector<SkillType>& skills)
{
    // The whole list is checked before anything is stored, so a refusal leaves the old state
    // untouched.
    for (SkillType skill : skills)
    {
        if (!SeatData::isKnownSkillType(static_cast<int32_t>(skill)))
        {
            BD_LOG_ERR("Unknown skill type=" + Helper::toString(static_cast<int32_t>(skill)) + " in done list, seatId="
                + Helper::toString(mId));
            return false;
        }
    }
    mSkillDone = skills;
    // A finished skill must not stay queued, or startNextSkill could pick it again.
    for (SkillType skill : skills)
    {
        auto it = std::find(mSkillPending.begin(), mSkillPending.end(), skill);
        if (it != mSkillPending.end())
            mSkillPending.erase(it);
    }
    // A client only raises the flag that its tree has changed; the rest is the server's part.
    if (!isServerMap())
    {
        mSkillTreeChanged = true;
        return true;
    }
    if (isHumanSeat())
    {
        // The complete list is sent each time, led by its length, and not just what was added.
        ServerNotification* notification = new ServerNotification(ServerNotificationType::skillsDone, mPlayer);
        notification->mPacket << static_cast<uint32_t>(mSkillDone.size());
        for (SkillType skill : mSkillDone)
            notification->mPacket << skill;
        queueNotification(notification);
    }
    return true;
}

// Picks the first usable queue entry. The entry stays in mSkillPending while it is researched;
// setSkillsDone removes it on completion.
void Seat::startNextSkill(SkillType skippedType)
{
    if (!isServerMap())
        return;
    // Cleared first so that every early return below leaves no running skill. isSkillTreeExhausted
    // also depends on it, as it answers false while a skill is set.
    mCurrentSkill = nullptr;
    if (mSkillPending.empty())
    {
        mCurrentSkillType = SkillType::nullSkillType;
        // The reminder is sent only when it can help: something is left to research, the player is
        // human and still in the game, and the seat has a library by the latest room count.
        if (!isSkillTreeExhausted() && isHumanSeat() && !mPlayer->getHasLost()
            && getNbRooms(RoomType::library) != 0)
        {
            mPlayer->notifyEmptySkillQueue();
        }
        return;
    }
    // With a queue of A and B and A skipped, B is chosen. Only this one entry is tried; if it has
    // no Skill object, nothing runs.
    auto it = std::find_if(mSkillPending.begin(), mSkillPending.end(),
        [skippedType](SkillType type) { return type != skippedType && type != SkillType::nullSkillType; });
    if (it == mSkillPending.end())
    {
        mCurrentSkillType = SkillType::nullSkillType;
        return;
    }
    const Skill* skill = SkillManager::getSkill(*it);
    if (skill == nullptr)
    {
        mCurrentSkillType = SkillType::nullSkillType;
        return;
    }
    mCurrentSkill = skill;
    mCurrentSkillType = skill->getType();
    // Points carried over give a start above 0, and even above 1 if they exceed the cost. A cost
    // of 0 would divide by zero and counts as complete.
    mCurrentSkillProgress = skill->getNeededSkillPoints() > 0
        ? static_cast<float>(mResearchPoints) / static_cast<float>(skill->getNeededSkillPoints())
        : 1.0f;
}

bool Seat::setSkillTree(const std::vector<SkillType>& skills)
{
    // The client checks only that the numbers are known, not whether the order can be researched,
    // as the server has settled that already.
    if (!isServerMap())
    {
        // A client takes the server's queue as it comes, but never a number that names no skill.
        for (SkillType skill : skills)
        {
            if (!SeatData::isKnownSkillType(static_cast<int32_t>(skill)))
            {
                BD_LOG_ERR("Unknown skill: " + skillTypeToString(skill));
                return false;
            }
        }
        mSkillPending = skills;
        mSkillTreeChanged = true;
        return true;
    }

    // Plays the queue through in order: each accepted skill counts as done for those after it. If
    // B needs A, the queue A, B passes while B, A is refused.
    std::vector<SkillType> working = mSkillDone;
    for (SkillType skill : skills)
    {
        if (contains(mSkillNotAllowed, skill))
        {
            BD_LOG_ERR("Unallowed skill: " + skillTypeToString(skill));
            return false;
        }
        // The number is checked before the look-up, so SkillManager is asked only about known
        // types.
        const Skill* node = SeatData::isKnownSkillType(static_cast<int32_t>(skill)) ? SkillManager::getSkill(skill)
                                                                                      : nullptr;
        if (node == nullptr)
        {
            BD_LOG_ERR("Unknown skill: " + skillTypeToString(skill));
            return false;
        }
        if (!node->canBeResearched(working))
        {
            BD_LOG_ERR("Unallowed skill: " + skillTypeToString(skill));
            return false;
        }
        working.push_back(skill);
    }

    // Reached only when each entry has passed, so a refused queue leaves the previous one in
    // force.
    mSkillPending = skills;
    if (isHumanSeat())
    {
        ServerNotification* notification = new ServerNotification(ServerNotificationType::skillTree, mPlayer);
        notification->mPacket << static_cast<uint32_t>(mSkillPending.size());
        for (SkillType skill : mSkillPending)
            notification->mPacket << skill;
        queueNotification(notification);
    }
    // Research restarts from the head of the new queue. mResearchPoints is not reset, so points
    // already earned go to the new first skill.
    startNextSkill(SkillType::nullSkillType);
    return true;
}

bool Seat::isSkillDone(SkillType type) const
{
    return contains(mSkillDone, type);
}

// Positions count from 1, because 0 means "not queued": in a queue of A and B, B gives 2.
uint32_t Seat::getSkillIndexInQueue(SkillType type) const
{
    for (uint32_t i = 0; i < mSkillPending.size(); ++i)
    {
        if (mSkillPending[i] == type)
            return i + 1;
    }
    return 0;
}

// Both outputs are left untouched when it returns false, so callers must test the result first.
bool Seat::getCurrentSkillProgress(SkillType& type, float& progress) const
{
    if (mCurrentSkillType == SkillType::nullSkillType)
        return false;
    type = mCurrentSkillType;
    progress = mCurrentSkillProgress;
    return true;
}

bool Seat::isSkillTreeExhausted() const
{
    // A running skill means there is still something to finish.
    if (mCurrentSkill != nullptr)
        return false;
    for (int32_t value = 1; value <= SeatData::MAX_SKILL_TYPE; ++value)
    {
        SkillType type = static_cast<SkillType>(value);
        const Skill* skill = SkillManager::getSkill(type);
        // Numbers without a Skill object are passed over and do not keep the tree open.
        if (skill == nullptr || isSkillDone(type))
            continue;
        if (skill->canBeResearched(mSkillDone))
            return false;
    }
    return true;
}

// ---- Vision ---------------------------------------------------------------------------------

void Seat::countRoomsByType()
{
    // Recounts from scratch on each call; rooms of other seats and rooms without hit points are
    // left out.
    if (mPlayer == nullptr || mGameMap == nullptr)
        return;
    std::fill(mNbRooms.begin(), mNbRooms.end(), 0u);
    for (Room* room : mGameMap->getRooms())
    {
        if (room->getSeat() != this || room->getHP(nullptr) <= 0.0)
            continue;
        // The type serves directly as the index, so it is checked against the table size; one
        // outside it ends the count.
        const uint32_t index = static_cast<uint32_t>(room->getType());
        if (index >= mNbRooms.size())
        {
            BD_LOG_ERR("wrong index=" + Helper::toString(index) + ", size="
                + Helper::toString(static_cast<uint32_t>(mNbRooms.size())));
            return;
        }
        ++mNbRooms[index];
    }
}

void Seat::clearTilesWithVision()
{
    if (!isHumanSeat())
        return;
    // Moves this turn's marks to "last" and clears them. It has to run once before the new marks
    // are set: a second run in the same turn would overwrite the previous marks that
    // sendVisibleTiles compares with.
    for (TileStates* states : {&mTilesStates, &mDraggableTilesStates})
    {
        for (auto& entry : *states)
        {
            entry.second.mVisionTurnLast = entry.second.mVisionTurnCurrent;
            entry.second.mVisionTurnCurrent = false;
        }
    }
}

void Seat::notifyVisionOnTile(Tile* tile, GameMapType mapType)
{
    if (!isHumanSeat() || tile == nullptr)
        return;
    TileStates& states = mapType == GameMapType::gameMap ? mTilesStates : mDraggableTilesStates;
    // Creates the entry when the tile is seen for the first time.
    states[tile].mVisionTurnCurrent = true;
}

bool Seat::hasVisionOnTile(Tile* tile) const
{
    // On a client only the local player's seat can answer, and it does so from the flag on the
    // tile, not from the maps here.
    if (!isServerMap())
    {
        if (mGameMap == nullptr || tile == nullptr)
            return false;
        Player* localPlayer = mGameMap->getLocalPlayer();
        return localPlayer != nullptr && localPlayer->getSeat() == this && tile->getLocalPlayerHasVision();
    }
    // Computer and rogue seats keep no marks and count as seeing everything.
    if (!isHumanSeat())
        return true;
    auto it = mTilesStates.find(tile);
    if (it != mTilesStates.end())
        return it->second.mVisionTurnCurrent;
    it = mDraggableTilesStates.find(tile);
    if (it != mDraggableTilesStates.end())
        return it->second.mVisionTurnCurrent;
    // A tile in neither map counts as visible to a human seat.
    return true;
}

// Sends differences only. A tile seen now but not last turn goes to the first list, the reverse
// goes to the second, and one with equal marks is left out. The message is queued even when both
// lists are empty.
void Seat::sendVisibleTilesOfList(const TileStates& states, GameMapType mapType)
{
    std::vector<Tile*> seen;
    std::vector<Tile*> lost;
    for (const auto& entry : states)
    {
        if (entry.second.mVisionTurnCurrent == entry.second.mVisionTurnLast)
            continue;
        (entry.second.mVisionTurnCurrent ? seen : lost).push_back(entry.first);
    }
    ServerNotification* notification = new ServerNotification(ServerNotificationType::refreshVisibleTiles, mPlayer);
    notification->mPacket << static_cast<uint32_t>(mapType);
    // The order tells the two lists apart: tiles gained come first, then tiles lost, each led by
    // its own count.
    for (const std::vector<Tile*>* list : {&seen, &lost})
    {
        notification->mPacket << static_cast<uint32_t>(list->size());
        for (Tile* tile : *list)
            notification->mPacket << tile->getX() << tile->getY();
    }
    queueNotification(notification);
}

void Seat::sendVisibleTiles()
{
    if (!isServerMap() || !isHumanSeat())
        return;
    sendVisibleTilesOfList(mTilesStates, GameMapType::gameMap);
    sendVisibleTilesOfList(mDraggableTilesStates, GameMapType::draggableTileContainer);
}

// ---- Tile knowledge -------------------------------------------------------------------------

void Seat::initTileKnowledge(GameMap* gameMap, int32_t width, int32_t height)
{
    // Gives a human seat its starting picture of the map: gold and rock are recognised by type,
    // and the rest is shown as full dirt, whatever is really there.
    if (!isHumanSeat() || gameMap == nullptr)
        return;
    TileStates& states = gameMap->getGameMapType() == GameMapType::gameMap ? mTilesStates : mDraggableTilesStates;
    for (int32_t x = 0; x < width; ++x)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            Tile* tile = gameMap->getTile(x, y);
            if (tile == nullptr)
                continue;
            TileStateNotified& state = states[tile];
            switch (tile->getType())
            {
                case TileType::gold:
                    state.mTileVisual = TileVisual::goldFull;
                    break;
                case TileType::rock:
                    state.mTileVisual = TileVisual::rockFull;
                    break;
                // Open or claimed ground also lands here, so it stays hidden until the tile is
                // updated for the seat.
                default:
                    state.mTileVisual = TileVisual::dirtFull;
                    break;
            }
        }
    }
}

// Brings the seat's memory of a tile up to its real state: the look first, then the owner, then
// the building. With restoring set, the buildings are not called back.
void Seat::updateTileStateForSeat(Tile* tile, bool restoring)
{
    if (tile == nullptr)
        return;
    TileStateNotified& state = mTilesStates[tile];
    state.mTileVisual = tile->getTileVisual();

    Building* covering = tile->getCoveringBuilding();
    // Three cases follow. An owned look, or bridged water or lava, stores the owner; other looks
    // reset it to -1; bare water or lava keeps the old id, which exportTileToPacket then does not
    // show.
    bool ownerShown = isOwnedVisual(state.mTileVisual)
        || (isBridgeableVisual(state.mTileVisual) && covering != nullptr);
    if (ownerShown)
    {
        // An owned look without a seat is logged, and the remembered owner stays as it was.
        if (tile->getSeat() == nullptr)
            BD_LOG_ERR("Tile=" + Tile::displayAsString(tile));
        else
            state.mSeatIdOwner = tile->getSeat()->mId;
    }
    else if (!isBridgeableVisual(state.mTileVisual))
    {
        state.mSeatIdOwner = -1;
    }

    // An unchanged building needs no callbacks, so the work ends here.
    if (state.mBuilding == covering)
        return;
    // The building may call back into the seat; the entry of a std::map stays in place.
    if (state.mBuilding != nullptr && !restoring)
        state.mBuilding->notifySeatKnowledge(tile, this);
    // A building may withhold itself from a seat; the seat then remembers none on this tile.
    if (covering != nullptr && covering->canSeatKnowTile(tile, this))
    {
        // Stored before the callback below, so the building finds the seat's entry already
        // pointing to it.
        mTilesStates[tile].mBuilding = covering;
        if (!restoring)
            covering->notifySeatKnowledge(tile, this);
    }
    else
    {
        mTilesStates[tile].mBuilding = nullptr;
    }
}

void Seat::notifyTileVisionChanged(Tile* tile)
{
    if (!isHumanSeat())
        return;
    // The first map that holds the tile is updated and the search ends. A tile in neither is
    // ignored, with no entry created.
    for (TileStates* states : {&mTilesStates, &mDraggableTilesStates})
    {
        auto it = states->find(tile);
        if (it == states->end())
            continue;
        it->second.mTileVisual = TileVisual::dirtGround;
        it->second.mSeatIdOwner = -1;
        it->second.mVisionTurnCurrent = true;
        return;
    }
}

void Seat::notifyBuildingAddedOnTile(Building* building, Tile* tile)
{
    if (!isHumanSeat() || tile == nullptr)
        return;
    TileStateNotified& state = mTilesStates[tile];
    if (state.mBuilding == building)
        return;
    // The owner is stored with the building; a null building or one without a seat gives -1.
    state.mBuilding = building;
    state.mSeatIdOwner = (building != nullptr && building->getSeat() != nullptr) ? building->getSeat()->mId : -1;
}

void Seat::notifyBuildingRemovedFromTile(Building* building, Tile* tile)
{
    if (!isHumanSeat() || tile == nullptr)
        return;
    TileStateNotified& state = mTilesStates[tile];
    // Cleared only if it is the building remembered here, so a late removal notice cannot wipe out
    // a newer building.
    if (state.mBuilding == building)
        state.mBuilding = nullptr;
}

void Seat::setTileMarkedForDigging(Tile* tile, bool marked)
{
    if (!isHumanSeat() || tile == nullptr)
        return;
    mTilesStates[tile].mMarkedForDigging = marked;
}

// Judges by what the seat remembers, not by the real tile, so the answer gives away nothing the
// player has not seen.
bool Seat::isTileDiggableForClient(Tile* tile) const
{
    if (!isHumanSeat())
        return false;
    auto it = mTilesStates.find(tile);
    TileVisual visual = it != mTilesStates.end() ? it->second.mTileVisual : TileVisual::nullTileVisual;
    switch (visual)
    {
        case TileVisual::dirtFull:
        case TileVisual::goldFull:
        case TileVisual::gemFull:
            return true;
        case TileVisual::claimedFull:
        {
            // The iterator is valid here, as this look can only have come from an existing entry.
            // A claimed wall may be dug by the owner's whole team, not just by the owner.
            Seat* owner = mGameMap != nullptr ? mGameMap->getSeatById(it->second.mSeatIdOwner) : nullptr;
            return owner != nullptr && owner->mTeamId == mTeamId;
        }
        default:
            break;
    }
    int32_t value = static_cast<int32_t>(visual);
    // Known looks that cannot be dug return false silently; only values outside the enum's range
    // are logged.
    if (value < 1 || value > static_cast<int32_t>(TileVisual::tortureRoom))
        BD_LOG_ERR("mTileVisual=" + tileVisualToString(visual));
    return false;
}

// The pointer leads into the map itself, so it must not be kept after the entry is removed.
const TileStateNotified* Seat::getTileState(Tile* tile) const
{
    auto it = mTilesStates.find(tile);
    return it == mTilesStates.end() ? nullptr : &it->second;
}

const TileStateNotified* Seat::getDraggableTileState(Tile* tile) const
{
    auto it = mDraggableTilesStates.find(tile);
    return it == mDraggableTilesStates.end() ? nullptr : &it->second;
}

// ---- Tile messages --------------------------------------------------------------------------

void Seat::exportTileToPacket(BDPacket& packet, Tile* tile, bool restoring) const
{
    if (!isHumanSeat())
    {
        BD_LOG_ERR("SeatId=" + Helper::toString(mId));
        return;
    }
    // A tile the seat has no entry for reads as a fresh entry.
    static const TileStateNotified fresh;
    auto it = mTilesStates.find(tile);
    const TileStateNotified& state = it != mTilesStates.end() ? it->second : fresh;

    // Fields not set below keep the record's defaults, which is how a tile without a known
    // building is sent.
    TileSeatRecord record;
    Building* building = state.mBuilding;
    if (building != nullptr)
    {
        // The object type decides which static_cast is valid, so it has to be read before the
        // building is used as a room or trap.
        record.mIsRoom = building->getObjectType() == GameEntityType::room;
        record.mIsTrap = building->getObjectType() == GameEntityType::trap;
        if (record.mIsRoom)
        {
            const Room* room = static_cast<const Room*>(building);
            // Only the owner is told a refund, half the tile price rounded down: 25 gives 12. A
            // negative price is raised to 0 before the conversion to unsigned.
            if (room->getSeat() == this)
                record.mRefundPriceRoom = static_cast<uint32_t>(std::max(0, RoomManager::costPerTile(room->getType())) / 2);
            record.mHasBridge = room->isBridge();
        }
        else if (record.mIsTrap)
        {
            const Trap* trap = static_cast<const Trap*>(building);
            if (trap->getSeat() == this)
                record.mRefundPriceTrap = static_cast<uint32_t>(std::max(0, TrapManager::costPerTile(trap->getType())) / 2);
        }
        record.mDisplayTileMesh = building->shouldDisplayTileMesh();
        record.mColorCustomMesh = building->shouldColorCustomMesh();
        // The suffix is added only to a real name; otherwise a building without a mesh would be
        // sent as ".mesh".
        if (!building->getMeshName().empty())
            record.mMeshName = building->getMeshName() + ".mesh";
    }
    // Has to match the owner rule in updateTileStateForSeat, or a stale id left on bare water or
    // lava would be shown.
    bool showOwner = isOwnedVisual(state.mTileVisual)
        || (isBridgeableVisual(state.mTileVisual) && building != nullptr);
    record.mSeatId = (!restoring && showOwner) ? state.mSeatIdOwner : -1;
    record.mTileVisual = static_cast<uint32_t>(state.mTileVisual);
    record.exportToPacket(packet);
}

// Gathers the tiles first, because their number has to stand in the packet ahead of them.
void Seat::sendChangedTilesOfList(TileStates& states, GameMapType mapType)
{
    std::vector<Tile*> tiles;
    for (auto& entry : states)
    {
        Tile* tile = entry.first;
        // A tile that changes out of sight keeps its changed flag, and is sent once the seat sees
        // it again.
        if (!entry.second.mVisionTurnCurrent || !tile->hasChangedForSeat(this))
            continue;
        tiles.push_back(tile);
        tile->changeNotifiedForSeat(this);
    }
    if (tiles.empty())
        return;
    ServerNotification* notification = new ServerNotification(ServerNotificationType::refreshTiles, mPlayer);
    notification->mPacket << static_cast<uint32_t>(tiles.size()) << static_cast<uint32_t>(mapType);
    for (Tile* tile : tiles)
    {
        notification->mPacket << tile->getX() << tile->getY();
        // The memory is brought up to date before the export, so that the packet carries the new
        // state.
        updateTileStateForSeat(tile, false);
        tile->exportToPacketForUpdate(notification->mPacket, this);
    }
    queueNotification(notification);
}

void Seat::sendChangedTiles()
{
    if (!isHumanSeat())
        return;
    sendChangedTilesOfList(mTilesStates, GameMapType::gameMap);
    sendChangedTilesOfList(mDraggableTilesStates, GameMapType::draggableTileContainer);
}

// Applies the tile states read from a saved game, then drops them. Dig marks and remembered looks
// take separate ways, as a tile may have one without the other.
void Seat::restoreLoadedTilesStates()
{
    std::vector<Tile*> marked;
    std::vector<std::pair<Tile*, const TileStateNotified*>> restored;
    for (const auto& entry : mLoadedTilesStates)
    {
        Tile* tile = mGameMap->getTile(entry.first.first, entry.first.second);
        if (tile == nullptr)
        {
            BD_LOG_ERR("tile=nullptr");
            continue;
        }
        const TileStateNotified& loaded = entry.second;
        if (loaded.mMarkedForDigging)
            marked.push_back(tile);
        // These looks need no message: full dirt, gold and rock are what initTileKnowledge already
        // gives. A dig mark on such a tile was collected above.
        switch (loaded.mTileVisual)
        {
            case TileVisual::nullTileVisual:
            case TileVisual::dirtFull:
            case TileVisual::goldFull:
            case TileVisual::rockFull:
                break;
            default:
                // Keeps a pointer into mLoadedTilesStates, which therefore must not be cleared
                // before the loop below is done.
                restored.emplace_back(tile, &loaded);
                break;
        }
    }

    if (!restored.empty())
    {
        ServerNotification* notification = new ServerNotification(ServerNotificationType::refreshTiles, mPlayer);
        notification->mPacket << static_cast<uint32_t>(restored.size())
                              << static_cast<uint32_t>(mGameMap->getGameMapType());
        for (const auto& entry : restored)
        {
            Tile* tile = entry.first;
            notification->mPacket << tile->getX() << tile->getY();
            // The entry is filled completely before the export that follows it.
            TileStateNotified& state = mTilesStates[tile];
            state.mTileVisual = entry.second->mTileVisual;
            state.mSeatIdOwner = entry.second->mSeatIdOwner;
            state.mMarkedForDigging = entry.second->mMarkedForDigging;
            state.mVisionTurnLast = entry.second->mVisionTurnLast;
            state.mVisionTurnCurrent = entry.second->mVisionTurnCurrent;
            state.mBuilding = entry.second->mBuilding;
            tile->exportToPacketForUpdate(notification->mPacket, this);
        }
        queueNotification(notification);
    }

    // Marks go through the player, with immediate sending turned off.
    if (!marked.empty())
        mPlayer->markTilesForDigging(true, marked, false);
    mLoadedTilesStates.clear();
}

// ---- Vision markers of the debug view -------------------------------------------------------

bool Seat::toggleVisualDebug()
{
    // Only a human seat on the server can switch the view; any other call just reports the current
    // flag.
    if (isServerMap() && isHumanSeat())
        mVisualDebugActive = !mVisualDebugActive;
    return mVisualDebugActive;
}

void Seat::sendSeatVisualDebug()
{
    ServerNotification* notification = new ServerNotification(ServerNotificationType::refreshSeatVisDebug, nullptr);
    // The seat id comes first, because the message names no player from whom the seat could be
    // told.
    notification->mPacket << mId;
    // A false flag ends the message: no count or tiles follow.
    if (!mVisualDebugActive)
    {
        notification->mPacket << false;
        queueNotification(notification);
        return;
    }
    std::vector<Tile*> tiles;
    for (const auto& entry : mTilesStates)
    {
        if (entry.second.mVisionTurnCurrent)
            tiles.push_back(entry.first);
    }
    notification->mPacket << true << static_cast<uint32_t>(tiles.size());
    for (Tile* tile : tiles)
        notification->mPacket << tile->getX() << tile->getY();
    queueNotification(notification);
}

void Seat::displayVisualDebugTiles(const std::vector<Tile*>& tiles)
{
    if (isServerMap())
        return;
    mVisualDebugActive = true;
    // A look-up per tile, not a search: the list comes from the server, a map's worth at most.
    const std::unordered_set<const Tile*> wanted(tiles.begin(), tiles.end());
    // Lets the loop skip tiles that already have a marker as well as repeats in the list. With A
    // and B shown and B and C wanted, C is created, A destroyed and B left alone.
    std::unordered_set<const Tile*> shown(mVisualDebugTiles.begin(), mVisualDebugTiles.end());
    for (Tile* tile : tiles)
    {
        if (!shown.insert(tile).second)
            continue;
        RenderManager::rrCreateSeatVisualDebug(mId, tile);
        mVisualDebugTiles.push_back(tile);
    }
    // The predicate also destroys the marker, which works because remove_if applies it exactly
    // once to each element.
    mVisualDebugTiles.erase(std::remove_if(mVisualDebugTiles.begin(), mVisualDebugTiles.end(),
                                [&](Tile* tile) {
                                    if (wanted.count(tile) != 0)
                                        return false;
                                    RenderManager::rrDestroySeatVisualDebug(mId, tile);
                                    return true;
                                }),
        mVisualDebugTiles.end());
}

void Seat::stopVisualDebugTiles()
{
    if (isServerMap())
        return;
    mVisualDebugActive = false;
    for (Tile* tile : mVisualDebugTiles)
        RenderManager::rrDestroySeatVisualDebug(mId, tile);
    mVisualDebugTiles.clear();
}

// ---- Level-file seat block ------------------------------------------------------------------

bool Seat::exportToStream(std::ostream& os) const
{
    bool inEditor = mGameMap != nullptr && mGameMap->isInEditorMode();
    os << "seatId\t" << mId << "\n";
    os << "teamId\t";
    // Once a team is fixed only that one is written; otherwise the choices are, joined as in
    // "1/2", which importFromStream splits again.
    if (mTeamId != -1)
    {
        os << mTeamId;
    }
    else
    {
        for (size_t i = 0; i < mAvailableTeamIds.size(); ++i)
            os << (i == 0 ? "" : "/") << mAvailableTeamIds[i];
    }
    os << "\n";
    os << "player\t";
    // The editor keeps the configured player type, while a running game writes who really holds
    // the seat.
    if (inEditor || mPlayer == nullptr)
        os << mPlayerType;
    else
        os << (mPlayer->getIsHuman() ? "Human" : "AI");
    os << "\n";
    os << "faction\t" << mFaction << "\n";
    // A start found by placeStartIfUnset is written as 0, so that it is not mistaken for one set
    // in the level.
    os << "startingX\t" << (mStartPlaced ? 0 : mStartingX) << "\n";
    os << "startingY\t" << (mStartPlaced ? 0 : mStartingY) << "\n";
    os << "colorId\t" << mColorId << "\n";
    os << "gold\t" << mGold << "\n";
    os << "goldMined\t" << mGoldMined << "\n";
    os << "mana\t" << mMana << "\n";

    // importFromStream expects the lists in this order, and needs done skills first to filter the
    // other two.
    const std::pair<const char*, const std::vector<SkillType>*> lists[] = {
        {"SkillDone", &mSkillDone}, {"SkillNotAllowed", &mSkillNotAllowed}, {"SkillPending", &mSkillPending}};
    for (const auto& list : lists)
    {
        os << "[" << list.first << "]\n";
        for (SkillType skill : *list.second)
            os << skillTypeToString(skill) << "\n";
        os << "[/" << list.first << "]\n";
    }

    // Editor, computer and rogue seats have no tile memory to save. The reader accepts the short
    // form, as it looks for the closing seat tag before the first tile list.
    if (inEditor || !isHumanSeat())
        return true;

    for (int32_t value = 1; value < static_cast<int32_t>(TileVisual::countTileVisual); ++value)
    {
        if (isSavedVisual(value))
            exportTileVisualListToStream(static_cast<TileVisual>(value), os);
    }
    os << "[markedTiles]\n";
    for (const auto& entry : mTilesStates)
    {
        if (entry.second.mMarkedForDigging)
            os << entry.first->getX() << "\t" << entry.first->getY() << "\n";
    }
    os << "[/markedTiles]\n";
    os << "[EverVisitedTiles]\n";
    if (mGameMap != nullptr)
    {
        for (int32_t x = 0; x < mGameMap->getMapSizeX(); ++x)
        {
            for (int32_t y = 0; y < mGameMap->getMapSizeY(); ++y)
            {
                if (mGameMap->isTileEverVisited(mId, x, y))
                    os << x << " " << y << "\n";
            }
        }
    }
    os << "[/EverVisitedTiles]\n";
    return true;
}

void Seat::exportTileVisualListToStream(TileVisual tileVisual, std::ostream& os) const
{
    std::string name = tileVisualToString(tileVisual);
    // The tags are written even for a look without tiles, because the reader expects each section
    // in turn.
    os << "[" << name << "]\n";
    for (const auto& entry : mTilesStates)
    {
        if (entry.second.mTileVisual != tileVisual)
            continue;
        os << entry.first->getX() << "\t" << entry.first->getY() << "\t" << entry.second.mSeatIdOwner << "\n";
    }
    os << "[/" << name << "]\n";
}

bool Seat::importListFromStream(Seat& seat, TileVisual tileVisual, std::istream& is)
{
    // For callers with no interest in whether a list was read or the seat block ended; both return
    // true.
    bool seatEnded = false;
    return importListFromStream(seat, tileVisual, is, seatEnded);
}

bool Seat::importListFromStream(Seat& seat, TileVisual tileVisual, std::istream& is, bool& seatEnded)
{
    seatEnded = false;
    std::string name = tileVisualToString(tileVisual);
    std::string token;
    if (!readToken(is, token))
        return false;
    // The end of the seat in place of a list is a success, reported apart so the caller stops
    // reading. The tag is consumed here.
    if (token == "[/Seat]")
    {
        seatEnded = true;
        return true;
    }
    if (token != "[" + name + "]")
    {
        BD_LOG_INF("WARNING: expected [" + name + "] and read " + logText(token));
        return false;
    }
    const std::string closing = "[/" + name + "]";
    while (true)
    {
        if (!readToken(is, token))
            return false;
        // Tested before the token is taken as an x coordinate; three values then make up one tile.
        if (token == closing)
            return true;
        int32_t x = Helper::toInt(token);
        if (!readToken(is, token))
            return false;
        int32_t y = Helper::toInt(token);
        int32_t seatId = -1;
        if (!(is >> seatId))
        {
            BD_LOG_ERR("is >> seatId");
            return false;
        }
        // Shares its entry with the dig marks read later. A tile listed again under another look
        // takes the later one.
        TileStateNotified& state = seat.mLoadedTilesStates[std::make_pair(x, y)];
        state.mTileVisual = tileVisual;
        state.mSeatIdOwner = seatId;
    }
}

namespace
{
//! Reads the research list up to its closing tag; add decides which known skills join.
template<typename Add>
bool readSkillList(std::istream& is, const std::string& tag, Add add)
{
    if (!expectToken(is, "[" + tag + "]"))
        return false;
    const std::string closing = "[/" + tag + "]";
    std::string token;
    while (true)
    {
        if (!readToken(is, token))
            return false;
        if (token == closing)
            return true;
        SkillType skill = skillTypeFromString(token);
        // Unknown names are skipped without failing the load.
        if (SeatData::isKnownSkillType(static_cast<int32_t>(skill)))
            add(skill);
    }
}
}

bool Seat::importFromStream(std::istream& is)
{
    // The fields have a fixed order, and the first one missing or unreadable ends the load with
    // false, leaving those already read in place.
    if (!expectToken(is, "seatId"))
        return false;
    if (!(is >> mId))
    {
        BD_LOG_ERR("is >> mId");
        return false;
    }
    // Seat 0 is the rogue seat the game makes itself; negative ids index nothing.
    if (mId <= 0)
    {
        BD_LOG_INF("WARNING: Forbidden seatId used");
        return false;
    }

    std::string token;
    if (!expectToken(is, "teamId") || !readToken(is, token))
        return false;
    for (const std::string& piece : Helper::split(token, '/'))
    {
        int32_t teamId = Helper::toInt(piece);
        // Team 0 belongs to the rogue seat. It is dropped from the choices and the others stay:
        // "0/2" leaves only 2.
        if (teamId == 0)
        {
            BD_LOG_INF("WARNING: forbidden teamId in seat id=" + Helper::toString(mId));
            continue;
        }
        mAvailableTeamIds.push_back(teamId);
    }

    if (!expectToken(is, "player"))
        return false;
    if (!(is >> mPlayerType))
    {
        BD_LOG_ERR("is >> mPlayerType");
        return false;
    }
    if (!expectToken(is, "faction"))
        return false;
    if (!(is >> mFaction))
    {
        BD_LOG_ERR("is >> mFaction");
        return false;
    }
    if (!expectToken(is, "startingX"))
        return false;
    if (!(is >> mStartingX))
    {
        BD_LOG_ERR("is >> mStartingX");
        return false;
    }
    if (!expectToken(is, "startingY"))
        return false;
    if (!(is >> mStartingY))
    {
        BD_LOG_ERR("is >> mStartingY");
        return false;
    }
    if (!expectToken(is, "colorId"))
        return false;
    if (!(is >> mColorId))
    {
        BD_LOG_ERR("is >> mColorId");
        return false;
    }
    if (!expectToken(is, "gold"))
        return false;
    if (!Helper::readGoldAmount(is, mGold, "seatId=" + Helper::toString(mId), "gold"))
    {
        BD_LOG_ERR("is >> mGold");
        return false;
    }
    if (!expectToken(is, "goldMined"))
        return false;
    if (!Helper::readGoldAmount(is, mGoldMined, "seatId=" + Helper::toString(mId), "goldMined"))
    {
        BD_LOG_ERR("is >> mGoldMined");
        return false;
    }
    if (!expectToken(is, "mana"))
        return false;
    if (!(is >> mMana))
    {
        BD_LOG_ERR("is >> mMana");
        return false;
    }
    // Without a configuration the seat keeps the white set by the constructor.
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        mColorValue = config->getSeatColor(mColorId);

    // A skill named in several lists stays in the first: done wins over not allowed, and not
    // allowed over pending. This works only because the lists are read in that order, each tested
    // against the earlier ones.
    if (!readSkillList(is, "SkillDone", [this](SkillType skill) {
            if (!contains(mSkillDone, skill))
                mSkillDone.push_back(skill);
        }))
        return false;
    if (!readSkillList(is, "SkillNotAllowed", [this](SkillType skill) {
            if (!contains(mSkillDone, skill) && !contains(mSkillNotAllowed, skill))
                mSkillNotAllowed.push_back(skill);
        }))
        return false;
    if (!readSkillList(is, "SkillPending", [this](SkillType skill) {
            if (!contains(mSkillDone, skill) && !contains(mSkillNotAllowed, skill) && !contains(mSkillPending, skill))
                mSkillPending.push_back(skill);
        }))
        return false;

    for (int32_t value = 1; value < static_cast<int32_t>(TileVisual::countTileVisual); ++value)
    {
        if (!isSavedVisual(value))
            continue;
        bool seatEnded = false;
        if (!importListFromStream(*this, static_cast<TileVisual>(value), is, seatEnded))
            return false;
        // A seat saved without tile memory ends here, with its closing tag already read.
        if (seatEnded)
            return true;
    }

    if (!expectToken(is, "[markedTiles]"))
        return false;
    while (true)
    {
        if (!readToken(is, token))
            return false;
        if (token == "[/markedTiles]")
            break;
        int32_t x = Helper::toInt(token);
        if (!readToken(is, token))
            return false;
        int32_t y = Helper::toInt(token);
        // Adds the mark to the entry a look may have created; otherwise a new entry carries the
        // mark alone.
        mLoadedTilesStates[std::make_pair(x, y)].mMarkedForDigging = true;
    }

    if (!readToken(is, token))
        return false;
    // This section is optional, so the token is read first and may already be the closing seat
    // tag.
    if (token == "[EverVisitedTiles]")
    {
        while (true)
        {
            if (!readToken(is, token))
                return false;
            if (token == "[/EverVisitedTiles]")
                break;
            int32_t x = Helper::toInt(token);
            int32_t y = 0;
            if (!(is >> y))
            {
                BD_LOG_ERR("is >> yy");
                return false;
            }
            // The map checks the seat id and the coordinates; what it refuses is skipped.
            if (mGameMap == nullptr || !mGameMap->setTileEverVisited(mId, x, y))
            {
                BD_LOG_ERR("Ever visited tile refused seatId=" + Helper::toString(mId) + ", x=" + Helper::toString(x)
                    + ", y=" + Helper::toString(y));
            }
        }
        // Reads the token after the section, so that both paths reach the final test with the one
        // that should close the seat.
        if (!readToken(is, token))
            return false;
    }
    if (token != "[/Seat]")
    {
        BD_LOG_INF("WARNING: expected [/Seat] and read " + logText(token));
        return false;
    }
    return true;
}
