// The units that bound what peers cost the server, each on its own with times given: the
// allowances, the address table that fresh addresses cannot flush, who keeps a place on the
// way into the lobby, the lobby's news, the chat's pace, the log's gate and the repeated
// socket error. The server's use of them is tested over real sockets (ServerPlacesTest,
// ServerPeersTest, ServerSocketTest).
#include "network/AddressTable.h"
#include "network/ChatPace.h"
#include "network/LobbyNews.h"
#include "network/PeerAdmission.h"
#include "network/PeerLogGate.h"
#include "network/RateAllowance.h"
#include "network/RepeatedError.h"
#include "network/RequestBudget.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace
{
using networktest::LogCapture;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const Clock::time_point T0 = Clock::now();

uint32_t address(uint32_t n)
{
    return 0x7F000000u + n;
}

//! Lines of the capture that hold the text.
std::size_t count(const LogCapture& log, const std::string& text)
{
    std::size_t n = 0;
    for (const LogCapture::Line& line : log.lines())
        n += line.message.find(text) != std::string::npos;
    return n;
}

//! What the lines would make a log file grow by (each with its time, module and level).
std::size_t bytes(const LogCapture& log)
{
    std::size_t n = 0;
    for (const LogCapture::Line& line : log.lines())
        n += line.message.size() + 48;
    return n;
}

std::string text(const LogCapture& log)
{
    std::string out;
    for (const LogCapture::Line& line : log.lines())
        out += line.message + "\n";
    return out;
}

struct Counter
{
    explicit Counter(Clock::time_point) {}
    bool isIdle(Clock::time_point) const { return mUses == 0; }
    int mUses = 0;
};
}

TEST(PeerBoundsTest, AnAllowanceLetsABurstThroughThenItsPace)
{
    RateAllowance allowance(2.0, 5.0, T0);
    int taken = 0;
    while (allowance.take(T0))
        ++taken;
    EXPECT_EQ(taken, 5);
    EXPECT_FALSE(allowance.take(T0 + milliseconds(400)));
    EXPECT_TRUE(allowance.take(T0 + milliseconds(500)));
    EXPECT_FALSE(allowance.isFull(T0 + seconds(2)));
    EXPECT_TRUE(allowance.isFull(T0 + milliseconds(3000)));
    // A debt is paid back before anything is left.
    allowance.spend(T0 + seconds(10), 15.0);
    EXPECT_FALSE(allowance.take(T0 + seconds(14)));
    EXPECT_TRUE(allowance.take(T0 + seconds(16)));
}

// Fresh addresses cannot flush what the table keeps of the others: while every entry holds
// something, the new ones share one entry; an entry that holds nothing more than a new one
// gives its place.
TEST(PeerBoundsTest, FreshAddressesCannotFlushTheAddressTable)
{
    AddressTable<Counter> table(4, [](Clock::time_point now) { return Counter(now); });
    for (uint32_t n = 1; n <= 4; ++n)
        table.get(address(n), T0).mUses = 1;
    Counter& shared = table.get(address(100), T0);
    EXPECT_TRUE(table.isShared(shared));
    ++shared.mUses;
    for (uint32_t n = 101; n < 10000; ++n)
        EXPECT_TRUE(table.isShared(table.get(address(n), T0 + milliseconds(n))));
    for (uint32_t n = 1; n <= 4; ++n)
        ASSERT_NE(table.find(address(n)), nullptr) << n;
    EXPECT_EQ(table.find(address(2))->mUses, 1);

    // Idle entries go (a look through the table waits a moment after the last).
    table.find(address(2))->mUses = 0;
    Counter& own = table.get(address(20000), T0 + seconds(60));
    EXPECT_FALSE(table.isShared(own));
    EXPECT_EQ(table.find(address(2)), nullptr);
    // A player's address gets an entry of its own beyond the capacity.
    own.mUses = 1;
    EXPECT_FALSE(table.isShared(table.get(address(20001), T0 + seconds(60), true)));
}

TEST(PeerBoundsTest, AnAddressConnectsAtItsPaceAndTheOthersAreNotTouched)
{
    const Clock::time_point t0 = Clock::now();
    PeerAdmission admission(t0);
    int admitted = 0;
    for (int i = 0; i < 100; ++i)
        admitted += admission.mayConnect(address(1), t0) ? 1 : 0;
    EXPECT_EQ(admitted, static_cast<int>(PeerAdmission::CONNECT_BURST));
    EXPECT_TRUE(admission.mayConnect(address(2), t0));
    EXPECT_FALSE(admission.mayConnect(address(1), t0 + milliseconds(1000)));
    EXPECT_TRUE(admission.mayConnect(address(1), t0 + milliseconds(2100)));
    EXPECT_EQ(admission.takeClosedForPace(), 91u);
}

namespace
{
using P = PeerAdmission::Progress;

//! A holder of a place: its address, how far it came, connected that long ago, and whether
//! its address had been asking for a place when it came in (that long ago; -1: it had not).
struct Seen
{
    uint32_t mAddress;
    P mProgress;
    int64_t mAgeMs;
    int64_t mAskedAgoMs = -1;
};

std::vector<PeerAdmission::Holder> holders(const std::vector<Seen>& seen, Clock::time_point now,
    std::vector<int>& ids)
{
    ids.resize(seen.size());
    std::vector<PeerAdmission::Holder> out;
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        PeerAdmission::Holder holder;
        holder.mId = &ids[i];
        holder.mAddress = seen[i].mAddress;
        holder.mProgress = seen[i].mProgress;
        holder.mOnTheWay = seen[i].mProgress != P::member;
        holder.mSince = now - milliseconds(seen[i].mAgeMs);
        holder.mAsked = seen[i].mAskedAgoMs >= 0;
        holder.mAskedSince = now - milliseconds(std::max<int64_t>(seen[i].mAskedAgoMs, 0));
        out.push_back(holder);
    }
    return out;
}

//! The way's places filled from the pattern, repeated (each repetition from other addresses).
std::vector<Seen> fillTheWay(const std::vector<Seen>& pattern)
{
    std::vector<Seen> way;
    while (way.size() < PeerAdmission::WAY_PLACES)
    {
        for (const Seen& seen : pattern)
        {
            if (way.size() < PeerAdmission::WAY_PLACES)
                way.push_back({seen.mAddress + static_cast<uint32_t>(way.size() / pattern.size()) * 1000u
                        * (seen.mAddress == address(9) ? 0u : 1u),
                    seen.mProgress, seen.mAgeMs, seen.mAskedAgoMs});
        }
    }
    return way;
}
}

// When the way is full, a newcomer that never asked for a place takes the place of one that
// stands as silent (said nothing, or its address parks all it may) and stands worse than it
// would: by what its address weighs, then by how long it waited. One that came part of the way
// keeps its place for its whole time, however long its level takes to load.
TEST(PeerBoundsTest, TheNewcomerTakesThePlaceOfTheOneThatStandsWorst)
{
    const Clock::time_point t0 = Clock::now();
    const Clock::time_point now = t0 + seconds(100);
    struct Case
    {
        const char* what;
        std::vector<Seen> way; // fills the places from the first, repeated to fill them all
        uint32_t newcomer;
        int victim; // index into way, -1: the newcomer is refused
    };
    const Case cases[] = {
        {"silent strangers give way, the oldest first", {{address(50), P::silent, 900}, {address(51), P::silent, 100}},
            address(3), 0},
        {"two players of one address loading stand better than silent fresh strangers",
            {{address(2), P::loading, 7000}, {address(2), P::loading, 6000}, {address(60), P::silent, 5}},
            address(70), 2},
        {"a silent newcomer never takes the place of one loading, however long it loads",
            {{address(80), P::loading, 19000}, {address(81), P::named, 100}}, address(3), -1},
        {"an address that holds all it may on the way stands as silent",
            {{address(9), P::loading, 10}, {address(9), P::loading, 10}, {address(9), P::loading, 10},
                {address(81), P::loading, 19000}},
            address(3), 0},
        {"among the silent, the heavier address gives way first",
            {{address(9), P::silent, 10}, {address(9), P::silent, 10}, {address(8), P::silent, 900}}, address(3), 0},
        {"an address's players that came further weigh nothing on its newcomer",
            {{address(2), P::loading, 300}, {address(70), P::silent, 5}}, address(2), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<Seen> way = fillTheWay(c.way);
        PeerAdmission admission(t0);
        std::vector<int> ids;
        const std::vector<PeerAdmission::Holder> held = holders(way, now, ids);
        const PeerAdmission::Verdict verdict = admission.place(c.newcomer, held, 4, now);
        if (c.victim < 0)
        {
            EXPECT_FALSE(verdict.mAdmitted) << verdict.mReason;
            continue;
        }
        ASSERT_TRUE(verdict.mAdmitted) << verdict.mReason;
        ASSERT_NE(verdict.mVictim, nullptr);
        const std::size_t victim = static_cast<std::size_t>(static_cast<const int*>(verdict.mVictim) - ids.data());
        EXPECT_EQ(way[victim].mProgress, way[static_cast<std::size_t>(c.victim)].mProgress) << verdict.mReason;
        EXPECT_EQ(way[victim].mAgeMs, way[static_cast<std::size_t>(c.victim)].mAgeMs) << verdict.mReason;
        // Its address weighs the more from now on.
        EXPECT_TRUE(verdict.mVictimCharged);
        EXPECT_GE(admission.recentWeight(way[victim].mAddress, now), 1.0);
    }
}

TEST(PeerBoundsTest, AnAddressHoldsAFewConnectionsAndWhatWasClosedOfItWeighs)
{
    const Clock::time_point t0 = Clock::now();
    PeerAdmission admission(t0);
    std::vector<int> ids;
    const Clock::time_point now = t0 + seconds(10);
    std::vector<Seen> three(PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS, {address(5), P::named, 10});
    const PeerAdmission::Verdict verdict = admission.place(address(5), holders(three, now, ids), 4, now);
    EXPECT_FALSE(verdict.mAdmitted);
    EXPECT_TRUE(verdict.mTooManyFromAddress);
    EXPECT_TRUE(admission.place(address(6), holders(three, now, ids), 4, now).mAdmitted);
    // The refusal weighs on the address for a while, and is forgiven.
    EXPECT_DOUBLE_EQ(admission.recentWeight(address(5), now), 1.0);
    EXPECT_DOUBLE_EQ(admission.recentWeight(address(5), now + seconds(30)), 0.0);
}

// The places on the way go in the order in which addresses began asking for them: a newcomer
// whose address asked in vain before takes the place of one that came part of the way without
// asking (the newest first), else of one whose address began asking after its own; never of
// one that began asking before it, nor of a lobby member. The one that gives its place keeps
// its turn from then on (the one that let it in, if it had one), uncharged; one that said
// nothing gives way to it whatever it weighs, charged.
TEST(PeerAdmissionTest, PlacesOnTheWayGoInTheOrderAddressesBeganAsking)
{
    const Clock::time_point t0 = Clock::now();
    const Clock::time_point now = t0 + seconds(100);
    const uint32_t newcomer = address(3);
    struct Case
    {
        const char* what;
        std::vector<Seen> way; // fills the places from the first, repeated to fill them all
        std::vector<Seen> also; // holders beside (the way then one place short)
        int64_t askedAgoMs; // the newcomer's address began asking (-1: never)
        int victim; // index into way, -1: the newcomer is refused
    };
    const Case cases[] = {
        {"a newcomer that never asked takes no place of a loader", {{address(50), P::loading, 5000}}, {}, -1, -1},
        {"a newcomer that asked takes the place of the newest that came without asking",
            {{address(50), P::loading, 5000}, {address(51), P::named, 300}, {address(52), P::loading, 9000, 20000}}, {},
            2000, 1},
        {"then of the one that began asking latest after it",
            {{address(50), P::loading, 5000, 500}, {address(51), P::loading, 300, 1500},
                {address(52), P::loading, 9000, 20000}},
            {}, 2000, 0},
        {"never of one that began asking before it",
            {{address(50), P::loading, 5000, 2500}, {address(51), P::named, 300, 8000}}, {}, 2000, -1},
        {"nor of one of its own address", {{address(50), P::loading, 5000, 2500}}, {{newcomer, P::loading, 300}}, 2000,
            -1},
        {"an address that parks a connection on the way has no turn", {{address(50), P::loading, 5000}},
            {{newcomer, P::silent, 300}}, 2000, -1},
        {"an asking newcomer takes a silent one's place before, whatever its address weighs",
            {{address(50), P::loading, 5000}, {address(9), P::silent, 10}}, {}, 2000, 1},
        {"one let in at a later turn that said nothing gives way charged",
            {{address(50), P::loading, 5000, 3000}, {address(51), P::silent, 10, 1000}}, {}, 2000, 1},
        {"a loader let in at a later turn gives way however long ago its turn began",
            {{address(50), P::loading, 5000, 30000}, {address(51), P::loading, 15000, 1000}}, {}, 2000, 1},
        {"a lobby member keeps its place, the places being full, the way not",
            {{address(50), P::loading, 5000, 9000}},
            {{address(60), P::member, 50000}, {address(61), P::member, 50000}, {address(62), P::member, 50000},
                {address(63), P::member, 50000}, {address(64), P::member, 50000}},
            2000, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Seen> way = fillTheWay(c.way);
        if (!c.also.empty())
            way.resize(PeerAdmission::WAY_PLACES - 1);
        std::vector<Seen> all = way;
        all.insert(all.end(), c.also.begin(), c.also.end());
        PeerAdmission admission(t0);
        if (c.askedAgoMs >= 0)
        {
            // Refused once when its turn began (all places held by members), asking again now.
            std::vector<int> ids;
            std::vector<Seen> members(PeerAdmission::WAY_PLACES + 4, {address(90), P::member, 0});
            for (std::size_t i = 0; i < members.size(); ++i)
                members[i].mAddress += static_cast<uint32_t>(i);
            const Clock::time_point began = now - milliseconds(c.askedAgoMs);
            ASSERT_FALSE(admission.place(newcomer, holders(members, began, ids), 4, began).mAdmitted);
            const Clock::time_point again = now - milliseconds(std::min<int64_t>(c.askedAgoMs, 1000));
            ASSERT_FALSE(admission.place(newcomer, holders(members, again, ids), 4, again).mAdmitted);
        }
        std::vector<int> ids;
        const PeerAdmission::Verdict verdict = admission.place(newcomer, holders(all, now, ids), 4, now);
        if (c.victim < 0)
        {
            EXPECT_FALSE(verdict.mAdmitted) << verdict.mReason;
            // From now on it asks (or asks still, since it began).
            Clock::time_point since;
            EXPECT_TRUE(admission.isAsking(newcomer, now, &since));
            EXPECT_EQ(since, c.askedAgoMs >= 0 ? now - milliseconds(c.askedAgoMs) : now);
            continue;
        }
        ASSERT_TRUE(verdict.mAdmitted) << verdict.mReason;
        ASSERT_NE(verdict.mVictim, nullptr);
        // It takes its turn along.
        EXPECT_TRUE(verdict.mAsked);
        EXPECT_EQ(verdict.mAskedSince, now - milliseconds(c.askedAgoMs));
        const std::size_t victim = static_cast<std::size_t>(static_cast<const int*>(verdict.mVictim) - ids.data());
        const Seen& expected = way[static_cast<std::size_t>(c.victim)];
        EXPECT_EQ(way[victim].mProgress, expected.mProgress) << verdict.mReason;
        EXPECT_EQ(way[victim].mAgeMs, expected.mAgeMs) << verdict.mReason;
        EXPECT_EQ(way[victim].mAskedAgoMs, expected.mAskedAgoMs) << verdict.mReason;
        if (expected.mProgress == P::silent)
            continue;
        // One that came part of the way is not charged: its address asks from now on, with the
        // turn that let it in if it had one.
        EXPECT_FALSE(verdict.mVictimCharged);
        EXPECT_DOUBLE_EQ(admission.recentWeight(way[victim].mAddress, now), 0.0);
        Clock::time_point since;
        EXPECT_TRUE(admission.isAsking(way[victim].mAddress, now, &since));
        EXPECT_EQ(since, expected.mAskedAgoMs >= 0 ? now - milliseconds(expected.mAskedAgoMs) : now);
        // It may learn of it only once its level is loaded: the turn waits that long for it.
        EXPECT_TRUE(admission.isAsking(way[victim].mAddress, now + milliseconds(PeerAdmission::PUSHED_ASKING_KEPT_MS)));
    }
}

// An address keeps its turn while it asks again within the time a player takes to click once
// more, also once one of its connections came in (the second player of a household); its turn
// is over when one of its connections leaves the way before the lobby.
TEST(PeerAdmissionTest, AnAddressKeepsItsTurnWhileItAsksAndLosesItWhenItLeavesTheWay)
{
    const Clock::time_point t0 = Clock::now();
    PeerAdmission admission(t0);
    std::vector<int> ids;
    std::vector<Seen> full(PeerAdmission::WAY_PLACES, {address(100), P::loading, 1000});
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i].mAddress += static_cast<uint32_t>(i);
    const auto ask = [&](uint32_t from, Clock::time_point at) {
        return admission.place(from, holders(full, at, ids), 4, at);
    };
    const milliseconds kept(PeerAdmission::ASKING_KEPT_MS);

    EXPECT_FALSE(ask(address(3), t0).mAdmitted);
    Clock::time_point since;
    // Asked again within the time, and again: the turn is the one it began.
    EXPECT_TRUE(ask(address(3), t0 + kept).mAdmitted);
    EXPECT_TRUE(admission.isAsking(address(3), t0 + kept * 2, &since));
    EXPECT_EQ(since, t0);
    const PeerAdmission::Verdict second = ask(address(3), t0 + kept * 2);
    EXPECT_TRUE(second.mAdmitted);
    EXPECT_EQ(second.mAskedSince, t0);
    // Not asked for longer than that: it asks afresh.
    EXPECT_FALSE(admission.isAsking(address(3), t0 + kept * 3 + milliseconds(1)));
    EXPECT_FALSE(ask(address(4), t0).mAdmitted);
    admission.noteClosed(address(4), t0 + seconds(1));
    EXPECT_FALSE(admission.isAsking(address(4), t0 + seconds(1)));
}

// The earliest few addresses asking still go first: a newcomer whose turn began after theirs
// waits while they ask, whatever it could take; one of them let in leaves the line, and one that
// stopped asking holds nobody up.
TEST(PeerAdmissionTest, TheEarliestAddressesAskingStillGoFirst)
{
    const Clock::time_point t0 = Clock::now();
    std::vector<int> ids;
    std::vector<Seen> members(PeerAdmission::WAY_PLACES + 4, {address(90), P::member, 0});
    std::vector<Seen> loaders(PeerAdmission::WAY_PLACES, {address(100), P::loading, 1000});
    for (std::size_t i = 0; i < members.size(); ++i)
        members[i].mAddress += static_cast<uint32_t>(i);
    for (std::size_t i = 0; i < loaders.size(); ++i)
        loaders[i].mAddress += static_cast<uint32_t>(i);
    const uint32_t late = address(3);
    const auto line = [&](PeerAdmission& admission) {
        // The places held by members: the earliest ask at t0, the late one just after.
        for (uint32_t n = 0; n < PeerAdmission::TURNS_SERVED; ++n)
            EXPECT_FALSE(admission.place(address(10 + n), holders(members, t0, ids), 4, t0).mAdmitted);
        EXPECT_FALSE(admission.place(late, holders(members, t0, ids), 4, t0 + milliseconds(10)).mAdmitted);
    };
    const auto ask = [&](PeerAdmission& admission, uint32_t from, Clock::time_point at) {
        return admission.place(from, holders(loaders, at, ids), 4, at);
    };
    {
        PeerAdmission admission(t0);
        line(admission);
        const Clock::time_point now = t0 + seconds(1);
        EXPECT_FALSE(ask(admission, late, now).mAdmitted);
        EXPECT_TRUE(ask(admission, address(10), now).mAdmitted);
        EXPECT_TRUE(ask(admission, late, now).mAdmitted);
    }
    {
        PeerAdmission admission(t0);
        line(admission);
        const Clock::time_point now = t0 + milliseconds(PeerAdmission::STILL_ASKING_MS + 100);
        EXPECT_TRUE(ask(admission, late, now).mAdmitted);
    }
}

// Past the addresses the table keeps, new addresses share one record: its pace of connecting
// (a burst, then the pace, for all of them together) and what their closes weigh; none of them
// has a turn of its own. A record worth no more than a new one (an address seen once) gives its
// place; once records fall idle, a new address has one of its own again.
TEST(PeerAdmissionTest, AddressesBeyondTheTableShareOneRecordsPaceAndWeight)
{
    const Clock::time_point t0 = Clock::now();
    {
        // Addresses seen once leave room.
        PeerAdmission onceEach(t0, 4);
        for (uint32_t n = 1; n <= 4; ++n)
            onceEach.noteClosed(address(500 + n), t0);
        for (int i = 0; i < static_cast<int>(PeerAdmission::CONNECT_BURST); ++i)
            EXPECT_TRUE(onceEach.mayConnect(address(600), t0)) << i;
        EXPECT_DOUBLE_EQ(onceEach.recentWeight(address(501), t0), 0.0);
    }
    {
        // So do addresses that asked for a place once (a flood of fresh ones, each refused),
        // not those that asked again (players clicking Join once more): 20 new addresses, one
        // every 200 ms, each have a record of their own, or share one's pace.
        std::vector<int> ids;
        std::vector<Seen> members(PeerAdmission::WAY_PLACES + 4, {address(90), P::member, 0});
        for (std::size_t i = 0; i < members.size(); ++i)
            members[i].mAddress += static_cast<uint32_t>(i);
        for (int asks : {1, 2})
        {
            SCOPED_TRACE(asks);
            PeerAdmission admission(t0, 4);
            for (uint32_t n = 1; n <= 4; ++n)
            {
                for (int a = 0; a < asks; ++a)
                {
                    const Clock::time_point at = t0 + milliseconds(100 * a);
                    EXPECT_FALSE(admission.place(address(500 + n), holders(members, at, ids), 4, at).mAdmitted);
                }
            }
            int admitted = 0;
            for (uint32_t n = 0; n < 20; ++n)
                admitted += admission.mayConnect(address(1000 + n), t0 + milliseconds(200 * (n + 1))) ? 1 : 0;
            if (asks == 1)
                EXPECT_EQ(admitted, 20);
            else
                EXPECT_LE(admitted, static_cast<int>(PeerAdmission::CONNECT_BURST) + 2);
            EXPECT_EQ(admission.isAsking(address(501), t0 + seconds(4)), asks == 2);
        }
    }
    // Those that left twice of late are kept.
    PeerAdmission admission(t0, 4);
    for (uint32_t n = 1; n <= 4; ++n)
    {
        admission.noteClosed(address(n), t0);
        admission.noteClosed(address(n), t0);
    }
    int admitted = 0;
    for (uint32_t n = 1000; n < 2000; ++n)
        admitted += admission.mayConnect(address(n), t0 + milliseconds(1)) ? 1 : 0;
    EXPECT_EQ(admitted, static_cast<int>(PeerAdmission::CONNECT_BURST));
    EXPECT_FALSE(admission.mayConnect(address(5000), t0 + milliseconds(1000)));
    EXPECT_TRUE(admission.mayConnect(address(5001), t0 + milliseconds(2100)));
    // An address in the table is not touched.
    EXPECT_TRUE(admission.mayConnect(address(1), t0 + milliseconds(2100)));

    // What one of them left weighs on every other.
    admission.noteClosed(address(6000), t0 + seconds(3));
    EXPECT_DOUBLE_EQ(admission.recentWeight(address(6001), t0 + seconds(3)), 1.0);
    std::vector<int> ids;
    std::vector<Seen> full(PeerAdmission::WAY_PLACES, {address(100), P::loading, 1000});
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i].mAddress += static_cast<uint32_t>(i);
    EXPECT_FALSE(admission.place(address(6002), holders(full, t0 + seconds(3), ids), 4, t0 + seconds(3)).mAdmitted);
    EXPECT_FALSE(admission.isAsking(address(6002), t0 + seconds(3)));

    // The table's records idle (their weight forgiven): a new address has its own.
    const Clock::time_point later = t0 + seconds(200);
    EXPECT_DOUBLE_EQ(admission.recentWeight(address(6001), later), 0.0);
    for (int i = 0; i < static_cast<int>(PeerAdmission::CONNECT_BURST); ++i)
        EXPECT_TRUE(admission.mayConnect(address(7000), later)) << i;
}

// A player who came and went between two updates is never announced, unless a newcomer was
// shown it meanwhile; each member is told only what it has not seen; the news goes out a few
// times a second, whatever happens.
TEST(PeerBoundsTest, TheLobbysNewsIsGatheredPacedAndToldToWhoHasNotSeenIt)
{
    LobbyNews news(T0);
    LobbyNews::Update update;
    const uint64_t aliceArrival = news.arrived(3, "alice");
    news.seatsChanged();
    const uint64_t aliceSeen = news.shownToNewcomer();
    ASSERT_TRUE(news.takeDue(T0, update));
    // alice was shown all of it when she joined; an older member is told.
    EXPECT_TRUE(update.arrivalsFor(aliceSeen, 3).empty());
    EXPECT_FALSE(update.seatsChangedFor(aliceSeen));
    EXPECT_EQ(update.arrivalsFor(0, 99).size(), 1u);
    EXPECT_TRUE(update.seatsChangedFor(0));
    EXPECT_GE(aliceArrival, 1u);

    // A churn: thousands come and go unseen; a member gets a few updates a second, none of
    // them naming a stranger.
    int updates = 0;
    for (int i = 0; i < 5000; ++i)
    {
        const Clock::time_point now = T0 + milliseconds(i);
        const uint64_t arrival = news.arrived(100 + i, "stranger");
        news.seatsChanged();
        news.left(100 + i, arrival);
        if (news.takeDue(now, update))
        {
            ++updates;
            EXPECT_TRUE(update.mArrivals.empty());
            EXPECT_TRUE(update.mDepartures.empty());
        }
    }
    EXPECT_LE(updates, static_cast<int>(LobbyNews::UPDATE_BURST + 5 * LobbyNews::UPDATES_PER_SECOND) + 1);

    // bob comes; carol joins and is shown him; he leaves before the next update: carol is told
    // of his departure, alice (who never heard of him) of nothing.
    const uint64_t seenByAlice = news.lastSeq();
    const uint64_t bobArrival = news.arrived(7, "bob");
    const uint64_t carolArrival = news.arrived(8, "carol");
    const uint64_t seenByCarol = news.shownToNewcomer();
    news.left(7, bobArrival);
    ASSERT_TRUE(news.takeDue(T0 + seconds(10), update));
    EXPECT_TRUE(update.departuresFor(seenByAlice).empty());
    ASSERT_EQ(update.arrivalsFor(seenByAlice, 3).size(), 1u);
    EXPECT_EQ(update.arrivalsFor(seenByAlice, 3)[0]->mPlayerId, 8);
    ASSERT_EQ(update.departuresFor(seenByCarol).size(), 1u);
    EXPECT_EQ(update.departuresFor(seenByCarol)[0]->mPlayerId, 7);
    EXPECT_TRUE(update.arrivalsFor(seenByCarol, 8).empty());
    EXPECT_GT(carolArrival, bobArrival);
    // Carol, announced, leaves: everyone who knew her is told.
    news.left(8, carolArrival);
    ASSERT_TRUE(news.takeDue(T0 + seconds(11), update));
    EXPECT_EQ(update.departuresFor(seenByAlice).size(), 1u);
    EXPECT_FALSE(news.hasNews());
    EXPECT_EQ(news.millisecondsUntilDue(T0 + seconds(11)), -1);
}

// Every line goes to every member: however many addresses take turns, the lines of those who
// are not players add no more than their share, while a player's lines pass at its own pace.
TEST(PeerBoundsTest, TheChatOfManyAddressesIsBoundedAndThePlayersStillPass)
{
    ChatPace pace(T0);
    RateAllowance player = ChatPace::senderPace(T0);
    int relayed = 0;
    int playerLines = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const Clock::time_point now = T0 + milliseconds(i);
        for (int line = 0; line < 5; ++line)
            relayed += pace.admitOther(address(1000 + static_cast<uint32_t>(i % 300)), now) == ChatPace::Verdict::relayed;
        if (i % 1000 == 0)
            playerLines += pace.admitPlayer(player, now) == ChatPace::Verdict::relayed;
    }
    EXPECT_LE(relayed, static_cast<int>(ChatPace::SHARED_BURST_LINES + 10 * ChatPace::SHARED_LINES_PER_SECOND) + 1);
    EXPECT_EQ(playerLines, 10);
    // One address alone is held to its own pace.
    ChatPace alone(T0);
    int own = 0;
    for (int i = 0; i < 100; ++i)
        own += alone.admitOther(address(1), T0) == ChatPace::Verdict::relayed;
    EXPECT_EQ(own, static_cast<int>(ChatPace::BURST_LINES));
}

namespace
{
//! Chat as the flood of a few addresses and an honest member of another address send it, a
//! minute long, one millisecond at a time: every sender of a flooding address sends a line
//! every floodMs, the honest member one every honestMs (its first after as long, or, when it
//! comes into the lobby during the flood, as it comes). Optionally a newcomer of yet another
//! address says one line halfway.
struct ChatRun
{
    int mRelayed = 0;
    std::vector<int> mRelayedOf; // per flooding address
    int mHonestSent = 0;
    int mHonestRelayed = 0;
    bool mNewcomerRelayed = false;
};

ChatRun runChat(int floodingAddresses, int sendersEach, int floodMs, int honestMs, int comesMs, int seconds,
    bool newcomer)
{
    ChatPace pace(T0);
    ChatRun run;
    run.mRelayedOf.assign(static_cast<std::size_t>(floodingAddresses), 0);
    const uint32_t honest = address(500);
    for (int ms = 0; ms < seconds * 1000; ++ms)
    {
        const Clock::time_point now = T0 + milliseconds(ms);
        if (ms % floodMs == 0)
        {
            for (int a = 0; a < floodingAddresses; ++a)
            {
                for (int sender = 0; sender < sendersEach; ++sender)
                {
                    if (pace.admitOther(address(10 + static_cast<uint32_t>(a)), now) == ChatPace::Verdict::relayed)
                    {
                        ++run.mRelayed;
                        ++run.mRelayedOf[static_cast<std::size_t>(a)];
                    }
                }
            }
        }
        if (comesMs > 0 && ms == comesMs)
            pace.memberArrived(honest, now);
        const int first = comesMs > 0 ? comesMs : honestMs;
        if (ms >= first && (ms - first) % honestMs == 0)
        {
            ++run.mHonestSent;
            if (pace.admitOther(honest, now) == ChatPace::Verdict::relayed)
            {
                ++run.mRelayed;
                ++run.mHonestRelayed;
            }
        }
        if (newcomer && ms == seconds * 500 + 1)
        {
            run.mNewcomerRelayed = pace.admitOther(address(900), now) == ChatPace::Verdict::relayed;
            run.mRelayed += run.mNewcomerRelayed ? 1 : 0;
        }
    }
    return run;
}
}

// The share of those who are not players is divided among the addresses that chat: addresses
// that flood it take their own parts only, so that an honest member of another address gets
// every line through at an honest pace (asking the host for a seat every few seconds), and a
// newcomer its first line; all of them together stay within the share, each address within
// its own pace.
TEST(PeerBoundsTest, TheSharedChatIsDividedFairlyAmongTheAddresses)
{
    const struct
    {
        const char* what;
        int floodingAddresses;
        int sendersEach;
        int floodMs;
        int honestMs;
        int comesMs; // 0: there from the start
    } cases[] = {
        {"nine strangers of three addresses, a line every 10 ms each", 3, 3, 10, 2000, 0},
        {"the same, the member coming into the lobby during the flood", 3, 3, 10, 2000, 5003},
        {"two strangers of two addresses", 2, 1, 10, 1500, 0},
        {"one address's three strangers, a line every millisecond each", 1, 3, 1, 1000, 0},
        {"twelve addresses", 12, 1, 10, 8000, 0},
    };
    const int seconds = 60;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ChatRun run = runChat(c.floodingAddresses, c.sendersEach, c.floodMs, c.honestMs, c.comesMs, seconds, true);
        EXPECT_EQ(run.mHonestRelayed, run.mHonestSent);
        EXPECT_TRUE(run.mNewcomerRelayed);
        EXPECT_LE(run.mRelayed, static_cast<int>(ChatPace::SHARED_BURST_LINES + seconds * ChatPace::SHARED_LINES_PER_SECOND));
        for (const int relayed : run.mRelayedOf)
            EXPECT_LE(relayed, static_cast<int>(ChatPace::BURST_LINES + seconds * ChatPace::LINES_PER_SECOND));
        // The flood still takes what the others leave.
        EXPECT_GE(run.mRelayed, static_cast<int>(0.9 * seconds * std::min(ChatPace::SHARED_LINES_PER_SECOND,
                                    c.floodingAddresses * ChatPace::LINES_PER_SECOND)));
    }
}

// Addresses taking turns against the division: 300 of them, each chatting again and again, and
// a fresh address for every line: what all relay together never exceeds the share, and a fresh
// address gets no part of its own for its first line (the newcomers share one).
TEST(PeerBoundsTest, AddressesTakingTurnsGetNoMoreThanTheShare)
{
    const struct
    {
        const char* what;
        uint32_t addresses; // 0: a fresh one for every line
    } cases[] = {
        {"300 addresses in turn", 300},
        {"a fresh address for every line", 0},
    };
    const int seconds = 30;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChatPace pace(T0);
        int relayed = 0;
        uint32_t next = 0;
        for (int ms = 0; ms < seconds * 1000; ++ms)
        {
            const Clock::time_point now = T0 + milliseconds(ms);
            for (int line = 0; line < 5; ++line, ++next)
            {
                const uint32_t from = address(1000 + (c.addresses == 0 ? next : next % c.addresses));
                relayed += pace.admitOther(from, now) == ChatPace::Verdict::relayed;
            }
        }
        EXPECT_LE(relayed, static_cast<int>(ChatPace::SHARED_BURST_LINES + seconds * ChatPace::SHARED_LINES_PER_SECOND));
        EXPECT_GE(relayed, static_cast<int>(0.9 * seconds * ChatPace::SHARED_LINES_PER_SECOND));
    }
}

namespace
{
//! A minute of the lobby's chat while strangers come from rotating addresses: a few at once,
//! each joins, says a line every few milliseconds until two of its lines are refused, leaves,
//! and the next comes from the next address. A seatless member of another address asks for a
//! seat every 2 s; the host and a seated guest say a line as often.
struct RotationRun
{
    int mHonestSent = 0;
    int mHonestRelayed = 0;
    int mPlayersSent = 0;
    int mPlayersRelayed = 0;
    int mRelayed = 0; // of everyone but the players
    int mStrangers = 0;
};

RotationRun runRotation(uint32_t addresses, int atOnce, int seconds)
{
    struct Stranger
    {
        uint32_t mAddress = 0;
        int mNextMs = 0;
        int mRefused = 0;
        bool mIn = false;
    };
    ChatPace pace(T0);
    RotationRun run;
    const uint32_t honest = address(500);
    pace.memberArrived(honest, T0);
    std::vector<RateAllowance> players(2, ChatPace::senderPace(T0));
    std::vector<Stranger> strangers(addresses == 0 ? 0u : static_cast<std::size_t>(atOnce));
    uint32_t next = 0;
    for (int ms = 0; ms <= seconds * 1000; ++ms)
    {
        const Clock::time_point now = T0 + milliseconds(ms);
        for (Stranger& stranger : strangers)
        {
            if (ms < stranger.mNextMs)
                continue;
            if (!stranger.mIn)
            {
                stranger = Stranger();
                stranger.mAddress = address(1000 + next++ % addresses);
                stranger.mIn = true;
                pace.memberArrived(stranger.mAddress, now);
                ++run.mStrangers;
            }
            if (pace.admitOther(stranger.mAddress, now) == ChatPace::Verdict::relayed)
                ++run.mRelayed;
            else if (++stranger.mRefused == 2)
            {
                // The server says so once no other connection of its address is left.
                stranger.mIn = false;
                stranger.mNextMs = ms + 20;
                if (std::none_of(strangers.begin(), strangers.end(),
                        [&](const Stranger& other) { return other.mIn && other.mAddress == stranger.mAddress; }))
                    pace.addressLeft(stranger.mAddress, now);
                continue;
            }
            stranger.mNextMs = ms + 5;
        }
        if (ms > 0 && ms % 2000 == 0)
        {
            ++run.mHonestSent;
            if (pace.admitOther(honest, now) == ChatPace::Verdict::relayed)
            {
                ++run.mHonestRelayed;
                ++run.mRelayed;
            }
            for (RateAllowance& player : players)
            {
                ++run.mPlayersSent;
                run.mPlayersRelayed += pace.admitPlayer(player, now) == ChatPace::Verdict::relayed;
            }
        }
    }
    return run;
}
}

// Strangers from rotating addresses take no part of a seatless member's: however many
// addresses pass through, those that left no longer share the chat of those who are not
// players, and the member's lines get through; the host and a seated guest keep theirs, and
// all of the others' lines together stay within the share.
TEST(PeerBoundsTest, StrangersFromRotatingAddressesLeaveASeatlessMemberItsLines)
{
    const struct
    {
        uint32_t addresses;
        int atOnce;
    } cases[] = {{0, 4}, {3, 4}, {30, 4}, {300, 4}, {300, 16}};
    const int seconds = 60;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.addresses) + " rotating addresses, " + std::to_string(c.atOnce) + " at once");
        const RotationRun run = runRotation(c.addresses, c.atOnce, seconds);
        std::cout << "[ measure  ] " << c.addresses << " rotating addresses, " << c.atOnce << " at once ("
                  << run.mStrangers << " strangers): the seatless member got " << run.mHonestRelayed << " of "
                  << run.mHonestSent << " lines through, the players " << run.mPlayersRelayed << " of "
                  << run.mPlayersSent << std::endl;
        EXPECT_EQ(run.mHonestSent, 30);
        EXPECT_GE(run.mHonestRelayed, 20);
        EXPECT_EQ(run.mPlayersRelayed, run.mPlayersSent);
        EXPECT_LE(run.mRelayed, static_cast<int>(ChatPace::SHARED_BURST_LINES + seconds * ChatPace::SHARED_LINES_PER_SECOND));
    }
}

TEST(PeerBoundsTest, AConnectionThatSpentItsBudgetIsNotServedUntilItHasMore)
{
    RequestBudget budget(T0);
    int handled = 0;
    while (budget.mayHandle(T0) && handled < 100000)
    {
        budget.charge(T0, 0.01);
        ++handled;
    }
    EXPECT_EQ(handled, static_cast<int>(RequestBudget::MESSAGE_BURST));
    EXPECT_TRUE(budget.mayHandle(T0 + milliseconds(10)));
    // Slow messages spend their time instead; one that takes long once leaves no debt.
    RequestBudget slow(T0);
    slow.charge(T0, 500.0);
    EXPECT_TRUE(slow.mayHandle(T0));
    for (int i = 0; i < 30; ++i)
        slow.charge(T0, 8.0);
    EXPECT_FALSE(slow.mayHandle(T0));
    EXPECT_FALSE(slow.mayHandle(T0 + seconds(2)));
    EXPECT_TRUE(slow.mayHandle(T0 + seconds(3)));
}

namespace
{
//! Writes lines of a connection through the gate, as the server thread does.
void lineFrom(PeerLogGate& gate, uint32_t from, PeerStanding standing, const std::string& text)
{
    PeerLogGate::Scope scope(&gate, from, standing);
    BD_LOG_WRN(text);
}
}

// The log grows by a bounded amount whatever the connections make it write: one address, or
// many taking turns, get a burst and then a steady pace; a player keeps its whole record
// while strangers flood; this program's own client and the server's own lines pass.
TEST(PeerBoundsTest, TheLogGateBoundsEveryAddressAndAllStrangersTogether)
{
    LogCapture log;
    PeerLogGate gate;
    const std::string line(100, 'x');
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 20000; ++i)
        lineFrom(gate, address(1), PeerStanding::stranger, line);
    for (int i = 0; i < 20000; ++i)
        lineFrom(gate, address(100 + static_cast<uint32_t>(i)), PeerStanding::stranger, line);
    int playerLines = 0;
    for (int i = 0; i < 50; ++i)
    {
        lineFrom(gate, address(2), PeerStanding::player, "player line " + std::to_string(i));
        lineFrom(gate, address(3), PeerStanding::own, "own line " + std::to_string(i));
    }
    playerLines = static_cast<int>(count(log, "player line "));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double bound = PeerLogGate::STRANGER_BURST_BYTES + PeerLogGate::STRANGER_BYTES_PER_SECOND * seconds;
    EXPECT_LE(static_cast<double>(bytes(log) - 50 * 60), bound + 4096) << log.lines().size() << " lines in " << seconds << " s";
    EXPECT_GE(gate.getHeldLines(), 39000u);
    EXPECT_EQ(playerLines, 50);
    EXPECT_EQ(count(log, "own line "), 50u);
    {
        // No connection: the server's own.
        BD_LOG_WRN("server line");
    }
    EXPECT_EQ(count(log, "server line"), 1u);

    // The count of what was held back is written, outside any connection's gate.
    gate.summarise(Clock::now(), true);
    EXPECT_EQ(count(log, "Log lines about connections held back in the last "), 1u);
    EXPECT_EQ(gate.getHeldLines(), 0u);
}

// The players' lines are bounded together too, and that bound is shared out fairly among
// their addresses: eight players flooding the log from eight addresses for two seconds add no
// more than the players' share, while a player of another address keeps every line of its
// ordinary play (a few a second).
TEST(PeerBoundsTest, ThePlayersLinesAreBoundedTogetherAndAnHonestPlayerKeepsHisLines)
{
    LogCapture log;
    PeerLogGate gate;
    const std::string flood(100, 'x');
    const Clock::time_point start = Clock::now();
    int honestLines = 0;
    Clock::time_point nextHonest = start + milliseconds(250);
    while (Clock::now() - start < seconds(2))
    {
        for (uint32_t player = 0; player < 8; ++player)
            lineFrom(gate, address(20 + player), PeerStanding::player, flood);
        if (Clock::now() >= nextHonest)
        {
            lineFrom(gate, address(2), PeerStanding::player, "honest line " + std::to_string(honestLines++));
            nextHonest += milliseconds(250);
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(count(log, "honest line "), static_cast<std::size_t>(honestLines));
    const double floodBytes = static_cast<double>(count(log, flood) * (flood.size() + 48));
    EXPECT_LE(floodBytes, PeerLogGate::PLAYER_BURST_BYTES + PeerLogGate::PLAYER_BYTES_PER_SECOND * elapsed)
        << count(log, flood) << " lines in " << elapsed << " s";
    // Far less than the eight addresses' own allowances would let through.
    EXPECT_LT(floodBytes, 4 * PeerLogGate::ADDRESS_BURST_BYTES);
    EXPECT_GE(gate.getHeldLines(), 1000u);
}

TEST(PeerBoundsTest, ARepeatedErrorIsLoggedOnceAPeriodAndPausesLongerEachTime)
{
    LogCapture log;
    RepeatedError error;
    Clock::time_point now = T0;
    Clock::duration lastPause{};
    for (int i = 0; i < 1000; ++i)
    {
        error.failed("Error while listening to socket", now);
        const Clock::duration pause = error.getRetryAt() - now;
        EXPECT_GE(pause, lastPause);
        EXPECT_LE(pause, RepeatedError::LONGEST_PAUSE);
        lastPause = pause;
        now += milliseconds(100);
    }
    // 100 s of failures: the first line, then a count a minute.
    EXPECT_EQ(count(log, "Error while listening to socket"), 2u) << text(log);
    EXPECT_EQ(count(log, "more times in the last"), 1u) << text(log);
    error.succeeded(now);
    EXPECT_FALSE(error.isPaused(now));
}
