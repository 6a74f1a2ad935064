#ifndef BD_LOBBYNEWS_H
#define BD_LOBBYNEWS_H

// What the lobby's members learn of arrivals, departures and the seats, sent at a bounded
// pace: news waits and is gathered while the pace allows no update, so that however fast
// strangers come and go each member gets a few updates a second. Each event has a number: a
// newcomer is shown the lobby as it is when it joins and has seen every event up to then, so
// that an update tells each member only what it has not seen. A player who came and went
// between two updates is never announced, unless a newcomer was shown it meanwhile (then its
// departure is news for that one).

#include "network/RateAllowance.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class LobbyNews
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double UPDATES_PER_SECOND = 4.0;
    static constexpr double UPDATE_BURST = 4.0;

    struct Arrival
    {
        std::string mNickname;
        int32_t mPlayerId = 0;
        uint64_t mSeq = 0;
    };
    struct Departure
    {
        int32_t mPlayerId = 0;
        //! The number of its arrival, and whether that arrival went out in an update.
        uint64_t mArrivalSeq = 0;
        bool mArrivalAnnounced = false;
        uint64_t mSeq = 0;
    };
    struct Update
    {
        std::vector<Arrival> mArrivals;
        std::vector<Departure> mDepartures;
        //! The number of the last change of the seats in it (0: none).
        uint64_t mSeatsSeq = 0;
        //! Every event up to this number is in it.
        uint64_t mLastSeq = 0;

        //! What a member that has seen every event up to `seen` is to be told: the arrivals
        //! and departures, and whether the seats changed.
        std::vector<const Arrival*> arrivalsFor(uint64_t seen, int32_t memberId) const;
        std::vector<const Departure*> departuresFor(uint64_t seen) const;
        bool seatsChangedFor(uint64_t seen) const { return mSeatsSeq > seen; }
    };

    //! The pace starts full at that time.
    explicit LobbyNews(Clock::time_point now = Clock::now());

    //! A player joined the lobby; the number of its arrival.
    uint64_t arrived(int32_t playerId, const std::string& nickname);
    //! A member left; arrivalSeq is the number arrived() gave it.
    void left(int32_t playerId, uint64_t arrivalSeq);
    void seatsChanged();
    //! The number of the last event: a newcomer shown the lobby now has seen everything up to
    //! it. Returns it.
    uint64_t shownToNewcomer();
    uint64_t lastSeq() const { return mSeq; }

    bool hasNews() const;
    //! The news, when there is some and the pace allows an update now (it is then taken).
    bool takeDue(Clock::time_point now, Update& update);
    //! Milliseconds until takeDue may give news (-1: there is none).
    int32_t millisecondsUntilDue(Clock::time_point now) const;

    void reset(Clock::time_point now = Clock::now());

private:
    uint64_t mSeq = 0;
    uint64_t mLastShownSeq = 0;
    std::vector<Arrival> mArrivals;
    std::vector<Departure> mDepartures;
    uint64_t mSeatsSeq = 0;
    RateAllowance mPace;
};

#endif // BD_LOBBYNEWS_H
