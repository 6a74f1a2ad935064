#ifndef BD_TESTS_MASTERSERVERSTUB_H
#define BD_TESTS_MASTERSERVERSTUB_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sf
{
class TcpListener;
}

//! A small master server on 127.0.0.1 for the game-list tests, on a thread of its own. It
//! answers the list request with the lines set by the test followed by one line per game
//! announced to it (the announcing host is listed at 127.0.0.1 with the fields it sent),
//! the announcement with a fresh uuid and a status update with an empty page; it can also
//! answer with bytes that are no HTTP reply. It counts the list requests.
class MasterServerStub
{
public:
    MasterServerStub();
    ~MasterServerStub();
    MasterServerStub(const MasterServerStub&) = delete;
    MasterServerStub& operator=(const MasterServerStub&) = delete;

    //! Stops answering and closes the port.
    void stop();

    uint16_t port() const;
    //! "127.0.0.1:" and the port: the game constant MasterServerUrl that names this server.
    std::string url() const;
    //! The list lines served before the announced games (each ending with "\n").
    void setGames(const std::string& lines);
    //! From now on every request is answered with bytes that are no HTTP reply.
    void setGarbage();
    int requests() const { return mRequests; }
    //! How many games were announced.
    int announced() const;
    //! The game version that the last announcement named (empty before one).
    std::string version() const;

private:
    void serve();
    std::string answer(const std::string& request);

    std::unique_ptr<sf::TcpListener> mListener;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<int> mRequests{0};
    mutable std::mutex mMutex;
    std::string mLines;
    bool mGarbage = false;
    //! The announced games as list lines.
    std::vector<std::string> mAnnounced;
    std::string mVersion;
};

#endif // BD_TESTS_MASTERSERVERSTUB_H
