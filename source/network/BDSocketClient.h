#ifndef BD_BDSOCKETCLIENT_H
#define BD_BDSOCKETCLIENT_H

#include "network/BDPacket.h"
#include "network/RateAllowance.h"
#include "network/ServerNotificationType.h"
#include "platform/Sockets.h"
#include "utils/LogManager.h"

#include <SFML/Network/SocketSelector.hpp>
#include <SFML/Network/TcpSocket.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Time.hpp>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

class PeerLogGate;
enum class PeerStanding : int32_t;
class Player;

//! Where a socket client's messages come from.
enum class SocketClientSource : int32_t
{
    none = 0,
    socket = 1,
    replay = 2
};

//! Result of receive and send.
enum class SocketClientStatus : int32_t
{
    done = 0,
    notReady = 1,
    failed = 2
};

//! One message source with its own game clock: a TCP connection to a server (whose
//! packets are also recorded into a replay file) or a replay file played back as the
//! game clock reaches each record's time. The server uses the same class as its
//! per-client connection object: there it only carries the socket, the player, the
//! hand-shake state and the last acknowledged turn.
class BDSocketClient
{
public:
    //! Largest message body accepted from a peer unless told otherwise (a level of the
    //! largest map fits many times over); a longer announced size breaks the connection.
    static constexpr uint32_t MAX_PACKET_SIZE = 32u * 1024u * 1024u;

    BDSocketClient();
    //! Releases streams and socket; does not disconnect.
    virtual ~BDSocketClient();

    BDSocketClient(const BDSocketClient&) = delete;
    BDSocketClient& operator=(const BDSocketClient&) = delete;

    //! Ends the source; unless keepReplay, the replay being recorded is removed.
    virtual void disconnect(bool keepReplay);
    //! Connects to host:port within timeout ms and records into replayFilePath (an
    //! unopenable path records nothing). False (source none) when the connection fails.
    virtual bool connect(const std::string& host, int32_t port, int32_t timeout, const std::string& replayFilePath);
    //! Plays the replay file back (an unopenable file delivers nothing).
    virtual bool replay(const std::string& replayFilePath);

    bool isConnected() const { return mSource != SocketClientSource::none; }
    //! True while playing a replay that has nothing more to deliver (its end, a corrupt
    //! record, or a file that could not be opened).
    bool hasReplayEnded() const;
    SocketClientSource getSource() const { return mSource; }

    //! Handles every message that is ready within the budget (ms; 0 waits without limit),
    //! until a handler asks to stop. With a time limit (ms, when not negative) the call also
    //! ends once that long has passed since it began, one message handled at least: whatever
    //! the server sends, the caller gets its thread back, and what is left waits, in order,
    //! for the next call.
    void processClientSocketMessages(int32_t budgetMs, int32_t timeLimitMs = -1);
    //! Waits for and handles one message; false when none came or the handler said stop.
    bool processOneMessage(int32_t budgetMs);

    //! One whole message: done, notReady while only a part of it has arrived (the part is
    //! kept for the next call), failed when the peer left or broke the framing.
    SocketClientStatus receive(BDPacket& packet);
    //! Whether a whole message was read already and waits to be taken: no wait on the socket
    //! tells of it.
    bool hasBufferedMessage() const;
    //! Drops the whole messages read already, at most `most`, up to the first whose type
    //! (its first int32) is `keepType`, which stays next; a message past the size bound stays
    //! too (its read refuses it). No packet is made of them: a flood costs the reader little.
    //! How many were dropped.
    uint32_t dropBufferedMessagesBefore(int32_t keepType, uint32_t most);
    //! Sends the message, waiting until the socket took it; with the send queue on, only
    //! queues it (failed once the peer is gone, nothing is queued then).
    SocketClientStatus send(const BDPacket& packet);

    //! What the recording of a connection takes: a burst (the level of the largest map fits
    //! many times), then a pace that no game comes near. A server that sends more ends the
    //! recording there, and the replay plays up to that point.
    static constexpr double REPLAY_BURST_BYTES = 64.0 * 1024.0 * 1024.0;
    static constexpr double REPLAY_BYTES_PER_SECOND = 1024.0 * 1024.0;
    //! Another pace and burst for the recordings of the next connections (tests).
    void setReplayAllowance(double bytesPerSecond, double burstBytes)
    {
        mReplayBytesPerSecond = bytesPerSecond;
        mReplayBurstBytes = burstBytes;
    }

    //! The largest message body the next receive accepts (MAX_PACKET_SIZE at first).
    void setMaxMessageSize(uint32_t size) { mMaxMessageSize = size; }
    uint32_t getMaxMessageSize() const { return mMaxMessageSize; }

    //! Game time in ms: the time banked before the last stop plus the running clock.
    int32_t getGameTimeMs() const;
    //! The client map's pause and resume: bank and stop, restart.
    void pauseGameClock();
    void resumeGameClock();
    bool isGameClockRunning() const { return mIsGameClockRunning; }

    Player* getPlayer() const { return mPlayer; }

    // ---- server side: the per-client connection --------------------------------------
    sf::TcpSocket& getSocket() { return mSocket; }
    void setSource(SocketClientSource source) { mSource = source; }
    void setPlayer(Player* player) { mPlayer = player; }
    const std::string& getState() const { return mState; }
    void setState(const std::string& state) { mState = state; }
    int64_t getLastTurnAck() const { return mLastTurnAck; }
    void setLastTurnAck(int64_t turn) { mLastTurnAck = turn; }

    //! From now on send() queues instead of waiting: the queue is written out by
    //! flushSendQueue whenever the socket takes more. A peer whose queue already holds
    //! limitBytes when a message comes is dropped (one log line names it). The socket is
    //! made non-blocking.
    void enableSendQueue(std::size_t limitBytes);
    bool isSendQueueEnabled() const { return mSendQueueLimit > 0; }
    //! Writes what the socket takes now, without waiting; false when the peer is gone.
    bool flushSendQueue();
    //! Bytes queued and not yet taken by the socket.
    std::size_t getQueuedBytes() const { return mSendQueue.size() - mSendQueueOffset; }
    //! The connection failed, the peer left, or it let its queue overflow: nothing is sent
    //! to it any more, and receive reports it gone (without a further log line).
    bool isPeerGone() const { return mPeerGone; }
    //! The peer's name in log lines: its nickname when it has one, and its address.
    std::string getPeerName() const;

    //! The ends of the connection that connect() made or that a server accepted into this
    //! socket; unset while there is none. Any thread may ask.
    Platform::ConnectionEnds getConnectionEnds() const;
    //! Keeps the ends of the socket's connection as connect() made it.
    void recordConnectionEnds();
    //! Whether connect() is under way: its connection may be accepted before its ends are
    //! known. Any thread may ask.
    bool isConnecting() const { return mConnecting; }
    //! Keeps the ends of the connection as the server's accept saw them.
    void setConnectionEnds(const Platform::ConnectionEnds& ends);
    //! The peer's address and port as "a.b.c.d:port" (the server side: as accepted).
    std::string getAddressText() const;

    //! The server's log gate for this connection's lines (those it writes itself, and those
    //! written in its scope), and who the connection is to the log.
    void setLogGate(PeerLogGate* gate) { mLogGate = gate; }
    PeerLogGate* getLogGate() const { return mLogGate; }
    void setStanding(PeerStanding standing) { mStanding = standing; }
    PeerStanding getStanding() const { return mStanding; }
    //! The remote address the server keeps its bounds by (IPv4, host order).
    uint32_t getRemoteAddress() const { return mRemoteAddress; }

protected:
    //! Applies one message; true lets the caller handle the next one. Here: false.
    virtual bool processMessage(ServerNotificationType type, BDPacket& packet);
    //! A receive failed. Here: nothing.
    virtual void handleServerDisconnect();

    //! Closes the socket; the ends of its connection are forgotten with it (the system may
    //! give them to another connection).
    void closeSocket();

    //! Restarts the game clock from zero, running.
    void restartGameClock();
    //! The game starts: the clock restarts, and from now on a replay's clock also stops
    //! while the map is paused.
    void startGameClock();

    sf::Clock mGameClock;
    sf::Time mGameTimeAccumulated;
    bool mIsGameClockRunning;
    //! Whether the game of this connection or replay has started (startGameMode).
    bool mIsGameStarted;
    SocketClientSource mSource;
    sf::SocketSelector mSelector;
    sf::TcpSocket mSocket;
    Player* mPlayer;
    int64_t mLastTurnAck;
    std::string mState;
    std::ifstream mReplayInput;
    std::ofstream mReplayOutput;
    BDPacket mPendingPacket;
    int32_t mPendingTime;
    std::string mReplayFilename;
    //! The recording's allowance, full at each connection.
    double mReplayBytesPerSecond = REPLAY_BYTES_PER_SECOND;
    double mReplayBurstBytes = REPLAY_BURST_BYTES;
    RateAllowance mReplayAllowance{REPLAY_BYTES_PER_SECOND, REPLAY_BURST_BYTES};

private:
    //! Reads what the socket has of the current message without blocking.
    SocketClientStatus receiveFromSocket(BDPacket& packet);
    //! Writes a received message into the replay while its allowance lasts; past it the
    //! recording ends (one log line).
    void record(const BDPacket& packet);
    void resetReceiveState();
    //! Marks the peer gone and forgets what was queued for it.
    void dropPeer();
    //! Logs a line of this connection, through the server's gate when it has one.
    void logLine(LogLevel level, const char* sourcePath, int32_t line, const std::string& text) const;

    //! The size of the next message read, once its 4 size bytes are there (false before).
    bool nextMessageSize(uint32_t& size) const;
    //! Takes one whole message out of what was read, when one is there (true); a size past the
    //! bound breaks the connection (true, failed).
    bool takeBufferedMessage(BDPacket& packet, SocketClientStatus& result);
    //! Once every message read was taken, the buffer starts afresh (it keeps its room).
    void forgetTakenInput();

    //! What one read of the socket takes at most.
    static constexpr std::size_t RECEIVE_CHUNK = 64u * 1024u;
    // What was read and not yet taken, from the offset: whole messages (a 4-byte big-endian
    // size, then the body) and the start of the next.
    std::vector<char> mInput;
    std::size_t mInputOffset;
    bool mReceiveBroken;
    uint32_t mMaxMessageSize;

    // The send queue (server side): framed messages waiting for the socket, from the offset.
    std::vector<char> mSendQueue;
    std::size_t mSendQueueOffset;
    std::size_t mSendQueueLimit;
    bool mPeerGone;
    uint32_t mRemoteAddress = 0;
    uint16_t mRemotePort = 0;
    PeerLogGate* mLogGate = nullptr;
    PeerStanding mStanding;

    //! Read by the server thread about the client of its own process.
    std::atomic<bool> mConnecting{false};
    mutable std::mutex mConnectionEndsLock;
    Platform::ConnectionEnds mConnectionEnds;
};

#endif // BD_BDSOCKETCLIENT_H
