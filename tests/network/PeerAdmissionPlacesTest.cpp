// Who gets the server's places over minutes of play, in simulated time: the model of the
// server's use of PeerAdmission (AdmissionModel.h) driven by the players and crowds of a
// scenario:
// - lobby members of a few addresses that leave by themselves before their seat time-out and
//   join again at once cannot keep a joiner out: a place that comes free goes to the address
//   that began asking first;
// - a flood from more addresses than the server keeps a record of with a burst cannot shut
//   newcomers out at accept.
// The server's own handling of the same is tested over real sockets in ServerPlacesTest.

#include "AdmissionModel.h"

#include "network/AddressTable.h"
#include "network/PeerAdmission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace admissionmodel;
using std::chrono::seconds;

//! One address of a flood: every periodMs it opens that many connections at once, says
//! nothing, and closes them after holdMs.
class Flooder : public Actor
{
public:
    Flooder(uint32_t from, int count, int64_t periodMs, int64_t holdMs) :
        mFrom(from), mCount(count), mPeriodMs(periodMs), mHoldMs(holdMs)
    {
    }

    Clock::time_point act(PlacesModel& server, Clock::time_point now) override
    {
        if (!mOpen.empty())
        {
            for (int id : mOpen)
                server.leave(id, now);
            mOpen.clear();
            return mNextConnect;
        }
        for (int i = 0; i < mCount; ++i)
        {
            if (const int id = server.connect(mFrom, now))
                mOpen.push_back(id);
        }
        mNextConnect = now + milliseconds(mPeriodMs);
        return mOpen.empty() ? mNextConnect : now + milliseconds(mHoldMs);
    }

private:
    uint32_t mFrom;
    int mCount;
    int64_t mPeriodMs;
    int64_t mHoldMs;
    std::vector<int> mOpen;
    Clock::time_point mNextConnect;
};

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}
}

namespace
{
//! The places of a lobby of four (20 in all) held by that many members and connections on the
//! way (loading for a second), each of its own address from 1000 on.
std::vector<PeerAdmission::Holder> held(std::size_t members, std::size_t onTheWay, Clock::time_point now)
{
    static int ids[64];
    std::vector<PeerAdmission::Holder> holders;
    for (std::size_t i = 0; i < members + onTheWay; ++i)
    {
        PeerAdmission::Holder holder;
        holder.mId = &ids[i];
        holder.mAddress = address(1000 + static_cast<uint32_t>(i));
        holder.mOnTheWay = i >= members;
        holder.mProgress = holder.mOnTheWay ? P::loading : P::member;
        holder.mSince = now - seconds(1);
        holders.push_back(holder);
    }
    return holders;
}
}

// A place that comes free while an address asks for one in vain is held for it, in the lobby
// and on the way alike: a newcomer that did not ask (a member back at once) is refused, and
// told why; the address that asked takes the place when it asks again, with its turn. The
// place is held while the address asks still, and only for the few whose turn has come.
TEST(PeerAdmissionTest, AFreePlaceIsHeldForTheAddressWhoseTurnCameFirst)
{
    const struct
    {
        const char* what;
        std::size_t members;
        std::size_t onTheWay;
    } cases[] = {
        {"a place of the lobby", 20, 0},
        {"a place on the way", 4, PeerAdmission::WAY_PLACES},
    };
    const uint32_t honest = address(3);
    const uint32_t renewer = address(4);
    const milliseconds still(PeerAdmission::STILL_ASKING_MS);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Clock::time_point t0 = Clock::now();
        const auto freed = [&](Clock::time_point at) {
            return c.onTheWay > 0 ? held(c.members, c.onTheWay - 1, at) : held(c.members - 1, 0, at);
        };
        {
            PeerAdmission admission(t0);
            ASSERT_FALSE(admission.place(honest, held(c.members, c.onTheWay, t0), 4, t0).mAdmitted);
            const Clock::time_point later = t0 + seconds(1);
            const PeerAdmission::Verdict renewed = admission.place(renewer, freed(later), 4, later);
            EXPECT_FALSE(renewed.mAdmitted);
            EXPECT_FALSE(renewed.mTooManyFromAddress);
            EXPECT_NE(renewed.mReason.find("held for addresses that began asking before it"), std::string::npos)
                << renewed.mReason;
            const PeerAdmission::Verdict taken = admission.place(honest, freed(later), 4, later);
            EXPECT_TRUE(taken.mAdmitted) << taken.mReason;
            EXPECT_TRUE(taken.mAsked);
            EXPECT_EQ(taken.mAskedSince, t0);
            EXPECT_EQ(taken.mVictim, nullptr);
        }
        {
            // It stopped asking: the place goes to whoever comes.
            PeerAdmission admission(t0);
            ASSERT_FALSE(admission.place(honest, held(c.members, c.onTheWay, t0), 4, t0).mAdmitted);
            const Clock::time_point later = t0 + still + milliseconds(1);
            EXPECT_TRUE(admission.place(renewer, freed(later), 4, later).mAdmitted);
        }
    }
    {
        // Five places free, eight addresses asking: the few whose turn has come hold as many,
        // not more.
        const Clock::time_point t0 = Clock::now();
        PeerAdmission admission(t0);
        for (uint32_t n = 0; n < 8; ++n)
            ASSERT_FALSE(admission.place(address(20 + n), held(20, 0, t0), 4, t0).mAdmitted);
        EXPECT_TRUE(admission.place(renewer, held(15, 0, t0), 4, t0).mAdmitted);
        EXPECT_FALSE(admission.place(renewer, held(16, 0, t0), 4, t0).mAdmitted);
    }
}

// A member that leaves the lobby gives up its address's turn: coming back at once, it asks
// after an address that began asking meanwhile; a second player of an address let in at its
// turn (one that did not leave) keeps the turn.
TEST(PeerAdmissionTest, AMemberThatLeavesTheLobbyGivesUpItsAddresssTurn)
{
    const uint32_t crowd = address(3);
    const uint32_t honest = address(4);
    for (const bool left : {false, true})
    {
        SCOPED_TRACE(left ? "a member left" : "a second player");
        const Clock::time_point t0 = Clock::now();
        PeerAdmission admission(t0);
        ASSERT_FALSE(admission.place(crowd, held(20, 0, t0), 4, t0).mAdmitted);
        const Clock::time_point t1 = t0 + seconds(1);
        ASSERT_FALSE(admission.place(honest, held(20, 0, t1), 4, t1).mAdmitted);
        // A place comes free: the crowd's address asked first, and takes it.
        const Clock::time_point t2 = t0 + seconds(2);
        ASSERT_TRUE(admission.place(crowd, held(19, 0, t2), 4, t2).mAdmitted);
        ASSERT_FALSE(admission.place(honest, held(20, 0, t2), 4, t2).mAdmitted);
        if (left)
            admission.noteLeftLobby(crowd);
        // Another place comes free.
        const Clock::time_point t3 = t0 + seconds(3);
        const PeerAdmission::Verdict back = admission.place(crowd, held(19, 0, t3), 4, t3);
        EXPECT_EQ(back.mAdmitted, !left) << back.mReason;
        if (left)
        {
            EXPECT_TRUE(admission.place(honest, held(19, 0, t3), 4, t3).mAdmitted);
        }
    }
}

// A dedicated server's lobby of four seats and 20 places: the host and 19 members of seven
// addresses (three each, one address one) fill it; three members hold seats, the others leave
// by themselves 55 s after they came (before the seat time-out) and join again at once (their
// level loads in 50 ms at most), retrying twice a second when turned away. A player of another
// address tries once a second, its level loading in 3 to 8 s: it is in the lobby within 30 s,
// in every run.
TEST(PeerAdmissionTest, MembersRenewingTheirPlacesKeepNoJoinerOut)
{
    const int runs = 20;
    int in = 0;
    int never = 0;
    double slowest = 0.0;
    double total = 0.0;
    for (int r = 0; r < runs; ++r)
    {
        SCOPED_TRACE(r);
        std::mt19937 random(static_cast<uint32_t>(1000 + r));
        const Clock::time_point t0 = Clock::now();
        PlacesModel server(t0, 4);
        std::vector<std::unique_ptr<Player>> players;
        std::vector<std::pair<Actor*, Clock::time_point>> actors;
        players.push_back(std::make_unique<Player>(address(1), 1000, 500));
        players.back()->mSeated = true;
        actors.emplace_back(players.back().get(), t0);
        for (uint32_t m = 0; m < 19; ++m)
        {
            players.push_back(std::make_unique<Player>(address(10 + m / 3), 500, 5 + random() % 45));
            players.back()->mSeated = m < 3;
            players.back()->mLeaveAfterMs = 55000;
            actors.emplace_back(players.back().get(), t0 + milliseconds(1000 + random() % 54000));
        }
        // Every renewing member has come once, and the first of them renewed.
        const Clock::time_point starts = t0 + milliseconds(70000 + random() % 5000);
        Player joiner(address(100), 1000, 3000 + random() % 5000);
        actors.emplace_back(&joiner, starts);
        run(server, actors, starts + seconds(180));
        ASSERT_NE(joiner.mTriedFirst, Clock::time_point());
        const double took
            = joiner.mInLobby == Clock::time_point() ? 180.0 : secondsBetween(joiner.mTriedFirst, joiner.mInLobby);
        EXPECT_LE(took, 30.0) << "loading " << joiner.mLoadingMs << " ms";
        in += took <= 30.0 ? 1 : 0;
        never += joiner.mInLobby == Clock::time_point() ? 1 : 0;
        slowest = std::max(slowest, took);
        total += took;
    }
    std::cout << "[ measure  ] renewing members: the joiner in within 30 s in " << in << " of " << runs
              << " runs (never in 180 s: " << never << "), on average after " << total / runs << " s, at most "
              << slowest << " s" << std::endl;
}

// 4,300 addresses, more than the table of addresses keeps with a burst, each connecting six
// times in 12 s, and on, silent: three at once every 6 s, each closed after a second; six at
// once every 12 s, held until the next; one every 2 s, left for the server to close. 12 s
// into the flood three players join, a second apart, each from a fresh address, trying once a
// second, their levels loading in 3 to 8 s: at least two of them are in the lobby within 30 s.
TEST(PeerAdmissionTest, AFloodFromMoreAddressesThanTheTableKeepsNoNewcomerOut)
{
    const struct
    {
        const char* what;
        int count;
        int64_t periodMs;
        int64_t holdMs;
    } floods[] = {
        {"three at once every 6 s, held 1 s", 3, 6000, 1000},
        {"six at once every 12 s, held 11 s", 6, 12000, 11000},
        {"one every 2 s, held", 1, 2000, 60000},
    };
    const int runs = 2;
    for (const auto& flood : floods)
    {
        for (int r = 0; r < runs; ++r)
        {
            SCOPED_TRACE(std::string(flood.what) + ", run " + std::to_string(r));
            std::mt19937 random(static_cast<uint32_t>(2000 + r));
            const Clock::time_point t0 = Clock::now();
            PlacesModel server(t0, 4);
            std::vector<std::unique_ptr<Flooder>> flooders;
            std::vector<std::pair<Actor*, Clock::time_point>> actors;
            for (uint32_t n = 0; n < 4300; ++n)
            {
                flooders.push_back(std::make_unique<Flooder>(address(0x10000 + n), flood.count, flood.periodMs, flood.holdMs));
                actors.emplace_back(flooders.back().get(), t0 + milliseconds(random() % flood.periodMs));
            }
            std::vector<std::unique_ptr<Player>> joiners;
            for (uint32_t j = 0; j < 3; ++j)
            {
                joiners.push_back(std::make_unique<Player>(address(0x800000 + 77 * j), 1000, 3000 + random() % 5000));
                actors.emplace_back(joiners.back().get(), t0 + seconds(12 + j));
            }
            run(server, actors, t0 + seconds(50));
            int in = 0;
            std::string took;
            for (const std::unique_ptr<Player>& joiner : joiners)
            {
                const bool inTime = joiner->mInLobby != Clock::time_point()
                    && secondsBetween(joiner->mTriedFirst, joiner->mInLobby) <= 30.0;
                in += inTime ? 1 : 0;
                took += inTime ? std::to_string(secondsBetween(joiner->mTriedFirst, joiner->mInLobby)).substr(0, 4) + " s "
                               : std::string("never ");
            }
            EXPECT_GE(in, 2);
            std::cout << "[ measure  ] 4,300 addresses, " << flood.what << ": " << in << " of 3 joiners in (" << took
                      << "); " << server.mClosedAtAccept << " connections closed at accept, " << server.mTurnedAway
                      << " turned away" << std::endl;
        }
    }
}

namespace
{
struct Entry
{
    Entry(Clock::time_point, bool late) : mLate(late) {}
    bool isIdle(Clock::time_point) const { return mUses == 0; }
    bool mLate;
    int mUses = 1;
};
}

// Past the table's first part, new addresses get entries of their own made by the other maker;
// beyond the whole table they share one. Entries that fall idle give their places once the
// first part is full, and a new address's entry is made as in the first part again once the
// table holds fewer.
TEST(PeerAdmissionTest, AnAddressTablesSecondPartIsMadeOtherwise)
{
    const Clock::time_point t0 = Clock::now();
    AddressTable<Entry> table(
        2, [](Clock::time_point now) { return Entry(now, false); }, t0, 3,
        [](Clock::time_point now) { return Entry(now, true); });
    EXPECT_EQ(table.getWholeCapacity(), 5u);
    for (uint32_t n = 1; n <= 5; ++n)
    {
        const Entry& entry = table.get(address(n), t0);
        EXPECT_FALSE(table.isShared(entry)) << n;
        EXPECT_EQ(entry.mLate, n > 2) << n;
        EXPECT_EQ(table.findOrShared(address(100)), n < 5 ? nullptr : &table.shared()) << n;
    }
    EXPECT_TRUE(table.isShared(table.get(address(6), t0)));
    // One falls idle: a new address takes its place, made as in the second part while the
    // first is full.
    table.find(address(4))->mUses = 0;
    const Entry& late = table.get(address(7), t0 + seconds(1));
    EXPECT_FALSE(table.isShared(late));
    EXPECT_TRUE(late.mLate);
    EXPECT_EQ(table.find(address(4)), nullptr);
    // The table falls below its first part: a new address's entry is made as in the first.
    for (uint32_t n : {1u, 2u, 3u, 5u})
        table.find(address(n))->mUses = 0;
    const Entry& first = table.get(address(8), t0 + seconds(2));
    EXPECT_FALSE(first.mLate);
    EXPECT_EQ(table.size(), 2u);
}

// Past the first ADDRESSES_KEPT addresses, a new address's record starts with nothing to spend:
// its first connection takes from the pace that new addresses share, then it connects at its
// own pace. So a crowd of such addresses that keeps connecting spends its own paces and leaves
// the shared one to a newcomer, while fresh addresses, each connecting once, share one pace.
TEST(PeerAdmissionTest, PastTheFirstPartOfTheTableAnAddressEarnsItsOwnPace)
{
    const Clock::time_point t0 = Clock::now();
    const double burst = PeerAdmission::CONNECT_BURST;
    const double perSecond = PeerAdmission::CONNECTS_PER_SECOND;
    // Four addresses that weigh fill the first part of a table of four.
    const auto filled = [&]() {
        auto admission = std::make_unique<PeerAdmission>(t0, 4);
        for (uint32_t n = 1; n <= 4; ++n)
        {
            admission->noteClosed(address(n), t0);
            admission->noteClosed(address(n), t0);
        }
        return admission;
    };
    {
        std::unique_ptr<PeerAdmission> admission = filled();
        EXPECT_TRUE(admission->mayConnect(address(100), t0));
        EXPECT_FALSE(admission->mayConnect(address(100), t0));
        EXPECT_TRUE(admission->mayConnect(address(100), t0 + milliseconds(2000)));
        EXPECT_FALSE(admission->mayConnect(address(100), t0 + milliseconds(2000)));
    }
    {
        // Eight addresses connect three times at once every 6 s for a minute: each gets in at
        // its own pace, and a newcomer then gets in at once.
        std::unique_ptr<PeerAdmission> admission = filled();
        int taken = 0;
        for (int64_t ms = 0; ms <= 60000; ms += 6000)
        {
            for (uint32_t n = 0; n < 8; ++n)
            {
                for (int i = 0; i < 3; ++i)
                    taken += admission->mayConnect(address(100 + n), t0 + milliseconds(ms)) ? 1 : 0;
            }
        }
        EXPECT_LE(taken, static_cast<int>(8 * (1 + 60 * perSecond)));
        EXPECT_TRUE(admission->mayConnect(address(200), t0 + milliseconds(60000)));
    }
    {
        // A fresh address for every connection: all of them together at the shared pace.
        std::unique_ptr<PeerAdmission> admission = filled();
        int taken = 0;
        for (uint32_t n = 0; n < 1000; ++n)
            taken += admission->mayConnect(address(100 + n), t0 + milliseconds(10 * n)) ? 1 : 0;
        EXPECT_LE(taken, static_cast<int>(burst + 10 * perSecond) + 1);
        EXPECT_GE(taken, static_cast<int>(burst));
    }
}
