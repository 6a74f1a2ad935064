/*
 * Turns a fatal signal into a text report and then lets the signal kill the process. The
 * constructor fills gState and points the signals at crashHandler, which collects the return
 * addresses, names each one through findModule and dladdr, and gathers the text in gOut. That text
 * goes to the crash file as it is; buildLogLines then recasts it in gLogOut for the log file and
 * stderr. Constructor, setters and destructor share gInstallLock, which the handler does not take,
 * so what it reads must be usable without it.
 */
#include "utils/StackTracePrint.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <ctime>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/ucontext.h>
#include <unistd.h>

// Everything the signal handler touches is prepared at installation: the file name, the
// program path and an alternate stack. The handler itself calls only async-signal-safe
// functions (open, read, write, close, sigaction, raise) and backtrace, whose library is
// loaded at installation. It never logs through LogManager: the crashing thread may hold
// its lock.
namespace
{
// The index of a signal here is also its index in CrashState::mPrevious.
const int kSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
constexpr int kNbSignals = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxFrames = 128;
constexpr std::size_t kMapsBufferSize = 512 * 1024;

// A file name the handler may read while another thread replaces it: the setter fills
// the idle copy, then switches the index.
struct SharedPath
{
    // Both copies start zeroed, so get() gives an empty string until a path is set.
    char mPaths[2][PATH_MAX] = {};
    std::atomic<int> mCurrent { 0 };

    bool set(const std::string& path)
    {
        // One byte stays free for the final zero; a refused path leaves the current one in use.
        if (path.size() >= PATH_MAX)
            return false;
        const int idle = 1 - mCurrent.load();
        // Clearing the whole copy ends the new path with a zero and wipes the tail of a longer
        // earlier one.
        std::memset(mPaths[idle], 0, PATH_MAX);
        std::memcpy(mPaths[idle], path.data(), path.size());
        // The switch comes last, so a reader sees the old path or the complete new one. Writers
        // must hold gInstallLock, or two of them could fill the same idle copy.
        mCurrent.store(idle);
        return true;
    }
    const char* get() const { return mPaths[mCurrent.load()]; }
};

struct CrashState
{
    bool mInstalled = false;
    SharedPath mCrashFile;
    SharedPath mLogFile;
    //! Offset of local time from UTC, in seconds, taken at installation.
    long mUtcOffset = 0;
    char mProgramPath[PATH_MAX] = {};
    struct sigaction mPrevious[kNbSignals];
    stack_t mPreviousAltStack {};
    bool mAltStackSet = false;
};

std::mutex gInstallLock;
CrashState gState;
// Never cleared: the first thread to enter the handler writes the only report.
std::atomic_flag gHandling = ATOMIC_FLAG_INIT;
// Gives the handler room to run when the normal stack is exhausted, in the thread that built the
// object.
alignas(16) char gAltStack[256 * 1024];
char gMapsBuffer[kMapsBufferSize];
std::size_t gMapsSize = 0;

// Small text buffer on static storage, filled without allocating.
struct Out
{
    // Text that does not fit is cut off, and mSize never passes the array's end.
    char mData[64 * 1024];
    std::size_t mSize = 0;

    void add(const char* text)
    {
        while (*text != '\0' && mSize < sizeof(mData))
            mData[mSize++] = *text++;
    }
    void add(const char* text, std::size_t len)
    {
        for (std::size_t i = 0; i < len && mSize < sizeof(mData); ++i)
            mData[mSize++] = text[i];
    }
    void addDecimal(uint64_t value)
    {
        // The largest 64-bit value has 20 digits, so 24 places are enough.
        char digits[24];
        int n = 0;
        // Digits come out lowest first and are copied backwards: 305 is stored as 5, 0, 3. The
        // body runs at least once, so zero prints as "0".
        do
        {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0 && mSize < sizeof(mData))
            mData[mSize++] = digits[--n];
    }
};
Out gOut;

// A single write may take only part of the data, so this continues from where it stopped. An
// interrupted call is retried; another error ends the output silently, as the handler has nobody
// to tell.
void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Leaves gMapsSize at zero when the maps cannot be opened; findModule then finds nothing and the
// report says "[unknown module]". Reading repeats because the kernel may deliver the text in
// pieces.
void loadMaps()
{
    gMapsSize = 0;
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (gMapsSize < kMapsBufferSize - 1)
    {
        ssize_t n = ::read(fd, gMapsBuffer + gMapsSize, kMapsBufferSize - 1 - gMapsSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        gMapsSize += static_cast<std::size_t>(n);
    }
    ::close(fd);
    gMapsBuffer[gMapsSize] = '\0';
}

// Moves p past the digits and stops at the first other character: "1a-" gives 1 * 16 + 10 = 26
// with p on the dash. Without digits it returns 0 and p stays put.
uint64_t parseHex(const char*& p, const char* end)
{
    uint64_t value = 0;
    while (p < end)
    {
        char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<uint64_t>(digit);
        ++p;
    }
    return value;
}

// Finds the file mapped at the address in the loaded maps; false when none is.
bool findModule(uint64_t address, const char*& path, std::size_t& pathLen)
{
    const char* p = gMapsBuffer;
    const char* end = gMapsBuffer + gMapsSize;
    while (p < end)
    {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        const char* q = p;
        uint64_t start = parseHex(q, lineEnd);
        // A line without a range keeps stop at 0 and so matches no address.
        uint64_t stop = 0;
        if (q < lineEnd && *q == '-')
        {
            ++q;
            stop = parseHex(q, lineEnd);
        }
        // The end is exclusive: for "400000-452000", address 0x451fff matches and 0x452000 does
        // not.
        if (address >= start && address < stop)
        {
            // The fields between the range and the path hold no slash, so the first one starts the
            // path. A mapping without a file has none, and the search ends there.
            const char* slash = q;
            while (slash < lineEnd && *slash != '/')
                ++slash;
            if (slash < lineEnd)
            {
                path = slash;
                pathLen = static_cast<std::size_t>(lineEnd - slash);
                return true;
            }
            return false;
        }
        p = lineEnd + 1;
    }
    return false;
}

// The program counter at the moment of the signal, or 0 when there is no context or the processor
// is another one.
uint64_t faultAddress(void* context)
{
#if defined(__x86_64__)
    if (context != nullptr)
        return static_cast<uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (context != nullptr)
        return static_cast<uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
#endif
    return 0;
}

Out gLogOut;

// Takes values from 0 to 99 and keeps the leading zero: 7 gives "07".
void addTwoDigits(Out& out, long value)
{
    char digits[2] = { static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10) };
    out.add(digits, 2);
}

//! The report's lines in the log's line form, each prefixed with the local time.
void buildLogLines()
{
    gLogOut.mSize = 0;
    // The stored offset stands in for localtime_r, which is not async-signal-safe.
    long seconds = static_cast<long>(::time(nullptr)) + gState.mUtcOffset;
    seconds %= 86400;
    // The remainder keeps the sign of a negative sum, so a day is added to bring it into 0 to
    // 86399.
    if (seconds < 0)
        seconds += 86400;
    std::size_t pos = 0;
    while (pos < gOut.mSize)
    {
        std::size_t end = pos;
        while (end < gOut.mSize && gOut.mData[end] != '\n')
            ++end;
        if (end > pos)
        {
            gLogOut.add("(");
            addTwoDigits(gLogOut, seconds / 3600);
            gLogOut.add(":");
            addTwoDigits(gLogOut, seconds / 60 % 60);
            gLogOut.add(":");
            addTwoDigits(gLogOut, seconds % 60);
            gLogOut.add(") (StackTracePrint) [CRITICAL] (StackTracePrint.cpp:");
            // Fills the line number field of the log form with the number of this statement, the
            // same in each entry, not the place of the crash.
            gLogOut.addDecimal(static_cast<uint64_t>(__LINE__));
            gLogOut.add(") ");
            gLogOut.add(gOut.mData + pos, end - pos);
            gLogOut.add("\n");
        }
        pos = end + 1;
    }
}

void crashHandler(int sig, siginfo_t*, void* context)
{
    if (gHandling.test_and_set())
    {
        // Another thread is already writing the report; it ends the process.
        for (;;)
            ::pause();
    }

    // The eight extra places make up for the handler's own frames, which are skipped below.
    void* frames[kMaxFrames + 8];
    int nbFrames = ::backtrace(frames, kMaxFrames + 8);

    // Start at the frame that faulted, not in this handler.
    int first = 0;
    const uint64_t fault = faultAddress(context);
    // If the fault is at frames[2], the report starts there. Without a match, first stays 0 and
    // the handler's frames are reported too.
    for (int i = 0; i < nbFrames; ++i)
    {
        if (reinterpret_cast<uint64_t>(frames[i]) == fault)
        {
            first = i;
            break;
        }
    }

    // Read at crash time, so that libraries loaded after installation are found.
    loadMaps();
    gOut.mSize = 0;
    int written = 0;
    for (int i = first; i < nbFrames && written < kMaxFrames; ++i, ++written)
    {
        const uint64_t address = reinterpret_cast<uint64_t>(frames[i]);
        // A call through a null function pointer leaves such a frame. No module is mapped there,
        // so the program's path is given; the frame still counts towards kMaxFrames.
        if (address == 0)
        {
            gOut.add("0, ");
            gOut.add(gState.mProgramPath);
            gOut.add("\n");
            continue;
        }
        gOut.addDecimal(address);
        gOut.add(", ");
        const char* path = nullptr;
        std::size_t pathLen = 0;
        if (findModule(address, path, pathLen))
            gOut.add(path, pathLen);
        else
            gOut.add("[unknown module]");
        gOut.add(", [unknown file], ");
        // dladdr names the exported symbol; the program exports its own (linked with
        // -rdynamic).
        Dl_info info;
        if (::dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr && info.dli_sname[0] != '\0')
            gOut.add(info.dli_sname);
        else
            gOut.add("[unknown function]");
        gOut.add(", 0\n");
    }

    int fd = ::open(gState.mCrashFile.get(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
        writeAll(fd, gOut.mData, gOut.mSize);
        ::close(fd);
    }

    // The same lines as CRITICAL log lines, to the log file and the console.
    buildLogLines();
    const char* logFile = gState.mLogFile.get();
    if (logFile[0] != '\0')
    {
        // Without O_CREAT, only a log file that already exists is extended.
        fd = ::open(logFile, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0)
        {
            writeAll(fd, gLogOut.mData, gLogOut.mSize);
            ::close(fd);
        }
    }
    const char header[] = "Fatal signal; stack trace:\n";
    writeAll(STDERR_FILENO, header, sizeof(header) - 1);
    writeAll(STDERR_FILENO, gLogOut.mData, gLogOut.mSize);

    // End the process by the same signal, with the default action.
    struct sigaction dfl {};
    // The signal is blocked while its handler runs, so the raised one takes effect when the
    // handler returns, and the default action must be in place by then.
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}
}

StackTracePrint::StackTracePrint(const std::string& crashFileName)
{
    std::lock_guard<std::mutex> lock(gInstallLock);
    if (gState.mInstalled)
        throw std::runtime_error("StackTracePrint already installed");
    // Throws before any handler is changed and with mInstalled still false, so construction can be
    // tried again.
    if (!gState.mCrashFile.set(crashFileName))
        throw std::runtime_error("crash file name too long");
    // gState outlives the object, so a log file left by an earlier instance is dropped.
    gState.mLogFile.set(std::string());
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    gState.mUtcOffset = local.tm_gmtoff;
    // readlink adds no final zero: one byte is kept for it, and a failure gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", gState.mProgramPath, sizeof(gState.mProgramPath) - 1);
    gState.mProgramPath[n > 0 ? n : 0] = '\0';

    // Loads the unwinder now, so that the handler does not have to.
    void* warm[2];
    ::backtrace(warm, 2);

    stack_t altStack {};
    altStack.ss_sp = gAltStack;
    altStack.ss_size = sizeof(gAltStack);
    gState.mAltStackSet = ::sigaltstack(&altStack, &gState.mPreviousAltStack) == 0;

    struct sigaction action {};
    action.sa_sigaction = &crashHandler;
    // SA_SIGINFO passes the context that faultAddress needs; SA_ONSTACK selects the alternate
    // stack, which is why that is registered first.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kNbSignals; ++i)
        ::sigaction(kSignals[i], &action, &gState.mPrevious[i]);
    gState.mInstalled = true;
}

// A name that is too long is ignored and the previous file stays. The constructor replaces a name
// set before it runs.
void StackTracePrint::setCrashFile(const std::string& crashFileName)
{
    std::lock_guard<std::mutex> lock(gInstallLock);
    gState.mCrashFile.set(crashFileName);
}

void StackTracePrint::setLogFile(const std::string& logFileName)
{
    std::lock_guard<std::mutex> lock(gInstallLock);
    gState.mLogFile.set(logFileName);
}

// The handlers go before the alternate stack, so crashHandler is no longer installed when its
// stack is withdrawn.
StackTracePrint::~StackTracePrint()
{
    std::lock_guard<std::mutex> lock(gInstallLock);
    for (int i = 0; i < kNbSignals; ++i)
        ::sigaction(kSignals[i], &gState.mPrevious[i], nullptr);
    if (gState.mAltStackSet)
        ::sigaltstack(&gState.mPreviousAltStack, nullptr);
    gState.mInstalled = false;
}
