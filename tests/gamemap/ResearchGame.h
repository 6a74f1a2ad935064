#ifndef BD_RESEARCHGAME_H
#define BD_RESEARCHGAME_H

// A keeper's first research, played headless as a player plays it: next to its dungeon the
// keeper digs out ground for a library of 3 x 3 with floor all round (so that it has one active
// spot, its middle), a dormitory and a hatchery, builds each room through the server's placing
// step once its ground is claimed and paid for (the library first, or last at a later turn), and
// queues one skill at the start. Used by the research test and the research bench (turns on every skirmish level).

#include "game/SkillType.h"

#include <cstdint>
#include <string>

class CreatureDefinition;

namespace ResearchGame
{
struct Plan
{
    std::string mLevelPath;
    uint32_t mSeed = 1;
    int32_t mMaxTurns = 4000;
    SkillType mSkill = SkillType::roomWorkshop;
    //! The played seat's faction; empty for the level's (the first faction where it lets the
    //! players choose).
    std::string mFaction;
    //! The other seats: computer keepers when true, keepers that do nothing otherwise.
    bool mComputerOpponents = false;
    //! The sizes of the dormitory and the hatchery, in tiles.
    int32_t mDormitoryWidth = 3;
    int32_t mDormitoryHeight = 2;
    int32_t mHatcheryWidth = 3;
    int32_t mHatcheryHeight = 2;
    //! The keeper also digs out the gold vein nearest to its temple, to pay for its rooms.
    bool mDigGold = false;
    //! From 1 on, the keeper digs out the whole block at the start, builds the dormitory and
    //! the hatchery first and the library only at this turn (a library built a while into
    //! the game, when the portal may have filled the seat's places with fighters). Its
    //! treasury is topped up to the library's price then, as a player would have mined it.
    int32_t mLibraryTurn = 0;
    //! The game ends once a creature takes the library's place.
    bool mStopAtFirstReader = false;
};

//! Turns are the game's turn numbers; -1 where it never happened.
struct Outcome
{
    //! Why the keeper could not play its part; empty when it could.
    std::string mProblem;
    int32_t mSeatId = -1;
    std::string mFaction;
    int32_t mDormitoryBuilt = -1;
    int32_t mHatcheryBuilt = -1;
    int32_t mLibraryBuilt = -1;
    //! The library's active spots when it was built.
    int32_t mLibrarySpots = -1;
    //! The seat's fighters and its limit of fighters when the library was built.
    int32_t mFightersAtLibrary = -1;
    int32_t mFighterLimitAtLibrary = -1;
    //! The first creature of a class that works in a library came.
    int32_t mResearcherCame = -1;
    //! A creature first took a place in the library, and its class.
    int32_t mFirstReader = -1;
    std::string mReaderClass;
    //! The queued skill was done.
    int32_t mDone = -1;
};

//! Whether creatures of the class work in a library (a fighter class with a liking for it and an
//! efficiency there).
bool worksInLibrary(const CreatureDefinition* def);

//! Plays the game up to the skill's completion or the plan's last turn.
Outcome play(const Plan& plan);

//! One line of the outcome's turns, for a test's message or the bench's table.
std::string describe(const Outcome& outcome);
}

#endif // BD_RESEARCHGAME_H
