/*
 * Publishes state as text files for an outside reader, paced by due and written by write. Both
 * depend on directory: while it is empty, due answers false and write does nothing.
 */
#include "utils/StateProbe.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace StateProbe
{
const std::string& directory()
{
    // The environment is read once, at the first call; "/tmp/p" becomes "/tmp/p/".
    static const std::string dir = [] {
        const char* value = std::getenv("BD_PROBE_DIR");
        if (value == nullptr || value[0] == '\0')
            return std::string();
        std::string path(value);
        if (path.back() != '/')
            path += '/';
        return path;
    }();
    return dir;
}

bool due(int slot, int periodMs)
{
    static std::atomic<int64_t> last[2] = { { 0 }, { 0 } };
    if (directory().empty() || slot < 0 || slot > 1)
        return false;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    // With a period of 250 and a last time of 1000, 1249 is refused and 1250 accepted.
    if (now - last[slot].load() < periodMs)
        return false;
    last[slot].store(now);
    return true;
}

namespace
{
std::atomic<uint64_t> gWindowHandle { 0 };
}

void setWindowHandle(uint64_t handle)
{
    gWindowHandle.store(handle);
}

uint64_t windowHandle()
{
    return gWindowHandle.load();
}

void write(const std::string& fileName, const std::string& text)
{
    if (directory().empty())
        return;
    const std::string path = directory() + fileName;
    const std::string aside = path + ".tmp";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        if (!out)
            return;
        out << text;
        if (!out)
            return;
    }
    // The inner scope has closed the stream, so its buffered text is flushed before the rename.
    std::rename(aside.c_str(), path.c_str());
}
}
