// Client requests to the server from the first byte on: the hand-shake, the seat lobby and
// whatever follows, from up to three connections at first and more that arrive later from
// other addresses, in any of the server's modes. Some of the first connections may have
// passed the hand-shake and joined the lobby first (the first of them is the host), so that
// the lobby hears from its host, a guest and strangers alike; the later ones may find the
// places taken, take the place of another, or be refused.
//
// Input: a mode byte, a connection byte (its low two bits: the count, 1 + value % 3; the next
// two: how many join the lobby first, at most the count; the rest is unused), then records
// (FuzzSupport::RecordReader). The first byte of a record: with its two high bits set, a new
// connection arrives from the address 1 + (its low two bits) (the rest is unused); else its
// low six bits name the connection, and with the high bit alone the rest goes out raw,
// outside the framing; with the next bit alone the connection's way into the lobby, or its
// wait for a seat in the lobby, takes too long (the rest is unused); with neither the rest is
// the message.

#include "FuzzSupport.h"
#include "ServerHarness.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(true);
    if (size < 2)
        return 0;
    static const ServerMode modes[] = {ServerMode::singlePlayer, ServerMode::multiPlayer, ServerMode::editor,
        ServerMode::loadedGame};
    const ServerMode mode = modes[data[0] % 4];
    const std::size_t connections = 1 + (data[1] & 3) % 3;
    const std::size_t joined = std::min<std::size_t>((data[1] >> 2) & 3, connections);

    FuzzSupport::FuzzServer server;
    const std::string level = mode == ServerMode::loadedGame ? FuzzSupport::fixturesDir() + "saves/valid.level"
                                                              : FuzzSupport::dataDir() + "levels/skirmish/TwinBarrows.level";
    if (!server.start(level, mode))
        return 0;
    for (std::size_t i = 0; i < connections; ++i)
        server.connect();
    static const char* const nicks[] = {"Host", "Guest", "Third"};
    for (std::size_t i = 0; i < joined; ++i)
        server.handshake(i, nicks[i]);

    FuzzSupport::RecordReader records(data + 2, size - 2);
    const uint8_t* record = nullptr;
    std::size_t recordSize = 0;
    while (records.next(record, recordSize))
    {
        if (recordSize == 0)
            continue;
        if ((record[0] & 0xc0) == 0xc0)
        {
            server.arrive(1 + (record[0] & 3));
            continue;
        }
        const std::size_t connection = (record[0] & 0x3f) % server.connectionCount();
        if ((record[0] & 0x80) != 0)
            server.deliverRaw(connection, record + 1, recordSize - 1);
        else if ((record[0] & 0x40) != 0)
            server.outlastStep(connection);
        else
            server.deliver(connection, record + 1, recordSize - 1);
    }
    server.stop();
    return 0;
}
