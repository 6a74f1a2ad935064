#ifndef BD_REQUESTBUDGET_H
#define BD_REQUESTBUDGET_H

// What one connection's messages may cost the server thread: a number of messages and a time
// of handling them a second, after a burst. Until a connection that spent either has some
// again, what it sends is still read (so that its turn acknowledgements, behind a flood, hold
// no turn) but not carried out, so that one player's flood holds neither the turns nor the
// other players. An honest client sends a few messages a turn.

#include "network/RateAllowance.h"

#include <algorithm>
#include <chrono>

class RequestBudget
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double MESSAGES_PER_SECOND = 400.0;
    static constexpr double MESSAGE_BURST = 800.0;
    //! Milliseconds of handling a second, and at once.
    static constexpr double HANDLING_MS_PER_SECOND = 60.0;
    static constexpr double HANDLING_BURST_MS = 120.0;

    explicit RequestBudget(Clock::time_point now = Clock::now()) :
        mMessages(MESSAGES_PER_SECOND, MESSAGE_BURST, now),
        mHandlingMs(HANDLING_MS_PER_SECOND, HANDLING_BURST_MS, now)
    {
    }

    //! Whether the connection's next message may be carried out now.
    bool mayHandle(Clock::time_point now) const
    {
        return mMessages.leftAt(now) >= 1.0 && mHandlingMs.leftAt(now) > 0.0;
    }

    //! The most one message is charged (ms): a request the game takes long over now and then
    //! (the start of a game on a large map, a save) leaves no debt; a flood of such requests
    //! spends the budget all the same.
    static constexpr double LONGEST_CHARGE_MS = 10.0;

    //! One message handled, in that many milliseconds.
    void charge(Clock::time_point now, double handlingMs)
    {
        mMessages.spend(now, 1.0);
        mHandlingMs.spend(now, std::min(handlingMs, LONGEST_CHARGE_MS));
    }

private:
    RateAllowance mMessages;
    RateAllowance mHandlingMs;
};

#endif // BD_REQUESTBUDGET_H
