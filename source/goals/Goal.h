#ifndef BD_GOAL_H
#define BD_GOAL_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class GameMap;
class Seat;

//! An objective of the level's [Goals] section. One goal object is shared by every seat and
//! holds no per-seat state: it is evaluated for a given seat and map. A goal may carry
//! sub-goals that a seat receives when it meets the goal (success) or fails it (failure).
class Goal
{
public:
    //! Most sub-goals one block may announce; a larger count refuses the goal entry.
    static constexpr uint32_t MAX_SUB_GOALS = 64;
    //! Deepest nesting of sub-goal blocks read from a level.
    static constexpr uint32_t MAX_DEPTH = 16;

    Goal(const std::string& name, const std::string& arguments);
    virtual ~Goal();

    Goal(const Goal&) = delete;
    Goal& operator=(const Goal&) = delete;

    virtual bool isMet(const Seat& seat, const GameMap& gameMap) const = 0;
    virtual std::string getDescription(const Seat& seat) const = 0;
    virtual std::string getSuccessMessage(const Seat& seat) const = 0;
    virtual std::string getFailedMessage(const Seat& seat) const = 0;
    virtual void doSuccessAction() {}
    virtual bool isVisible() const { return true; }
    virtual bool isUnmet(const Seat& seat, const GameMap& gameMap) const { return !isMet(seat, gameMap); }
    virtual bool isFailed(const Seat& /*seat*/, const GameMap& /*gameMap*/) const { return false; }

    const std::string& getName() const { return mName; }
    const std::string& getArguments() const { return mArguments; }

    void addSuccessSubGoal(Goal* goal);
    void addFailSubGoal(Goal* goal);
    Goal* getSuccessSubGoal(uint32_t index) const;
    Goal* getFailSubGoal(uint32_t index) const;
    uint32_t numSuccessSubGoals() const { return static_cast<uint32_t>(mSuccessSubGoals.size()); }
    uint32_t numFailSubGoals() const { return static_cast<uint32_t>(mFailSubGoals.size()); }

    //! The column comment of the [Goals] section.
    static std::string getFormat();

    //! Reads the rest of the goal's line and its sub-goal blocks; null for an unknown keyword
    //! or a broken sub-goal block (the stream is then marked failed when the block could not
    //! be read at all).
    static Goal* instantiateFromStream(const std::string& goalName, std::istream& is);
    //! Writes the goal's line and its sub-goal blocks.
    static std::ostream& exportToStream(std::ostream& os, const Goal& goal);

private:
    static Goal* instantiateFromStream(const std::string& goalName, std::istream& is, uint32_t depth);
    static Goal* makeGoal(const std::string& goalName, const std::string& arguments);
    //! Reads count entries of a block after its count.
    static bool readSubGoals(std::istream& is, uint32_t count, uint32_t depth, std::vector<Goal*>& goals);

    std::string mName;
    std::string mArguments;
    std::vector<Goal*> mSuccessSubGoals;
    std::vector<Goal*> mFailSubGoals;
};

//! Every creature, dungeon temple and portal on the map belongs to a seat of the seat's team.
class GoalKillAllEnemies : public Goal
{
public:
    GoalKillAllEnemies(const std::string& name, const std::string& arguments);
    bool isMet(const Seat& seat, const GameMap& gameMap) const override;
    std::string getDescription(const Seat& seat) const override;
    std::string getSuccessMessage(const Seat& seat) const override;
    std::string getFailedMessage(const Seat& seat) const override;
};

//! The creature of the given name exists and is alive.
class GoalProtectCreature : public Goal
{
public:
    GoalProtectCreature(const std::string& name, const std::string& arguments);
    bool isMet(const Seat& seat, const GameMap& gameMap) const override;
    std::string getDescription(const Seat& seat) const override;
    std::string getSuccessMessage(const Seat& seat) const override;
    std::string getFailedMessage(const Seat& seat) const override;
    const std::string& getCreatureName() const { return mCreatureName; }

private:
    std::string mCreatureName;
};

//! The seat has claimed at least N tiles (unsigned comparison).
class GoalClaimNTiles : public Goal
{
public:
    GoalClaimNTiles(const std::string& name, const std::string& arguments);
    bool isMet(const Seat& seat, const GameMap& gameMap) const override;
    std::string getDescription(const Seat& seat) const override;
    std::string getSuccessMessage(const Seat& seat) const override;
    std::string getFailedMessage(const Seat& seat) const override;
    uint32_t getNumberOfTiles() const { return mNumberOfTiles; }

private:
    uint32_t mNumberOfTiles;
};

//! The seat has mined at least N gold (signed comparison).
class GoalMineNGold : public Goal
{
public:
    GoalMineNGold(const std::string& name, const std::string& arguments);
    bool isMet(const Seat& seat, const GameMap& gameMap) const override;
    std::string getDescription(const Seat& seat) const override;
    std::string getSuccessMessage(const Seat& seat) const override;
    std::string getFailedMessage(const Seat& seat) const override;
    int32_t getGoldToMine() const { return mGoldToMine; }

private:
    int32_t mGoldToMine;
};

//! The seat owns a dungeon temple; once lost the goal is failed for good.
class GoalProtectDungeonTemple : public Goal
{
public:
    GoalProtectDungeonTemple(const std::string& name, const std::string& arguments);
    bool isMet(const Seat& seat, const GameMap& gameMap) const override;
    std::string getDescription(const Seat& seat) const override;
    std::string getSuccessMessage(const Seat& seat) const override;
    std::string getFailedMessage(const Seat& seat) const override;
    bool isUnmet(const Seat& seat, const GameMap& gameMap) const override;
    bool isFailed(const Seat& seat, const GameMap& gameMap) const override;
};

#endif // BD_GOAL_H
