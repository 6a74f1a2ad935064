#include "MasterServerStub.h"

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/SocketSelector.hpp>
#include <SFML/Network/TcpListener.hpp>
#include <SFML/Network/TcpSocket.hpp>
#include <SFML/System/Sleep.hpp>

#include <map>
#include <sstream>

namespace
{
std::string httpReply(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

//! The fields of a form body ("a=1&b=2"), left escaped as sent.
std::map<std::string, std::string> formFields(const std::string& body)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(body);
    std::string pair;
    while (std::getline(in, pair, '&'))
    {
        const std::string::size_type equals = pair.find('=');
        if (equals != std::string::npos)
            fields[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    return fields;
}

//! Whether the request has arrived whole: the head and as many body bytes as it announces.
bool requestComplete(const std::string& request)
{
    const std::string::size_type end = request.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    const std::string::size_type lengthPos = request.find("Content-Length: ");
    if (lengthPos == std::string::npos || lengthPos > end)
        return true;
    const std::size_t length = std::stoul(request.substr(lengthPos + 16));
    return request.size() >= end + 4 + length;
}
}

MasterServerStub::MasterServerStub()
    : mListener(std::make_unique<sf::TcpListener>())
{
    if (mListener->listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost) != sf::Socket::Done)
        return;
    mListener->setBlocking(false);
    mThread = std::thread([this] { serve(); });
}

MasterServerStub::~MasterServerStub()
{
    stop();
}

void MasterServerStub::stop()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
    mListener->close();
}

uint16_t MasterServerStub::port() const
{
    return mListener->getLocalPort();
}

std::string MasterServerStub::url() const
{
    return "127.0.0.1:" + std::to_string(port());
}

void MasterServerStub::setGames(const std::string& lines)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLines = lines;
    mGarbage = false;
}

void MasterServerStub::setGarbage()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mGarbage = true;
}

int MasterServerStub::announced() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(mAnnounced.size());
}

std::string MasterServerStub::version() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mVersion;
}

std::string MasterServerStub::answer(const std::string& request)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mGarbage)
        return "no reply of any protocol\r\n\r\n";
    if (request.compare(0, 17, "GET /get_csv.php ") == 0)
    {
        ++mRequests;
        std::string lines = mLines;
        for (const std::string& game : mAnnounced)
            lines += game;
        return httpReply(lines);
    }
    const std::string::size_type end = request.find("\r\n\r\n");
    const std::string body = end == std::string::npos ? std::string() : request.substr(end + 4);
    if (request.compare(0, 19, "POST /announce.php ") == 0)
    {
        std::map<std::string, std::string> fields = formFields(body);
        const std::string uuid = "stub-" + std::to_string(mAnnounced.size() + 1);
        mVersion = fields["bdVersion"];
        mAnnounced.push_back(fields["bdVersion"] + ";" + uuid + ";" + fields["creator"] + ";127.0.0.1;"
            + fields["port"] + ";" + fields["label"] + ";" + fields["descr"] + "\n");
        return httpReply("uuid=" + uuid + "\n");
    }
    return httpReply(std::string());
}

void MasterServerStub::serve()
{
    while (!mStop)
    {
        sf::TcpSocket client;
        if (mListener->accept(client) != sf::Socket::Done)
        {
            sf::sleep(sf::milliseconds(5));
            continue;
        }
        client.setBlocking(true);
        sf::SocketSelector selector;
        selector.add(client);
        std::string request;
        char buffer[1024];
        while (!requestComplete(request) && selector.wait(sf::seconds(2)))
        {
            std::size_t received = 0;
            if (client.receive(buffer, sizeof(buffer), received) != sf::Socket::Done)
                break;
            request.append(buffer, received);
        }
        const std::string reply = answer(request);
        client.send(reply.data(), reply.size());
        client.disconnect();
    }
}
