// Client requests to the server from the first byte on: the hand-shake, the seat lobby and
// whatever follows, from up to three connections, in any of the server's modes.
//
// Input: a mode byte, a connection-count byte, then records (FuzzSupport::RecordReader): the
// first byte of a record names the connection (its high bit: the rest goes out raw, outside
// the framing), the rest is the message.

#include "FuzzSupport.h"
#include "ServerHarness.h"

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
    const std::size_t connections = 1 + data[1] % 3;

    FuzzSupport::FuzzServer server;
    const std::string level = mode == ServerMode::loadedGame ? FuzzSupport::fixturesDir() + "saves/valid.level"
                                                              : FuzzSupport::dataDir() + "levels/skirmish/TwinBarrows.level";
    if (!server.start(level, mode))
        return 0;
    for (std::size_t i = 0; i < connections; ++i)
        server.connect();

    FuzzSupport::RecordReader records(data + 2, size - 2);
    const uint8_t* record = nullptr;
    std::size_t recordSize = 0;
    while (records.next(record, recordSize))
    {
        if (recordSize == 0)
            continue;
        const std::size_t connection = (record[0] & 0x7f) % connections;
        if ((record[0] & 0x80) != 0)
            server.deliverRaw(connection, record + 1, recordSize - 1);
        else
            server.deliver(connection, record + 1, recordSize - 1);
    }
    server.stop();
    return 0;
}
