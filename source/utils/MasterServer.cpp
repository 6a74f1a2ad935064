/*
 * Lists, announces and updates games at a master server over plain HTTP. httpRequest does the
 * network exchange and leaves the reply as raw bytes; readGameList, readAnnounceReply and
 * readStatusReply then parse those bytes without touching the network. The overloads without a
 * server URL take it from ConfigManager. A game is announced first, because the uuid from that
 * reply is what updateGameStatus sends. The calls block the calling thread while they connect,
 * send and wait for the reply.
 */
#include "utils/MasterServer.h"

#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/SocketSelector.hpp>
#include <SFML/Network/TcpSocket.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>

#include <cctype>
#include <sstream>
#include <utility>

namespace
{
// Characters that would break the format: a newline ends a row, ";" separates fields and "&"
// separates form values. "_" starts an escape, so it needs one itself: "a_b;c" travels as
// "a_0b_2c".
const std::pair<char, char> ESCAPES[] = { { '_', '0' }, { '\n', '1' }, { ';', '2' }, { '&', '3' } };

struct HttpReply
{
    int mStatus = 0;
    std::string mBody;
};

struct HttpTarget
{
    std::string mHost;
    unsigned short mPort = 80;
    std::string mPathPrefix;
};

//! "host", "host:port", "http://host[:port][/prefix]"; false for anything else.
bool parseServerUrl(const std::string& url, HttpTarget& target)
{
    std::string rest = url;
    Helper::trim(rest);
    const std::string scheme = "http://";
    if (rest.compare(0, scheme.size(), scheme) == 0)
        rest.erase(0, scheme.size());
    else if (rest.find("://") != std::string::npos)
        return false;

    // The path is cut off before the port is looked for, so a colon in the path is not taken for
    // one. "games:8080/api/" gives the prefix "/api", then port 8080, then host "games". Trailing
    // slashes go because the request paths start with one.
    std::string::size_type slash = rest.find('/');
    if (slash != std::string::npos)
    {
        target.mPathPrefix = rest.substr(slash);
        while (!target.mPathPrefix.empty() && target.mPathPrefix.back() == '/')
            target.mPathPrefix.pop_back();
        rest.erase(slash);
    }
    std::string::size_type colon = rest.find(':');
    if (colon != std::string::npos)
    {
        uint16_t port = 0;
        if (!Helper::toPort(rest.substr(colon + 1), port))
            return false;
        target.mPort = port;
        rest.erase(colon);
    }
    if (rest.empty())
        return false;
    // Keeps blanks, "@" and line ends out of the host, which is also copied into the Host header.
    // mHost is set only on success, but the port and prefix may already be filled in on failure.
    for (char c : rest)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    }
    target.mHost = rest;
    return true;
}

//! Decodes a chunked body in place; false when it is malformed.
bool decodeChunked(std::string& body)
{
    // Collected apart, so body changes only on success. For "5\r\nhello\r\n0\r\n\r\n" the size
    // line ends at 1, the data starts at 3 and the next size line at 3 + 5 + 2 = 10; its size 0
    // ends the loop.
    std::string decoded;
    std::string::size_type pos = 0;
    for (;;)
    {
        std::string::size_type lineEnd = body.find("\r\n", pos);
        if (lineEnd == std::string::npos)
            return false;
        std::string sizeText = body.substr(pos, lineEnd - pos);
        std::string::size_type semicolon = sizeText.find(';');
        if (semicolon != std::string::npos)
            sizeText.erase(semicolon);
        Helper::trim(sizeText);
        // Eight hex digits are at most FFFFFFFF, so the sum below cannot overflow even a 32-bit
        // size_t.
        if (sizeText.empty() || sizeText.size() > 8)
            return false;
        std::size_t size = 0;
        for (char c : sizeText)
        {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
            size = size * 16 + static_cast<std::size_t>(std::isdigit(static_cast<unsigned char>(c))
                    ? c - '0'
                    : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        pos = lineEnd + 2;
        if (size == 0)
            break;
        // pos is at most body.size() here, since the line end was found inside the body, so the
        // subtraction cannot wrap. Adding size to pos first could.
        if (size > body.size() - pos)
            return false;
        decoded.append(body, pos, size);
        pos += size + 2;
        // A pos equal to the body's size gets through here, but the next search then finds no line
        // end. A body without the closing 0 chunk is therefore refused.
        if (pos > body.size())
            return false;
    }
    body = std::move(decoded);
    return true;
}

//! Splits a raw reply into status and body; false when it is no HTTP reply.
bool parseReply(const std::string& raw, HttpReply& reply)
{
    std::string::size_type headerEnd = raw.find("\r\n\r\n");
    // If the search failed, this sum wraps round; that does no harm, as bodyStart is set again or
    // the function returns before it is used.
    std::string::size_type bodyStart = headerEnd + 4;
    if (headerEnd == std::string::npos)
    {
        headerEnd = raw.find("\n\n");
        if (headerEnd == std::string::npos)
            return false;
        bodyStart = headerEnd + 2;
    }
    std::istringstream header(raw.substr(0, headerEnd));
    header.imbue(std::locale::classic());
    std::string statusLine;
    if (!std::getline(header, statusLine))
        return false;
    std::istringstream statusStream(statusLine);
    std::string protocol;
    int status = 0;
    if (!(statusStream >> protocol >> status) || protocol.compare(0, 5, "HTTP/") != 0 || status < 100 || status > 999)
        return false;

    bool chunked = false;
    bool hasLength = false;
    std::size_t length = 0;
    std::string line;
    while (std::getline(header, line))
    {
        std::string::size_type colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        Helper::trim(name);
        Helper::trim(value);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "transfer-encoding" && value.find("chunked") != std::string::npos)
            chunked = true;
        else if (name == "content-length")
        {
            // At most nine digits, checked one by one below, so that stoul can neither throw nor
            // overflow.
            if (value.empty() || value.size() > 9)
                return false;
            for (char c : value)
            {
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return false;
            }
            length = static_cast<std::size_t>(std::stoul(value));
            hasLength = true;
        }
    }

    reply.mStatus = status;
    reply.mBody = raw.substr(bodyStart);
    // Chunked framing wins over a Content-Length. With a length, a shorter body counts as cut off
    // and extra bytes are dropped; with neither header, the body is whatever came before the
    // connection closed.
    if (chunked)
        return decodeChunked(reply.mBody);
    if (hasLength)
    {
        if (reply.mBody.size() < length)
            return false;
        reply.mBody.resize(length);
    }
    return true;
}

//! A raw reply of the master server split into status and body; false (logged) when it is
//! no HTTP reply.
bool readReply(const std::string& raw, HttpReply& reply)
{
    if (!parseReply(raw, reply))
    {
        BD_LOG_WRN("The master server's reply is not an HTTP reply");
        return false;
    }
    return true;
}

//! One HTTP/1.0 exchange; the reply's bytes in raw. False when the server cannot be
//! reached, does not answer in time or answers too much.
bool httpRequest(const std::string& serverUrl, const std::string& method, const std::string& path,
    const std::string& body, std::string& raw, const MasterServer::Limits& limits)
{
    const sf::Time connectTimeout = sf::milliseconds(limits.mConnectTimeoutMs);
    const sf::Time replyTimeout = sf::milliseconds(limits.mReplyTimeoutMs);
    HttpTarget target;
    if (!parseServerUrl(serverUrl, target))
    {
        BD_LOG_WRN("Invalid master server address: " + logText(serverUrl));
        return false;
    }
    const sf::IpAddress address(target.mHost);
    if (address == sf::IpAddress::None)
        return false;

    sf::TcpSocket socket;
    if (socket.connect(address, target.mPort, connectTimeout) != sf::Socket::Done)
        return false;

    // The receive loop below finds the end of the reply only by the server closing the connection,
    // which HTTP/1.0 and "Connection: close" ask for. On a connection kept open it would run into
    // the timeout.
    std::string request = method + " " + target.mPathPrefix + path + " HTTP/1.0\r\n";
    request += "Host: " + target.mHost + "\r\n";
    request += "Connection: close\r\n";
    if (method == "POST")
    {
        request += "Content-Type: application/x-www-form-urlencoded\r\n";
        request += "Content-Length: " + Helper::toString(static_cast<uint64_t>(body.size())) + "\r\n";
    }
    request += "\r\n";
    request += body;

    // Started once the connection stands and not restarted, so mReplyTimeoutMs covers sending and
    // receiving together. A server that trickles its reply cannot stretch the time.
    sf::Clock clock;
    // A blocking send could hang past the timeout, as the clock is only looked at between calls.
    socket.setBlocking(false);
    sf::SocketSelector selector;
    selector.add(socket);

    std::size_t sent = 0;
    while (sent < request.size())
    {
        std::size_t n = 0;
        sf::Socket::Status status = socket.send(request.data() + sent, request.size() - sent, n);
        sent += n;
        if (status == sf::Socket::Done || status == sf::Socket::Partial)
            continue;
        if (status != sf::Socket::NotReady)
            return false;
        if (clock.getElapsedTime() >= replyTimeout)
            return false;
        sf::sleep(sf::milliseconds(5));
    }

    raw.clear();
    // The length is checked after each read, so raw grows past mMaxReplyBytes by at most one
    // buffer before the reply is dropped.
    char buffer[4096];
    for (;;)
    {
        // The remaining time has to be tested before the wait: SocketSelector::wait takes a zero
        // time as "wait without limit".
        const sf::Time left = replyTimeout - clock.getElapsedTime();
        if (left <= sf::Time::Zero || !selector.wait(left))
        {
            BD_LOG_WRN("The master server did not answer in time");
            return false;
        }
        std::size_t received = 0;
        sf::Socket::Status status = socket.receive(buffer, sizeof(buffer), received);
        if (status == sf::Socket::Done || status == sf::Socket::Partial)
        {
            raw.append(buffer, received);
            // The service answers a few short lines per game: anything longer is not
            // one of its replies and is dropped rather than read on.
            if (raw.size() > limits.mMaxReplyBytes)
            {
                BD_LOG_WRN("The master server's reply is too long, dropped");
                return false;
            }
            continue;
        }
        // The normal end of a reply. raw may still be empty or cut short; parsing it decides that.
        if (status == sf::Socket::Disconnected)
            break;
        if (status != sf::Socket::NotReady)
            return false;
    }
    return true;
}

std::string configuredUrl()
{
    // Without a ConfigManager the URL is empty, which parseServerUrl refuses, so the calls return
    // false.
    ConfigManager* config = ConfigManager::getSingletonPtr();
    if (config == nullptr)
        return std::string();
    return config->getMasterServerUrl();
}
}

namespace MasterServer
{
std::string escapeField(const std::string& str)
{
    std::string result;
    result.reserve(str.size());
    for (char c : str)
    {
        bool escaped = false;
        for (const auto& pair : ESCAPES)
        {
            if (c == pair.first)
            {
                result += '_';
                result += pair.second;
                escaped = true;
                break;
            }
        }
        if (!escaped)
            result += c;
    }
    return result;
}

namespace
{
//! The field unescaped into result (what came before a bad escape); false with why in problem.
bool unescapeInto(const std::string& str, std::string& result, std::string& problem)
{
    result.clear();
    result.reserve(str.size());
    // An escape is consumed as a pair and its result is not looked at again: "_02" gives "_2", not
    // ";". A "_" at the end, or one followed by a character not in ESCAPES, stops the decoding.
    for (std::string::size_type i = 0; i < str.size(); ++i)
    {
        const char c = str[i];
        if (c != '_')
        {
            result += c;
            continue;
        }
        if (i + 1 >= str.size())
        {
            problem = "Error while processing str=" + logText(str) + ", c=" + c;
            return false;
        }
        const char next = str[++i];
        bool found = false;
        for (const auto& pair : ESCAPES)
        {
            if (next == pair.second)
            {
                result += pair.first;
                found = true;
                break;
            }
        }
        if (!found)
        {
            problem = "Unexpected special char found c=" + logText(std::string(1, next)) + " in str=" + logText(str);
            return false;
        }
    }
    return true;
}
}

// A bad escape is logged but not reported to the caller, who gets the part before it: "a_9b" gives
// "a".
std::string unescapeField(const std::string& str)
{
    std::string result;
    std::string problem;
    if (!unescapeInto(str, result, problem))
        BD_LOG_ERR(problem);
    return result;
}

// Appends to games without clearing it. True means that the reply was readable with status 200,
// even if no row matched; rows that do not fit are skipped and do not fail the list.
bool readGameList(const std::string& raw, const std::string& version, std::vector<MasterServerGame>& games)
{
    HttpReply reply;
    if (!readReply(raw, reply) || reply.mStatus != 200)
        return false;

    // A refused field is logged the first few times, then only counted.
    std::size_t refusals = 0;
    // refusals goes up only when decoding fails, because of the order of the two conditions. It is
    // shared by the whole list, so the number of logged lines does not grow with the number of
    // rows.
    auto unescape = [&refusals](const std::string& field) {
        std::string result;
        std::string problem;
        if (!unescapeInto(field, result, problem) && ++refusals <= LOGGED_REFUSALS)
            BD_LOG_ERR(problem);
        return result;
    };
    std::size_t listed = 0;
    std::size_t leftOut = 0;
    std::istringstream body(reply.mBody);
    std::string line;
    while (Helper::readNextNonBlankLine(body, line))
    {
        // Past the bound the rows are only counted.
        if (listed == MAX_LISTED_GAMES)
        {
            // These rows are not parsed, so the count also takes in rows of other versions or with
            // a wrong number of fields.
            ++leftOut;
            continue;
        }
        // Split before decoding, or an escaped ";" inside a label would count as a separator. The
        // seven fields are version, uuid, creator, ip, port, label and description.
        const std::vector<std::string> fields = Helper::split(line, ';');
        if (fields.size() != 7)
            continue;
        // Games of another version are left out before listed goes up, so they do not use up the
        // bound.
        if (unescape(fields[0]) != version)
            continue;
        MasterServerGame game;
        game.mUuid = unescape(fields[1]);
        game.mCreator = unescape(fields[2]);
        game.mIp = unescape(fields[3]);
        game.mPort = Helper::toInt(fields[4]);
        game.mLabel = unescape(fields[5]);
        game.mDescr = unescape(fields[6]);
        games.push_back(game);
        ++listed;
    }
    if (leftOut > 0)
        BD_LOG_WRN("The master server listed more games than are shown: the first "
            + Helper::toString(static_cast<uint64_t>(MAX_LISTED_GAMES)) + " kept, "
            + Helper::toString(static_cast<uint64_t>(leftOut)) + " more rows left out");
    if (refusals > LOGGED_REFUSALS)
        BD_LOG_WRN("The master server's list held " + Helper::toString(static_cast<uint64_t>(refusals))
            + " fields with a bad escape (the first " + Helper::toString(static_cast<uint64_t>(LOGGED_REFUSALS))
            + " logged)");
    return true;
}

bool listGames(
    const std::string& serverUrl, const std::string& version, std::vector<MasterServerGame>& games, const Limits& limits)
{
    std::string raw;
    return httpRequest(serverUrl, "GET", "/get_csv.php", std::string(), raw, limits)
        && readGameList(raw, version, games);
}

// uuid is written only on success and then holds at least one character: "uuid=abc" gives "abc",
// while a bare "uuid=" is refused by the length test.
bool readAnnounceReply(const std::string& raw, std::string& uuid)
{
    HttpReply reply;
    if (!readReply(raw, reply) || reply.mStatus != 200)
        return false;

    std::string answer = reply.mBody;
    Helper::trim(answer);
    const std::string prefix = "uuid=";
    if (answer.size() <= prefix.size() || answer.compare(0, prefix.size(), prefix) != 0)
        return false;
    uuid = answer.substr(prefix.size());
    return true;
}

bool announceGame(const std::string& serverUrl, const std::string& version, const std::string& creator, int32_t port,
    const std::string& label, const std::string& descr, std::string& uuid, const Limits& limits)
{
    // The texts are escaped so that an "&" in them cannot start another form value: the label
    // "A&B" is sent as "A_3B". The port is a number and needs no escape.
    const std::string body = "bdVersion=" + escapeField(version) + "&creator=" + escapeField(creator)
        + "&port=" + Helper::toString(port) + "&label=" + escapeField(label) + "&descr=" + escapeField(descr);
    std::string raw;
    return httpRequest(serverUrl, "POST", "/announce.php", body, raw, limits) && readAnnounceReply(raw, uuid);
}

// Only the status counts; the text of the body is not looked at, though its framing must still be
// valid.
bool readStatusReply(const std::string& raw)
{
    HttpReply reply;
    return readReply(raw, reply) && reply.mStatus == 200;
}

bool updateGameStatus(const std::string& serverUrl, const std::string& uuid, int32_t status, const Limits& limits)
{
    const std::string body = "uuid=" + uuid + "&status=" + Helper::toString(status);
    std::string raw;
    return httpRequest(serverUrl, "POST", "/update.php", body, raw, limits) && readStatusReply(raw);
}

// The URL is read from the configuration on each call, here and in the two functions below, so
// none of them keeps an old one.
bool listGames(const std::string& version, std::vector<MasterServerGame>& games)
{
    return listGames(configuredUrl(), version, games);
}

bool announceGame(const std::string& version, const std::string& creator, int32_t port, const std::string& label,
    const std::string& descr, std::string& uuid)
{
    return announceGame(configuredUrl(), version, creator, port, label, descr, uuid);
}

bool updateGameStatus(const std::string& uuid, int32_t status)
{
    return updateGameStatus(configuredUrl(), uuid, status);
}
}
