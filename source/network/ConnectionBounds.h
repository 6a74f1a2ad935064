#ifndef BD_CONNECTIONBOUNDS_H
#define BD_CONNECTIONBOUNDS_H

// What one connection may cost the server beyond what its address may (PeerAdmission,
// PeerLogGate, ChatPace): the answers to its refused requests, the lines about its lost seat,
// its chat as a player, and the handling of its messages.

#include "network/ChatPace.h"
#include "network/RateAllowance.h"
#include "network/RequestBudget.h"

#include <chrono>

struct ConnectionBounds
{
    using Clock = std::chrono::steady_clock;

    //! The answers to its refused requests (chat, start, seats, console): an honest player is
    //! told every time, a flood this much at most.
    static constexpr double ANSWERS_PER_SECOND = 2.0;
    static constexpr double ANSWER_BURST = 5.0;

    //! The lines that tell a lobby member where the seat the host took from it went, however
    //! often the host's table changes it: the newest one waits for its turn, the older go.
    static constexpr double SEAT_LINES_PER_SECOND = 1.0;
    static constexpr double SEAT_LINE_BURST = 3.0;

    explicit ConnectionBounds(Clock::time_point now = Clock::now()) :
        mAnswers(ANSWERS_PER_SECOND, ANSWER_BURST, now),
        mSeatLines(SEAT_LINES_PER_SECOND, SEAT_LINE_BURST, now),
        mChat(ChatPace::senderPace(now)),
        mRequests(now)
    {
    }

    RateAllowance mAnswers;
    RateAllowance mSeatLines;
    //! Its chat while it is a player (a stranger's chat is paced by its address).
    RateAllowance mChat;
    RequestBudget mRequests;
};

#endif // BD_CONNECTIONBOUNDS_H
