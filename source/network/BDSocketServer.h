#ifndef BD_BDSOCKETSERVER_H
#define BD_BDSOCKETSERVER_H

#include "network/PeerLogGate.h"
#include "network/RepeatedError.h"
#include "platform/Sockets.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class BDSocketClient;

namespace sf
{
class Clock;
class TcpListener;
}

//! Why the listener could not open.
enum class ListenFailure : int32_t
{
    none = 0,
    portInUse = 1,
    other = 2
};

//! The listening side of the protocol and the base of the game server: the TCP listener,
//! the accepted client sockets and the server thread. It knows nothing of messages: it
//! waits on its sockets for a time budget, hands each new connection to
//! handleNewConnection and each readable client to notifyClientMessage, and removes a
//! client when that call answers false. The thread never waits on one peer: client sockets
//! do not block, and what is sent to a client waits in that client's bounded queue until
//! its socket takes it (a client that lets its queue overflow is removed).
class BDSocketServer
{
public:
    BDSocketServer();
    //! Stops like stopServer() when still listening, then releases the sockets.
    virtual ~BDSocketServer();

    //! Opens the listener on the port (any local address, or the loopback address alone
    //! after setLoopbackOnly) and starts the server thread. False, with the socket status
    //! logged and getListenFailure telling why, when the port cannot be opened.
    virtual bool startListening(int32_t port);
    //! Ends the thread and closes every socket. Never on the server thread itself.
    virtual void stopServer();

    //! True from a successful startListening until stopServer (or the exit marker).
    bool isConnected() const { return mIsConnected; }

    //! The port the listener is bound to (useful when it was opened on port 0); 0 while
    //! not listening.
    uint16_t getListeningPort() const;
    //! Why the last startListening failed; none after a success.
    ListenFailure getListenFailure() const { return mListenFailure; }

    //! Bytes that may wait to be sent to one client before it is dropped.
    static constexpr std::size_t DEFAULT_SEND_QUEUE_LIMIT = 8u * 1024u * 1024u;
    //! For the clients accepted from now on.
    void setSendQueueLimit(std::size_t bytes) { mSendQueueLimit = bytes; }

protected:
    using Clock = std::chrono::steady_clock;

    //! Accepts the pending connection (acceptClient) and decides on it; returns the new
    //! client socket or null to refuse it.
    virtual BDSocketClient* handleNewConnection(sf::TcpListener& listener) = 0;
    //! Timed work of the derived server, run before every wait; returns the milliseconds until
    //! it wants to run again (-1: not before the budget ends).
    virtual int32_t serviceTimers(Clock::time_point now);
    //! Processes what arrived on the socket; false asks for the client's removal.
    virtual bool notifyClientMessage(BDSocketClient* clientSocket) = 0;
    //! The body of the server thread.
    virtual void runServerLoop() = 0;

    //! Waits on the sockets and dispatches until budgetMs milliseconds have passed since
    //! the call began. Server thread only.
    void pollSockets(int32_t budgetMs);

    void setConnected(bool connected) { mIsConnected = connected; }
    //! Whether the next startListening takes connections from this machine only.
    void setLoopbackOnly(bool loopbackOnly) { mLoopbackOnly = loopbackOnly; }
    //! Accepts the pending connection into a new client with its send queue, its ends as the
    //! accept saw them and this server's log gate; null when none was waiting or the accept
    //! failed (logged once a spell, and the listener rests a while before the next try).
    BDSocketClient* acceptClient(sf::TcpListener& listener);

    //! The accepted client sockets, in the order they were accepted (owned).
    const std::vector<BDSocketClient*>& getClients() const { return mClients; }

    //! Closes and deletes one client, as when notifyClientMessage gives it up; for a server
    //! that drops a client outside its message handling, or another client than the one
    //! whose message it handles (server thread only).
    void removeClient(BDSocketClient* client);

    //! Joins the server thread when one runs (owning thread only).
    void joinServerThread();

    std::vector<BDSocketClient*> mClients;
    //! Every line a connection makes the server write passes this gate (server thread).
    PeerLogGate mLogGate;
    std::unique_ptr<std::thread> mThread;
    std::unique_ptr<sf::TcpListener> mListener;
    std::unique_ptr<sf::Clock> mPollClock;

private:
    //! Closes and deletes every client, closes the listener.
    void releaseSockets();
    //! Removes the client at that place of mClients: closed, and deleted (at the end of the
    //! pass when one is under way).
    void removeClientAt(std::size_t index);
    void deleteRemovedClients();

    std::atomic<bool> mIsConnected;
    bool mLoopbackOnly = false;
    ListenFailure mListenFailure = ListenFailure::none;
    std::size_t mSendQueueLimit = DEFAULT_SEND_QUEUE_LIMIT;
    //! The sockets of one wait: the listener first, then the clients in order.
    std::vector<Platform::SocketWait> mWaits;
    //! The clients of the current wait, and those removed since it (closed, not yet deleted).
    std::vector<BDSocketClient*> mPassClients;
    std::vector<BDSocketClient*> mRemovedInPass;
    bool mInPass = false;
    //! Accepts and waits that fail again and again (no descriptor left): logged once a spell,
    //! tried again after a pause.
    RepeatedError mAcceptError;
    RepeatedError mWaitError;
};

#endif // BD_BDSOCKETSERVER_H
