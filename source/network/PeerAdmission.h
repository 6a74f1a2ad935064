#ifndef BD_PEERADMISSION_H
#define BD_PEERADMISSION_H

// Who may come in while the lobby is open, and who keeps a place. A remote address connects
// at a bounded pace (a burst, then a steady allowance): what comes faster is closed at
// accept, before any work. It holds a few connections at once. The places on the way into
// the lobby, and those of the lobby, are bounded; a lobby member keeps its place (until its
// seat time-out). When they are full, a newcomer may take the place of a connection on the
// way that stands worse:
// - one that said nothing (or whose address holds all it may on the way) gives way first, by
//   what its address weighs (the connections it holds that stand so, what it left or was
//   closed for of late) and then by how long it waited;
// - one that came part of the way (loading the level can take the whole way's time) gives way
//   only to a newcomer whose address asked for a place in vain before and whose turn has come:
//   places go in the order in which addresses began asking (the few earliest of those asking
//   still race for them; an address that parks connections or drops them has no turn), so
//   that what begins asking later, from however many fresh addresses, can neither keep an
//   earlier one out nor push it out. Those that came in without asking give way first, the
//   newest first.
// A place that comes free while addresses ask for one in vain is held for those whose turn has
// come: it goes to the one whose turn came first, on the way and in the lobby alike (the others
// are refused as if the places were full); a member that leaves the lobby gives up its
// address's turn, so that members who leave and come back at once cannot keep an earlier one
// out.
// What an address weighs and since when it asks are kept in a table that a churn of fresh
// addresses cannot flush. Past its first part, a new address's record starts with nothing to
// spend (the connection that makes it takes from the pace that new addresses share), so that
// a crowd of more addresses than that part holds, that keeps connecting, spends its own paces
// and not the newcomers'; beyond the whole table, new addresses share one record (its pace,
// its weight).

#include "network/AddressTable.h"
#include "network/RateAllowance.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class PeerAdmission
{
public:
    using Clock = std::chrono::steady_clock;

    //! Connections one address may open: at once, then a second.
    static constexpr double CONNECT_BURST = 10.0;
    static constexpr double CONNECTS_PER_SECOND = 0.5;
    //! The connections one remote address holds while the lobby is open, on the way and in
    //! the lobby together.
    static constexpr std::size_t MAX_CONNECTIONS_PER_ADDRESS = 3;
    //! The places on the way into the lobby (the lobby holds as many more as it has seats).
    static constexpr std::size_t WAY_PLACES = 16;
    //! A connection that left the way before the lobby, or was closed for the places or for
    //! time, weighs one on its address, forgiven at this pace.
    static constexpr double WEIGHT_FORGIVEN_PER_SECOND = 1.0 / 20.0;
    //! Addresses whose record is kept (made with the whole burst); past them, this many times
    //! as many more get a record that starts with nothing to spend; beyond those, new
    //! addresses share one record until records fall idle.
    static constexpr std::size_t ADDRESSES_KEPT = 4096;
    static constexpr std::size_t LATE_ADDRESSES_PER_KEPT = 3;
    //! An address asking for a place in vain keeps its turn while it asks again within this
    //! time (ms): a player clicks Join once more.
    static constexpr int64_t ASKING_KEPT_MS = 10000;
    //! One whose connection gave its place to an earlier turn keeps its own this long (ms):
    //! the way's whole time, for it may learn of it only once its level is loaded.
    static constexpr int64_t PUSHED_ASKING_KEPT_MS = 20000;
    //! A turn has come when fewer addresses than this, asking still (within the last
    //! STILL_ASKING_MS), began asking before it: the earliest race for the places, the others
    //! wait behind them, and one that stopped asking holds nobody up for long.
    static constexpr std::size_t TURNS_SERVED = 4;
    static constexpr int64_t STILL_ASKING_MS = 3000;

    //! How far a connection came.
    enum class Progress : int32_t
    {
        //! Has said nothing.
        silent = 0,
        //! Said hello: loading the level.
        loading = 1,
        //! Gave its nickname, or was asked for it.
        named = 2,
        //! In the lobby.
        member = 3
    };

    //! A connection that holds a place (this program's own client holds none).
    struct Holder
    {
        const void* mId = nullptr;
        uint32_t mAddress = 0;
        Progress mProgress = Progress::silent;
        //! On the way, since when it has been connected.
        Clock::time_point mSince;
        bool mOnTheWay = true;
        //! Whether its address had been asking for a place when it came in, and since when
        //! (Verdict::mAsked... of its admission).
        bool mAsked = false;
        Clock::time_point mAskedSince;
    };

    struct Verdict
    {
        //! Whether the newcomer takes a place (perhaps the victim's).
        bool mAdmitted = true;
        //! Refused because its address holds too many (else because the places are full).
        bool mTooManyFromAddress = false;
        //! The connection that gives its place, or null.
        const void* mVictim = nullptr;
        //! Whether the victim's close weighs on its address (it said nothing, or its address
        //! parks all it may): else it came part of the way, and its address keeps its turn.
        bool mVictimCharged = false;
        //! The newcomer's turn, to keep with it (Holder::mAsked).
        bool mAsked = false;
        Clock::time_point mAskedSince;
        //! Why, for the log.
        std::string mReason;
    };

    //! Counts from start; past addressesKept new addresses get a record that starts with
    //! nothing to spend, beyond LATE_ADDRESSES_PER_KEPT times as many more they share one.
    explicit PeerAdmission(Clock::time_point start = Clock::now(), std::size_t addressesKept = ADDRESSES_KEPT);

    //! Forgets every address (a new game).
    void reset(Clock::time_point now = Clock::now());

    //! Counts one more connection of the address: false when it comes faster than its pace
    //! (it is closed at once).
    bool mayConnect(uint32_t address, Clock::time_point now);

    //! Where a newcomer of the address stands among the holders; the lobby has that many
    //! places for its members. A victim's address is charged its close, or keeps its turn.
    Verdict place(uint32_t address, const std::vector<Holder>& holders, std::size_t lobbyPlaces,
        Clock::time_point now);

    //! A connection of the address left the way before the lobby, or the server closed one
    //! for the places or for its time: the address weighs the more, and its turn is over.
    void noteClosed(uint32_t address, Clock::time_point now);
    //! A lobby member of the address left: its turn is over (coming back, it asks afresh).
    void noteLeftLobby(uint32_t address);
    //! What the closes of late weigh on the address.
    double recentWeight(uint32_t address, Clock::time_point now);
    //! Whether the address is asking for a place (in vain so far), and since when.
    bool isAsking(uint32_t address, Clock::time_point now, Clock::time_point* since = nullptr);

    //! Connections closed at accept for their pace since the last call (and starts again).
    uint64_t takeClosedForPace();

private:
    struct AddressRecord
    {
        //! A late record starts with nothing to spend: its first connection takes from the
        //! shared record's pace.
        AddressRecord(Clock::time_point now, bool late) :
            mConnects(CONNECTS_PER_SECOND, CONNECT_BURST, now),
            mWeighedAt(now),
            mFirstFromShared(late)
        {
            if (late)
                mConnects.spend(now, CONNECT_BURST);
        }
        double weightAt(Clock::time_point now) const;
        bool isAskingAt(Clock::time_point now) const;
        //! Worth no more than a new record, given up when the table is full: a connection or a
        //! close more or less, a place asked for once. An address seen once is forgotten first,
        //! so that a flood of fresh addresses, each used once, leaves room for the others (a
        //! player asks again, and keeps its record); a late record once it has earned back its
        //! burst.
        bool isIdle(Clock::time_point now) const
        {
            return weightAt(now) <= 1.0 && mConnects.leftAt(now) >= CONNECT_BURST - 1.0
                && (!isAskingAt(now) || mAskedAt == mAskingSince);
        }
        RateAllowance mConnects;
        double mWeight = 0.0;
        Clock::time_point mWeighedAt;
        //! Asking for a place since mAskingSince; last asked at mAskedAt.
        bool mAsking = false;
        Clock::time_point mAskingSince;
        Clock::time_point mAskedAt;
        //! Asking is kept at least until then (one pushed out while it loaded).
        Clock::time_point mKeptUntil;
        //! Its next connection takes from the shared record's pace.
        bool mFirstFromShared = false;
    };

    //! The address's record: its own, or the one that the addresses beyond the table share.
    AddressRecord& record(uint32_t address, Clock::time_point now);
    //! The address's own record, if it has one and is asking.
    AddressRecord* askingRecord(uint32_t address, Clock::time_point now);
    //! The address asks (again) for a place it did not get.
    void noteAsked(uint32_t address, Clock::time_point now);
    //! The address's connection, let in at the turn it took since then, gave its place to an
    //! earlier turn: the address asks again with that turn.
    void noteTurnKept(uint32_t address, Clock::time_point since, Clock::time_point now);
    //! The address's turn is in the line of those asking.
    void noteTurn(uint32_t address, Clock::time_point since);
    //! The address's turn leaves the line, and it asks no more.
    void endTurn(uint32_t address, AddressRecord& entry);
    //! The newcomer came in: its turn leaves the line.
    void noteServed(uint32_t address, const Verdict& verdict);
    //! How many other addresses asking still began asking before since (up to limit); those
    //! that no longer ask leave the line.
    std::size_t earlierAsking(uint32_t address, Clock::time_point since, Clock::time_point now, std::size_t limit);

    AddressTable<AddressRecord> mAddresses;
    //! The turns of the addresses asking, the earliest first.
    std::set<std::pair<Clock::time_point, uint32_t>> mTurns;
    uint64_t mClosedForPace = 0;
};

#endif // BD_PEERADMISSION_H
