/*
 * Reads, writes and judges the goals of a level. Text becomes a tree: instantiateFromStream takes
 * one goal's line, then its optional blocks of success and failure sub-goals, calling itself
 * through readSubGoals for nested entries, and makeGoal picks the class by keyword. exportGoal
 * walks the tree back into the same text, so the two must change together. A goal owns its
 * sub-goals and is evaluated without changing: isMet, isUnmet and isFailed work from the seat and
 * map passed in.
 */
#include "goals/Goal.h"

#include "entities/Creature.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <locale>
#include <ostream>
#include <sstream>

namespace
{
//! The decimal integer at the start of the text (leading blanks and a sign allowed); 0 when
//! the text does not start with a number that fits.
int32_t leadingInteger(const std::string& text)
{
    std::istringstream is(text);
    // The classic locale keeps a level's numbers readable the same way whatever global locale the
    // program runs under.
    is.imbue(std::locale::classic());
    int32_t value = 0;
    // Reading stops at the first character that is no digit, so "12abc" gives 12. A number too
    // large for 32 bits, such as "99999999999", fails the extraction and gives 0.
    if (!(is >> value))
        return 0;
    return value;
}

//! Writes one entry; closeFailBlock asks for an explicit failure block even when the goal has
//! none, because the line after the entry is its parent's failure block and must not be read
//! as the entry's own.
void exportGoal(std::ostream& os, const Goal& goal, bool closeFailBlock)
{
    // The word "nullptr" stands for empty arguments; instantiateFromStream turns it back into an
    // empty string.
    os << goal.getName() << "\t" << (goal.getArguments().empty() ? std::string("nullptr") : goal.getArguments())
       << "\n";

    // Example: goal P has success sub-goal A and failure sub-goal B. The lines are P, "+ 1", A, "-
    // 0", "- 1", B. Without the "- 0", the reader would take "- 1" as A's failure block and B
    // would hang under A instead of P.
    const bool writeFailBlock = goal.numFailSubGoals() > 0 || closeFailBlock;
    if (goal.numSuccessSubGoals() > 0)
    {
        os << "+ " << goal.numSuccessSubGoals() << "\n";
        for (uint32_t i = 0; i < goal.numSuccessSubGoals(); ++i)
        {
            // Only the last entry is directly followed by this goal's failure block.
            bool isLast = i + 1 == goal.numSuccessSubGoals();
            exportGoal(os, *goal.getSuccessSubGoal(i), writeFailBlock && isLast);
        }
    }
    if (writeFailBlock)
    {
        os << "- " << goal.numFailSubGoals() << "\n";
        for (uint32_t i = 0; i < goal.numFailSubGoals(); ++i)
        {
            // The last entry is followed by whatever follows this goal: close it when this
            // goal had to close its own block.
            bool isLast = i + 1 == goal.numFailSubGoals();
            exportGoal(os, *goal.getFailSubGoal(i), closeFailBlock && isLast);
        }
    }
}

//! The next non-blank character, without taking it; EOF when there is none.
int peekNextNonBlank(std::istream& is)
{
    while (true)
    {
        // Peeking leaves a character that is not the expected sign in the stream, so it can still
        // be read as the start of the next goal's name. EOF matches none of the blanks and so ends
        // the loop.
        int c = is.peek();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        {
            is.get();
            continue;
        }
        return c;
    }
}
} // namespace

Goal::Goal(const std::string& name, const std::string& arguments) :
    mName(name),
    mArguments(arguments)
{
    BD_LOG_INF("Adding goal " + logText(mName));
}

// Deleting the direct sub-goals frees the whole tree, since each of them does the same. A goal
// must therefore sit in one list only, and pointers got from the getters are valid only as long as
// the parent.
Goal::~Goal()
{
    for (Goal* goal : mSuccessSubGoals)
        delete goal;
    for (Goal* goal : mFailSubGoals)
        delete goal;
}

// Takes ownership of the goal. It must not be null, because exportGoal dereferences each entry.
void Goal::addSuccessSubGoal(Goal* goal)
{
    mSuccessSubGoals.push_back(goal);
}

// Same ownership and non-null rule as addSuccessSubGoal.
void Goal::addFailSubGoal(Goal* goal)
{
    mFailSubGoals.push_back(goal);
}

// An index past the end gives null. The parent keeps ownership of the goal returned.
Goal* Goal::getSuccessSubGoal(uint32_t index) const
{
    return index < mSuccessSubGoals.size() ? mSuccessSubGoals[index] : nullptr;
}

Goal* Goal::getFailSubGoal(uint32_t index) const
{
    return index < mFailSubGoals.size() ? mFailSubGoals[index] : nullptr;
}

std::string Goal::getFormat()
{
    return "goalName\targuments";
}

// The keyword must match exactly, case included. The caller owns the new goal; null means that the
// keyword is unknown. A new goal class can be read from a level only once it has a branch here.
Goal* Goal::makeGoal(const std::string& goalName, const std::string& arguments)
{
    if (goalName == "KillAllEnemies")
        return new GoalKillAllEnemies(goalName, arguments);
    if (goalName == "ProtectCreature")
        return new GoalProtectCreature(goalName, arguments);
    if (goalName == "ClaimNTiles")
        return new GoalClaimNTiles(goalName, arguments);
    if (goalName == "MineNGold")
        return new GoalMineNGold(goalName, arguments);
    if (goalName == "ProtectDungeonTemple")
        return new GoalProtectDungeonTemple(goalName, arguments);
    return nullptr;
}

// The caller has already taken the keyword from the stream, and owns the goal returned. Nesting is
// counted from 0 here.
Goal* Goal::instantiateFromStream(const std::string& goalName, std::istream& is)
{
    return instantiateFromStream(goalName, is, 0);
}

// Count is the number of entries to read, not of goals kept: 3 entries with one unknown keyword
// add 2 goals. On failure the goals already added stay in the list, and the caller must delete
// them.
bool Goal::readSubGoals(std::istream& is, uint32_t count, uint32_t depth, std::vector<Goal*>& goals)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string subGoalName;
        // This skips blanks and line ends, so indentation and empty lines between entries do not
        // matter.
        if (!(is >> subGoalName))
            return false;
        Goal* subGoal = instantiateFromStream(subGoalName, is, depth + 1);
        if (!is)
        {
            // The entry can come back as a goal although the stream has failed. It is not in the
            // list yet, so nobody else would free it.
            delete subGoal;
            return false;
        }
        // An unknown keyword gives no goal; its line and blocks are consumed all the same.
        if (subGoal != nullptr)
            goals.push_back(subGoal);
    }
    return true;
}

// The sub-goals are collected before the goal itself is made, so that an unknown keyword still
// consumes its blocks and reading goes on at the right place. Null alone does not tell an unknown
// keyword from a broken block: only the latter sets the stream's failbit here.
Goal* Goal::instantiateFromStream(const std::string& goalName, std::istream& is, uint32_t depth)
{
    std::string arguments;
    std::getline(is, arguments);
    // getline removes only the line feed, so a level saved with Windows line ends leaves a
    // carriage return that would become part of the arguments.
    if (!arguments.empty() && arguments.back() == '\r')
        arguments.pop_back();
    // Drops the tab after the keyword and other leading blanks. Blanks inside the arguments stay,
    // so a creature's name may contain spaces.
    size_t start = arguments.find_first_not_of("\n\t ");
    arguments = start == std::string::npos ? std::string() : arguments.substr(start);
    if (arguments == "nullptr")
        arguments.clear();

    std::vector<Goal*> successGoals;
    std::vector<Goal*> failGoals;
    // Until the goal exists, these two lists are the only owners of the sub-goals, so each early
    // return below has to call this first.
    auto dropAll = [&successGoals, &failGoals]() {
        for (Goal* goal : successGoals)
            delete goal;
        for (Goal* goal : failGoals)
            delete goal;
    };

    // A success block, then a failure block, each optional.
    for (char sign : {'+', '-'})
    {
        // The order is fixed: the success block is looked for first, and a "+" that comes after
        // the failure block is not read as part of this goal.
        if (peekNextNonBlank(is) != sign)
            continue;
        is.get();
        uint32_t count = 0;
        int64_t countRead = 0;
        // The count is read as a signed 64-bit number so that "-1" is seen as negative and refused
        // instead of wrapping to a huge unsigned count. 64 entries pass, 65 do not. A goal at
        // depth 15 may still have blocks, one at depth 16 may not, which bounds the recursion.
        if (!(is >> countRead) || countRead < 0 || countRead > MAX_SUB_GOALS || depth >= MAX_DEPTH)
        {
            BD_LOG_ERR("Invalid sub-goal block of goal " + logText(goalName));
            // A count that is merely out of range was read without error, so the failure is set by
            // hand. It makes the readSubGoals calls of all enclosing goals give up as well.
            is.setstate(std::ios::failbit);
            dropAll();
            return nullptr;
        }
        count = static_cast<uint32_t>(countRead);
        if (!readSubGoals(is, count, depth, sign == '+' ? successGoals : failGoals))
        {
            is.setstate(std::ios::failbit);
            dropAll();
            return nullptr;
        }
    }

    Goal* goal = makeGoal(goalName, arguments);
    if (goal == nullptr)
    {
        // The sub-goals of an unknown goal go with it. The stream is not marked failed here, so
        // the parent continues with its next entry.
        dropAll();
        return nullptr;
    }
    // From here on the goal owns the sub-goals, in the order in which they were read.
    for (Goal* subGoal : successGoals)
        goal->addSuccessSubGoal(subGoal);
    for (Goal* subGoal : failGoals)
        goal->addFailSubGoal(subGoal);
    return goal;
}

std::ostream& Goal::exportToStream(std::ostream& os, const Goal& goal)
{
    // No parent's failure block follows a top-level entry, so no closing "- 0" is asked for.
    exportGoal(os, goal, false);
    return os;
}

// ---- KillAllEnemies ----------------------------------------------------------------------

GoalKillAllEnemies::GoalKillAllEnemies(const std::string& name, const std::string& arguments) :
    Goal(name, arguments)
{
}

bool GoalKillAllEnemies::isMet(const Seat& seat, const GameMap& gameMap) const
{
    // A creature without a seat belongs to no allied seat: it still stands in the way.
    for (const Creature* creature : gameMap.getCreatures())
    {
        if (!seat.isAlliedSeat(creature->getSeat()))
            return false;
    }
    // Only these two room types count; other rooms of an enemy do not hold up the goal.
    for (RoomType type : {RoomType::dungeonTemple, RoomType::portal})
    {
        for (const Room* room : gameMap.getRoomsByType(type))
        {
            if (!seat.isAlliedSeat(room->getSeat()))
                return false;
        }
    }
    // Also reached on a map without creatures, temples and portals, where the goal is met at once.
    return true;
}

std::string GoalKillAllEnemies::getDescription(const Seat& /*seat*/) const
{
    return "Kill all enemy creatures,\ntemples and portals.";
}

std::string GoalKillAllEnemies::getSuccessMessage(const Seat& /*seat*/) const
{
    return "You have killed all the enemy creatures,\ntemples and portals.";
}

std::string GoalKillAllEnemies::getFailedMessage(const Seat& /*seat*/) const
{
    return "You have failed to kill all the enemy creatures,\ntemples and portals.";
}

// ---- ProtectCreature ---------------------------------------------------------------------

GoalProtectCreature::GoalProtectCreature(const std::string& name, const std::string& arguments) :
    Goal(name, arguments),
    mCreatureName(arguments)
{
}

// The creature is looked up by name at each call instead of being kept as a pointer. One that is
// not on the map counts the same as a dead one.
bool GoalProtectCreature::isMet(const Seat& /*seat*/, const GameMap& gameMap) const
{
    const Creature* creature = gameMap.getCreature(mCreatureName);
    return creature != nullptr && creature->isAlive();
}

std::string GoalProtectCreature::getDescription(const Seat& /*seat*/) const
{
    return "Protect the creature named " + mCreatureName + ".";
}

std::string GoalProtectCreature::getSuccessMessage(const Seat& /*seat*/) const
{
    return mCreatureName + " is still alive";
}

std::string GoalProtectCreature::getFailedMessage(const Seat& /*seat*/) const
{
    return mCreatureName + " is not alive";
}

// ---- ClaimNTiles -------------------------------------------------------------------------

GoalClaimNTiles::GoalClaimNTiles(const std::string& name, const std::string& arguments) :
    Goal(name, arguments),
    mNumberOfTiles(static_cast<uint32_t>(leadingInteger(arguments)))
{
}

bool GoalClaimNTiles::isMet(const Seat& seat, const GameMap& /*gameMap*/) const
{
    // Reaching the number exactly is enough: with "20", 20 claimed tiles meet the goal. Arguments
    // that do not start with a number give 0, which is met from the start.
    return seat.mNumClaimedTiles >= mNumberOfTiles;
}

// Shows the seat's progress at the time of the call, for example "Claimed 12 of 20 tiles."
std::string GoalClaimNTiles::getDescription(const Seat& seat) const
{
    return "Claimed " + Helper::toString(static_cast<uint32_t>(seat.mNumClaimedTiles)) + " of "
        + Helper::toString(mNumberOfTiles) + " tiles.";
}

std::string GoalClaimNTiles::getSuccessMessage(const Seat& /*seat*/) const
{
    return "You have claimed more than " + Helper::toString(mNumberOfTiles) + " tiles.";
}

std::string GoalClaimNTiles::getFailedMessage(const Seat& /*seat*/) const
{
    return "You have failed to claim more than " + Helper::toString(mNumberOfTiles) + " tiles.";
}

// ---- MineNGold ---------------------------------------------------------------------------

GoalMineNGold::GoalMineNGold(const std::string& name, const std::string& arguments) :
    Goal(name, arguments),
    mGoldToMine(leadingInteger(arguments))
{
}

bool GoalMineNGold::isMet(const Seat& seat, const GameMap& /*gameMap*/) const
{
    // Both sides are signed, so a target of 0 or below is already met by a seat that has mined
    // nothing.
    return seat.getGoldMined() >= mGoldToMine;
}

std::string GoalMineNGold::getDescription(const Seat& seat) const
{
    return "Mined " + Helper::toString(static_cast<int32_t>(seat.getGoldMined())) + " of "
        + Helper::toString(mGoldToMine) + " gold coins.";
}

std::string GoalMineNGold::getSuccessMessage(const Seat& /*seat*/) const
{
    return "You have mined more than " + Helper::toString(mGoldToMine) + " gold coins.";
}

std::string GoalMineNGold::getFailedMessage(const Seat& /*seat*/) const
{
    return "You have failed to mine more than " + Helper::toString(mGoldToMine) + " gold coins.";
}

// ---- ProtectDungeonTemple ----------------------------------------------------------------

GoalProtectDungeonTemple::GoalProtectDungeonTemple(const std::string& name, const std::string& arguments) :
    Goal(name, arguments)
{
}

bool GoalProtectDungeonTemple::isMet(const Seat& seat, const GameMap& gameMap) const
{
    // Asks for temples of this very seat, whereas GoalKillAllEnemies accepts those of allied
    // seats. One temple is enough.
    return gameMap.numRoomsByTypeAndSeat(RoomType::dungeonTemple, &seat) != 0;
}

std::string GoalProtectDungeonTemple::getDescription(const Seat& /*seat*/) const
{
    return "Protect your dungeon temple.";
}

std::string GoalProtectDungeonTemple::getSuccessMessage(const Seat& /*seat*/) const
{
    return "Your dungeon temple is intact";
}

std::string GoalProtectDungeonTemple::getFailedMessage(const Seat& /*seat*/) const
{
    return "Your dungeon temple has been destroyed";
}

// The base class would report a goal that is not met as unmet. Here that state is a failure, so it
// is left to isFailed alone.
bool GoalProtectDungeonTemple::isUnmet(const Seat& /*seat*/, const GameMap& /*gameMap*/) const
{
    return false;
}

// The exact opposite of isMet, with nothing remembered between calls. A seat without a temple
// fails whether it lost one or never had one.
bool GoalProtectDungeonTemple::isFailed(const Seat& seat, const GameMap& gameMap) const
{
    return !isMet(seat, gameMap);
}
