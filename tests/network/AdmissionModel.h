#ifndef BD_TEST_NETWORK_ADMISSIONMODEL_H
#define BD_TEST_NETWORK_ADMISSIONMODEL_H

// The server's use of PeerAdmission in simulated time, as BDServer treats its connections while
// the lobby is open: each is let in or closed at accept, walks the way into the lobby, leaves, or
// is closed for the places, for the way's time (HandshakeTimeout) or, a lobby member without a
// seat, for the lobby's seat time-out (LobbySeatTimeout, counted from its join). Actors (players'
// windows, crowds, floods) drive it, each at its own times, and the server looks at its
// connections' times now and then. The places' tests and the crowd bench share it.

#include "network/PeerAdmission.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <utility>
#include <vector>

namespace admissionmodel
{
using Clock = PeerAdmission::Clock;
using P = PeerAdmission::Progress;
using std::chrono::milliseconds;

//! An address of the loopback range, numbered.
inline uint32_t address(uint32_t n)
{
    return 0x7F000000u + n;
}

inline int64_t msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<milliseconds>(to - from).count();
}

//! The server's side: its connections while the lobby is open.
class PlacesModel
{
public:
    //! The game's HandshakeTimeout and LobbySeatTimeout.
    static constexpr int64_t WAY_MS = 20000;
    static constexpr int64_t SEAT_MS = 60000;

    //! The lobby has as many places as seats. With seatWhoJoins, one who joins the lobby takes
    //! a free seat, as the server gives one when every seat is open to a human (the shipped
    //! multiplayer levels); else the host gives seats (seat()).
    PlacesModel(Clock::time_point start, std::size_t seats, bool seatWhoJoins = false) :
        mAdmission(start), mSeats(seats), mSeatWhoJoins(seatWhoJoins)
    {
    }

    //! A new connection from the address: its id, or 0 when it was closed at accept or
    //! turned away.
    int connect(uint32_t from, Clock::time_point now)
    {
        if (!mAdmission.mayConnect(from, now))
        {
            ++mClosedAtAccept;
            return 0;
        }
        std::vector<PeerAdmission::Holder> holders;
        for (auto& entry : mConnections)
        {
            const Connection& connection = entry.second;
            PeerAdmission::Holder holder;
            holder.mId = &connection;
            holder.mAddress = connection.mAddress;
            holder.mProgress = connection.mProgress;
            holder.mOnTheWay = connection.mProgress != P::member;
            holder.mSince = connection.mSince;
            holder.mAsked = connection.mAsked;
            holder.mAskedSince = connection.mAskedSince;
            holders.push_back(holder);
        }
        const PeerAdmission::Verdict verdict = mAdmission.place(from, holders, mSeats, now);
        if (!verdict.mAdmitted)
        {
            ++mTurnedAway;
            return 0;
        }
        if (verdict.mVictim != nullptr)
        {
            // What its close weighs was decided with the places.
            auto victim = std::find_if(mConnections.begin(), mConnections.end(),
                [&](const std::pair<const int, Connection>& entry) { return &entry.second == verdict.mVictim; });
            mConnections.erase(victim);
            ++mPushed;
        }
        Connection connection;
        connection.mAddress = from;
        connection.mSince = now;
        connection.mAsked = verdict.mAsked;
        connection.mAskedSince = verdict.mAskedSince;
        mConnections[++mLastId] = connection;
        return mLastId;
    }

    bool holds(int id) const { return mConnections.count(id) != 0; }

    //! The connection came that far (hello; levelOK and its nickname; the lobby's join).
    void step(int id, P progress, Clock::time_point now)
    {
        auto it = mConnections.find(id);
        if (it == mConnections.end())
            return;
        it->second.mProgress = progress;
        if (progress != P::member)
            return;
        it->second.mJoinedAt = now;
        if (mSeatWhoJoins)
        {
            const std::size_t seated = static_cast<std::size_t>(
                std::count_if(mConnections.begin(), mConnections.end(),
                    [](const std::pair<const int, Connection>& entry) { return entry.second.mSeated; }));
            it->second.mSeated = seated < mSeats;
        }
    }

    //! The host gives the member a seat: it stays however long.
    void seat(int id)
    {
        auto it = mConnections.find(id);
        if (it != mConnections.end())
            it->second.mSeated = true;
    }

    //! The client closes its connection.
    void leave(int id, Clock::time_point now)
    {
        auto it = mConnections.find(id);
        if (it == mConnections.end())
            return;
        if (it->second.mProgress != P::member)
            mAdmission.noteClosed(it->second.mAddress, now);
        else
            mAdmission.noteLeftLobby(it->second.mAddress);
        mConnections.erase(it);
    }

    //! The server's look at its connections' times.
    void checkPeers(Clock::time_point now)
    {
        for (auto it = mConnections.begin(); it != mConnections.end();)
        {
            const Connection& connection = it->second;
            const bool member = connection.mProgress == P::member;
            if ((member && !connection.mSeated && msBetween(connection.mJoinedAt, now) > SEAT_MS)
                || (!member && msBetween(connection.mSince, now) > WAY_MS))
            {
                mAdmission.noteClosed(connection.mAddress, now);
                it = mConnections.erase(it);
                ++mTimedOut;
            }
            else
                ++it;
        }
    }

    std::size_t mClosedAtAccept = 0;
    std::size_t mTurnedAway = 0;
    std::size_t mPushed = 0;
    std::size_t mTimedOut = 0;

private:
    struct Connection
    {
        uint32_t mAddress = 0;
        P mProgress = P::silent;
        Clock::time_point mSince;
        //! When it joined the lobby: a member's seat time-out counts from there.
        Clock::time_point mJoinedAt;
        bool mAsked = false;
        Clock::time_point mAskedSince;
        bool mSeated = false;
    };

    PeerAdmission mAdmission;
    std::size_t mSeats;
    bool mSeatWhoJoins;
    std::map<int, Connection> mConnections;
    int mLastId = 0;
};

//! Something that acts on the server now and then.
class Actor
{
public:
    virtual ~Actor() = default;
    //! Acts; when it acts next (never: Clock::time_point::max()).
    virtual Clock::time_point act(PlacesModel& server, Clock::time_point now) = 0;
};

//! A player's window: it connects (again retryMs later when turned away; when closed on the way
//! or in the lobby, retryMs after it was closed or, with mRetryFromTry, after its try began),
//! says hello, loads the level for loadingMs, gives its nickname and joins the lobby, where it
//! looks every second whether it is still there. A member without a seat may leave
//! mLeaveAfterMs after it connected and join again at once.
class Player : public Actor
{
public:
    Player(uint32_t from, int64_t retryMs, int64_t loadingMs) : mFrom(from), mRetryMs(retryMs), mLoadingMs(loadingMs) {}

    Clock::time_point act(PlacesModel& server, Clock::time_point now) override
    {
        if (mId != 0 && !server.holds(mId))
        {
            // Closed by the server: the player tries again.
            mId = 0;
            mStep = 0;
            return mRetryFromTry ? std::max(now, mTriedAt + milliseconds(mRetryMs)) : now + milliseconds(mRetryMs);
        }
        const bool leaves = mLeaveAfterMs > 0 && !mSeated;
        switch (mStep)
        {
            case 0:
                if (mTriedFirst == Clock::time_point())
                    mTriedFirst = now;
                mTriedAt = now;
                ++mTries;
                mId = server.connect(mFrom, now);
                if (mId == 0)
                    return now + milliseconds(mRetryMs);
                server.step(mId, P::loading, now);
                mStep = 1;
                return now + milliseconds(mLoadingMs);
            case 1:
                server.step(mId, P::named, now);
                mStep = 2;
                return now + milliseconds(50);
            case 2:
                server.step(mId, P::member, now);
                if (mInLobby == Clock::time_point())
                    mInLobby = now;
                if (mSeated)
                    server.seat(mId);
                mStep = 3;
                return leaves ? mTriedAt + milliseconds(mLeaveAfterMs) : now + milliseconds(1000);
            default:
                if (!leaves)
                    return now + milliseconds(1000);
                // Leaves by itself before the seat time-out, and comes back at once.
                server.leave(mId, now);
                mId = 0;
                mStep = 0;
                return now;
        }
    }

    uint32_t mFrom;
    int64_t mRetryMs;
    int64_t mLoadingMs;
    bool mSeated = false;
    int64_t mLeaveAfterMs = 0;
    bool mRetryFromTry = false;
    Clock::time_point mTriedFirst;
    Clock::time_point mInLobby;
    int mTries = 0;

private:
    int mId = 0;
    int mStep = 0;
    Clock::time_point mTriedAt;
};

//! Runs the actors, each first at its time (one that asks to act at once again acts no sooner
//! than leastGapMs later), and the server's look at its connections every checkMs from the
//! first actor's time, until the end or until done holds.
inline void run(PlacesModel& server, std::vector<std::pair<Actor*, Clock::time_point>> actors, Clock::time_point end,
    int64_t checkMs = 100, const std::function<bool()>& done = nullptr, int64_t leastGapMs = 0)
{
    using Due = std::pair<Clock::time_point, std::size_t>;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
    for (std::size_t i = 0; i < actors.size(); ++i)
        due.push({actors[i].second, i});
    for (Clock::time_point check = actors.empty() ? end : due.top().first; check < end && !(done && done());
         check += milliseconds(checkMs))
    {
        while (!due.empty() && due.top().first <= check)
        {
            const Due next = due.top();
            due.pop();
            const Clock::time_point again = actors[next.second].first->act(server, next.first);
            if (again < end)
                due.push({std::max(again, next.first + milliseconds(leastGapMs)), next.second});
        }
        server.checkPeers(check);
    }
}
}

#endif
