#ifndef BD_BDSOCKETSERVER_H
#define BD_BDSOCKETSERVER_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class BDSocketClient;

namespace sf
{
class Clock;
class SocketSelector;
class TcpListener;
}

//! The listening side of the protocol and the base of the game server: the TCP listener,
//! the socket selector, the accepted client sockets and the server thread. It knows
//! nothing of messages: it waits on its sockets for a time budget, hands each new
//! connection to handleNewConnection and each readable client to notifyClientMessage, and
//! removes a client when that call answers false.
class BDSocketServer
{
public:
    BDSocketServer();
    //! Stops like stopServer() when still listening, then releases the sockets.
    virtual ~BDSocketServer();

    //! Opens the listener on the port (any local address) and starts the server thread.
    //! False, with the socket status logged, when the port cannot be opened.
    virtual bool startListening(int32_t port);
    //! Ends the thread and closes every socket. Never on the server thread itself.
    virtual void stopServer();

    //! True from a successful startListening until stopServer (or the exit marker).
    bool isConnected() const { return mIsConnected; }

    //! The port the listener is bound to (useful when it was opened on port 0); 0 while
    //! not listening.
    uint16_t getListeningPort() const;

protected:
    //! Accepts the pending connection; returns the new client socket or null to refuse it.
    virtual BDSocketClient* handleNewConnection(sf::TcpListener& listener) = 0;
    //! Processes what arrived on the socket; false asks for the client's removal.
    virtual bool notifyClientMessage(BDSocketClient* clientSocket) = 0;
    //! The body of the server thread.
    virtual void runServerLoop() = 0;

    //! Waits on the sockets and dispatches until budgetMs milliseconds have passed since
    //! the call began. Server thread only.
    void pollSockets(int32_t budgetMs);

    void setConnected(bool connected) { mIsConnected = connected; }

    //! The accepted client sockets, in the order they were accepted (owned).
    const std::vector<BDSocketClient*>& getClients() const { return mClients; }

    //! Closes and deletes one client, as when notifyClientMessage gives it up; for a server
    //! that drops a client outside its message handling (server thread only).
    void removeClient(BDSocketClient* client);

    //! Joins the server thread when one runs (owning thread only).
    void joinServerThread();

    std::vector<BDSocketClient*> mClients;
    std::unique_ptr<std::thread> mThread;
    std::unique_ptr<sf::TcpListener> mListener;
    std::unique_ptr<sf::SocketSelector> mSocketSelector;
    std::unique_ptr<sf::Clock> mPollClock;

private:
    //! Closes and deletes every client, clears the selector, closes the listener.
    void releaseSockets();

    std::atomic<bool> mIsConnected;
};

#endif // BD_BDSOCKETSERVER_H
