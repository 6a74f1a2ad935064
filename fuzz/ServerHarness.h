#ifndef BD_FUZZ_SERVERHARNESS_H
#define BD_FUZZ_SERVERHARNESS_H

// The game server without its thread and listener: client connections are socket pairs whose
// far ends the harness writes messages into (SFML's framing: a big-endian uint32 size, then
// the body) and drains on a thread of its own; each message is handled as the server thread
// handles it, followed by what one pass of the server loop does (game start, one turn).

#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/BDSocketClient.h"

#include <SFML/Network/TcpSocket.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace FuzzSupport
{
class FuzzServer : public BDServer
{
public:
    ~FuzzServer() override;

    //! Loads the level; false when the server refused to start.
    bool start(const std::string& levelPath, ServerMode mode);
    //! Stops the server (every connection closed) and ends the drain threads.
    void stop();

    //! A new connection accepted in the lobby; its index.
    std::size_t connect();
    //! A new connection from the address (1 and on; the connections of connect() have 0) that
    //! the server admits as it admits one from its listener: it may be refused (its index
    //! then names a closed connection) or take the place of another. Nothing once the
    //! harness holds MAX_CONNECTIONS.
    void arrive(uint32_t address);
    std::size_t connectionCount() const { return mConnections.size(); }
    static constexpr std::size_t MAX_CONNECTIONS = 16;

    //! Sends one message body on the connection (ignored when it was dropped) and handles it.
    void deliver(std::size_t connection, const uint8_t* body, std::size_t size);
    void deliver(std::size_t connection, const BDPacket& packet);
    //! Raw bytes on the connection, outside the framing, then the server reads.
    void deliverRaw(std::size_t connection, const uint8_t* data, std::size_t size);

    //! hello, levelOK and the nickname on the connection, then the lobby's join.
    void handshake(std::size_t connection, const std::string& nick);

    //! The connection's way into the lobby (or its wait for a seat in the lobby) has taken
    //! longer than the server allows, then the rest of a pass of the server loop (the server's
    //! look at its peers).
    void outlastStep(std::size_t connection);

protected:
    // No port, no thread: the harness is the server loop.
    bool startListening(int32_t port) override;
    // What the server queues for its clients is dropped.
    bool sendPacketToPlayer(Player* player, const BDPacket& packet) override;

private:
    struct Connection
    {
        BDSocketClient* mClient = nullptr; // owned by the server's list while connected
        int mPeer = -1;
        std::thread mDrain;
    };

    //! The server reads what arrived, then one pass of its loop.
    void serve(Connection& connection);
    //! What a pass of the server loop does after the reads.
    void finishPass();
    //! Forgets the connections the server closed (before anything else may take their memory).
    void forgetClosed();
    //! A socket pair whose near end the server holds as a new client (not yet in its list),
    //! standing for a connection from the address (10.0.0.address).
    std::unique_ptr<Connection> openPair(uint32_t address);
    void closeConnection(Connection& connection);

    std::vector<std::unique_ptr<Connection>> mConnections;
};
}

#endif // BD_FUZZ_SERVERHARNESS_H
