#ifndef BD_TEST_NETWORK_CLIENTTESTSUPPORT_H
#define BD_TEST_NETWORK_CLIENTTESTSUPPORT_H

// A client against a tiny in-test TCP server: the server side is a plain SFML listener on
// 127.0.0.1 (port chosen by the system) that sends hand-made server messages and reads the
// client's answers; the client is a BDClient whose screen hooks are recorded.

#include "LogCapture.h"
#include "TestSupport.h"
#include "../utils/ConfigManagerTestSupport.h"

#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDClient.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ChatMessage.h"
#include "network/ClientNotification.h"
#include "network/EventMessage.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/SocketSelector.hpp>
#include <SFML/Network/TcpListener.hpp>
#include <SFML/Network/TcpSocket.hpp>
#include <SFML/System/Clock.hpp>

#include <OgreException.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace clienttest
{
//! Every wait of these tests ends after this many milliseconds at most.
constexpr int32_t WAIT_LIMIT_MS = 5000;

//! A BDClient whose screens are a number and two lists.
class TestClient : public BDClient
{
public:
    int32_t mMode = -1;
    std::vector<int32_t> mRequestedModes;
    //! The screen going back leads to, and how often the client went back.
    int32_t mPreviousMode = -1;
    int32_t mBackRequests = 0;
    std::vector<std::string> mChatLines;
    std::vector<std::string> mEventTexts;
    std::vector<ServerNotificationType> mHandled;
    //! The map's turn number after each message handled.
    std::vector<int64_t> mTurns;
    //! How long the handling of each message takes (a slow machine, a heavy message).
    int32_t mHandlingMs = 0;
    //! The game views made, and whether making one fails as the scene does when the view's
    //! texture is there already.
    int32_t mGameViews = 0;
    bool mGameViewFails = false;

    //! Hands one message (positioned after its type) to the handler.
    bool handle(ServerNotificationType type, BDPacket& packet) { return processMessage(type, packet); }

    void addEventMessage(EventMessage* message) override
    {
        mEventTexts.push_back(message->getText());
        delete message;
    }

    //! Handles messages until `count` have been handled in all, or the wait limit passes.
    bool waitForHandled(std::size_t count)
    {
        sf::Clock clock;
        while (mHandled.size() < count && !hasReplayEnded() && clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
            processClientSocketMessages(50);
        return mHandled.size() >= count;
    }

protected:
    int32_t getCurrentModeType() const override { return mMode; }
    void requestMode(int32_t modeType) override { mRequestedModes.push_back(modeType); }
    int32_t getPreviousModeType() const override { return mPreviousMode; }
    void requestPreviousMode() override { ++mBackRequests; }
    void showChatMessage(const ChatMessage& message) override { mChatLines.push_back(message.getFormattedText()); }
    void startGameView(const Ogre::Vector3&) override
    {
        if (mGameViewFails)
            throw Ogre::ItemIdentityException(Ogre::Exception::ERR_DUPLICATE_ITEM,
                "Texture with the name smokeTexture already exists.", "ResourceManager::add", __FILE__, __LINE__);
        ++mGameViews;
    }
    bool processMessage(ServerNotificationType type, BDPacket& packet) override
    {
        if (mHandlingMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(mHandlingMs));
        mHandled.push_back(type);
        const bool result = BDClient::processMessage(type, packet);
        mTurns.push_back(getGameMap() != nullptr ? getGameMap()->getTurnNumber() : -2);
        return result;
    }
};

//! The server end of one connection.
class FakeServer
{
public:
    FakeServer()
    {
        EXPECT_EQ(mListener.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost), sf::Socket::Done);
    }

    int32_t port() const { return static_cast<int32_t>(mListener.getLocalPort()); }

    //! Accepts the client that connected (bounded wait).
    bool accept()
    {
        sf::SocketSelector selector;
        selector.add(mListener);
        if (!selector.wait(sf::milliseconds(WAIT_LIMIT_MS)))
            return false;
        return mListener.accept(mSocket) == sf::Socket::Done;
    }

    void send(BDPacket& packet) { ASSERT_EQ(mSocket.send(packet.getPacket()), sf::Socket::Done); }
    void send(ServerNotification& notification) { send(notification.mPacket); }
    //! Bytes as they are, outside any framing.
    void sendRaw(const std::string& bytes)
    {
        std::size_t sent = 0;
        ASSERT_EQ(mSocket.send(bytes.data(), bytes.size(), sent), sf::Socket::Done);
        ASSERT_EQ(sent, bytes.size());
    }

    //! The next message of the client, positioned after its type (bounded wait).
    bool receive(ClientNotificationType& type, BDPacket& packet)
    {
        sf::SocketSelector selector;
        selector.add(mSocket);
        if (!selector.wait(sf::milliseconds(WAIT_LIMIT_MS)))
            return false;
        packet.clear();
        if (mSocket.receive(packet.getPacket()) != sf::Socket::Done)
            return false;
        return static_cast<bool>(packet >> type);
    }

    //! Receives the next message and checks its type.
    BDPacket expect(ClientNotificationType expected)
    {
        BDPacket packet;
        ClientNotificationType type = ClientNotificationType::hello;
        EXPECT_TRUE(receive(type, packet)) << "no message, expected " << ClientNotification::typeToString(expected);
        EXPECT_EQ(type, expected) << ClientNotification::typeToString(type);
        return packet;
    }

    //! True when the client sends nothing within a short bounded wait.
    bool nothingPending(int32_t waitMs = 100)
    {
        sf::SocketSelector selector;
        selector.add(mSocket);
        return !selector.wait(sf::milliseconds(waitMs));
    }

    void close() { mSocket.disconnect(); }

    //! Whether the client closes the connection within the wait limit (what it sends first is
    //! read and dropped).
    bool closedByClient()
    {
        sf::SocketSelector selector;
        selector.add(mSocket);
        sf::Clock clock;
        while (clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
        {
            if (!selector.wait(sf::milliseconds(WAIT_LIMIT_MS)))
                return false;
            sf::Packet packet;
            const sf::Socket::Status status = mSocket.receive(packet);
            if (status == sf::Socket::Disconnected || status == sf::Socket::Error)
                return true;
        }
        return false;
    }

private:
    sf::TcpListener mListener;
    sf::TcpSocket mSocket;
};

//! The log, the configuration, a client map and a client.
class ClientWorld
{
public:
    ClientWorld()
    {
        mConfig.reset(new ConfigManager(mConfigFolder.configPath(), "", mConfigFolder.soundsPath()));
        mMap.reset(new GameMap(false, GameMapType::gameMap));
        mMap->setLocalPlayerNick("Tester");
        mClient.reset(new TestClient());
        mClient->setGameMap(mMap.get());
    }

    ~ClientWorld()
    {
        mClient->disconnect(false);
        mClient.reset();
        mMap->clearAll();
        mMap.reset();
        mConfig.reset();
    }

    //! Connects the client to the fake server and takes its hello.
    void connect(const std::string& replayPath = std::string()) { connectTo(mServer, replayPath); }
    //! The same with another server (the next one the player joins).
    void connectTo(FakeServer& server, const std::string& replayPath = std::string())
    {
        ASSERT_TRUE(mClient->connect("127.0.0.1", server.port(), WAIT_LIMIT_MS, replayPath));
        ASSERT_TRUE(server.accept());
        BDPacket hello = server.expect(ClientNotificationType::hello);
        std::string version;
        EXPECT_TRUE(hello >> version);
        EXPECT_EQ(version, BDClient::helloVersionText());
    }

    networktest::LogCapture mLog;
    ConfigTest::ConfigFolder mConfigFolder;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<GameMap> mMap;
    std::unique_ptr<TestClient> mClient;
    FakeServer mServer;
};

//! A seat as the server writes it into loadLevel.
inline void writeSeat(BDPacket& packet, int32_t id, int32_t teamId, int32_t startX, int32_t startY)
{
    SeatData seat;
    seat.mId = id;
    seat.mTeamId = teamId;
    seat.mPlayerType = "Human";
    seat.mFaction = "Keeper";
    seat.mStartingX = startX;
    seat.mStartingY = startY;
    seat.mColorId = "1";
    seat.mAvailableTeamIds = {teamId};
    seat.exportToPacket(packet);
}

struct TileAt
{
    int32_t x;
    int32_t y;
};

//! A loadLevel message: a sizeX x sizeY map with the rogue seat 0 and seats 1 and 2
//! (teams 1 and 2; seat 1 starts at seat1Start), no definitions, and the given tile groups
//! (gold, rock, gem, water, lava).
inline ServerNotification makeLoadLevel(int32_t sizeX, int32_t sizeY, const std::string& tileSet,
    const std::vector<std::vector<TileAt>>& groups, TileAt seat1Start = {2, 1})
{
    ServerNotification n(ServerNotificationType::loadLevel, nullptr);
    n.mPacket << BDClient::helloVersionText() << sizeX << sizeY << std::string("Twin test") << std::string("A test level")
              << std::string("Track1") << std::string("FightTrack") << tileSet;
    n.mPacket << int32_t(3);
    writeSeat(n.mPacket, 0, 0, 0, 0);
    writeSeat(n.mPacket, 1, 1, seat1Start.x, seat1Start.y);
    writeSeat(n.mPacket, 2, 2, 3, 2);
    n.mPacket << int32_t(0) << int32_t(0);
    for (std::size_t g = 0; g < 5; ++g)
    {
        const std::vector<TileAt> empty;
        const std::vector<TileAt>& tiles = g < groups.size() ? groups[g] : empty;
        n.mPacket << static_cast<int32_t>(tiles.size());
        for (const TileAt& t : tiles)
            n.mPacket << t.x << t.y;
    }
    return n;
}

//! clientAccepted with two players: "Tester" (id 3) on seat 1 and "Other" (id 4) on seat 2.
inline ServerNotification makeClientAccepted()
{
    ServerNotification n(ServerNotificationType::clientAccepted, nullptr);
    n.mPacket << 1.4 << int32_t(2) << std::string("Tester") << int32_t(3) << int32_t(1) << int32_t(1)
              << std::string("Other") << int32_t(4) << int32_t(2) << int32_t(2);
    return n;
}

//! startGameMode: the game of that mode starts with the local player on the seat.
inline ServerNotification makeStartGameMode(ServerMode mode, int32_t seatId = 1)
{
    ServerNotification n(ServerNotificationType::startGameMode, nullptr);
    n.mPacket << seatId << static_cast<int32_t>(mode);
    return n;
}

inline ServerNotification makeTurnStarted(int64_t turn)
{
    ServerNotification n(ServerNotificationType::turnStarted, nullptr);
    n.mPacket << turn;
    return n;
}

//! A packet holding only the bytes of another (read position at its start).
inline BDPacket copyOf(const BDPacket& packet)
{
    BDPacket copy;
    copy.append(packet.getData(), packet.getDataSize());
    return copy;
}

//! Hands the messages to the client from the world's own server (or the one given), or from a
//! replay file written at replayPath (each recorded a millisecond after the one before), until
//! the client has left that server (a replay: ended it) or has handled them all. The game screen
//! comes once it is asked for.
inline void serveOrReplay(ClientWorld& w, bool replay, const std::vector<BDPacket>& messages,
    const std::string& replayPath, FakeServer* server = nullptr)
{
    FakeServer& live = server != nullptr ? *server : w.mServer;
    if (replay)
    {
        {
            std::ofstream file(replayPath, std::ios::binary);
            int32_t timeMs = 0;
            for (const BDPacket& message : messages)
                message.writeToStream(++timeMs, file);
        }
        ASSERT_TRUE(w.mClient->replay(replayPath));
    }
    else
    {
        ASSERT_NO_FATAL_FAILURE(w.connectTo(live));
        for (const BDPacket& message : messages)
        {
            BDPacket copy = copyOf(message);
            live.send(copy);
        }
    }
    sf::Clock clock;
    while (w.mClient->isConnected() && !w.mClient->isServerLost() && !w.mClient->hasReplayEnded()
        && w.mClient->mHandled.size() < messages.size() && clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
    {
        if (!w.mClient->mRequestedModes.empty() && w.mClient->mRequestedModes.back() == BDClient::MODE_GAME)
            w.mClient->mMode = BDClient::MODE_GAME;
        w.mClient->processClientSocketMessages(20);
    }
}
}

#endif // BD_TEST_NETWORK_CLIENTTESTSUPPORT_H
