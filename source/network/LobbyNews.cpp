/*
 * Numbers lobby events with one rising counter and queues them until the pace lets a batch out.
 * Arrivals, departures and seat changes add to the queue, and takeDue moves all of it into an
 * Update. The Update's filters then compare event numbers with the last one a member has seen.
 */
#include "network/LobbyNews.h"

#include <algorithm>
#include <cmath>

LobbyNews::LobbyNews(Clock::time_point now) :
    mPace(UPDATES_PER_SECOND, UPDATE_BURST, now)
{
}

uint64_t LobbyNews::arrived(int32_t playerId, const std::string& nickname)
{
    Arrival arrival;
    arrival.mNickname = nickname;
    arrival.mPlayerId = playerId;
    arrival.mSeq = ++mSeq;
    mArrivals.push_back(std::move(arrival));
    return mSeq;
}

void LobbyNews::left(int32_t playerId, uint64_t arrivalSeq)
{
    Departure departure;
    departure.mPlayerId = playerId;
    departure.mArrivalSeq = arrivalSeq;
    departure.mArrivalAnnounced = true;
    // Arrivals still in this list have gone out in no update, so a match means only newcomers
    // shown the lobby since can know the player.
    auto it = std::find_if(mArrivals.begin(), mArrivals.end(), [playerId](const Arrival& a) { return a.mPlayerId == playerId; });
    if (it != mArrivals.end())
    {
        mArrivals.erase(it);
        departure.mArrivalAnnounced = false;
        // Came and went unseen: nobody hears of it.
        if (arrivalSeq > mLastShownSeq)
            return;
    }
    departure.mSeq = ++mSeq;
    mDepartures.push_back(departure);
}

void LobbyNews::seatsChanged()
{
    mSeatsSeq = ++mSeq;
}

uint64_t LobbyNews::shownToNewcomer()
{
    mLastShownSeq = mSeq;
    return mSeq;
}

bool LobbyNews::hasNews() const
{
    return !mArrivals.empty() || !mDepartures.empty() || mSeatsSeq != 0;
}

bool LobbyNews::takeDue(Clock::time_point now, Update& update)
{
    // The order matters: with no news, nothing is taken from the pace.
    if (!hasNews() || !mPace.take(now))
        return false;
    update = Update();
    update.mArrivals = std::move(mArrivals);
    update.mDepartures = std::move(mDepartures);
    update.mSeatsSeq = mSeatsSeq;
    update.mLastSeq = mSeq;
    mArrivals.clear();
    mDepartures.clear();
    mSeatsSeq = 0;
    return true;
}

int32_t LobbyNews::millisecondsUntilDue(Clock::time_point now) const
{
    if (!hasNews())
        return -1;
    const double missing = 1.0 - mPace.leftAt(now);
    if (missing <= 0.0)
        return 0;
    // Rounded up so that a wait does not end early: 0.25 missing gives 62.5, so 63 ms.
    return static_cast<int32_t>(std::ceil(missing / UPDATES_PER_SECOND * 1000.0));
}

void LobbyNews::reset(Clock::time_point now)
{
    // Numbers start over, so one kept from before would hide new events.
    mSeq = 0;
    mLastShownSeq = 0;
    mArrivals.clear();
    mDepartures.clear();
    mSeatsSeq = 0;
    mPace = RateAllowance(UPDATES_PER_SECOND, UPDATE_BURST, now);
}

std::vector<const LobbyNews::Arrival*> LobbyNews::Update::arrivalsFor(uint64_t seen, int32_t memberId) const
{
    // The pointers lead into this Update and last no longer than its lists.
    std::vector<const Arrival*> out;
    for (const Arrival& arrival : mArrivals)
    {
        if (arrival.mSeq > seen && arrival.mPlayerId != memberId)
            out.push_back(&arrival);
    }
    return out;
}

std::vector<const LobbyNews::Departure*> LobbyNews::Update::departuresFor(uint64_t seen) const
{
    // The member knew the player: it was told of its arrival, or was shown it when it joined
    // (before the player left).
    std::vector<const Departure*> out;
    for (const Departure& departure : mDepartures)
    {
        // Arrival 5, shown to a newcomer but not sent, leaves as event 6: seen 5 is told, seen 4
        // is not.
        if ((departure.mArrivalAnnounced || departure.mArrivalSeq <= seen) && seen < departure.mSeq)
            out.push_back(&departure);
    }
    return out;
}
