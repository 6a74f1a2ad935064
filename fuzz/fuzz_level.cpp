// Level files and saved games (one format): read into a server map, post-load step, written
// back; the menus' summary and the pre-scan of size and seat count.

#include "FuzzSupport.h"

#include "gamemap/GameMap.h"
#include "gamemap/GameMapType.h"
#include "gamemap/MapHandler.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(true);
    const std::string path = FuzzSupport::writeScratchFile("input.level", data, size);

    {
        GameMap gameMap(true, GameMapType::gameMap);
        if (gameMap.loadLevel(path))
        {
            gameMap.createAllEntities();
            MapHandler::writeGameMapToFile(FuzzSupport::scratchDir() + "output.level", gameMap);
        }
    }

    LevelInfo info;
    MapHandler::getMapInfo(path, info);

    std::istringstream is(std::string(reinterpret_cast<const char*>(data), size));
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    int32_t seats = 0;
    MapHandler::readMapSizeAndSeatCount(is, sizeX, sizeY, seats);
    return 0;
}
