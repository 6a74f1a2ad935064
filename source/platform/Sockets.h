#ifndef BD_PLATFORM_SOCKETS_H
#define BD_PLATFORM_SOCKETS_H

// The socket calls SFML does not offer: the server needs a listener that re-uses a port held
// only by closed connections, and a wait on many sockets for reading and for writing that
// knows no limit on descriptor numbers (SFML's selector stops at 1024 and never waits for
// writing).

#include <cstdint>
#include <string>
#include <vector>

namespace sf
{
class Socket;
class TcpListener;
class TcpSocket;
}

namespace Platform
{
//! The operating system's handle of an SFML socket; -1 while it has none.
int socketHandle(const sf::Socket& socket);

enum class ListenResult
{
    done,
    //! Another socket listens on the port (or holds it in a way re-use does not cover).
    addressInUse,
    failed
};

//! Opens the listener on the port (0: one the system chooses), for any local address or
//! for the loopback address alone, with address re-use on: a port whose old connections
//! still wait out their close binds at once, a port another listener holds does not.
ListenResult listenReusable(sf::TcpListener& listener, uint16_t port, bool loopbackOnly);

//! The two ends of a TCP connection, as the system numbers them (IPv4 address and port,
//! host order). No two open connections have the same four: a connection is known by them.
struct ConnectionEnds
{
    uint32_t mLocalAddress = 0;
    uint16_t mLocalPort = 0;
    uint32_t mRemoteAddress = 0;
    uint16_t mRemotePort = 0;

    bool isSet() const { return mLocalPort != 0 && mRemotePort != 0; }
    //! Whether the other is this connection seen from its other end.
    bool isOtherEndOf(const ConnectionEnds& other) const
    {
        return isSet() && mLocalAddress == other.mRemoteAddress && mLocalPort == other.mRemotePort
            && mRemoteAddress == other.mLocalAddress && mRemotePort == other.mLocalPort;
    }
};

//! Whether the address (IPv4, host order) is one of this machine's loopback addresses.
inline bool isLoopbackAddress(uint32_t address)
{
    return (address >> 24) == 127u;
}

//! The ends of the socket's connection; unset (all zero) when it has none.
ConnectionEnds connectionEnds(const sf::Socket& socket);

enum class AcceptResult
{
    accepted,
    //! No connection waits (or the one that waited is gone already).
    notReady,
    //! The system refused (no descriptor left, no memory): the error number tells.
    failed
};

//! Accepts a pending connection of the listener into the socket, made non-blocking, with the
//! ends of the connection as the accept saw them: a peer that reset the connection at once
//! still has its address.
AcceptResult acceptConnection(sf::TcpListener& listener, sf::TcpSocket& socket, ConnectionEnds& ends, int& error);

//! The system's text for an error number.
std::string errorText(int error);

//! One socket of a wait: what is asked, and what the wait found.
struct SocketWait
{
    int mHandle = -1;
    bool mWantRead = false;
    bool mWantWrite = false;
    bool mReadable = false;
    bool mWritable = false;
    //! The connection failed or was closed: a read finds out how.
    bool mBroken = false;
};

//! Waits at most timeoutMs (0: only looks) until one of the sockets is ready; fills in the
//! results and returns how many are ready (0 when the time passed or a signal came), or -1
//! when the wait failed (the error number in `error`). A handle of -1 is passed over.
int waitForSockets(std::vector<SocketWait>& sockets, int32_t timeoutMs, int* error = nullptr);
}

#endif // BD_PLATFORM_SOCKETS_H
