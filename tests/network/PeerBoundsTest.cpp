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

#include <chrono>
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
    PeerAdmission admission;
    int admitted = 0;
    for (int i = 0; i < 100; ++i)
        admitted += admission.mayConnect(address(1), T0) ? 1 : 0;
    EXPECT_EQ(admitted, static_cast<int>(PeerAdmission::CONNECT_BURST));
    EXPECT_TRUE(admission.mayConnect(address(2), T0));
    EXPECT_FALSE(admission.mayConnect(address(1), T0 + milliseconds(1000)));
    EXPECT_TRUE(admission.mayConnect(address(1), T0 + milliseconds(2100)));
    EXPECT_EQ(admission.takeClosedForPace(), 91u);
}

namespace
{
//! Holders of the places on the way: one per (address, progress, connected that long ago).
struct Seen
{
    uint32_t mAddress;
    PeerAdmission::Progress mProgress;
    int64_t mAgeMs;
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
        holder.mSince = now - milliseconds(seen[i].mAgeMs);
        holder.mDeadlineMs = 20000;
        out.push_back(holder);
    }
    return out;
}
}

// When the way is full, the newcomer takes the place of the one that stands worst if that one
// stands worse than a newcomer: by how far it came first (silent, or on its way for long,
// stands worst), then by what its address weighs, then by how long it waited.
TEST(PeerBoundsTest, TheNewcomerTakesThePlaceOfTheOneThatStandsWorst)
{
    using P = PeerAdmission::Progress;
    const Clock::time_point now = T0 + seconds(100);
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
        {"a stranger loading for longer than its share of the way stands as a silent one",
            {{address(80), P::loading, 13000}, {address(2), P::loading, 8000}}, address(3), 0},
        {"a silent newcomer never takes the place of one loading in time",
            {{address(80), P::loading, 3000}, {address(81), P::named, 100}}, address(3), -1},
        {"among the silent, the heavier address gives way first",
            {{address(9), P::silent, 10}, {address(9), P::silent, 10}, {address(8), P::silent, 900}}, address(3), 0},
        {"an address's players that came further weigh nothing on its newcomer",
            {{address(2), P::loading, 300}, {address(70), P::silent, 5}}, address(2), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Seen> way;
        while (way.size() < PeerAdmission::WAY_PLACES)
        {
            for (const Seen& seen : c.way)
            {
                if (way.size() < PeerAdmission::WAY_PLACES)
                    way.push_back({seen.mAddress + static_cast<uint32_t>(way.size() / c.way.size()) * 1000u
                            * (seen.mAddress == address(9) ? 0u : 1u),
                        seen.mProgress, seen.mAgeMs});
            }
        }
        PeerAdmission admission;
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
        EXPECT_GE(admission.recentWeight(way[victim].mAddress, now), 1.0);
    }
}

TEST(PeerBoundsTest, AnAddressHoldsAFewConnectionsAndWhatWasClosedOfItWeighs)
{
    PeerAdmission admission;
    std::vector<int> ids;
    const Clock::time_point now = T0 + seconds(10);
    std::vector<Seen> three(PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS, {address(5), PeerAdmission::Progress::named, 10});
    const PeerAdmission::Verdict verdict = admission.place(address(5), holders(three, now, ids), 4, now);
    EXPECT_FALSE(verdict.mAdmitted);
    EXPECT_TRUE(verdict.mTooManyFromAddress);
    EXPECT_TRUE(admission.place(address(6), holders(three, now, ids), 4, now).mAdmitted);
    // The refusal weighs on the address for a while, and is forgiven.
    EXPECT_DOUBLE_EQ(admission.recentWeight(address(5), now), 1.0);
    EXPECT_DOUBLE_EQ(admission.recentWeight(address(5), now + seconds(30)), 0.0);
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
