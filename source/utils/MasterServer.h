#ifndef BD_MASTERSERVER_H
#define BD_MASTERSERVER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

//! One game listed by the master server.
struct MasterServerGame
{
    std::string mUuid;
    std::string mCreator;
    std::string mIp;
    int32_t mPort = 0;
    std::string mLabel;
    std::string mDescr;
};

//! Client of the master server that lists running multiplayer games. Each call makes one
//! blocking HTTP request to the server named by the game constant MasterServerUrl
//! ("host", "host:port" or "http://host[:port]"), bounded in time and in reply size.
//! Calls keep no state and may run on any thread.
namespace MasterServer
{
//! Status values of updateGameStatus.
constexpr int32_t STATUS_WAITING = 0;
constexpr int32_t STATUS_STARTED = 1;
constexpr int32_t STATUS_ENDED = 2;

//! The most games one list gives: the first well-formed rows of the version. A master server
//! answers a few lines a game; the rows beyond these are dropped with one log line, so that no
//! reply fills the join screen with thousands of rows.
constexpr std::size_t MAX_LISTED_GAMES = 200;
//! The refused fields of one list that are logged each on a line; the rest are counted in one.
constexpr std::size_t LOGGED_REFUSALS = 3;

//! Appends the listed games of that version (MAX_LISTED_GAMES at most); true when the server
//! answered 200.
bool listGames(const std::string& version, std::vector<MasterServerGame>& games);
//! Announces a game; true and the identifier when the server accepted it.
bool announceGame(const std::string& version, const std::string& creator, int32_t port, const std::string& label,
    const std::string& descr, std::string& uuid);
//! Reports the status of an announced game; true when the server answered 200.
bool updateGameStatus(const std::string& uuid, int32_t status);

//! Bounds of one exchange.
struct Limits
{
    int32_t mConnectTimeoutMs = 5000;
    //! From the connection to the end of the reply.
    int32_t mReplyTimeoutMs = 10000;
    //! Status line, headers and body together.
    std::size_t mMaxReplyBytes = 1024 * 1024;
};

//! The same calls on an explicit server address (same forms as MasterServerUrl).
bool listGames(const std::string& serverUrl, const std::string& version, std::vector<MasterServerGame>& games,
    const Limits& limits = Limits());
bool announceGame(const std::string& serverUrl, const std::string& version, const std::string& creator, int32_t port,
    const std::string& label, const std::string& descr, std::string& uuid, const Limits& limits = Limits());
bool updateGameStatus(const std::string& serverUrl, const std::string& uuid, int32_t status,
    const Limits& limits = Limits());

//! The readers of the master server's raw replies (status line, headers, body), used by the
//! calls above: the listed games of that version (MAX_LISTED_GAMES at most appended), the
//! identifier of an announced game, an accepted status report. False when the reply is not HTTP
//! or not status 200.
bool readGameList(const std::string& raw, const std::string& version, std::vector<MasterServerGame>& games);
bool readAnnounceReply(const std::string& raw, std::string& uuid);
bool readStatusReply(const std::string& raw);

//! '_' -> "_0", line feed -> "_1", ';' -> "_2", '&' -> "_3".
std::string escapeField(const std::string& str);
//! The reverse; a bad escape is logged and the text before it is returned.
std::string unescapeField(const std::string& str);
}

#endif // BD_MASTERSERVER_H
