#include "platform/Sockets.h"

#include <SFML/Network/Socket.hpp>
#include <SFML/Network/TcpListener.hpp>
#include <SFML/Network/TcpSocket.hpp>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
//! SFML keeps a socket's handle and its creation to itself and its own kinds: reached here
//! through pointers to those members, never by an object of this type.
struct SocketAccess : sf::TcpListener
{
    static sf::SocketHandle handleOf(const sf::Socket& socket)
    {
        sf::SocketHandle (sf::Socket::*getter)() const = &SocketAccess::getHandle;
        return (socket.*getter)();
    }

    static void createSocket(sf::TcpListener& listener)
    {
        void (sf::Socket::*creator)() = &SocketAccess::create;
        (listener.*creator)();
    }

    //! As SFML's own accept does: the socket takes the accepted handle.
    static void adoptHandle(sf::TcpSocket& socket, sf::SocketHandle handle)
    {
        void (sf::Socket::*creator)(sf::SocketHandle) = &SocketAccess::create;
        (socket.*creator)(handle);
    }
};
}

namespace
{
//! The IPv4 address and port of a socket address, in host order; false for another family.
bool readEnd(const sockaddr_in& end, uint32_t& address, uint16_t& port)
{
    if (end.sin_family != AF_INET)
        return false;
    address = ntohl(end.sin_addr.s_addr);
    port = ntohs(end.sin_port);
    return true;
}
}

namespace Platform
{
int socketHandle(const sf::Socket& socket)
{
    return static_cast<int>(SocketAccess::handleOf(socket));
}

ConnectionEnds connectionEnds(const sf::Socket& socket)
{
    ConnectionEnds ends;
    const int handle = socketHandle(socket);
    if (handle < 0)
        return ends;
    sockaddr_in local {};
    sockaddr_in remote {};
    socklen_t localSize = sizeof(local);
    socklen_t remoteSize = sizeof(remote);
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &localSize) != 0
        || ::getpeername(handle, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0
        || !readEnd(local, ends.mLocalAddress, ends.mLocalPort)
        || !readEnd(remote, ends.mRemoteAddress, ends.mRemotePort))
        return ConnectionEnds();
    return ends;
}

AcceptResult acceptConnection(sf::TcpListener& listener, sf::TcpSocket& socket, ConnectionEnds& ends, int& error)
{
    ends = ConnectionEnds();
    error = 0;
    sockaddr_in remote {};
    socklen_t remoteSize = sizeof(remote);
    const int handle = ::accept4(socketHandle(listener), reinterpret_cast<sockaddr*>(&remote), &remoteSize,
        SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (handle < 0)
    {
        error = errno;
        // Gone between the wait and the accept, or nothing waits: no fault.
        if (error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED || error == EINTR || error == EPROTO)
            return AcceptResult::notReady;
        return AcceptResult::failed;
    }
    socket.disconnect();
    socket.setBlocking(false);
    SocketAccess::adoptHandle(socket, handle);
    sockaddr_in local {};
    socklen_t localSize = sizeof(local);
    readEnd(remote, ends.mRemoteAddress, ends.mRemotePort);
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &localSize) == 0)
        readEnd(local, ends.mLocalAddress, ends.mLocalPort);
    return AcceptResult::accepted;
}

std::string errorText(int error)
{
    char buffer[256];
    // The GNU form returns the text, which may not be the buffer.
    return ::strerror_r(error, buffer, sizeof(buffer));
}

ListenResult listenReusable(sf::TcpListener& listener, uint16_t port, bool loopbackOnly)
{
    // SFML binds in the same call that makes the socket, with no room for the option: the
    // socket is made here, given the option, then bound and opened as SFML would.
    listener.close();
    SocketAccess::createSocket(listener);
    const int handle = socketHandle(listener);
    if (handle < 0)
        return ListenResult::failed;

    const int yes = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(handle, SOMAXCONN) != 0)
    {
        const int error = errno;
        listener.close();
        return error == EADDRINUSE ? ListenResult::addressInUse : ListenResult::failed;
    }
    return ListenResult::done;
}

int waitForSockets(std::vector<SocketWait>& sockets, int32_t timeoutMs, int* error)
{
    std::vector<pollfd> fds(sockets.size());
    for (std::size_t i = 0; i < sockets.size(); ++i)
    {
        fds[i].fd = sockets[i].mHandle;
        fds[i].events = static_cast<short>((sockets[i].mWantRead ? POLLIN : 0) | (sockets[i].mWantWrite ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs < 0 ? 0 : timeoutMs);
    const int pollError = ready < 0 ? errno : 0;
    if (error != nullptr)
        *error = pollError;
    for (std::size_t i = 0; i < sockets.size(); ++i)
    {
        const short events = ready > 0 ? fds[i].revents : 0;
        sockets[i].mReadable = (events & POLLIN) != 0;
        sockets[i].mWritable = (events & POLLOUT) != 0;
        sockets[i].mBroken = (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    if (ready < 0 && pollError != EINTR)
        return -1;
    return ready > 0 ? ready : 0;
}
}
