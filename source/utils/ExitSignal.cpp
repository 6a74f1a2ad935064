/*
 * Records SIGINT and SIGTERM in an atomic flag and writes a byte to a pipe so that a thread
 * polling in wait() returns. The flag alone carries the answer; the bytes only end the poll, so
 * wake() can use the same pipe without making requested() true. Until install() has created the
 * pipe, wait() returns at once and wake() does nothing.
 */
#include "utils/ExitSignal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
const int SIGNALS[] = { SIGINT, SIGTERM };
constexpr int NB_SIGNALS = sizeof(SIGNALS) / sizeof(SIGNALS[0]);

std::mutex gInstallLock;
bool gInstalled = false;
struct sigaction gPrevious[NB_SIGNALS];
std::atomic<bool> gRequested(false);
// Self-pipe: the handler writes one byte so that wait() returns.
int gPipe[2] = { -1, -1 };

void onSignal(int)
{
    // The handler can interrupt code that is about to check errno, so the value is put back at the
    // end.
    const int savedErrno = errno;
    gRequested.store(true);
    if (gPipe[1] >= 0)
    {
        const char byte = 1;
        ssize_t ignored = ::write(gPipe[1], &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

void drainPipe()
{
    // The read end is non-blocking, so the loop ends once the pipe is empty.
    char buffer[64];
    while (::read(gPipe[0], buffer, sizeof(buffer)) > 0)
    {
    }
}
}

namespace ExitSignal
{
void install()
{
    std::lock_guard<std::mutex> lock(gInstallLock);
    if (gInstalled)
        return;
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gPipe[0] = gPipe[1] = -1;
    gRequested.store(false);
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < NB_SIGNALS; ++i)
        ::sigaction(SIGNALS[i], &action, &gPrevious[i]);
    gInstalled = true;
}

void uninstall()
{
    std::lock_guard<std::mutex> lock(gInstallLock);
    if (!gInstalled)
        return;
    for (int i = 0; i < NB_SIGNALS; ++i)
        ::sigaction(SIGNALS[i], &gPrevious[i], nullptr);
    gInstalled = false;
}

bool requested()
{
    return gRequested.load();
}

bool wait(int timeoutMs)
{
    if (gPipe[0] < 0)
        return requested();
    struct pollfd fd {};
    fd.fd = gPipe[0];
    fd.events = POLLIN;
    int result;
    do
    {
        // SA_RESTART does not resume poll, so a signal ends it with EINTR; it polls again unless
        // an exit was requested.
        result = ::poll(&fd, 1, timeoutMs);
    } while (result < 0 && errno == EINTR && !requested());
    if (result > 0)
        drainPipe();
    return requested();
}

void wake()
{
    if (gPipe[1] < 0)
        return;
    const char byte = 0;
    ssize_t ignored = ::write(gPipe[1], &byte, 1);
    (void)ignored;
}
}
