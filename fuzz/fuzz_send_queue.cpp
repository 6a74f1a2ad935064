// A server-side connection's send queue against a peer that reads when and as much as the
// input says, and may leave: what the peer reads is always whole messages in the order they
// were queued, then at most the start of one; the queue never holds more than its bound and
// one message; a peer found gone is sent nothing more.
//
// Input: records (FuzzSupport::RecordReader). A record's first byte picks the step: 0 queue
// the rest of the record as a message body, 1 write out what the socket takes, 2 the peer
// reads up to 256 bytes times the second byte, 3 the peer closes, 4 the connection reads
// (finds the close); any other value queues as 0 does.

#include "FuzzSupport.h"

#include "network/BDPacket.h"
#include "network/BDSocketClient.h"

#include <SFML/Network/TcpSocket.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace
{
//! Bytes a queue may hold before its peer is dropped; small, so that the fuzzer reaches it.
constexpr std::size_t LIMIT = 4096;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(false);

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    // A small buffer: the queue, not the socket, holds what the peer does not read.
    const int buffer = 4096;
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));

    BDSocketClient client;
    FuzzSupport::adoptSocket(client.getSocket(), fds[0]);
    client.setSource(SocketClientSource::socket);
    client.enableSendQueue(LIMIT);
    int peer = fds[1];

    // Every byte queued, in order, framed; the peer's reads must be a prefix of it.
    std::vector<uint8_t> expected;
    std::size_t peerRead = 0;
    bool wasGone = false;

    FuzzSupport::RecordReader records(data, size);
    const uint8_t* record = nullptr;
    std::size_t recordSize = 0;
    while (records.next(record, recordSize))
    {
        const uint8_t step = recordSize > 0 ? record[0] : 0;
        switch (step)
        {
            case 1:
                check(client.flushSendQueue() == !client.isPeerGone());
                break;
            case 2:
            {
                if (peer < 0)
                    break;
                const std::size_t wanted = 256u * (recordSize > 1 ? record[1] : 1u);
                std::vector<uint8_t> got(wanted > 0 ? wanted : 1);
                const ssize_t n = ::recv(peer, got.data(), got.size(), MSG_DONTWAIT);
                for (ssize_t i = 0; i < n; ++i)
                {
                    check(peerRead < expected.size());
                    check(got[static_cast<std::size_t>(i)] == expected[peerRead]);
                    ++peerRead;
                }
                break;
            }
            case 3:
                if (peer >= 0)
                    ::close(peer);
                peer = -1;
                break;
            case 4:
            {
                BDPacket packet;
                client.receive(packet);
                break;
            }
            default:
            {
                const uint8_t* body = recordSize > 0 ? record + 1 : record;
                const std::size_t bodySize = recordSize > 0 ? recordSize - 1 : 0;
                const std::size_t before = client.getQueuedBytes();
                BDPacket packet;
                if (bodySize > 0)
                    packet.append(body, bodySize);
                const SocketClientStatus status = client.send(packet);
                if (status == SocketClientStatus::done)
                {
                    check(!client.isPeerGone());
                    check(before < LIMIT);
                    const uint8_t header[4] = {static_cast<uint8_t>(bodySize >> 24), static_cast<uint8_t>(bodySize >> 16),
                        static_cast<uint8_t>(bodySize >> 8), static_cast<uint8_t>(bodySize)};
                    expected.insert(expected.end(), header, header + 4);
                    expected.insert(expected.end(), body, body + bodySize);
                }
                else
                    check(client.isPeerGone() && client.getQueuedBytes() == 0);
                break;
            }
        }
        // Once gone, always gone, with nothing kept for it.
        check(!wasGone || client.isPeerGone());
        wasGone = client.isPeerGone();
        if (wasGone)
            check(client.getQueuedBytes() == 0);
        check(client.getQueuedBytes() <= LIMIT + 4 + 65536);
    }

    client.disconnect(false);
    if (peer >= 0)
        ::close(peer);
    return 0;
}
