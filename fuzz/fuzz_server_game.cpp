// Client requests to the server during a game: a skirmish whose human player has joined
// and started (or the editor, by the first byte), then the input's requests from that client.
//
// Input: a mode byte, then records (FuzzSupport::RecordReader), each one message.

#include "FuzzSupport.h"
#include "ServerHarness.h"

#include "network/ClientNotificationType.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(true);
    if (size < 1)
        return 0;
    const bool editor = (data[0] & 1) != 0;

    FuzzSupport::FuzzServer server;
    if (!server.start(FuzzSupport::dataDir() + "levels/skirmish/TwinBarrows.level",
            editor ? ServerMode::editor : ServerMode::singlePlayer))
        return 0;
    const std::size_t client = server.connect();
    server.handshake(client, "Keeper");
    BDPacket start;
    start << ClientNotificationType::seatConfigurationSet;
    server.deliver(client, start);

    FuzzSupport::RecordReader records(data + 1, size - 1);
    const uint8_t* record = nullptr;
    std::size_t recordSize = 0;
    while (records.next(record, recordSize))
        server.deliver(client, record, recordSize);
    server.stop();
    return 0;
}
