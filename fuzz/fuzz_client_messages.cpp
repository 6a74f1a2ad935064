// Server messages to the client: each record of the input (FuzzSupport::RecordReader) is one
// message as the client's socket hands it on (its type, then its fields), each followed by a
// frame of the client map.

#include "ClientHarness.h"
#include "FuzzSupport.h"

#include "network/ServerNotificationType.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(true);
    FuzzSupport::ClientWorld world;
    FuzzSupport::RecordReader records(data, size);
    const uint8_t* record = nullptr;
    std::size_t recordSize = 0;
    while (records.next(record, recordSize))
    {
        BDPacket packet;
        packet.append(record, recordSize);
        ServerNotificationType type = ServerNotificationType::loadLevel;
        if (packet >> type)
            world.mClient.handle(type, packet);
        world.frame();
    }
    return 0;
}
