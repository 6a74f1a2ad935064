#ifndef BD_PEERADMISSION_H
#define BD_PEERADMISSION_H

// Who may come in while the lobby is open, and who keeps a place. A remote address connects
// at a bounded pace (a burst, then a steady allowance): what comes faster is closed at
// accept, before any work. It holds a few connections at once. The places on the way into
// the lobby, and those of the lobby, are bounded; when they are full, a newcomer takes the
// place of the connection that stands worst, if that one stands worse than the newcomer:
// first by how far it came (a connection that said nothing, that has been on its way for
// long, or whose address holds all it may on the way stands worst), then by what its address
// weighs (the connections it holds that stand so, and those the server closed of late for the
// places or for time), then by how long it has waited. What an address weighs is kept in a
// table that a churn of fresh addresses cannot flush.

#include "network/AddressTable.h"
#include "network/RateAllowance.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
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
    //! A close for the places or for time weighs one on its address, forgiven at this pace.
    static constexpr double WEIGHT_FORGIVEN_PER_SECOND = 1.0 / 20.0;
    //! Addresses whose record is kept; beyond them a new address has none (no history, a full
    //! allowance) until records fall idle.
    static constexpr std::size_t ADDRESSES_KEPT = 4096;
    //! Past this share of its time, a connection on its way stands as one that said nothing.
    static constexpr double STALE_SHARE = 0.6;

    //! How far a connection came.
    enum class Progress : int32_t
    {
        //! Has said nothing (or waited beyond its share of the time).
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
        //! Since when it has waited: on the way, since it connected; in the lobby without a
        //! seat, since it held none.
        Clock::time_point mSince;
        //! How long it may wait so (ms): the way's deadline, or the lobby's seat time-out.
        int64_t mDeadlineMs = 0;
        bool mOnTheWay = true;
        //! A lobby member that may give its place to a newcomer (no seat, not the host).
        bool mMayGiveLobbyPlace = false;
    };

    struct Verdict
    {
        //! Whether the newcomer takes a place (perhaps the victim's).
        bool mAdmitted = true;
        //! Refused because its address holds too many (else because the places are full).
        bool mTooManyFromAddress = false;
        //! The connection that gives its place, or null.
        const void* mVictim = nullptr;
        //! Why, for the log.
        std::string mReason;
    };

    PeerAdmission();

    //! Forgets every address (a new game).
    void reset();

    //! Counts one more connection of the address: false when it comes faster than its pace
    //! (it is closed at once).
    bool mayConnect(uint32_t address, Clock::time_point now);

    //! Where a newcomer of the address stands among the holders; the lobby has that many
    //! places for its members. A victim's address is charged its close.
    Verdict place(uint32_t address, const std::vector<Holder>& holders, std::size_t lobbyPlaces,
        Clock::time_point now);

    //! The server closed a connection of the address for the places or for its time.
    void noteClosed(uint32_t address, Clock::time_point now);
    //! What the closes of late weigh on the address.
    double recentWeight(uint32_t address, Clock::time_point now);

    //! Connections closed at accept for their pace since the last call (and starts again).
    uint64_t takeClosedForPace();

private:
    struct AddressRecord
    {
        explicit AddressRecord(Clock::time_point now) :
            mConnects(CONNECTS_PER_SECOND, CONNECT_BURST, now),
            mWeighedAt(now)
        {
        }
        double weightAt(Clock::time_point now) const;
        //! No more than a new record, give or take one connection.
        bool isIdle(Clock::time_point now) const
        {
            return weightAt(now) <= 0.0 && mConnects.leftAt(now) >= CONNECT_BURST - 1.0;
        }
        RateAllowance mConnects;
        double mWeight = 0.0;
        Clock::time_point mWeighedAt;
    };

    //! The address's record, or null when the table is full of records that still hold
    //! something (a new address then starts with none).
    AddressRecord* record(uint32_t address, Clock::time_point now);

    AddressTable<AddressRecord> mAddresses;
    uint64_t mClosedForPace = 0;
};

#endif // BD_PEERADMISSION_H
