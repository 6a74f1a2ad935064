#ifndef BD_PEERLOGGATE_H
#define BD_PEERLOGGATE_H

// The one bound on how fast connections make the server's log grow. Every line written on
// the server thread while it deals with one connection (accepting, reading, writing or
// closing it, handling its message wherever in the game the line comes from) is that
// connection's, and passes here before the sinks: it takes from the allowance of the
// connection's address and also from the one all strangers share, or, for a player, from
// the one all players share, divided fairly among their addresses (FairShare) so that one
// player's flood never cuts another's lines. A line that finds an allowance spent is counted
// instead of written, and the counts are logged once a period. The program's own client is
// not gated; nor are traces, which are off unless someone asks for them.

#include "network/AddressTable.h"
#include "network/FairShare.h"
#include "network/RateAllowance.h"
#include "utils/LogManager.h"

#include <chrono>
#include <cstdint>
#include <optional>

//! Who a connection is to the log.
enum class PeerStanding : int32_t
{
    //! The client of this program: never gated.
    own = 0,
    //! A player of the running game: its address's allowance and its part of the players'.
    player = 1,
    //! Anyone else: its address's allowance and the strangers' shared one.
    stranger = 2
};

class PeerLogGate : public LogGate
{
public:
    using Clock = std::chrono::steady_clock;

    //! Bytes of log a second and at once: for one address, for all strangers together and for
    //! all players together (the two together about 20 KB a second).
    static constexpr double ADDRESS_BYTES_PER_SECOND = 2048.0;
    static constexpr double ADDRESS_BURST_BYTES = 16384.0;
    static constexpr double STRANGER_BYTES_PER_SECOND = 12288.0;
    static constexpr double STRANGER_BURST_BYTES = 49152.0;
    static constexpr double PLAYER_BYTES_PER_SECOND = 8192.0;
    static constexpr double PLAYER_BURST_BYTES = 32768.0;
    //! Of the players' burst, what only a player's address within its part may take, and the
    //! most of its part an address keeps for later; how long an address counts among those
    //! that write after its last line.
    static constexpr double PLAYER_RESERVE_BYTES = 16384.0;
    static constexpr double PLAYER_CREDIT_BYTES = 8192.0;
    static constexpr std::chrono::seconds PLAYER_WRITING_FOR{10};
    static constexpr std::chrono::seconds PLAYER_PATIENT_AFTER{3};
    //! The addresses whose allowances are kept apart; the others share one.
    static constexpr std::size_t ADDRESSES_KEPT = 4096;
    //! How often the lines held back are counted in the log.
    static constexpr std::chrono::seconds SUMMARY_PERIOD{10};

    explicit PeerLogGate(Clock::time_point now = Clock::now());

    bool admit(int32_t level, std::size_t bytes) override;

    //! For its life, the lines written on this thread are those of the connection (null
    //! gate: nothing changes). Scopes nest; the innermost holds.
    class Scope
    {
    public:
        Scope(PeerLogGate* gate, uint32_t address, PeerStanding standing);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PeerLogGate* mGate;
        bool mPreviousActive;
        uint32_t mPreviousAddress;
        PeerStanding mPreviousStanding;
        std::optional<ScopedLogGate> mThreadGate;
    };

    //! Whether a connection's scope is open on this gate.
    bool isInScope() const { return mActive; }

    //! Logs what was held back, once a period has passed since the last count (at once when
    //! forced). Call it outside any connection's scope.
    void summarise(Clock::time_point now, bool force);

    //! Forgets every allowance and count (a new game).
    void reset(Clock::time_point now = Clock::now());

    //! What was held back since the last count.
    uint64_t getHeldLines() const { return mHeldLines; }
    uint64_t getHeldBytes() const { return mHeldBytes; }

private:
    struct AddressLog
    {
        explicit AddressLog(Clock::time_point now) :
            mAllowance(ADDRESS_BYTES_PER_SECOND, ADDRESS_BURST_BYTES, now)
        {
        }
        bool isIdle(Clock::time_point now) const { return mHeldLines == 0 && mAllowance.isFull(now); }
        RateAllowance mAllowance;
        //! Lines held back since the last count.
        uint64_t mHeldLines = 0;
    };

    bool mActive = false;
    uint32_t mAddress = 0;
    PeerStanding mStanding = PeerStanding::stranger;

    AddressTable<AddressLog> mAddresses;
    RateAllowance mStrangers;
    FairShare mPlayers;
    uint64_t mHeldLines = 0;
    uint64_t mHeldBytes = 0;
    Clock::time_point mLastSummary;
};

#endif // BD_PEERLOGGATE_H
