// The turn at which a keeper's first research is done on each skirmish level: the keeper of the
// level's human seat digs out and builds a library of 3 x 3 in the open, a dormitory and a
// hatchery of 3 x 2, and queues the Workshop at the start (tests/gamemap/ResearchGame.h); the
// other seats do nothing, or are computer keepers with --computer-opponents. Other sizes of the
// dormitory and the hatchery, a keeper that also digs the nearest gold, and a library built only
// at a later turn (--library-turn: the dormitory and the hatchery first), on request. One line
// a level, faction and seed. With --computer-keepers every seat is a computer keeper instead: when
// each builds its first library, draws a class that researches, and finishes its first skill.
// Run by hand:
// ./build/bench/bench_research [--turns N] [--seeds N] [--faction NAME]... [--computer-opponents]
//     [--dormitory WxH] [--hatchery WxH] [--dig-gold] [--library-turn N] [--computer-keepers] [LEVEL]...
#include "HeadlessGame.h"
#include "ResearchGame.h"

#include "TestSupport.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/Helper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
std::string turnText(int32_t turn)
{
    return turn < 0 ? std::string("never") : std::to_string(turn);
}

//! Every seat a computer keeper: per seat, when its first dormitory, hatchery and library were
//! built (the library's active spots and the seat's fighters then), when its fighters first
//! filled its places, when a class that researches first came, when its first skill was done.
void playKeepers(const std::string& level, uint32_t seed, int32_t turns)
{
    HeadlessGame::Server server;
    if (!server.startGame(level, seed))
    {
        std::printf("cannot start %s\n", level.c_str());
        return;
    }
    GameMap& map = server.map();
    struct SeatTurns
    {
        int32_t mDormitory = -1;
        int32_t mHatchery = -1;
        int32_t mFull = -1;
        int32_t mLibrary = -1;
        int32_t mSpots = -1;
        int32_t mFighters = -1;
        int32_t mLimit = -1;
        int32_t mResearcher = -1;
        int32_t mFirstSkill = -1;
        size_t mDoneAtStart = 0;
    };
    std::map<int32_t, SeatTurns> seats;
    for (const Seat* seat : map.getSeats())
        if (seat->getId() != 0)
            seats[seat->getId()].mDoneAtStart = seat->getSkillDone().size();
    for (int32_t turn = 1; turn <= turns; ++turn)
    {
        server.playTurn();
        for (Seat* seat : map.getSeats())
        {
            if (seat->getId() == 0)
                continue;
            SeatTurns& at = seats[seat->getId()];
            if (at.mDormitory == -1 && map.numRoomsByTypeAndSeat(RoomType::dormitory, seat) > 0)
                at.mDormitory = turn;
            if (at.mHatchery == -1 && map.numRoomsByTypeAndSeat(RoomType::hatchery, seat) > 0)
                at.mHatchery = turn;
            if (at.mFull == -1 && seat->mNumCreaturesFightersMax > 0
                && seat->mNumCreaturesFighters >= seat->mNumCreaturesFightersMax)
                at.mFull = turn;
            std::vector<Room*> libraries = map.getRoomsByTypeAndSeat(RoomType::library, seat);
            if (at.mLibrary == -1 && !libraries.empty())
            {
                at.mLibrary = turn;
                at.mSpots = libraries.front()->getNumActiveSpots();
                at.mFighters = seat->mNumCreaturesFighters;
                at.mLimit = seat->mNumCreaturesFightersMax;
            }
            if (at.mResearcher == -1)
                for (const Creature* creature : map.getCreaturesBySeat(seat))
                    if (ResearchGame::worksInLibrary(creature->getDefinition()))
                        at.mResearcher = turn;
            if (at.mFirstSkill == -1 && seat->getSkillDone().size() > at.mDoneAtStart)
                at.mFirstSkill = turn;
        }
    }
    const std::string name = level.substr(level.find_last_of('/') + 1);
    for (const auto& entry : seats)
    {
        const Seat* seat = map.getSeatById(entry.first);
        std::printf("%-20s seed %u  seat %d (%s, computer keeper): places full %s, dormitory %s, hatchery %s, "
                    "library %s (%d active spots, fighters %d/%d), a class that researches came %s, first skill "
                    "done %s, research points %d\n",
            name.c_str(), seed, entry.first, seat->getFaction().c_str(), turnText(entry.second.mFull).c_str(),
            turnText(entry.second.mDormitory).c_str(), turnText(entry.second.mHatchery).c_str(),
            turnText(entry.second.mLibrary).c_str(),
            entry.second.mSpots, entry.second.mFighters, entry.second.mLimit, turnText(entry.second.mResearcher).c_str(),
            turnText(entry.second.mFirstSkill).c_str(), seat->getResearchPoints());
    }
    std::fflush(stdout);
}
}

int main(int argc, char** argv)
{
    int32_t turns = 4000;
    uint32_t seeds = 3;
    bool computerOpponents = false;
    bool digGold = false;
    bool keepers = false;
    int32_t libraryTurn = 0;
    int32_t dormitory[2] = {3, 2};
    int32_t hatchery[2] = {3, 2};
    auto readSize = [](const char* text, int32_t* size) {
        return std::sscanf(text, "%dx%d", &size[0], &size[1]) == 2 && size[0] >= 1 && size[1] >= 1 && size[0] <= 16
            && size[1] <= 16;
    };
    std::vector<std::string> factions;
    std::vector<std::string> levels;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--turns") == 0 && i + 1 < argc)
            turns = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc)
            seeds = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--faction") == 0 && i + 1 < argc)
            factions.emplace_back(argv[++i]);
        else if (std::strcmp(argv[i], "--computer-opponents") == 0)
            computerOpponents = true;
        else if (std::strcmp(argv[i], "--dig-gold") == 0)
            digGold = true;
        else if (std::strcmp(argv[i], "--library-turn") == 0 && i + 1 < argc)
            libraryTurn = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--computer-keepers") == 0)
            keepers = true;
        else if (std::strcmp(argv[i], "--dormitory") == 0 && i + 1 < argc && readSize(argv[i + 1], dormitory))
            ++i;
        else if (std::strcmp(argv[i], "--hatchery") == 0 && i + 1 < argc && readSize(argv[i + 1], hatchery))
            ++i;
        else if (argv[i][0] != '-')
            levels.emplace_back(argv[i]);
        else
        {
            std::fprintf(stderr,
                "usage: %s [--turns N] [--seeds N] [--faction NAME]... [--computer-opponents] [--dormitory WxH]\n"
                "       [--hatchery WxH] [--dig-gold] [--library-turn N] [--computer-keepers] [LEVEL]...\n",
                argv[0]);
            return 2;
        }
    }
    if (levels.empty())
    {
        Helper::listFilesWithExtension(std::string(BD_DATA_DIR) + "levels/skirmish/", levels, ".level");
        std::sort(levels.begin(), levels.end());
    }
    if (factions.empty())
        factions.emplace_back(); // the level's own

    HeadlessGame::GameConfig config;
    for (const std::string& level : levels)
    {
        if (keepers)
        {
            for (uint32_t seed = 1; seed <= seeds; ++seed)
                playKeepers(level, seed, turns);
            continue;
        }
        for (const std::string& faction : factions)
        {
            for (uint32_t seed = 1; seed <= seeds; ++seed)
            {
                ResearchGame::Plan plan;
                plan.mLevelPath = level;
                plan.mSeed = seed;
                plan.mMaxTurns = turns;
                plan.mFaction = faction;
                plan.mComputerOpponents = computerOpponents;
                plan.mDigGold = digGold;
                plan.mLibraryTurn = libraryTurn;
                plan.mDormitoryWidth = dormitory[0];
                plan.mDormitoryHeight = dormitory[1];
                plan.mHatcheryWidth = hatchery[0];
                plan.mHatcheryHeight = hatchery[1];
                const ResearchGame::Outcome outcome = ResearchGame::play(plan);
                const std::string name = level.substr(level.find_last_of('/') + 1);
                std::printf("%-20s seed %u  done %5s  %s\n", name.c_str(), seed,
                    outcome.mDone < 0 ? "never" : std::to_string(outcome.mDone).c_str(),
                    ResearchGame::describe(outcome).c_str());
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
