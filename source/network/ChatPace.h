#ifndef BD_CHATPACE_H
#define BD_CHATPACE_H

// The pace of the chat lines relayed to the lobby's members and the game's players. Each
// sender's lines pass first its own pace (a burst, then a steady allowance): a player's, or
// its address's, shared by the connections of that address so that coming again starts
// nothing afresh. Every line goes to every member, so what one member receives is bounded in
// all by a share that the lines of everyone but the players take together: however many
// addresses take turns, they add no more than that share, and the players' lines still pass.
// The share is divided fairly among the addresses that chat and are still there (FairShare):
// one address's flood takes its own part only, addresses that came and went take none, and a
// member of another address still gets its lines through.

#include "network/AddressTable.h"
#include "network/FairShare.h"
#include "network/RateAllowance.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

class ChatPace
{
public:
    using Clock = std::chrono::steady_clock;

    //! One sender's pace.
    static constexpr double LINES_PER_SECOND = 2.0;
    static constexpr double BURST_LINES = 5.0;
    //! What all senders but the players relay together.
    static constexpr double SHARED_LINES_PER_SECOND = 4.0;
    static constexpr double SHARED_BURST_LINES = 8.0;
    //! Of the shared burst, what only an address within its part may take, and the most of
    //! its part an address keeps for later.
    static constexpr double SHARED_RESERVE_LINES = 3.0;
    static constexpr double SHARE_CREDIT_LINES = 3.0;
    //! How long an address counts among those that chat after its last line: longer than an
    //! honest member waits between two lines.
    static constexpr std::chrono::seconds CHATTING_FOR{10};
    //! How long after a line of its was turned away an address is taken for a flood: it no
    //! longer reaches the bottom of the reserve.
    static constexpr std::chrono::seconds PATIENT_AFTER{3};
    //! The addresses whose pace is kept apart; beyond them, new addresses share one.
    static constexpr std::size_t ADDRESSES_KEPT = 1024;

    enum class Verdict
    {
        relayed,
        //! The sender's own pace is spent.
        senderTooFast,
        //! The share of those who are not players is spent, or the address's part of it.
        chatBusy
    };

    explicit ChatPace(Clock::time_point now = Clock::now());

    //! A line of a player (of the game, the lobby's host, or a member seated a while), paced
    //! by its own allowance (kept with the connection).
    Verdict admitPlayer(RateAllowance& playerPace, Clock::time_point now);
    //! A line of anyone else, paced by its address and by the address's part of the shared
    //! share.
    Verdict admitOther(uint32_t address, Clock::time_point now);
    //! One who is not a player came into the lobby: its address earns its part from now on,
    //! as if it had chatted.
    void memberArrived(uint32_t address, Clock::time_point now);
    //! The last connection of the address that could chat left: the address no longer shares
    //! the chat of those who are not players, so that however many addresses pass through, the
    //! share is divided among those still there.
    void addressLeft(uint32_t address, Clock::time_point now);

    void reset(Clock::time_point now = Clock::now());

    //! A pace as a sender starts with.
    static RateAllowance senderPace(Clock::time_point now = Clock::now())
    {
        return RateAllowance(LINES_PER_SECOND, BURST_LINES, now);
    }

private:
    struct AddressPace
    {
        explicit AddressPace(Clock::time_point now) : mPace(senderPace(now)) {}
        bool isIdle(Clock::time_point now) const { return mPace.isFull(now); }
        RateAllowance mPace;
    };

    AddressTable<AddressPace> mAddresses;
    FairShare mShared;
};

#endif // BD_CHATPACE_H
