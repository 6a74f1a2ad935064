#ifndef BD_FAIRSHARE_H
#define BD_FAIRSHARE_H

// An allowance that many addresses draw from together (the chat of those who are not players,
// the log lines of the players), shared out fairly among the addresses that ask. Each address
// that asked of late earns a credit at an equal part of the allowance's pace, and whatever it
// takes counts against it. While the allowance holds more than a reserve anyone may take from
// it; the reserve is for those within their part, the deepest of it for those not turned away
// of late or with the most of their part unused, so that one address's flood takes its own
// part only and a member who speaks now and then finds its line waiting. The addresses new to
// it earn one part together, from which each takes its first line. The credit only says who
// may take: every take comes out of the one allowance, which alone bounds what all of them
// take together, however many addresses take turns. An address that its owner says has left
// stops counting at once: the parts are divided among those present, not among all that came.

#include "network/AddressTable.h"
#include "network/RateAllowance.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>

class FairShare
{
public:
    using Clock = std::chrono::steady_clock;

    struct Limits
    {
        //! What all take together: a pace (a second) and a burst.
        double mPerSecond;
        double mBurst;
        //! Of the allowance, what only those within their part may take.
        double mReserve;
        //! The most credit an address (or the newcomers together) keeps for later.
        double mCreditCap;
        //! How long an address counts among those that ask, after it last asked; how long
        //! after it was last turned away it counts as one that asks no faster than it is served.
        Clock::duration mAskingFor;
        Clock::duration mPatientAfter;
        //! The addresses whose credit is kept apart; beyond them, new ones share one.
        std::size_t mAddressesKept;
    };

    FairShare(const Limits& limits, Clock::time_point now);
    FairShare(const FairShare&) = delete;
    FairShare& operator=(const FairShare&) = delete;

    //! The address asks for the amount: taken when the allowance holds more than the reserve,
    //! or the address's credit reaches that far into it (true); otherwise nothing is taken.
    bool take(uint32_t address, Clock::time_point now, double amount);

    //! Counts the address among those that ask, without taking anything: it earns its part
    //! from now on.
    void ask(uint32_t address, Clock::time_point now);

    //! None of the address is left to ask: it stops counting among those that ask now, not
    //! once its time is over, so that addresses passing through leave the others their parts
    //! (nothing for the addresses beyond the table, which share one). Coming back within that
    //! time, it is no newcomer again.
    void leave(uint32_t address, Clock::time_point now);

    //! Forgets every address; the allowance is full again.
    void reset(Clock::time_point now);

    //! The addresses that count among those that ask, as of the last take.
    std::size_t askingAddresses() const { return mAsking.size(); }
    const Limits& getLimits() const { return mLimits; }

private:
    struct Share
    {
        explicit Share(Clock::time_point) {}
        //! Once it no longer asks, it holds nothing that must be kept (only credit, which it
        //! may lose).
        bool isIdle(Clock::time_point) const { return !mAsking; }

        double mCredit = 0.0;
        //! What one part had earned in all when its credit was last counted.
        double mEarnedMark = 0.0;
        Clock::time_point mAskedAt;
        bool mAsking = false;
        //! It came to ask and took no line yet: that one is the newcomers'.
        bool mFirstLine = false;
        //! When it was last turned away (never: the epoch).
        Clock::time_point mRefusedAt;
        std::list<Share*>::iterator mInAsking;
    };

    //! The addresses whose time to count among those asking is over stop counting (each at
    //! that time), and every part earns up to now.
    void advance(Clock::time_point now);
    //! The address's share, counted among those asking from now on, its credit brought up
    //! to date.
    Share& asking(uint32_t address, Clock::time_point now);
    //! What one part earns until then, with those asking now.
    void earnUntil(Clock::time_point until);
    //! Adds what the share earned since it was last counted.
    void settle(Share& share);
    //! Whether one with that credit, turned away of late or not, may take the amount from the
    //! reserve, that much being left.
    bool mayTakeFromReserve(double credit, bool patient, double left, double amount) const;

    Limits mLimits;
    RateAllowance mAll;
    //! The table's entries never move: the list of those asking, the oldest asker first,
    //! points at them.
    AddressTable<Share> mAddresses;
    std::list<Share*> mAsking;
    //! What the newcomers together earn.
    Share mNewcomers;
    //! What one part has earned in all, and until when.
    double mEarned = 0.0;
    Clock::time_point mEarnedAt;
};

#endif // BD_FAIRSHARE_H
