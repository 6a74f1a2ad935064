#ifndef BD_TESTSUPPORT_H
#define BD_TESTSUPPORT_H

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace TestSupport
{
//! Folders and the game program of this build: the source tree's data/ and tests/fixtures/
//! (each ending with "/") and the barrowdeep executable. The test programs' BD_DATA_DIR,
//! BD_TEST_FIXTURES and BD_BARROWDEEP_EXE stand for these calls, so that no test's compile
//! line holds a path of the checkout (the compiler cache then serves every checkout).
const char* dataDir();
const char* fixturesDir();
const char* barrowdeepExe();

//! A fresh empty folder under the system's temporary folder, removed with its contents.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    //! The folder, ending with "/".
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

//! A message as the wire carries it (SFML's framing): the body's size as a big-endian uint32,
//! then the body. P: an sf::Packet or a BDPacket.
template <typename P>
std::string framed(const P& packet)
{
    const std::size_t size = packet.getDataSize();
    std::string bytes = {static_cast<char>((size >> 24) & 0xFF), static_cast<char>((size >> 16) & 0xFF),
        static_cast<char>((size >> 8) & 0xFF), static_cast<char>(size & 0xFF)};
    bytes.append(static_cast<const char*>(packet.getData()), size);
    return bytes;
}

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);
std::vector<std::string> splitLines(const std::string& text);

//! Writes a configuration folder like the game's (data/config/) into the folder, with the
//! lines in global.cfg's game constants ("[GameConfig]"): a line whose key the file has takes
//! the place of that key's line, the others go at the head; returns the folder.
std::string writeConfigFolder(const std::string& folder, const std::string& gameConstants);

//! A port free now on every address, below the range of the system's outgoing local ports
//! and not handed out before by this process; -1 when none is found.
int freePort();

//! Result of running a program: its exit status (or -signal), what it printed, and whether
//! it was killed for running past its deadline.
struct RunResult
{
    int status = -1;
    std::string out;
    std::string err;
    bool timedOut = false;
};

//! How long runProgram waits by default. The programs the tests run end in seconds, also under
//! the sanitizers on a loaded machine; one still running after this would hang.
constexpr std::chrono::milliseconds RunDeadline = std::chrono::seconds(120);

//! Runs a program with arguments in a working folder and waits for it (no shell involved; its
//! standard input is empty). A program still running at the deadline is killed with its
//! process group (it runs in a group of its own), and the calling test fails naming the
//! program and the deadline.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
    const std::string& workDir = std::string(), std::chrono::milliseconds deadline = RunDeadline);
}

#endif // BD_TESTSUPPORT_H
