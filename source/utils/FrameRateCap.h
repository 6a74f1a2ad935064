#ifndef BD_FRAMERATECAP_H
#define BD_FRAMERATECAP_H

#include <SFML/System/Clock.hpp>

#include <cstdint>

//! Keeps the client's main loop below a maximum frame rate: once per frame the caller
//! waits out the rest of the frame's time budget. Main thread only.
class FrameRateCap
{
public:
    static constexpr int64_t MIN_FRAME_RATE = 1;
    static constexpr int64_t MAX_FRAME_RATE = 1000000;
    //! Used when the constructor is given a rate outside the accepted range.
    static constexpr int64_t DEFAULT_FRAME_RATE = 60;

    //! The budget is 1000000 / maxFrameRate microseconds (60 gives 16666).
    explicit FrameRateCap(int64_t maxFrameRate);

    //! A rate outside 1 .. 1000000 is refused with a log line and the previous maximum
    //! stays; returns whether it was taken.
    bool setMaxFrameRate(uint32_t maxFrameRate);
    //! 1000000 / budget: can differ from the rate set (3000 reads back as 3003).
    uint32_t getMaxFrameRate() const;
    int64_t getPeriodMicroseconds() const { return mPeriodMicroseconds; }

    //! Sleeps for the rest of the budget when more than a millisecond of it is left,
    //! then starts counting the next frame.
    void sleepUntilNextFrame();

    //! How long a frame that has taken elapsedMicroseconds of its budget waits: the
    //! rest when it is more than 1000 microseconds, else nothing.
    static int64_t microsecondsToWait(int64_t periodMicroseconds, int64_t elapsedMicroseconds);

private:
    static bool isAcceptedRate(int64_t maxFrameRate);

    int64_t mPeriodMicroseconds;
    sf::Clock mClock;
};

#endif // BD_FRAMERATECAP_H
