#include "network/BDPacket.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace
{
//! Replay record headers are little-endian 32-bit integers, whatever the machine.
void writeLittleEndian32(std::ostream& os, int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
        static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
    os.write(bytes, sizeof(bytes));
}

bool readLittleEndian32(std::istream& is, int32_t& value)
{
    unsigned char bytes[4];
    if (!is.read(reinterpret_cast<char*>(bytes), sizeof(bytes)))
        return false;
    const uint32_t u = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    value = static_cast<int32_t>(u);
    return true;
}

const std::size_t REPLAY_CHUNK_SIZE = 1024;
}

bool BDPacket::leadingInt32(const void* data, std::size_t sizeInBytes, int32_t& value)
{
    if (sizeInBytes < 4)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    value = static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16)
        | (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]));
    return true;
}

BDPacket& BDPacket::operator>>(int32_t& data)
{
    beginRead();
    sf::Int32 value = data;
    mPacket >> value;
    data = value;
    return *this;
}

BDPacket& BDPacket::operator>>(uint32_t& data)
{
    beginRead();
    sf::Uint32 value = data;
    mPacket >> value;
    data = value;
    return *this;
}

BDPacket& BDPacket::operator>>(int64_t& data)
{
    beginRead();
    sf::Int32 high = 0;
    sf::Int32 low = 0;
    mPacket >> high >> low;
    // The low half carries the value's low 32 bits, so it is combined as unsigned.
    const uint64_t combined = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
    data = static_cast<int64_t>(combined);
    return *this;
}

void BDPacket::refuseNumber()
{
    // sf::Packet fails only on a read past its end: the rest is skipped, then one more read
    // fails it, as a message cut short would.
    sf::Uint64 skipped = 0;
    while (mPacket)
        mPacket >> skipped;
    mRefusedNumber = true;
}

template <typename Number>
void BDPacket::readFinite(Number& data)
{
    if (!mPacket)
        return;
    Number value = data;
    mPacket >> value;
    if (!mPacket)
        return;
    if (!std::isfinite(value))
    {
        refuseNumber();
        return;
    }
    data = value;
}

BDPacket& BDPacket::operator>>(float& data)
{
    beginRead();
    readFinite(data);
    return *this;
}

BDPacket& BDPacket::operator>>(double& data)
{
    beginRead();
    readFinite(data);
    return *this;
}

BDPacket& BDPacket::operator>>(bool& data)
{
    beginRead();
    mPacket >> data;
    return *this;
}

BDPacket& BDPacket::operator>>(std::string& data)
{
    beginRead();
    mPacket >> data;
    return *this;
}

BDPacket& BDPacket::operator>>(Ogre::Vector2& data)
{
    beginRead();
    readFinite(data.x);
    readFinite(data.y);
    return *this;
}

BDPacket& BDPacket::operator>>(Ogre::Vector3& data)
{
    beginRead();
    readFinite(data.x);
    readFinite(data.y);
    readFinite(data.z);
    return *this;
}

BDPacket& BDPacket::operator<<(int32_t data)
{
    mPacket << static_cast<sf::Int32>(data);
    return *this;
}

BDPacket& BDPacket::operator<<(uint32_t data)
{
    mPacket << static_cast<sf::Uint32>(data);
    return *this;
}

BDPacket& BDPacket::operator<<(int64_t data)
{
    const uint64_t u = static_cast<uint64_t>(data);
    mPacket << static_cast<sf::Int32>(static_cast<uint32_t>(u >> 32)) << static_cast<sf::Int32>(static_cast<uint32_t>(u));
    return *this;
}

BDPacket& BDPacket::operator<<(float data)
{
    mPacket << data;
    return *this;
}

BDPacket& BDPacket::operator<<(double data)
{
    mPacket << data;
    return *this;
}

BDPacket& BDPacket::operator<<(bool data)
{
    mPacket << data;
    return *this;
}

BDPacket& BDPacket::operator<<(const std::string& data)
{
    mPacket << data;
    return *this;
}

BDPacket& BDPacket::operator<<(const char* data)
{
    mPacket << data;
    return *this;
}

BDPacket& BDPacket::operator<<(const Ogre::Vector2& data)
{
    mPacket << data.x << data.y;
    return *this;
}

BDPacket& BDPacket::operator<<(const Ogre::Vector3& data)
{
    mPacket << data.x << data.y << data.z;
    return *this;
}

std::ostream& BDPacket::writeToStream(int32_t timeMs, std::ostream& os) const
{
    // A packet never nears 2 GiB (the sockets could not carry it); the record's count
    // is an int32 and must match the bytes written.
    const std::size_t size = std::min<std::size_t>(mPacket.getDataSize(), INT32_MAX);
    writeLittleEndian32(os, timeMs);
    writeLittleEndian32(os, static_cast<int32_t>(size));
    if (size > 0)
        os.write(static_cast<const char*>(mPacket.getData()), static_cast<std::streamsize>(size));
    return os;
}

int32_t BDPacket::readFromStream(std::istream& is)
{
    int32_t timeMs = 0;
    int32_t size = 0;
    if (!readLittleEndian32(is, timeMs))
        return -1;
    if (!readLittleEndian32(is, size))
        return -1;

    mPacket.clear();
    // The count comes from a file that players exchange: the packet only ever grows by
    // the bytes really read, so a corrupt count can neither allocate beyond the file
    // nor loop once the file has ended.
    char buffer[REPLAY_CHUNK_SIZE];
    int32_t remaining = size;
    while (remaining > 0)
    {
        const std::size_t chunk = std::min<std::size_t>(static_cast<std::size_t>(remaining), REPLAY_CHUNK_SIZE);
        is.read(buffer, static_cast<std::streamsize>(chunk));
        const std::streamsize got = is.gcount();
        if (got > 0)
            mPacket.append(buffer, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < chunk)
            break;
        remaining -= static_cast<int32_t>(chunk);
    }
    return timeMs;
}
