#ifndef BD_BDPACKET_H
#define BD_BDPACKET_H

// sf::Packet is the member itself; its header is small (no more than <string> and
// <vector>), so it is included here rather than hidden behind a pointer.
#include <SFML/Network/Packet.hpp>

#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

//! The body of a message between client and server, and the medium of every packet
//! serialisation. Fields are inserted in a fixed order and extracted in the same order;
//! a chain of extractions is tested once at its end with operator bool.
//!
//! Byte forms: int32 and uint32 big-endian; float and double in the machine's own
//! (little-endian) order; bool one byte (any non-zero byte reads as true); string a
//! big-endian uint32 byte count then the bytes; vectors their float components in
//! order; int64 its high int32 half then its low half.
//!
//! A float, a double or a vector component that is not finite (NaN, an infinity) is refused
//! where it is read: that extraction fails as one past the end does (its target keeps its
//! value), so no such number enters the game from a peer or a replay, whatever reads it.
//!
//! The same class writes and reads the records of replay files: a little-endian int32
//! time in milliseconds, a little-endian int32 byte count N, then the N packet bytes.
class BDPacket
{
public:
    BDPacket() = default;

    BDPacket& operator>>(int32_t& data);
    BDPacket& operator>>(uint32_t& data);
    BDPacket& operator>>(int64_t& data);
    //! A value that is not finite fails the packet; the target keeps its value.
    BDPacket& operator>>(float& data);
    BDPacket& operator>>(double& data);
    BDPacket& operator>>(bool& data);
    //! A string target is emptied first.
    BDPacket& operator>>(std::string& data);
    //! Components read before a failure take their new values (a component that is not
    //! finite fails the packet as a float does).
    BDPacket& operator>>(Ogre::Vector2& data);
    BDPacket& operator>>(Ogre::Vector3& data);

    BDPacket& operator<<(int32_t data);
    BDPacket& operator<<(uint32_t data);
    BDPacket& operator<<(int64_t data);
    BDPacket& operator<<(float data);
    BDPacket& operator<<(double data);
    BDPacket& operator<<(bool data);
    BDPacket& operator<<(const std::string& data);
    //! The text up to its terminating zero, as a string.
    BDPacket& operator<<(const char* data);
    BDPacket& operator<<(const Ogre::Vector2& data);
    BDPacket& operator<<(const Ogre::Vector3& data);

    //! True while every extraction since the packet was built, received or cleared has
    //! succeeded. Once an extraction fails every later one fails too, until clear (or a new
    //! receive into getPacket()).
    explicit operator bool() const { return static_cast<bool>(mPacket); }
    //! The packet failed on a number that is not finite (not on data that ran out): what a
    //! reader tells of a message it cannot use.
    bool hasRefusedNumber() const { return mRefusedNumber && !mPacket; }

    //! Empties the data, rewinds the read position and sets the flag again.
    void clear()
    {
        mPacket.clear();
        mRefusedNumber = false;
    }

    const void* getData() const { return mPacket.getData(); }
    std::size_t getDataSize() const { return mPacket.getDataSize(); }
    //! The int32 the bytes start with (a message's type), without a packet: false when
    //! they are fewer than four.
    static bool leadingInt32(const void* data, std::size_t sizeInBytes, int32_t& value);
    //! Appends raw bytes (already in the packet's byte forms).
    void append(const void* data, std::size_t sizeInBytes) { mPacket.append(data, sizeInBytes); }

    //! The SFML packet, for the sockets to send into and receive from.
    sf::Packet& getPacket() { return mPacket; }
    const sf::Packet& getPacket() const { return mPacket; }

    //! Writes one replay record (time, byte count, bytes). The caller tests the stream.
    std::ostream& writeToStream(int32_t timeMs, std::ostream& os) const;

    //! Reads one replay record into the packet and returns its time in milliseconds, or
    //! -1 when the stream ends (or fails) inside the record's header; the packet then
    //! keeps what it held. A record with a byte count of 0 or less gives an empty packet.
    //! A record cut short by the end of the file gives its time and only the bytes the
    //! file had; the next call then returns -1.
    int32_t readFromStream(std::istream& is);

private:
    //! A packet that reads well again (received anew) no longer holds a refused number.
    void beginRead()
    {
        if (mPacket)
            mRefusedNumber = false;
    }
    //! Reads one floating-point number into data, refusing a value that is not finite (data
    //! keeps its value).
    template <typename Number>
    void readFinite(Number& data);
    //! Fails the packet for a number it holds that is not finite.
    void refuseNumber();

    sf::Packet mPacket;
    //! Set when a number was refused; it counts only while the packet is failed (a receive
    //! into the SFML packet sets the packet right again without this class).
    bool mRefusedNumber = false;
};

#endif // BD_BDPACKET_H
