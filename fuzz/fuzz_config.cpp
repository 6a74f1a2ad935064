// Configuration and definition files: the shipped configuration with one of its files (the
// first byte picks which) replaced by the rest of the input, read as the game starts.

#include "FuzzSupport.h"

#include "utils/ConfigManager.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct ConfigCopy
{
    std::string mFolder;
    std::vector<std::string> mNames;
    std::vector<std::string> mTexts;
};

//! The shipped configuration copied into the scratch folder, once.
const ConfigCopy& configCopy()
{
    static ConfigCopy copy = []() {
        namespace fs = boost::filesystem;
        ConfigCopy c;
        c.mFolder = FuzzSupport::scratchDir() + "config/";
        fs::create_directories(c.mFolder);
        fs::create_directories(FuzzSupport::scratchDir() + "sounds/Relative/Default");
        for (const fs::directory_entry& entry : fs::directory_iterator(FuzzSupport::dataDir() + "config"))
        {
            if (entry.path().extension() == ".cfg")
                c.mNames.push_back(entry.path().filename().string());
        }
        std::sort(c.mNames.begin(), c.mNames.end());
        for (const std::string& name : c.mNames)
        {
            std::ifstream in(FuzzSupport::dataDir() + "config/" + name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            c.mTexts.push_back(text.str());
            std::ofstream(c.mFolder + name, std::ios::binary) << c.mTexts.back();
        }
        return c;
    }();
    return copy;
}

void writeText(const std::string& path, const char* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzSupport::init(false);
    const ConfigCopy& copy = configCopy();
    if (size < 1 || copy.mNames.empty())
        return 0;
    const std::size_t index = data[0] % copy.mNames.size();
    const std::string path = copy.mFolder + copy.mNames[index];
    writeText(path, reinterpret_cast<const char*>(data + 1), size - 1);
    try
    {
        ConfigManager config(copy.mFolder, "", FuzzSupport::scratchDir() + "sounds/");
    }
    catch (const FuzzSupport::FatalExit&)
    {
        // A file that cannot be read ends the game's start with a message: that is its answer.
    }
    writeText(path, copy.mTexts[index].data(), copy.mTexts[index].size());
    return 0;
}
