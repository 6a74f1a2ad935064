#ifndef BD_ROOMPARAMS_H
#define BD_ROOMPARAMS_H

// The rooms-file parameters of the room kinds, read anew at every use. Without a
// configuration (tools and tests that build no ConfigManager) every parameter reads as 0.

#include "utils/ConfigManager.h"

#include <cstdint>
#include <string>

namespace RoomParams
{
inline int32_t getInt32(const std::string& key)
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigInt32(key) : 0;
}

inline uint32_t getUInt32(const std::string& key)
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigUInt32(key) : 0;
}

inline double getDouble(const std::string& key)
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigDouble(key) : 0.0;
}
}

#endif // BD_ROOMPARAMS_H
