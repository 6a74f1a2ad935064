// What a join-and-leave churn of strangers costs the windows in a seat lobby: a real game
// window hosts Four Hollows (Multiplayer > Host) and a real guest window joins it by address;
// then threads of strangers loop from other addresses: connect, hello + levelOK + nickname +
// lobby join in one write, read until their own nickname comes back, close. Measured before,
// during and after the churn: the frame rate of both windows (their state probes' frame
// times) and how long a chat line the guest types takes to show in the host's chat box.
//
// Run by hand under Xvfb (cmake -DBD_BUILD_BENCH=ON):
//   xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ./build/bench/bench_lobby_churn [--seconds N]
//     [--threads N] [--addresses N]
// The strangers' sockets bind to 127.0.0.10 and on (one address a thread, in turn); their
// messages are written here by hand, byte by byte, apart from the game's own code.
#include "GameWindow.h"
#include "PlayerSteps.h"
#include "TestSupport.h"

#include "BDApplication.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using Client = GameWindow::Client;

const std::string Lobby = "MenuConfigureSeats/ListPlayers/";

// ---- the strangers' bytes ----------------------------------------------------------------

void putInt(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void putString(std::string& out, const std::string& text)
{
    putInt(out, static_cast<uint32_t>(text.size()));
    out += text;
}

//! One message as it goes on the wire: its body's size, then the body.
std::string frame(const std::string& body)
{
    std::string out;
    putInt(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

uint32_t getInt(const std::string& data, std::size_t at)
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(data[at])) << 24)
        | (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16)
        | (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8)
        | static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

//! Whether an addPlayers body (type 2) names the nickname.
bool namesPlayer(const std::string& body, const std::string& nick)
{
    if (body.size() < 8 || getInt(body, 0) != 2)
        return false;
    const uint32_t count = getInt(body, 4);
    std::size_t at = 8;
    for (uint32_t i = 0; i < count && at + 4 <= body.size(); ++i)
    {
        const uint32_t length = getInt(body, at);
        at += 4;
        if (at + length + 4 > body.size())
            return false;
        if (body.compare(at, length, nick) == 0 && length == nick.size())
            return true;
        at += length + 4;
    }
    return false;
}

//! One round of a stranger: true when it reached the lobby (its nickname came back).
bool churnRound(uint16_t port, const std::string& from, const std::string& nick)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool joined = false;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0
        && ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) == 0)
    {
        std::string hello;
        putInt(hello, 0);
        putString(hello, "Barrowdeep V " + BDApplication::version);
        std::string levelOk;
        putInt(levelOk, 1);
        std::string setNick;
        putInt(setNick, 2);
        putString(setNick, nick);
        std::string ready;
        putInt(ready, 3);
        const std::string all = frame(hello) + frame(levelOk) + frame(setNick) + frame(ready);
        if (::send(fd, all.data(), all.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(all.size()))
        {
            std::string data;
            char buffer[65536];
            while (!joined)
            {
                const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                data.append(buffer, static_cast<std::size_t>(got));
                std::size_t at = 0;
                while (data.size() - at >= 4 && data.size() - at - 4 >= getInt(data, at))
                {
                    const uint32_t size = getInt(data, at);
                    joined = joined || namesPlayer(data.substr(at + 4, size), nick);
                    at += 4 + size;
                }
                data.erase(0, at);
            }
        }
    }
    ::close(fd);
    return joined;
}

class Churn
{
public:
    Churn(uint16_t port, int threads, int addresses)
    {
        for (int t = 0; t < threads; ++t)
            mThreads.emplace_back([this, port, t, addresses] {
                const std::string from = "127.0.0." + std::to_string(10 + t % addresses);
                for (uint64_t round = 0; !mOver; ++round)
                {
                    if (churnRound(port, from, "s" + std::to_string(t) + "x" + std::to_string(round)))
                        ++mJoined;
                    else
                        ++mFailed;
                }
            });
    }
    ~Churn() { stop(); }
    void stop()
    {
        mOver = true;
        for (std::thread& thread : mThreads)
            if (thread.joinable())
                thread.join();
    }
    uint64_t joined() const { return mJoined; }
    uint64_t failed() const { return mFailed; }

private:
    std::atomic<bool> mOver{false};
    std::atomic<uint64_t> mJoined{0};
    std::atomic<uint64_t> mFailed{0};
    std::vector<std::thread> mThreads;
};

// ---- the windows ---------------------------------------------------------------------------

//! Frames a window drew between two moments: from its probe's frame times, each interval
//! counted once (the probe keeps the last few; this reads them often enough).
class FrameCount
{
public:
    explicit FrameCount(const GameWindow& game) : mGame(game) { mGame.client(); mFrom = latest(); }
    //! Frames a second over the intervals written since construction.
    double rate() const
    {
        mGame.client();
        int64_t frames = 0;
        double ms = 0.0;
        for (const auto& interval : mGame.frameIntervals())
        {
            if (interval.first <= mFrom)
                continue;
            frames += interval.second.frames;
            ms += interval.second.sumMs;
        }
        return ms > 0.0 ? 1000.0 * static_cast<double>(frames) / ms : 0.0;
    }

private:
    int64_t latest() const
    {
        const auto& all = mGame.frameIntervals();
        return all.empty() ? 0 : all.rbegin()->first;
    }
    const GameWindow& mGame;
    int64_t mFrom = 0;
};

//! Reads both probes every 100 ms for that long (so that no frame interval is missed).
void watch(GameWindow& host, GameWindow& guest, double seconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    while (Clock::now() < end)
    {
        host.client();
        guest.client();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

//! The guest types a line in its lobby's chat box; seconds until the host's chat box shows it
//! (-1: not within the limit).
double chatDelay(GameWindow& host, GameWindow& guest, const std::string& line, double limitSeconds)
{
    guest.click(Lobby + "GameChatEditBox");
    guest.type(line);
    const Clock::time_point said = Clock::now();
    guest.key("Return");
    const bool shown = host.waitClient([&](const Client& c) { return c.text(Lobby + "GameChatText").find(line) != std::string::npos; },
        std::chrono::milliseconds(static_cast<int64_t>(limitSeconds * 1000)));
    guest.client();
    return shown ? std::chrono::duration<double>(Clock::now() - said).count() : -1.0;
}

std::string fixed(double value, int digits = 1)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

std::string delayText(double seconds)
{
    return seconds < 0.0 ? "not shown" : fixed(seconds, 2) + " s";
}
}

int main(int argc, char** argv)
{
    double seconds = 15.0;
    int threads = 6;
    int addresses = 3;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (option == "--threads")
            threads = std::atoi(argv[i + 1]);
        else if (option == "--addresses")
            addresses = std::atoi(argv[i + 1]);
    }

    const int port = TestSupport::freePort();
    GameWindow host({"--port", std::to_string(port)});
    GameWindow guest({"--port", std::to_string(port)});
    if (!host.started() || !guest.started())
    {
        std::cerr << host.startFailure() << guest.startFailure() << std::endl;
        return 1;
    }
    hostGame(host, "MultiplayerServerHostButton", MODE_HOST, "Hoster", "Four Hollows");
    joinByAddress(guest, "Guest");
    if (!host.waitClient([](const Client& c) { return c.text(Lobby + "ComboPlayerSeat2") == "Guest"; }))
    {
        std::cerr << "the guest never reached the host's lobby\n" << host.log() << std::endl;
        return 1;
    }

    struct Phase
    {
        std::string name;
        double hostFps = 0.0;
        double guestFps = 0.0;
        double chat = -1.0;
        std::string churn = "—";
    };
    std::vector<Phase> phases;
    auto measure = [&](const std::string& name, Churn* churn, int lineNumber) {
        Phase phase;
        phase.name = name;
        FrameCount hostFrames(host);
        FrameCount guestFrames(guest);
        const Clock::time_point start = Clock::now();
        watch(host, guest, seconds / 3.0);
        phase.chat = chatDelay(host, guest, "line" + std::to_string(lineNumber), 60.0);
        const double left = seconds - std::chrono::duration<double>(Clock::now() - start).count();
        if (left > 0.0)
            watch(host, guest, left);
        phase.hostFps = hostFrames.rate();
        phase.guestFps = guestFrames.rate();
        if (churn != nullptr)
        {
            const double spent = std::chrono::duration<double>(Clock::now() - start).count();
            phase.churn = fixed(static_cast<double>(churn->joined()) / spent, 0) + " rounds/s joined, "
                + std::to_string(churn->failed()) + " failed";
        }
        phases.push_back(phase);
        std::cout << name << ": host " << fixed(phase.hostFps) << " frames/s, guest " << fixed(phase.guestFps)
                  << " frames/s, chat " << delayText(phase.chat) << ", churn " << phase.churn << std::endl;
    };

    measure("quiet lobby", nullptr, 1);
    {
        Churn churn(static_cast<uint16_t>(port), threads, addresses);
        measure("churn (" + std::to_string(threads) + " threads, " + std::to_string(addresses) + " addresses)", &churn, 2);
        churn.stop();
    }
    measure("after the churn", nullptr, 3);
    host.screenshot("lobby_churn_host");

    std::cout << "\n| phase | host frames/s | guest frames/s | guest's chat line shown by the host after | churn |\n"
                 "|---|---|---|---|---|\n";
    for (const Phase& phase : phases)
        std::cout << "| " << phase.name << " | " << fixed(phase.hostFps) << " | " << fixed(phase.guestFps) << " | "
                  << delayText(phase.chat) << " | " << phase.churn << " |\n";
    std::cout << std::flush;
    return 0;
}
