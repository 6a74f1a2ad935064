#ifndef BD_FUZZ_FUZZSUPPORT_H
#define BD_FUZZ_FUZZSUPPORT_H

// Shared by the fuzz targets: a quiet log, fatal start-up errors that throw instead of ending
// the process, the shipped configuration, a private scratch folder, and a reader of the
// records that several targets cut their input into.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sf
{
class TcpSocket;
}

namespace FuzzSupport
{
//! What the replaced fatal-error handler throws.
struct FatalExit
{
    int status;
};

//! Once per process: the log (nothing shown unless BD_FUZZ_LOG is set), the fatal-error
//! handler, the scratch folder and, when withConfig, the shipped configuration.
void init(bool withConfig);

//! The game's data folder and the tests' fixtures folder, each ending with "/".
std::string dataDir();
std::string fixturesDir();

//! The process's scratch folder (ends with "/"), removed at exit.
const std::string& scratchDir();
//! Writes the bytes to a file of the scratch folder and returns its path.
std::string writeScratchFile(const std::string& name, const uint8_t* data, std::size_t size);

//! Gives an open socket handle (one end of a socket pair) to an SFML socket, which then owns
//! it; SFML's error stream is silenced (a local socket takes no TCP option, which SFML says).
void adoptSocket(sf::TcpSocket& socket, int handle);

//! Cuts the input into records: a big-endian uint16 size, then that many bytes (the input's
//! end cuts the last record short). The seed generator writes its messages so.
class RecordReader
{
public:
    RecordReader(const uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    //! False at the end of the input.
    bool next(const uint8_t*& record, std::size_t& recordSize);

private:
    const uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};
}

#endif // BD_FUZZ_FUZZSUPPORT_H
