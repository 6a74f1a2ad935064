/*
 * Sets up the process a fuzz target runs in and helps it feed its inputs. init() makes the log,
 * the throwing fatal-error handler and the scratch folder; writeScratchFile() builds its paths on
 * that folder, so it has to come after init(). RecordReader and adoptSocket() use none of that
 * state.
 */
#include "FuzzSupport.h"

#include "utils/ConfigManager.h"
#include "utils/Fatal.h"
#include "utils/LogManager.h"

#include <SFML/Network/TcpSocket.hpp>
#include <SFML/System/Err.hpp>

#include <boost/filesystem.hpp>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

namespace
{
//! Prints every line to stderr (BD_FUZZ_LOG set), to see what a reader made of an input.
class StderrSink : public LogSink
{
public:
    void write(int32_t level, const std::string& module, const std::string&, const std::string&, int32_t,
        const std::string& message) override
    {
        std::cerr << logLevelName(level) << " " << module << ": " << message << "\n";
    }
};

std::string gScratchDir;

//! SFML keeps the door to adopt a handle for its own listener only.
struct SocketAdopter : sf::TcpSocket
{
    static void adopt(sf::TcpSocket& socket, sf::SocketHandle handle)
    {
        // Naming create through the derived struct gets past its protected access, and the
        // pointer's type picks the overload that takes a handle.
        void (sf::Socket::*create)(sf::SocketHandle) = &SocketAdopter::create;
        (socket.*create)(handle);
    }
};

void removeScratchDir()
{
    // With an error code remove_all reports failure instead of throwing; an exception leaving an
    // exit handler would end in std::terminate.
    boost::system::error_code error;
    if (!gScratchDir.empty())
        boost::filesystem::remove_all(gScratchDir, error);
}
}

namespace FuzzSupport
{
// The two blocks have separate guards, so init(true) after init(false) still adds the
// configuration.
void init(bool withConfig)
{
    // Kept for the whole process: the readers log through the singletons.
    static std::unique_ptr<LogManager> log;
    static std::unique_ptr<ConfigManager> config;
    if (!log)
    {
        log = std::make_unique<LogManager>();
        if (std::getenv("BD_FUZZ_LOG") != nullptr)
        {
            log->addSink(std::make_unique<StderrSink>());
            log->setLevel(LogLevel::trivial);
        }
        else
            log->setLevel(LogLevel::critical);
        Fatal::setHandler([](int status) { throw FatalExit{ status }; });

        // Under /dev/shm when there is one: the targets write a file for every input.
        const char* base = boost::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        // mkdtemp writes the final name over the X's, so the string must be writable.
        std::string pattern = std::string(base) + "/bdfuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        gScratchDir = pattern + "/";
        std::atexit(removeScratchDir);
    }
    if (withConfig && !config)
    {
        const std::string sounds = gScratchDir + "sounds/";
        boost::filesystem::create_directories(sounds + "Relative/Default");
        config = std::make_unique<ConfigManager>(dataDir() + "config/", "", sounds);
    }
}

std::string dataDir()
{
    return BD_FUZZ_DATA_DIR;
}

std::string fixturesDir()
{
    return BD_FUZZ_FIXTURES_DIR;
}

const std::string& scratchDir()
{
    return gScratchDir;
}

std::string writeScratchFile(const std::string& name, const uint8_t* data, std::size_t size)
{
    const std::string path = gScratchDir + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void adoptSocket(sf::TcpSocket& socket, int handle)
{
    // The static's initialiser runs once per process; the comma only gives it a value to hold.
    static const bool quiet = (sf::err().rdbuf(nullptr), true);
    (void)quiet;
    SocketAdopter::adopt(socket, handle);
}

bool RecordReader::next(const uint8_t*& record, std::size_t& recordSize)
{
    // A single leftover byte cannot hold a size and is dropped.
    if (mPos + 2 > mSize)
        return false;
    std::size_t wanted = (static_cast<std::size_t>(mData[mPos]) << 8) | mData[mPos + 1];
    mPos += 2;
    // With input 00 09 41 42 43, wanted is 9 but 3 bytes remain, so the record is 3 long and the
    // next call returns false. The record points into the input, uncopied; size 0 still returns
    // true.
    recordSize = std::min(wanted, mSize - mPos);
    record = mData + mPos;
    mPos += recordSize;
    return true;
}
}
