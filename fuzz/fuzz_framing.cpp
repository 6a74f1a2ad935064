// The socket framing (a big-endian uint32 size, then the body) as a connection reads it, the
// input arriving in pieces of a size the first byte gives, under the bound on a message the
// same byte picks (a peer in its hand-shake, a player, the client of the server's own process,
// a server's message); then each whole message's fields read as every kind the packets carry.

#include "FuzzSupport.h"

#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/BDSocketClient.h"

#include <SFML/Network/TcpSocket.hpp>

#include <OgreVector.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace
{
//! Reads the message's fields by the kinds its bytes pick, until one fails.
void readFields(BDPacket& packet)
{
    for (int32_t field = 0; field < 64 && packet; ++field)
    {
        int32_t kind = 0;
        if (!(packet >> kind))
            return;
        switch (static_cast<uint32_t>(kind) % 7)
        {
            case 0: { std::string s; packet >> s; break; }
            case 1: { int64_t v; packet >> v; break; }
            case 2: { double v; packet >> v; break; }
            case 3: { float v; packet >> v; break; }
            case 4: { bool v; packet >> v; break; }
            case 5: { Ogre::Vector3 v; packet >> v; break; }
            default: { Ogre::Vector2 v; packet >> v; break; }
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(false);
    if (size < 1)
        return 0;
    const std::size_t piece = 1 + data[0];
    static const uint32_t bounds[] = {BDSocketClient::MAX_PACKET_SIZE, BDServer::MAX_HANDSHAKE_MESSAGE_SIZE,
        BDServer::MAX_PLAYER_MESSAGE_SIZE, BDServer::MAX_OWN_CLIENT_MESSAGE_SIZE};
    const uint32_t bound = bounds[data[0] % 4];
    ++data;
    --size;

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    BDSocketClient client;
    FuzzSupport::adoptSocket(client.getSocket(), fds[0]);
    client.setSource(SocketClientSource::socket);
    client.setMaxMessageSize(bound);

    // A message is at most one input long: the socket's buffer holds every piece.
    bool broken = false;
    for (std::size_t pos = 0; pos < size && !broken; pos += piece)
    {
        const std::size_t n = std::min(piece, size - pos);
        if (::send(fds[1], data + pos, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
            break;
        if (pos + n >= size)
            ::shutdown(fds[1], SHUT_WR);
        for (;;)
        {
            BDPacket packet;
            const SocketClientStatus status = client.receive(packet);
            if (status == SocketClientStatus::done)
            {
                if (packet.getDataSize() > bound)
                    std::abort();
                readFields(packet);
                continue;
            }
            broken = status == SocketClientStatus::failed;
            break;
        }
    }
    client.disconnect(false);
    ::close(fds[1]);
    return 0;
}
