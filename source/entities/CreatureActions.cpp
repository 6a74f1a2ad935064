// The creature's stack of actions, the action passes of its turn, its idle decision and
// the walking operations that push the walking actions.
#include "entities/Creature.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionFindHome.h"
#include "creatureaction/CreatureActionGetFee.h"
#include "creatureaction/CreatureActionGoCallToWar.h"
#include "creatureaction/CreatureActionLeaveDungeon.h"
#include "creatureaction/CreatureActionParkToTile.h"
#include "creatureaction/CreatureActionSearchEntityToCarry.h"
#include "creatureaction/CreatureActionSearchFood.h"
#include "creatureaction/CreatureActionSearchGroundTileToClaim.h"
#include "creatureaction/CreatureActionSearchJob.h"
#include "creatureaction/CreatureActionSearchTileToDig.h"
#include "creatureaction/CreatureActionSearchWallTileToClaim.h"
#include "creatureaction/CreatureActionSleep.h"
#include "creatureaction/CreatureActionStealFreeGold.h"
#include "creatureaction/CreatureActionWalkToTile.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "spells/Spell.h"
#include "spells/SpellType.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>

namespace
{
//! Most action passes of one creature turn.
constexpr int32_t MAX_ACTION_PASSES = 20;

//! A call-to-war banner nearer than this many path tiles does not call the creature.
constexpr std::size_t CALL_TO_WAR_MIN_PATH = 5;
}

// Defined here, where CreatureAction.h is included: deleting through a merely forward-declared
// type would be undefined if that type has a destructor of its own.
void CreatureActionDeleter::operator()(CreatureAction* action) const
{
    delete action;
}

// ---- the stack ----

void Creature::pushAction(CreatureActionPtr&& action)
{
    // Nulls are turned away here because the scans and the passes call through each entry without
    // a check of their own.
    if (!action)
        return;
    // The type is read before the move below, which leaves the parameter empty.
    const CreatureActionType type = action->getType();
    // Each type is recorded once, and popAction does not take it out again. This lets
    // decideNextAction pass over an action that was pushed and popped earlier in the same turn.
    if (std::find(mActionTypesTried.begin(), mActionTypesTried.end(), type) == mActionTypesTried.end())
        mActionTypesTried.push_back(type);
    mActions.push_back(std::move(action));
}

void Creature::popAction()
{
    if (mActions.empty())
    {
        BD_LOG_ERR("name=" + logText(getName()) + ", trying to pop empty action list");
        return;
    }
    // Off the stack first, then destroyed: a destructor that looks at the stack (or pushes
    // onto it) sees it without the action.
    CreatureActionPtr top = std::move(mActions.back());
    mActions.pop_back();
    top.reset();
}

// Looks through the whole stack, not only its top, so an action waiting beneath a walk is found as
// well.
bool Creature::isActionInList(CreatureActionType action) const
{
    for (const CreatureActionPtr& act : mActions)
    {
        if (act->getType() == action)
            return true;
    }
    return false;
}

// Reads the record made by pushAction rather than the stack: a popped action still counts as tried
// until runActionPasses clears the record.
bool Creature::isActionTriedThisTurn(CreatureActionType action) const
{
    return std::find(mActionTypesTried.begin(), mActionTypesTried.end(), action) != mActionTypesTried.end();
}

// Joins the flags of every stacked action with a bitwise or, so a waiting action keeps its flags
// in force. An empty stack gives 0.
uint32_t Creature::getActionsStatusFlags() const
{
    uint32_t flags = 0;
    for (const CreatureActionPtr& act : mActions)
        flags |= act->getCreatureStatusFlags();
    return flags;
}

// Runs the top action over and over while it answers true, and asks decideNextAction whenever the
// stack is empty. For an idle worker, pass 1 may push a search, pass 2 runs it, and a false from
// that step ends the turn.
void Creature::runActionPasses()
{
    // Starts a new turn's record. Actions still stacked from an earlier turn are not in it unless
    // their type is pushed again.
    mActionTypesTried.clear();
    int32_t passes = 0;
    bool again = true;
    // The cap ends a turn in which steps keep answering true. Passes that only decide on an action
    // count toward it too.
    while (again && passes < MAX_ACTION_PASSES)
    {
        ++passes;
        if (mActions.empty())
        {
            again = decideNextAction();
            BD_LOG_TRIVIAL("creature=" + logText(getName()) + " action queue empty, defaulting to idle, result="
                           + (again ? "1" : "0"));
            continue;
        }
        // Kept in a local because the log line after the step needs the type, and the action may
        // be gone by then.
        const CreatureActionType type = mActions.back()->getType();
        // The callable is made, called and dropped within the pass: the step may delete the
        // action, and nothing here touches it afterwards.
        {
            std::function<bool()> step = mActions.back()->action();
            again = step();
        }
        BD_LOG_TRIVIAL("creature=" + logText(getName()) + " trying action=" + CreatureAction::typeToString(type)
                       + ", result=" + (again ? "1" : "0"));
    }

    // Counted once per turn, after the passes. Only the action left on top gains an active turn,
    // while all stacked ones gain a turn of age, including those pushed during this turn.
    if (!mActions.empty())
        mActions.back()->increaseNbTurnsActive();
    for (CreatureActionPtr& act : mActions)
        act->increaseNbTurns();

    if (passes >= MAX_ACTION_PASSES)
    {
        BD_LOG_INF("> 20 loops in Creature::doUpkeep name:" + logText(getName()) + " seat id: "
                   + Helper::toString(mSeat != nullptr ? mSeat->getId() : -1) + ". Breaking out..");
    }
}

// ---- stop-and-push orders ----

void Creature::goToSleep()
{
    // The old walk and the old actions go first and the push comes last, so the clearing cannot
    // take the new action away with them.
    clearDestinations(EntityAnimation::idleAnim, true, true);
    clearActionQueue();
    pushAction(std::make_unique<CreatureActionSleep>(*this));
}

// Keeps the same order as goToSleep: clear the walk, clear the stack, then push.
void Creature::leaveDungeon()
{
    clearDestinations(EntityAnimation::idleAnim, true, true);
    clearActionQueue();
    pushAction(std::make_unique<CreatureActionLeaveDungeon>(*this));
}

// ---- walking ----

bool Creature::setDestination(Tile* tile)
{
    // A null tile is an expected input: decideNextAction passes one when its draws found no
    // target, and relies on the false.
    if (tile == nullptr)
        return false;
    Tile* posTile = getPositionTile();
    if (posTile == nullptr)
        return false;

    // The path becomes the walk path, then the walking action goes on top of whatever asked for
    // the walk. That one waits beneath and is on top again once the walk is popped. True means
    // that the walk was pushed; the length of the path is not checked here.
    std::list<Tile*> path = getGameMap()->pathFromEntity(this, tile, false);
    std::vector<Ogre::Vector2> positions;
    tilePathToPositions(path, positions, true);
    setWalkPath(EntityAnimation::walkAnim, EntityAnimation::idleAnim, true, true, positions, false);
    pushAction(std::make_unique<CreatureActionWalkToTile>(*this));
    return true;
}

// Works like setDestination, but adds one last point off the stand tile's centre and pushes the
// parking action in place of the plain walk.
bool Creature::setDestinationNextToTile(Tile* tileToDig, Tile* tileToStand)
{
    if (tileToDig == nullptr || tileToStand == nullptr)
        return false;
    Tile* posTile = getPositionTile();
    if (posTile == nullptr)
        return false;

    std::list<Tile*> path = getGameMap()->pathFromEntity(this, tileToStand, false);
    std::vector<Ogre::Vector2> positions;
    tilePathToPositions(path, positions, true);
    // Stop 40 % of the way from the stand tile's centre toward the tile to dig.
    const float standX = static_cast<float>(tileToStand->getX());
    const float standY = static_cast<float>(tileToStand->getY());
    const float digX = static_cast<float>(tileToDig->getX());
    const float digY = static_cast<float>(tileToDig->getY());
    // Added after the path's own points, so it is reached last. Standing at (10, 5) to dig (11, 5)
    // gives 10 + 0.4 * 1, so the creature stops at (10.4, 5).
    positions.emplace_back(standX + 0.4f * (digX - standX), standY + 0.4f * (digY - standY));
    setWalkPath(EntityAnimation::walkAnim, EntityAnimation::idleAnim, true, true, positions, false);
    pushAction(std::make_unique<CreatureActionParkToTile>(*this));
    return true;
}

// Gives each reachable tile in sight the same chance, unlike the random walk of decideNextAction,
// which weighs near against far.
void Creature::setRandomDestinationInSight(const std::string& /*animation*/)
{
    Tile* posTile = getPositionTile();
    if (posTile == nullptr)
        return;
    std::vector<Tile*> reachable;
    for (Tile* tile : getTilesWithinSightRadius())
    {
        if (getGameMap()->pathExists(this, posTile, tile))
            reachable.push_back(tile);
    }
    if (reachable.empty())
        return;
    // The empty check above matters here: with no tiles the range would run from 0 to -1.
    const int32_t index = Random::uniformInt(0, static_cast<int32_t>(reachable.size()) - 1);
    setDestination(reachable[static_cast<std::size_t>(index)]);
}

// ---- the idle decision ----

bool Creature::decideNextAction()
{
    // Tries the choices from top to bottom and takes the first that applies, so their order is
    // their priority. The result goes to runActionPasses: true asks for another pass, which runs a
    // newly pushed action at once, and false ends the turn's passes because a walk has been set
    // up.
    setAnimationState(EntityAnimation::idleAnim, true, Ogre::Vector3::ZERO, true);

    // Workers follow their player's preferences, while others first ask for their fee if both it
    // and the seat's gold are at least 1. When neither branch pushes anything, both kinds go on to
    // the call to war.
    const bool worker = isWorker();
    if (worker)
    {
        Player* player = (mSeat != nullptr) ? mSeat->getPlayer() : nullptr;
        if (player != nullptr)
        {
            for (CreatureActionType type : player->getWorkerPreferredActions(this))
            {
                // A search already tried this turn is passed over, so the next preference gets its
                // chance instead of the same search repeating until the cap.
                if (isActionTriedThisTurn(type))
                    continue;
                switch (type)
                {
                    case CreatureActionType::searchTileToDig:
                        pushAction(std::make_unique<CreatureActionSearchTileToDig>(*this, false));
                        return true;
                    case CreatureActionType::searchGroundTileToClaim:
                        pushAction(std::make_unique<CreatureActionSearchGroundTileToClaim>(*this, false));
                        return true;
                    case CreatureActionType::searchWallTileToClaim:
                        pushAction(std::make_unique<CreatureActionSearchWallTileToClaim>(*this, false));
                        return true;
                    case CreatureActionType::searchEntityToCarry:
                        pushAction(std::make_unique<CreatureActionSearchEntityToCarry>(*this, false));
                        return true;
                    default:
                        BD_LOG_ERR("name=" + logText(getName()) + ", unexpected worker action="
                                   + CreatureAction::typeToString(type));
                        // Leaves only the switch; the loop goes on with the next preference.
                        break;
                }
            }
        }
    }
    else if (!isActionTriedThisTurn(CreatureActionType::getFee) && mGoldFee >= 1 && mSeat != nullptr
        && mSeat->getGold() >= 1)
    {
        // As the job search's needs: a keeper without gold cannot pay, and the creature goes on
        // with its other needs and work rather than ask again each turn.
        pushAction(std::make_unique<CreatureActionGetFee>(*this));
        return true;
    }

    Tile* posTile = getPositionTile();
    GameMap* gameMap = getGameMap();

    // A call to war of the creature's seat calls it unless it stands near the banner already.
    if (posTile != nullptr && mSeat != nullptr)
    {
        // Only spells that are on the map and can be reached from here are candidates, so the draw
        // below cannot pick an unreachable banner.
        std::vector<Tile*> banners;
        for (Spell* spell : gameMap->getSpellsBySeatAndType(mSeat, SpellType::callToWar))
        {
            if (!spell->getIsOnMap())
                continue;
            Tile* spellTile = spell->getPositionTile();
            if (spellTile == nullptr || !gameMap->pathExists(this, posTile, spellTile))
                continue;
            banners.push_back(spellTile);
        }
        if (!banners.empty())
        {
            const int32_t index = Random::uniformInt(0, static_cast<int32_t>(banners.size()) - 1);
            std::list<Tile*> path
                = gameMap->pathFromEntity(this, banners[static_cast<std::size_t>(index)], false);
            // Only the drawn banner is measured. A path of 5 tiles calls the creature; one of 4
            // lets it go on to its needs and the random walk, even if another banner is farther
            // off.
            if (path.size() >= CALL_TO_WAR_MIN_PATH)
            {
                std::vector<Ogre::Vector2> positions;
                tilePathToPositions(path, positions, true);
                setWalkPath(EntityAnimation::walkAnim, EntityAnimation::idleAnim, true, true, positions, false);
                pushAction(std::make_unique<CreatureActionGoCallToWar>(*this));
                // False ends this turn's passes, so the action just pushed gets its first step in
                // a later turn.
                return false;
            }
        }
    }

    // In each condition the random draw stands last, so it is made only when the tests before it
    // pass. Moving it forward would change how many numbers are drawn, and with them the later
    // outcomes.
    if (!worker)
    {
        if (!isActionTriedThisTurn(CreatureActionType::findHome) && mHomeTile == nullptr
            && Random::uniformDouble(0.0, 1.0) < 0.5)
        {
            pushAction(std::make_unique<CreatureActionFindHome>(*this, false));
            return true;
        }
        // The threshold is drawn anew each time, which makes tiredness gradual: a wakefulness of
        // 15 is always below it, 25 about half the time, and 35 never.
        if (!isActionTriedThisTurn(CreatureActionType::sleep) && mHomeTile != nullptr
            && mWakefulness < Random::uniformDouble(20.0, 30.0))
        {
            pushAction(std::make_unique<CreatureActionSleep>(*this));
            return true;
        }
        // Mirrors the sleep test with a rising value: a hunger of 60 never passes, 75 passes about
        // half the time, and 85 always does.
        if (!isActionTriedThisTurn(CreatureActionType::searchFood) && mHunger > Random::uniformDouble(70.0, 80.0))
        {
            pushAction(std::make_unique<CreatureActionSearchFood>(*this, false));
            return true;
        }
        // With both ends included, as the index draws here need, 9 and 10 pass: 2 values of 11,
        // about 18 %.
        if (!isActionTriedThisTurn(CreatureActionType::stealFreeGold) && Random::uniformInt(0, 10) > 8)
        {
            pushAction(std::make_unique<CreatureActionStealFreeGold>(*this));
            return true;
        }
        if (!isActionTriedThisTurn(CreatureActionType::searchJob) && Random::uniformDouble(0.0, 1.0) < 0.4)
        {
            pushAction(std::make_unique<CreatureActionSearchJob>(*this, false));
            return true;
        }
    }

    // Random walk. The tiles in sight the creature can reach, nearest first, are listed only
    // when a draw needs them: the draws are the same in number and order either way.
    static thread_local std::vector<Tile*> reachable;
    // The list above is static and still holds the previous call's tiles on entry. This flag is
    // local, so the first use in each call clears and refills the list, and later uses share the
    // result.
    bool listed = false;
    const GameMap::Reach reach(*gameMap, this, posTile);
    auto listReachable = [&]() -> std::size_t {
        if (!listed)
        {
            listed = true;
            reachable.clear();
            if (posTile != nullptr)
            {
                // The colours turn most places away before their tile is read.
                const SightTiles disc = getTilesWithinSightRadius();
                // Tiles are added in the order in which the places are visited. The draws below
                // treat a low index as near and a high one as far, so that order must be kept.
                disc.forEachPlace([&](int32_t x, int32_t y) {
                    if (!reach.mayReachAt(x, y))
                        return;
                    Tile* tile = gameMap->getTile(x, y);
                    if (tile != nullptr && reach.toTileAt(x, y, tile))
                        reachable.push_back(tile);
                });
            }
        }
        return reachable.size();
    };
    Tile* dest = nullptr;
    if (worker)
    {
        const std::size_t n = listReachable();
        if (n > 0)
        {
            // Workers draw from the farther half: 10 tiles give indexes 5 to 9, and a single tile
            // gives 0 to 0.
            const int32_t index = Random::uniformInt(static_cast<int32_t>(n / 2), static_cast<int32_t>(n) - 1);
            dest = reachable[static_cast<std::size_t>(index)];
        }
    }
    else if (Random::uniformDouble(0.0, 1.0) >= 0.7)
    {
        // Explore nearby.
        const std::size_t n = listReachable();
        if (n > 0)
        {
            // Picks from the nearer part of the list: with 20 tiles and a draw of 0.25 the index
            // is 5. The min keeps the index inside the list.
            const double v = Random::uniformDouble(0.1, 0.3);
            dest = reachable[std::min(n - 1, static_cast<std::size_t>(v * static_cast<double>(n)))];
        }
    }
    else
    {
        // Join a worker, or wander far.
        for (GameEntity* ally : getReachableAllies())
        {
            if (ally->getObjectType() == GameEntityType::creature && static_cast<Creature*>(ally)->isWorker())
            {
                Creature* allyWorker = static_cast<Creature*>(ally);
                Tile* allyTile = allyWorker->getPositionTile();
                // An ally looked at earlier in the loop may have left a far tile here. It is
                // dropped so that a worker without a position, or a spot off the map, leaves no
                // target.
                dest = nullptr;
                if (allyTile == nullptr)
                    break;
                // The whole stack is searched, so a worker walking to its dig still counts as
                // digging and is followed more closely.
                const double spread = allyWorker->isActionInList(CreatureActionType::digTile) ? 3.0 : 8.0;
                const double g1 = Random::normalDouble();
                const double g2 = Random::normalDouble();
                // For a digging worker at x 20, a draw of -0.5 gives 18.5, which the cast cuts to
                // 18. It cuts toward zero, so -0.4 becomes 0 and is still on the map.
                const int32_t x = static_cast<int32_t>(allyTile->getX() + g1 * spread);
                const int32_t y = static_cast<int32_t>(allyTile->getY() + g2 * spread);
                if (x >= 0 && x < gameMap->getMapSizeX() && y >= 0 && y < gameMap->getMapSizeY())
                    dest = gameMap->getTile(x, y);
                break;
            }
            const std::size_t n = listReachable();
            if (n > 0)
            {
                // Picks from the farther part: with 11 tiles and a draw of 0.65 the index is 6.
                // Scaling by n - 1 keeps it within the list, and a single tile gives 0.
                const double w = Random::uniformDouble(0.6, 0.8);
                dest = reachable[static_cast<std::size_t>(w * static_cast<double>(n - 1))];
            }
        }
    }
    // The result is turned round: a walk that was pushed ends the passes, while a missing target
    // returns true, so the next pass finds the stack empty and decides again with fresh draws, up
    // to the cap.
    return !setDestination(dest);
}
