// User settings ("config.cfg" of the user folder): read, written back and read again; the
// video mode texts parsed as the settings window does.

#include "FuzzSupport.h"

#include "utils/ConfigManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(true);
    ConfigManager& config = ConfigManager::getSingleton();
    const std::string path = FuzzSupport::writeScratchFile("config.cfg", data, size);
    config.loadUserConfig(path);
    const std::string videoMode = config.getUserSetting(UserConfig::video, UserConfig::VIDEO_MODE, "", false);
    uint32_t width = 0;
    uint32_t height = 0;
    ConfigManager::parseVideoMode(videoMode, width, height);
    config.saveUserConfig();
    config.loadUserConfig(path);
    return 0;
}
