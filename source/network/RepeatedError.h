#ifndef BD_REPEATEDERROR_H
#define BD_REPEATEDERROR_H

// A socket error that can come again at once and for ever (an accept with no descriptor
// left, a failed wait): it is logged when it first comes, then only counted, with one line a
// period that says how often; and whoever meets it waits before trying again, longer each
// time it fails (up to a bound), so that a loop around it never spins.

#include <chrono>
#include <cstdint>
#include <string>

class RepeatedError
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds FIRST_PAUSE{10};
    static constexpr std::chrono::milliseconds LONGEST_PAUSE{1000};
    static constexpr std::chrono::seconds COUNT_PERIOD{60};

    //! It failed again, with that text: logs what is due (CRITICAL) and sets the pause.
    void failed(const std::string& text, Clock::time_point now);
    //! It worked: the pause ends (a count still unlogged is logged once its period is over).
    void succeeded(Clock::time_point now);

    //! Whether to wait before trying again, and until when.
    bool isPaused(Clock::time_point now) const { return now < mRetryAt; }
    Clock::time_point getRetryAt() const { return mRetryAt; }

    //! The failures since the last line about them.
    uint64_t getUnlogged() const { return mUnlogged; }

private:
    void logCount(Clock::time_point now);

    std::string mText;
    uint64_t mUnlogged = 0;
    Clock::time_point mLoggedAt;
    bool mFailing = false;
    Clock::duration mPause = Clock::duration::zero();
    Clock::time_point mRetryAt;
};

#endif // BD_REPEATEDERROR_H
