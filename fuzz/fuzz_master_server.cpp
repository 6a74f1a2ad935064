// Master-server replies (status line, headers, body) as each call reads them: the list of
// games, an announced game's identifier, a status report's answer.

#include "FuzzSupport.h"

#include "BDApplication.h"
#include "utils/MasterServer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(false);
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::vector<MasterServerGame> games;
    MasterServer::readGameList(raw, BDApplication::version, games);
    std::string uuid;
    MasterServer::readAnnounceReply(raw, uuid);
    MasterServer::readStatusReply(raw);
    MasterServer::unescapeField(raw);
    return 0;
}
