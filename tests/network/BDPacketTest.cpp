/*
 * Pins down how BDPacket lays out values as bytes, how an extraction fails, and how records pass
 * through a replay stream. Expected bytes are written out by hand, so a change of format shows up
 * even if writing and reading change together. The helpers turn packets into byte vectors and
 * back, and expectGolden uses them to check one value in both directions. The replay tests build
 * their files in memory, from writeToStream or from hand-made headers, and read them with one
 * packet reused from record to record. The failure flag is the state that links the extractions of
 * one packet: once it is set, later reads fail until the packet is cleared or its contents are
 * replaced.
 */
#include "network/BDPacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const BDPacket& packet)
{
    // With size 0 both ends of the range are the same pointer, so the result is an empty vector
    // even if that pointer is null.
    const uint8_t* data = static_cast<const uint8_t*>(packet.getData());
    return Bytes(data, data + packet.getDataSize());
}

BDPacket packetOf(const Bytes& bytes)
{
    BDPacket packet;
    // data() of an empty vector may be null, so the packet is then left as constructed.
    if (!bytes.empty())
        packet.append(bytes.data(), bytes.size());
    return packet;
}

//! Writes value and compares the bytes; reads the bytes back; then reads every shorter
//! prefix of them, which must fail and keep failing.
template <typename T>
void expectGolden(const T& value, const Bytes& golden)
{
    BDPacket out;
    out << value;
    EXPECT_EQ(golden, bytesOf(out));
    EXPECT_TRUE(out) << "insertions do not change the flag";

    BDPacket in = packetOf(golden);
    T read{};
    ASSERT_TRUE(in >> read);
    EXPECT_EQ(value, read);
    // A bool takes a single byte, the smallest read there is, so it would succeed if even one byte
    // were left over.
    bool extra = false;
    EXPECT_FALSE(in >> extra) << "the value must use all its bytes";

    // cut stops one short of the full length, which is the case that must succeed. For the seven
    // bytes of "abc", cuts 0 to 3 end inside the length field and cuts 4 to 6 inside the
    // characters.
    for (std::size_t cut = 0; cut < golden.size(); ++cut)
    {
        BDPacket shortPacket = packetOf(Bytes(golden.begin(), golden.begin() + cut));
        T target{};
        EXPECT_FALSE(shortPacket >> target) << "prefix of " << cut << " bytes";
        EXPECT_FALSE(shortPacket >> target) << "stays failed";
    }
}

std::string recordsOf(const std::vector<std::pair<int32_t, Bytes>>& records)
{
    // Each record becomes an 8-byte header followed by its payload, with nothing between records.
    std::stringstream ss(std::ios::in | std::ios::out | std::ios::binary);
    for (const auto& r : records)
        packetOf(r.second).writeToStream(r.first, ss);
    return ss.str();
}

Bytes header(int32_t timeMs, int32_t count)
{
    // Built by hand rather than with writeToStream, so that the header layout is checked
    // independently. The low byte comes first: 15 gives 0f 00 00 00. The cast to unsigned keeps
    // the shifts well defined for negative values: -5 gives fb ff ff ff.
    Bytes b;
    for (int32_t v : {timeMs, count})
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
    return b;
}

std::string text(const Bytes& b)
{
    // The iterator range keeps zero bytes, which headers are full of; a C string constructor would
    // stop at the first one.
    return std::string(b.begin(), b.end());
}
}

TEST(BDPacket, GoldenBytesOfEveryValueType)
{
    // Integers travel with the high byte first: -2 is 0xfffffffe.
    expectGolden<int32_t>(-2, {0xff, 0xff, 0xff, 0xfe});
    expectGolden<int32_t>(0x01020304, {0x01, 0x02, 0x03, 0x04});
    expectGolden<uint32_t>(0xdeadbeefu, {0xde, 0xad, 0xbe, 0xef});

    expectGolden<int64_t>(-1, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    // These values tell the two 32-bit halves apart. 2^32 + 5 has 1 in the high half and 5 in the
    // low one, so swapped or lost halves show. 2^31 sets only the top bit of the low half, which
    // must not spread as a sign into the high half. -(2^32) is the reverse, a high half of ones
    // over a zero low half.
    expectGolden<int64_t>((int64_t(1) << 32) + 5, {0, 0, 0, 1, 0, 0, 0, 5});
    expectGolden<int64_t>(int64_t(1) << 31, {0, 0, 0, 0, 0x80, 0, 0, 0});
    expectGolden<int64_t>(-(int64_t(1) << 32), {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0});
    expectGolden<int64_t>(std::numeric_limits<int64_t>::min(), {0x80, 0, 0, 0, 0, 0, 0, 0});
    expectGolden<int64_t>(std::numeric_limits<int64_t>::max(), {0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});

    // Floating-point values have the low byte first, unlike the integers: 1.0f is 0x3f800000 and
    // is stored as 00 00 80 3f.
    expectGolden<float>(1.0f, {0x00, 0x00, 0x80, 0x3f});
    expectGolden<float>(-0.5f, {0x00, 0x00, 0x00, 0xbf});
    expectGolden<double>(1.0, {0, 0, 0, 0, 0, 0, 0xf0, 0x3f});
    expectGolden<bool>(true, {0x01});
    expectGolden<bool>(false, {0x00});

    expectGolden<std::string>("abc", {0, 0, 0, 3, 'a', 'b', 'c'});
    // The explicit length 3 keeps the zero in the middle; from the bare literal the string would
    // end after "a". The length field counts that zero like any other byte.
    expectGolden<std::string>(std::string("a\0b", 3), {0, 0, 0, 3, 'a', 0, 'b'});
    // A vector is just its components in order, with no count before them.
    expectGolden<Ogre::Vector2>(Ogre::Vector2(1.0f, -0.5f), {0, 0, 0x80, 0x3f, 0, 0, 0, 0xbf});
    expectGolden<Ogre::Vector3>(
        Ogre::Vector3(1.0f, 2.0f, -3.0f), {0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0xc0});

    // The empty string is four zero bytes and reads back empty.
    BDPacket empty;
    empty << std::string();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Bytes{0, 0, 0, 0}), bytesOf(empty));

    // The C string form: its bytes up to the terminating zero.
    BDPacket cstr;
    cstr << "abc";
    EXPECT_EQ((Bytes{0, 0, 0, 3, 'a', 'b', 'c'}), bytesOf(cstr));
}

TEST(BDPacket, ReadingOddBytes)
{
    // Another writer's bool byte 2 reads as true.
    BDPacket two = packetOf({2});
    bool b = false;
    ASSERT_TRUE(two >> b);
    EXPECT_TRUE(b);

    // A chain of mixed fields reads back in order.
    BDPacket chain;
    // The argument types choose the encoding, so each target below must have the same type: 2.5 is
    // a double and needs a double. The string takes 4 + 1 bytes, so the int64 after it starts at
    // offset 9, and fields need no alignment.
    chain << int32_t(7) << std::string("x") << int64_t(-3) << true << 2.5 << uint32_t(9);
    int32_t i = 0;
    std::string s;
    int64_t l = 0;
    bool flag = false;
    double d = 0;
    uint32_t u = 0;
    ASSERT_TRUE(chain >> i >> s >> l >> flag >> d >> u);
    EXPECT_EQ(7, i);
    EXPECT_EQ("x", s);
    EXPECT_EQ(-3, l);
    EXPECT_TRUE(flag);
    EXPECT_EQ(2.5, d);
    EXPECT_EQ(9u, u);
}

TEST(BDPacket, FailedExtractionKeepsTargetsAndStaysFailedUntilClear)
{
    BDPacket packet;
    int32_t value = 77;
    // A new packet counts as good; it is the read past its end that sets the failure.
    EXPECT_FALSE(packet >> value);
    EXPECT_EQ(77, value);

    // Data arriving later does not revive the chain.
    packet << int32_t(5);
    EXPECT_FALSE(packet >> value);
    EXPECT_EQ(77, value);

    // clear() drops the unread int32 as well as the failure, hence the size of 0 and the second
    // insertion below.
    packet.clear();
    EXPECT_TRUE(packet);
    EXPECT_EQ(0u, packet.getDataSize());
    packet << int32_t(5);
    ASSERT_TRUE(packet >> value);
    EXPECT_EQ(5, value);

    // A string longer than the rest of the data fails and empties its target; a byte
    // count near 4 GiB allocates nothing.
    BDPacket longString = packetOf({0xff, 0xff, 0xff, 0xff, 'a', 'b'});
    std::string s = "old";
    EXPECT_FALSE(longString >> s);
    EXPECT_EQ("", s);

    // A vector cut short keeps the components it could not read.
    BDPacket partial = packetOf({0, 0, 0x80, 0x3f, 0, 0});
    Ogre::Vector3 v(7.0f, 8.0f, 9.0f);
    // The first four bytes give x = 1. y finds two of its four bytes and fails, and z then fails
    // on the flag already set.
    EXPECT_FALSE(partial >> v);
    EXPECT_EQ(Ogre::Vector3(1.0f, 8.0f, 9.0f), v);
}

// A number that is not finite never leaves the packet: each floating-point form (float,
// double, each component of both vectors) holding NaN, +inf or -inf fails the packet as a read
// past the end does. The target keeps its value (a vector's components read before take theirs);
// every later extraction fails, even of good data, and the packet says why, until it is cleared
// and read anew. The largest finite values read as they are.
TEST(BDPacket, NumbersThatAreNotFiniteAreRefusedWhereTheyAreRead)
{
    const double notFinite[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()};
    for (const double bad : notFinite)
    {
        SCOPED_TRACE(bad);
        // The conversion to float keeps NaN and both infinities, so one list serves the float and
        // double forms.
        const float badFloat = static_cast<float>(bad);
        // One way of sending a bad number. write inserts it, and readAndKeep extracts into a
        // target preset to 7, 8, 9 and tells whether the target then holds what it should. A NaN
        // that slipped through would make the comparison false, as NaN equals nothing.
        struct Form
        {
            const char* what;
            std::function<void(BDPacket&)> write;
            std::function<bool(BDPacket&)> readAndKeep;
        };
        const Form forms[] = {
            {"float", [&](BDPacket& p) { p << badFloat; },
                [](BDPacket& p) {
                    float f = 7.0f;
                    p >> f;
                    return f == 7.0f;
                }},
            {"double", [&](BDPacket& p) { p << bad; },
                [](BDPacket& p) {
                    double d = 7.0;
                    p >> d;
                    return d == 7.0;
                }},
            {"Vector2 x", [&](BDPacket& p) { p << Ogre::Vector2(badFloat, 2.0f); },
                [](BDPacket& p) {
                    Ogre::Vector2 v(7.0f, 8.0f);
                    p >> v;
                    return v == Ogre::Vector2(7.0f, 8.0f);
                }},
            {"Vector2 y", [&](BDPacket& p) { p << Ogre::Vector2(1.0f, badFloat); },
                [](BDPacket& p) {
                    Ogre::Vector2 v(7.0f, 8.0f);
                    p >> v;
                    // x = 1 arrived before y was refused, so it is taken, while y keeps its preset
                    // 8.
                    return v == Ogre::Vector2(1.0f, 8.0f);
                }},
            {"Vector3 z", [&](BDPacket& p) { p << Ogre::Vector3(1.0f, 2.0f, badFloat); },
                [](BDPacket& p) {
                    Ogre::Vector3 v(7.0f, 8.0f, 9.0f);
                    p >> v;
                    return v == Ogre::Vector3(1.0f, 2.0f, 9.0f);
                }},
            {"Vector3 x", [&](BDPacket& p) { p << Ogre::Vector3(badFloat, 2.0f, 3.0f); },
                [](BDPacket& p) {
                    Ogre::Vector3 v(7.0f, 8.0f, 9.0f);
                    p >> v;
                    return v == Ogre::Vector3(7.0f, 8.0f, 9.0f);
                }},
        };
        for (const Form& form : forms)
        {
            SCOPED_TRACE(form.what);
            BDPacket packet;
            // A good value goes first, to show that the refusal takes effect only when reading
            // reaches the bad number.
            packet << int32_t(3);
            form.write(packet);
            packet << int32_t(4) << 1.5f;
            int32_t before = 0;
            ASSERT_TRUE(packet >> before);
            EXPECT_TRUE(form.readAndKeep(packet)) << "the target took a value that is not finite";
            EXPECT_FALSE(packet);
            EXPECT_TRUE(packet.hasRefusedNumber());
            // What follows is good data, but the message is refused whole.
            int32_t after = 9;
            float good = 9.0f;
            EXPECT_FALSE(packet >> after >> good);
            EXPECT_EQ(9, after);
            EXPECT_EQ(9.0f, good);

            // Both the failure and its reason must go, or the next message in this packet would be
            // blamed for the last one.
            packet.clear();
            EXPECT_TRUE(packet);
            EXPECT_FALSE(packet.hasRefusedNumber());
            packet << 2.5f;
            ASSERT_TRUE(packet >> good);
            EXPECT_EQ(2.5f, good);
        }
    }

    // A message cut short is not a refused number; the largest numbers are numbers.
    BDPacket cut = packetOf({0, 0});
    float f = 0.0f;
    EXPECT_FALSE(cut >> f);
    EXPECT_FALSE(cut.hasRefusedNumber());
    BDPacket large;
    // Sizes at both ends of the range must pass, since the test is for being finite and not for
    // being plausible. The bits travel unchanged, so exact comparison is right below.
    large << std::numeric_limits<float>::max() << -std::numeric_limits<double>::max() << 1e30f
          << std::numeric_limits<float>::denorm_min();
    float big = 0.0f;
    double low = 0.0;
    float e30 = 0.0f;
    float tiny = 0.0f;
    ASSERT_TRUE(large >> big >> low >> e30 >> tiny);
    EXPECT_EQ(std::numeric_limits<float>::max(), big);
    EXPECT_EQ(-std::numeric_limits<double>::max(), low);
    EXPECT_EQ(1e30f, e30);
    EXPECT_EQ(std::numeric_limits<float>::denorm_min(), tiny);

    // A packet received anew (into its SFML packet, as the sockets do) reads as any.
    BDPacket reused;
    reused << std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(reused >> f);
    EXPECT_TRUE(reused.hasRefusedNumber());
    sf::Packet fresh;
    fresh << int32_t(6);
    // The assignment replaces the data, read position and validity of the underlying SFML packet
    // without a call to clear(), so the old refusal must not outlive it.
    reused.getPacket() = fresh;
    int32_t six = 0;
    ASSERT_TRUE(reused >> six);
    EXPECT_EQ(6, six);
    // The new data held one int32, so this read runs past the end; the reason must not be the
    // earlier NaN.
    EXPECT_FALSE(reused >> six);
    EXPECT_FALSE(reused.hasRefusedNumber()) << "a message cut short after a new receive";
}

TEST(BDPacket, CopyKeepsDataAndReadPosition)
{
    BDPacket packet;
    packet << int32_t(1) << int32_t(2);
    int32_t first = 0;
    ASSERT_TRUE(packet >> first);
    // Copied after one read: a copy that started again from the beginning would give 1 instead of
    // 2.
    BDPacket copy = packet;
    int32_t second = 0;
    ASSERT_TRUE(copy >> second);
    EXPECT_EQ(2, second);
}

TEST(BDPacketReplay, RecordsRoundTripWithTheirTimesAndBytes)
{
    // The pattern steps by 7 modulo 256 and so passes through all 256 byte values before it
    // repeats; a payload shifted by a few bytes would not compare equal.
    Bytes big(3000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7 + 1);
    // Times need not rise and may be negative. A record at -1 could not be told from the end of
    // the stream, which readFromStream reports with that value, so -7 is used.
    const std::vector<std::pair<int32_t, Bytes>> records = {
        {0, {}}, {15, {1, 2, 3, 4, 5, 6}}, {1000000, big}, {-7, {0}}, {3, {}}};

    const std::string file = recordsOf(records);
    // Five 8-byte headers and payloads of 0, 6, 3000, 1 and 0 bytes make 3047. The first record is
    // a bare header, so the second starts at offset 8 and is 8 + 6 = 14 bytes long.
    EXPECT_EQ(5 * 8 + 6 + 3000 + 1, file.size());
    // Header integers are little-endian, unlike the packet's own.
    EXPECT_EQ(text(header(15, 6)) + text({1, 2, 3, 4, 5, 6}), file.substr(8, 14));

    std::istringstream in(file, std::ios::binary);
    BDPacket packet;
    for (const auto& r : records)
    {
        // The same packet is used throughout, so each read must replace the previous record and
        // not append to it.
        ASSERT_EQ(r.first, packet.readFromStream(in));
        EXPECT_EQ(r.second, bytesOf(packet));
        EXPECT_TRUE(packet);
    }
    EXPECT_EQ(-1, packet.readFromStream(in));
    EXPECT_EQ(-1, packet.readFromStream(in));
    // The last record has no bytes, which is why empty is the right content here.
    EXPECT_TRUE(bytesOf(packet).empty()) << "the packet keeps the last record";
}

TEST(BDPacketReplay, ShortAndCorruptFiles)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::vector<std::pair<int32_t, Bytes>> expected; // records, then -1 twice
    };
    const Bytes tail{9, 8, 7, 6, 5};
    // A header of fewer than 8 bytes ends the file. A negative count is taken as 0, so the next
    // header follows at once. A count larger than what is left gives the bytes there are:
    // 2147483647 with five bytes left yields a record of five.
    const std::vector<Case> cases = {
        {"zero bytes", "", {}},
        {"six bytes", text(header(5, 0)).substr(0, 6), {}},
        {"header only with N = 0", text(header(5, 0)), {{5, {}}}},
        {"negative count", text(header(5, -5)) + text(header(6, 2)) + "ab", {{5, {}}, {6, {'a', 'b'}}}},
        {"count beyond the file", text(header(5, 2147483647)) + text(tail), {{5, tail}}},
        {"count of 2000 with 1500 bytes left", text(header(8, 2000)) + std::string(1500, 'x'),
            {{8, Bytes(1500, 'x')}}},
        {"last record cut short", text(header(1, 1)) + "a" + text(header(2, 4)) + "bc", {{1, {'a'}}, {2, {'b', 'c'}}}},
        {"second header cut short", text(header(1, 1)) + "a" + text(header(2, 4)).substr(0, 7), {{1, {'a'}}}},
    };

    for (const Case& c : cases)
    {
        std::istringstream in(c.file, std::ios::binary);
        BDPacket packet;
        // Known content, so that a file without a single record can be seen to leave the packet
        // alone.
        packet << int32_t(42);
        const Bytes before = bytesOf(packet);
        for (const auto& r : c.expected)
        {
            ASSERT_EQ(r.first, packet.readFromStream(in)) << c.name;
            EXPECT_EQ(r.second, bytesOf(packet)) << c.name;
        }
        const Bytes last = c.expected.empty() ? before : c.expected.back().second;
        EXPECT_EQ(-1, packet.readFromStream(in)) << c.name;
        EXPECT_EQ(-1, packet.readFromStream(in)) << c.name;
        EXPECT_EQ(last, bytesOf(packet)) << c.name << ": -1 leaves the packet as it was";
        // Without records the packet still holds the four bytes of 42, more than the empty file
        // has, so the bound applies only once a record was read.
        if (!c.expected.empty())
        {
            EXPECT_LE(packet.getDataSize(), c.file.size()) << c.name;
        }
    }
}

TEST(BDPacketReplay, UnreadableStreamEndsAtOnce)
{
    // A failed open sets the stream's failbit, so the first header read already fails.
    std::ifstream missing("/nonexistent-folder/replay.bdr", std::ios::binary);
    BDPacket packet;
    EXPECT_EQ(-1, packet.readFromStream(missing));
}
