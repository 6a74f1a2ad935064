// What a crowd of addresses that asks for a place without pause costs an honest joiner, on the
// server's own admission (PeerAdmission) in simulated time, on the places' tests' model of the
// server (tests/network/AdmissionModel.h: the way's time 20 s, the lobby's seat time-out 60 s);
// the lobby has as many places as the level has seats, the way 16 more, and one who joins the
// lobby takes a free seat (every seat is open to a human, as on the shipped multiplayer levels).
//
// A dedicated server's lobby: its host (on the first seat) is in. Then the crowd begins: each
// of its addresses asks for a place every 2.5 s (its pace of connecting allows one every 2 s)
// while it holds fewer connections than an address may; every connection it gets walks into
// the lobby at once and stays there: the first few on the free seats, for good, the others
// without a seat until the server closes them. Later an honest player of another address asks
// once a second (its level loads in a few seconds) until it is in the lobby: how long that
// takes, over runs with the crowd's phases and the joiner's drawn anew. The server cannot tell the crowd's
// addresses from players': places go in the order in which addresses began asking.
//
// Run by hand (cmake -DBD_BUILD_BENCH=ON):
//   ./build/bench/bench_crowd_wait [--seats N] [--runs N] [--held N] [--every MS]
//     [--joiner-every MS] [--joiner-load MS] [--late MS] [--jitter MS] [--check MS] [--limit S]
//     [CROWD]...
// CROWD: the crowd's sizes (8 20 40 100 by default); --held: the connections each address keeps
// at most (3, the server's own bound); --late: how long after the crowd began the joiner comes
// (15000 ms, and up to one period of the crowd more); --jitter: how late each of the crowd's asks may come (0 ms); --check: how often
// the server looks at its connections' times (100 ms). The same crowd on a real dedicated
// server: bench_abuse --case asking-40 (and asking-8, asking-20, asking-100).

#include "AdmissionModel.h"

#include "network/PeerAdmission.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace admissionmodel;

//! One address of the crowd: every everyMs, while it holds fewer than held connections, it asks
//! for a place (each ask up to jitterMs late: the network, the machine); a connection it gets
//! says hello, levelOK and its nickname and joins the lobby at once, and stays there until the
//! server closes it.
class Asker : public Actor
{
public:
    Asker(uint32_t from, int64_t everyMs, std::size_t held, int64_t jitterMs, uint32_t seed) :
        mFrom(from), mEveryMs(everyMs), mHeld(held), mJitterMs(jitterMs), mRandom(seed)
    {
    }

    Clock::time_point act(PlacesModel& server, Clock::time_point now) override
    {
        // The connections that walk in.
        for (Walk& walk : mWalks)
        {
            if (!server.holds(walk.mId) || walk.mStep >= 3 || now < walk.mNext)
                continue;
            server.step(walk.mId, walk.mStep == 0 ? P::loading : walk.mStep == 1 ? P::named : P::member, now);
            ++walk.mStep;
            walk.mNext = now + milliseconds(10);
        }
        mWalks.erase(std::remove_if(mWalks.begin(), mWalks.end(),
                         [&](const Walk& walk) { return !server.holds(walk.mId); }),
            mWalks.end());
        if (mDue == Clock::time_point())
            mDue = mNextAsk = now;
        if (now >= mNextAsk)
        {
            mDue += milliseconds(mEveryMs);
            const int64_t lateMs
                = mJitterMs > 0 ? static_cast<int64_t>(mRandom() % static_cast<uint32_t>(mJitterMs + 1)) : 0;
            mNextAsk = mDue + milliseconds(lateMs);
            if (mWalks.size() < mHeld)
            {
                ++mAsks;
                if (const int id = server.connect(mFrom, now))
                {
                    ++mIn;
                    mWalks.push_back(Walk{id, 0, now});
                }
            }
        }
        const bool walking = std::any_of(mWalks.begin(), mWalks.end(), [](const Walk& walk) { return walk.mStep < 3; });
        return walking ? now + milliseconds(10) : std::min(mNextAsk, now + milliseconds(500));
    }

    uint64_t mAsks = 0;
    uint64_t mIn = 0;

private:
    struct Walk
    {
        int mId;
        int mStep;
        Clock::time_point mNext;
    };
    uint32_t mFrom;
    int64_t mEveryMs;
    std::size_t mHeld;
    int64_t mJitterMs;
    std::mt19937 mRandom;
    Clock::time_point mDue;
    Clock::time_point mNextAsk;
    std::vector<Walk> mWalks;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t at
        = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[at];
}

struct Options
{
    std::size_t mSeats = 4;
    int mRuns = 20;
    std::size_t mHeld = PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS;
    int64_t mEveryMs = 2500;
    int64_t mJoinerEveryMs = 1000;
    int64_t mJoinerLoadMs = 3000;
    int64_t mLateMs = 15000;
    int64_t mJitterMs = 0;
    int64_t mCheckMs = 100;
    int64_t mLimitS = 900;
    std::vector<int> mCrowds;
};

void usage()
{
    std::cerr << "usage: bench_crowd_wait [--seats N] [--runs N] [--held N] [--every MS] [--joiner-every MS]\n"
                 "                        [--joiner-load MS] [--late MS] [--jitter MS] [--check MS] [--limit S]\n"
                 "                        [CROWD]...\n";
}
}

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&](int64_t& out) {
            if (i + 1 >= argc)
                return false;
            char* endOfNumber = nullptr;
            const long long parsed = std::strtoll(argv[++i], &endOfNumber, 10);
            if (endOfNumber == argv[i] || *endOfNumber != '\0' || parsed < 0 || parsed > 100000000)
                return false;
            out = parsed;
            return true;
        };
        int64_t number = 0;
        bool ok = true;
        if (arg == "--seats")
        {
            ok = value(number) && number >= 1 && number <= 63;
            options.mSeats = static_cast<std::size_t>(number);
        }
        else if (arg == "--runs")
        {
            ok = value(number) && number >= 1;
            options.mRuns = static_cast<int>(number);
        }
        else if (arg == "--held")
        {
            ok = value(number) && number >= 1;
            options.mHeld = static_cast<std::size_t>(number);
        }
        else if (arg == "--every")
            ok = value(options.mEveryMs) && options.mEveryMs > 0;
        else if (arg == "--joiner-every")
            ok = value(options.mJoinerEveryMs) && options.mJoinerEveryMs > 0;
        else if (arg == "--joiner-load")
            ok = value(options.mJoinerLoadMs);
        else if (arg == "--late")
            ok = value(options.mLateMs);
        else if (arg == "--jitter")
            ok = value(options.mJitterMs);
        else if (arg == "--check")
            ok = value(options.mCheckMs) && options.mCheckMs > 0;
        else if (arg == "--limit")
            ok = value(options.mLimitS) && options.mLimitS > 0;
        else if (!arg.empty() && arg[0] != '-')
        {
            char* endOfNumber = nullptr;
            const long crowd = std::strtol(arg.c_str(), &endOfNumber, 10);
            ok = endOfNumber != arg.c_str() && *endOfNumber == '\0' && crowd >= 0 && crowd <= 10000;
            options.mCrowds.push_back(static_cast<int>(crowd));
        }
        else
            ok = false;
        if (!ok)
        {
            usage();
            return 2;
        }
    }
    if (options.mCrowds.empty())
        options.mCrowds = {8, 20, 40, 100};

    std::cout << "Lobby of " << options.mSeats << " seats (" << options.mSeats + PeerAdmission::WAY_PLACES
              << " places with the way's), its host seated; each crowd address asks every " << options.mEveryMs
              << " ms while it holds fewer than " << options.mHeld << " connections, its members stay; the "
              << "joiner comes " << options.mLateMs << " ms after the crowd began, asks every "
              << options.mJoinerEveryMs << " ms, loads in " << options.mJoinerLoadMs << " ms. " << options.mRuns
              << " runs each.\n\n";
    std::cout << "| crowd (addresses) | joiner in after: median | 10 % to 90 % of runs | fastest | slowest "
              << "| not in within " << options.mLimitS << " s | crowd's asks turned away a minute |\n";
    std::cout << "| --- | --- | --- | --- | --- | --- | --- |\n";
    for (const int crowd : options.mCrowds)
    {
        std::vector<double> waits;
        int never = 0;
        double turnedAwayPerMinute = 0.0;
        for (int r = 0; r < options.mRuns; ++r)
        {
            std::mt19937 random(static_cast<uint32_t>(7000 + r));
            const Clock::time_point t0 = Clock::now();
            PlacesModel server(t0, options.mSeats, true);
            std::vector<std::unique_ptr<Actor>> owned;
            std::vector<std::pair<Actor*, Clock::time_point>> actors;
            // A player's window asks again a period after its last try began.
            const auto window = [](uint32_t from, int64_t everyMs, int64_t loadMs) {
                auto player = std::make_unique<Player>(from, everyMs, loadMs);
                player->mRetryFromTry = true;
                return player;
            };
            owned.push_back(window(address(1), 1000, 500));
            actors.emplace_back(owned.back().get(), t0);
            const Clock::time_point crowdStart = t0 + milliseconds(2000);
            for (int n = 0; n < crowd; ++n)
            {
                owned.push_back(std::make_unique<Asker>(address(256 + static_cast<uint32_t>(n)), options.mEveryMs,
                    options.mHeld, options.mJitterMs, static_cast<uint32_t>(random())));
                actors.emplace_back(owned.back().get(),
                    crowdStart + milliseconds(random() % static_cast<uint32_t>(options.mEveryMs)));
            }
            std::unique_ptr<Player> joiner = window(address(2), options.mJoinerEveryMs, options.mJoinerLoadMs);
            Player* joinerPtr = joiner.get();
            // Its clicks fall anywhere among the crowd's asks and the server's closes.
            const Clock::time_point joinerStart = crowdStart + milliseconds(options.mLateMs)
                + milliseconds(random() % static_cast<uint32_t>(std::max<int64_t>(1, options.mEveryMs)));
            actors.emplace_back(joinerPtr, joinerStart);
            owned.push_back(std::move(joiner));
            const Clock::time_point end = joinerStart + std::chrono::seconds(options.mLimitS);
            run(server, actors, end, options.mCheckMs, [&] { return joinerPtr->mInLobby != Clock::time_point(); }, 1);
            const Clock::time_point stopped
                = joinerPtr->mInLobby != Clock::time_point() ? joinerPtr->mInLobby : end;
            if (joinerPtr->mInLobby == Clock::time_point())
                ++never;
            else
                waits.push_back(static_cast<double>(msBetween(joinerPtr->mTriedFirst, joinerPtr->mInLobby)) / 1000.0);
            const double minutes = std::max(1e-3, static_cast<double>(msBetween(crowdStart, stopped)) / 60000.0);
            turnedAwayPerMinute += static_cast<double>(server.mTurnedAway) / minutes / options.mRuns;
        }
        char line[512];
        std::snprintf(line, sizeof(line), "| %d | %.0f s | %.0f to %.0f s | %.0f s | %.0f s | %d of %d | %.0f |", crowd,
            percentile(waits, 0.5), percentile(waits, 0.1), percentile(waits, 0.9), percentile(waits, 0.0),
            percentile(waits, 1.0), never, options.mRuns, turnedAwayPerMinute);
        std::cout << line << std::endl;
    }
    return 0;
}
