#ifndef BD_RATEALLOWANCE_H
#define BD_RATEALLOWANCE_H

// What a peer may do now and again (connect, chat, fill the log): the allowance fills at a
// steady pace up to a burst, and each use takes from it. A burst lets honest use through at
// once; the pace bounds what a flood costs, however long it lasts.

#include <algorithm>
#include <chrono>

class RateAllowance
{
public:
    using Clock = std::chrono::steady_clock;

    //! Full at first.
    RateAllowance(double perSecond, double burst, Clock::time_point now = Clock::now()) :
        mPerSecond(perSecond),
        mBurst(burst),
        mLeft(burst),
        mCountedAt(now)
    {
    }

    //! What is left at that time (filled since the last count, at most the burst).
    double leftAt(Clock::time_point now) const
    {
        if (now <= mCountedAt)
            return mLeft;
        const double seconds = std::chrono::duration<double>(now - mCountedAt).count();
        return std::min(mBurst, mLeft + seconds * mPerSecond);
    }

    //! Takes the amount when that much is left (true); otherwise takes nothing.
    bool take(Clock::time_point now, double amount = 1.0)
    {
        mLeft = leftAt(now);
        mCountedAt = std::max(mCountedAt, now);
        if (mLeft < amount)
            return false;
        mLeft -= amount;
        return true;
    }

    //! Takes the amount whatever is left: what is missing is owed, and paid back by the pace
    //! before anything is left again.
    void spend(Clock::time_point now, double amount)
    {
        mLeft = leftAt(now) - amount;
        mCountedAt = std::max(mCountedAt, now);
    }

    //! Whether it is full again: then it is as a new one.
    bool isFull(Clock::time_point now) const { return leftAt(now) >= mBurst; }

    double getPerSecond() const { return mPerSecond; }
    double getBurst() const { return mBurst; }

private:
    double mPerSecond;
    double mBurst;
    double mLeft;
    Clock::time_point mCountedAt;
};

#endif // BD_RATEALLOWANCE_H
