/*
 * Exercises the master server client against canned HTTP replies, so that both the requests it
 * sends and its reading of good, broken, huge or absent replies are checked. Most tests start a
 * FakeHttpServer with the reply, make one client call on its url(), then look at request(), which
 * joins the server thread before handing out what that thread stored. The row limit test skips the
 * network and passes the reply to readGameList directly, and the log line test uses
 * MasterServerStub. Calls over the network take shortLimits(), whose time-outs end before the fake
 * server's own waits do.
 */
#include "utils/MasterServer.h"

#include "../fixtures/defs/LogCapture.h"
#include "ForgedLogText.h"
#include "MasterServerStub.h"

#include <gtest/gtest.h>

#include <SFML/Network/SocketSelector.hpp>
#include <SFML/Network/TcpListener.hpp>
#include <SFML/Network/TcpSocket.hpp>

#include <string>
#include <thread>

namespace
{
// A one-shot HTTP server on 127.0.0.1: it takes one connection, reads the request and
// answers with the given bytes (or keeps silent until the client goes).
class FakeHttpServer
{
public:
    // The socket listens before the thread starts, so url() has a port at once and a client that
    // connects before serve() reaches accept waits in the queue instead of being refused.
    explicit FakeHttpServer(std::string reply, bool silent = false)
        : mReply(std::move(reply))
        , mSilent(silent)
    {
        EXPECT_EQ(sf::Socket::Done, mListener.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost));
        mThread = std::thread([this] { serve(); });
    }
    // Destroying a joinable std::thread terminates the program, so the join is also needed when a
    // test never asked for request() or left early on a failed ASSERT. With no client it lasts
    // until the five second wait in serve() runs out.
    ~FakeHttpServer()
    {
        if (mThread.joinable())
            mThread.join();
    }

    std::string url() const { return "127.0.0.1:" + std::to_string(mListener.getLocalPort()); }
    //! The request as received; call after the client's call returned.
    const std::string& request()
    {
        // The join is what makes mRequest readable here without a lock: the thread that appends to
        // it has ended. A second call finds nothing to join and returns the same text.
        if (mThread.joinable())
            mThread.join();
        return mRequest;
    }

private:
    void serve()
    {
        sf::SocketSelector selector;
        selector.add(mListener);
        // Each wait is bounded to five seconds, so a client that never connects or stops sending
        // ends the thread, and the join with it, instead of hanging the test.
        if (!selector.wait(sf::seconds(5)))
            return;
        sf::TcpSocket client;
        if (mListener.accept(client) != sf::Socket::Done)
            return;
        // From here on only the client counts. Were the listener still in the selector, another
        // connection could end a wait and leave the blocking receive below without data.
        selector.clear();
        selector.add(client);
        char buffer[4096];
        // TCP may deliver the request in pieces, headers and body apart, so the pieces are
        // gathered until the announced length is there.
        while (!requestComplete())
        {
            if (!selector.wait(sf::seconds(5)))
                return;
            std::size_t received = 0;
            if (client.receive(buffer, sizeof(buffer), received) != sf::Socket::Done)
                return;
            mRequest.append(buffer, received);
        }
        if (mSilent)
        {
            // Wait for the client to give up and close.
            while (selector.wait(sf::seconds(5)))
            {
                std::size_t received = 0;
                if (client.receive(buffer, sizeof(buffer), received) != sf::Socket::Done)
                    break;
            }
            return;
        }
        // An empty reply sends no bytes at all: the client sees a connection that closes without
        // an answer, as in the "nothing" case of BrokenRepliesFail.
        if (!mReply.empty())
            client.send(mReply.data(), mReply.size());
        client.disconnect();
    }

    bool requestComplete() const
    {
        const std::string::size_type end = mRequest.find("\r\n\r\n");
        if (end == std::string::npos)
            return false;
        const std::string::size_type lengthPos = mRequest.find("Content-Length: ");
        // A request without a length, such as the GET of the list, ends with its headers. A match
        // behind the blank line belongs to the body and is no header.
        if (lengthPos == std::string::npos || lengthPos > end)
            return true;
        // 16 is the length of "Content-Length: "; stoul stops at the line end behind the digits.
        const std::size_t length = std::stoul(mRequest.substr(lengthPos + 16));
        // The 4 skips the blank line's "\r\n\r\n". With end at 100 and a length of 10, the request
        // is whole at 114 bytes.
        return mRequest.size() >= end + 4 + length;
    }

    sf::TcpListener mListener;
    std::string mReply;
    bool mSilent;
    std::string mRequest;
    std::thread mThread;
};

// The length is taken from the body, so replies made here are always consistent; tests of broken
// framing write their bytes by hand.
std::string httpReply(const std::string& status, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

// Two seconds stay below the fake server's five second waits, so the client is the one to give up
// first. The other limits keep their defaults.
MasterServer::Limits shortLimits()
{
    MasterServer::Limits limits;
    limits.mConnectTimeoutMs = 2000;
    limits.mReplyTimeoutMs = 2000;
    return limits;
}
}

TEST(MasterServerTest, EscapingRoundTripsAndRefusesBadEscapes)
{
    // The underscore starts an escape, so it needs one itself: "_" becomes "_0", a line end "_1",
    // ";" "_2" and "&" "_3".
    EXPECT_EQ("a_0b_2c_3d_1", MasterServer::escapeField("a_b;c&d\n"));
    EXPECT_EQ("a_b;c&d\n", MasterServer::unescapeField("a_0b_2c_3d_1"));
    EXPECT_EQ("plain text", MasterServer::escapeField("plain text"));
    // A bad escape keeps what came before it.
    EXPECT_EQ("abc", MasterServer::unescapeField("abc_"));
    // No character belongs to "_9". Decoding stops there, so the "cd" behind it is lost as well.
    EXPECT_EQ("ab", MasterServer::unescapeField("ab_9cd"));
    EXPECT_EQ("", MasterServer::unescapeField("_"));
}

TEST(MasterServerTest, ListKeepsTheWellFormedLinesOfTheVersion)
{
    const std::string body = "0.7.1;id_01;Ann;10.0.0.1;4242;Twin_0Barrows;two_2barrows_1here\r\n"
                             "\n"
                             "   \n"
                             "0.7.1;id2;Bob;10.0.0.2;4243;six;fields\n"
                             "0.7.1;id3;Bob;10.0.0.2;4243;label\n"
                             "0.7.0;id4;Old;10.0.0.3;4244;label;descr\n"
                             "0.7.1;id5;Cid;10.0.0.4;port;label;descr;\n"
                             "0.7.1;id6;Dee;10.0.0.5;1;a;b;c\n";
    FakeHttpServer server(httpReply("200 OK", body));
    std::vector<MasterServerGame> games;
    // An entry that is there beforehand shows that the call appends: it keeps index 0 and the
    // listed games start at 1.
    games.push_back(MasterServerGame());
    ASSERT_TRUE(MasterServer::listGames(server.url(), "0.7.1", games, shortLimits()));
    EXPECT_EQ(0u, server.request().find("GET /get_csv.php HTTP/1.0\r\n")) << server.request();
    EXPECT_NE(std::string::npos, server.request().find("\r\nHost: 127.0.0.1\r\n"));

    // The list is appended to; six-field, eight-field and other-version lines are dropped.
    ASSERT_EQ(4u, games.size());
    EXPECT_EQ("id_1", games[1].mUuid);
    EXPECT_EQ("Ann", games[1].mCreator);
    EXPECT_EQ("10.0.0.1", games[1].mIp);
    EXPECT_EQ(4242, games[1].mPort);
    EXPECT_EQ("Twin_Barrows", games[1].mLabel);
    // Lines and fields are split before the escapes are decoded; the other way round, the ";" from
    // "_2" would make an eighth field and the row would be dropped. The carriage return at the
    // line's end is not part of the text.
    EXPECT_EQ("two;barrows\nhere", games[1].mDescr);
    EXPECT_EQ("id2", games[2].mUuid);
    // A port that is no number lists the game on port 0; a trailing ';' adds no field.
    EXPECT_EQ("id5", games[3].mUuid);
    EXPECT_EQ(0, games[3].mPort);
}

// A master server's list goes into the log as one line of its own where a field of it is
// refused: a bad escape, and an escape cut at the end of the field.
TEST(MasterServerTest, ReplyTextsStayOnTheirOwnLogLine)
{
    using ForgedLogText::IN_LINE;
    const std::string lines[] = {
        "0.7.1;id;" + IN_LINE + "_9;10.0.0.1;4242;label;descr\n",
        "0.7.1;id;Ann;10.0.0.1;4242;" + IN_LINE + "_;descr\n",
    };
    for (const std::string& line : lines)
    {
        SCOPED_TRACE(line);
        LogCapture log;
        MasterServerStub server;
        server.setGames(line);
        std::vector<MasterServerGame> games;
        // A refused field does not fail the call; what matters here is how the refusal is logged.
        ASSERT_TRUE(MasterServer::listGames(server.url(), "0.7.1", games, shortLimits()));
        std::vector<std::string> messages;
        for (const LogCapture::Line& logged : log.lines())
            messages.push_back(logged.message);
        EXPECT_TRUE(ForgedLogText::quotedOnOneLine(messages));
    }
}

// A list of thousands of rows (the reply's bytes allow about twenty thousand): the first rows
// of the version are kept, up to what the join screen shows, the rest left out with one line
// that counts them; a list of rows whose fields are refused logs the first few refusals and a
// count of all. At the bound nothing is left out.
TEST(MasterServerTest, AListKeepsItsFirstRowsAndCountsTheRest)
{
    const std::size_t most = MasterServer::MAX_LISTED_GAMES;
    struct Case
    {
        const char* name;
        std::size_t rows;
        bool badEscapes;
    };
    const Case cases[] = {
        {"as many rows as are shown", most, false},
        {"twenty thousand rows", 20000, false},
        {"twenty thousand rows, each with a refused field", 20000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This row of another version comes first to show that it takes no place in the list and
        // is not counted among the rows left out.
        std::string body = "0.1.0;old;Old;10.0.0.9;1;label;descr\n";
        for (std::size_t i = 0; i < c.rows; ++i)
            body += "0.7.1;id" + std::to_string(i) + ";" + (c.badEscapes ? "Ann_9" : "Ann") + ";10.0.0.1;4242;label;descr\n";
        // Keeps the body within the default reply size, so the case stands for a list that a real
        // call would accept.
        ASSERT_LT(body.size(), MasterServer::Limits().mMaxReplyBytes);
        LogCapture log;
        std::vector<MasterServerGame> games;
        ASSERT_TRUE(MasterServer::readGameList(httpReply("200 OK", body), "0.7.1", games));
        ASSERT_EQ(games.size(), most);
        EXPECT_EQ(games.front().mUuid, "id0");
        EXPECT_EQ(games.back().mUuid, "id" + std::to_string(most - 1));
        // "Ann_9" decodes to "Ann", what stood before the bad escape, so both kinds of rows give
        // the same creator.
        EXPECT_EQ(games.back().mCreator, "Ann");

        std::size_t leftOut = 0;
        std::size_t refusals = 0;
        std::string counted;
        for (const LogCapture::Line& line : log.lines())
        {
            if (line.message.find("left out") != std::string::npos)
            {
                ++leftOut;
                EXPECT_NE(line.message.find(std::to_string(c.rows - most) + " more rows"), std::string::npos)
                    << line.message;
            }
            if (line.message.find("Unexpected special char") != std::string::npos)
                ++refusals;
            if (line.message.find("fields with a bad escape") != std::string::npos)
                counted = line.message;
        }
        EXPECT_EQ(leftOut, c.rows > most ? 1u : 0u);
        EXPECT_EQ(refusals, c.badEscapes ? MasterServer::LOGGED_REFUSALS : 0u);
        EXPECT_EQ(counted.empty(), !c.badEscapes) << counted;
        if (c.badEscapes)
        {
            // Each kept row has one refused field, so the count equals the number of kept rows,
            // not 20000: the rows left out add nothing to it.
            EXPECT_NE(counted.find(std::to_string(most) + " fields"), std::string::npos) << counted;
        }
        EXPECT_LT(log.lines().size(), 10u);
    }
}

TEST(MasterServerTest, AnnounceSendsEscapedFieldsAndReadsTheIdentifier)
{
    {
        // The blanks and the line end around the answer must not get into the identifier.
        FakeHttpServer server(httpReply("200 OK", "  uuid=game-17 \n"));
        std::string uuid = "old";
        ASSERT_TRUE(MasterServer::announceGame(server.url(), "0.7.1", "a_b", 4242, "x;y", "d&e\n", uuid, shortLimits()));
        EXPECT_EQ("game-17", uuid);
        const std::string& request = server.request();
        EXPECT_EQ(0u, request.find("POST /announce.php HTTP/1.0\r\n")) << request;
        const std::string expectedBody = "bdVersion=0.7.1&creator=a_0b&port=4242&label=x_2y&descr=d_3e_1";
        // The body is the end of the request, so comparing the tail leaves the headers out of it.
        // The escaped "&" in the description keeps it from starting another form field.
        EXPECT_EQ(expectedBody, request.substr(request.size() - expectedBody.size())) << request;
        EXPECT_NE(std::string::npos, request.find("Content-Length: " + std::to_string(expectedBody.size())));
    }
    // An empty identifier, a missing one, and a usable one under an error status: each is a
    // failure, and the caller's old identifier must survive it.
    const std::pair<std::string, std::string> refusals[] = {
        { "200 OK", "uuid=" },
        { "200 OK", "id=12" },
        { "500 Internal Server Error", "uuid=12" },
    };
    for (const auto& refusal : refusals)
    {
        FakeHttpServer server(httpReply(refusal.first, refusal.second));
        std::string uuid = "old";
        EXPECT_FALSE(MasterServer::announceGame(server.url(), "0.7.1", "c", 1, "l", "d", uuid, shortLimits()))
            << refusal.second;
        EXPECT_EQ("old", uuid);
    }
}

TEST(MasterServerTest, UpdateReportsTheStatus)
{
    {
        FakeHttpServer server(httpReply("200 OK", ""));
        EXPECT_TRUE(MasterServer::updateGameStatus(server.url(), "u1", MasterServer::STATUS_ENDED, shortLimits()));
        const std::string& request = server.request();
        EXPECT_EQ(0u, request.find("POST /update.php HTTP/1.0\r\n")) << request;
        // 16 is the length of the whole expected body, so nothing but the identifier and the
        // status is sent after the headers.
        EXPECT_EQ("uuid=u1&status=2", request.substr(request.size() - 16));
    }
    FakeHttpServer server(httpReply("404 Not Found", ""));
    EXPECT_FALSE(MasterServer::updateGameStatus(server.url(), "u1", 0, shortLimits()));
}

TEST(MasterServerTest, BrokenRepliesFail)
{
    struct Case
    {
        const char* name;
        std::string reply;
    };
    // The first reply carries a row that would be listed if only the body were looked at, so the
    // missing status line alone must fail it. In the last chunked case ffff announces 65535 bytes
    // and three follow.
    const Case cases[] = {
        { "not HTTP", "hello there\r\n\r\n0.7.1;a;b;c;1;d;e\n" },
        { "no header end", "HTTP/1.0 200 OK\r\nContent-Length: 3" },
        { "body shorter than announced", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort" },
        { "bad length", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n" },
        { "bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n" },
        { "chunk longer than the body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffff\r\nabc\r\n" },
        { "nothing", "" },
    };
    for (const Case& c : cases)
    {
        FakeHttpServer server(c.reply);
        std::vector<MasterServerGame> games;
        EXPECT_FALSE(MasterServer::listGames(server.url(), "0.7.1", games, shortLimits())) << c.name;
        EXPECT_TRUE(games.empty()) << c.name;
    }

    // A well-formed chunked reply is read whole.
    FakeHttpServer chunked("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "9\r\n0.7.1;a;b\r\n10\r\n;c;7;d;e\n0.7.1;z\r\n0\r\n\r\n");
    std::vector<MasterServerGame> games;
    // Chunk sizes are hexadecimal: 9 bytes, then 10, which is 16 bytes. The first row is cut
    // between the chunks and has its seven fields only once they are joined; the second,
    // "0.7.1;z", is too short and dropped.
    ASSERT_TRUE(MasterServer::listGames(chunked.url(), "0.7.1", games, shortLimits()));
    ASSERT_EQ(1u, games.size());
    EXPECT_EQ(7, games[0].mPort);
}

TEST(MasterServerTest, OversizedRepliesAndSilentServersAreDropped)
{
    MasterServer::Limits limits = shortLimits();
    limits.mMaxReplyBytes = 2048;
    {
        FakeHttpServer server(httpReply("200 OK", std::string(64 * 1024, 'x')));
        std::vector<MasterServerGame> games;
        EXPECT_FALSE(MasterServer::listGames(server.url(), "0.7.1", games, limits));
    }
    {
        // The silent server keeps the connection open, so only the client's own time-out can end
        // the call; 200 ms keeps the test quick.
        limits.mReplyTimeoutMs = 200;
        FakeHttpServer server("", true);
        std::string uuid;
        EXPECT_FALSE(MasterServer::announceGame(server.url(), "0.7.1", "c", 1, "l", "d", uuid, limits));
        // The request did arrive, so the call failed while waiting for the reply and not while
        // connecting.
        EXPECT_EQ(0u, server.request().find("POST /announce.php"));
    }
}

TEST(MasterServerTest, UnusableAddressesFail)
{
    // A port nobody listens on: take one from a listener, then close it.
    unsigned short freePort;
    {
        sf::TcpListener listener;
        ASSERT_EQ(sf::Socket::Done, listener.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost));
        freePort = listener.getLocalPort();
    }
    std::vector<MasterServerGame> games;
    // After the closed port come an empty address, an https one, a port above 65535, a host with a
    // blank and a port left empty.
    for (const std::string& url : { "127.0.0.1:" + std::to_string(freePort), std::string(""), std::string("https://a.b"),
             std::string("127.0.0.1:99999"), std::string("bad host:80"), std::string("127.0.0.1:") })
        EXPECT_FALSE(MasterServer::listGames(url, "0.7.1", games, shortLimits())) << url;
    // Without the game constants there is no address.
    EXPECT_FALSE(MasterServer::listGames("0.7.1", games));
}
