/*
 * Checks the binary form of a seat in two packets: the full one with its identity, teams and
 * forbidden skills, and the shorter update with the values that change during play. Expected
 * packets are built by hand, field by field, and compared byte by byte with the exported ones,
 * then read back into a new seat. Bad packets must leave the target seat as it was, which the
 * tests show with marker values set beforehand. The last tests cover team ids, room counters and
 * the bounds of the start position.
 */
#include "../utils/ConfigManagerTestSupport.h"

#include "game/SeatData.h"
#include "game/SkillType.h"
#include "network/BDPacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// Copies the raw content so that two packets can be compared, and a difference printed, as lists
// of bytes.
std::vector<uint8_t> bytes(const BDPacket& packet)
{
    const uint8_t* data = static_cast<const uint8_t*>(packet.getData());
    return std::vector<uint8_t>(data, data + packet.getDataSize());
}

// The values differ from the defaults tested below, and neighbouring fields differ from each
// other, so a field that is skipped or swapped shows up. The negative start also checks that the
// sign survives.
SeatData sampleSeat()
{
    SeatData seat;
    seat.mId = 3;
    seat.mTeamId = 2;
    seat.mPlayerType = "Human";
    seat.mFaction = "Keeper";
    seat.mStartingX = 7;
    seat.mStartingY = -4;
    seat.mColorId = "5";
    seat.mGold = 1200;
    seat.mGoldMax = 5000;
    seat.mMana = 2500.5;
    seat.mManaDelta = 12.25;
    seat.mNumClaimedTiles = 40;
    seat.mNumCreaturesFighters = 6;
    seat.mNumCreaturesFightersMax = 15;
    seat.mNumCreaturesWorkers = 4;
    seat.mHasGoalsChanged = false;
    for (uint32_t i = 0; i < SeatData::NB_ROOM_COUNTERS; ++i)
        seat.mNbRooms[i] = i * 2;
    seat.mCurrentSkillType = SkillType::roomLibrary;
    seat.mCurrentSkillProgress = 0.5f;
    seat.mAvailableTeamIds = { 1, 2 };
    return seat;
}

// The full packet, field by field in its documented order.
BDPacket expectedFullPacket(const SeatData& s, uint32_t nbRooms)
{
    BDPacket p;
    p << s.mId << s.mTeamId << s.mPlayerType << s.mFaction << s.mStartingX << s.mStartingY << s.mColorId << s.mGold
      << s.mGoldMax << s.mMana << s.mManaDelta << s.mNumClaimedTiles << s.mNumCreaturesFighters
      << s.mNumCreaturesFightersMax << s.mNumCreaturesWorkers << s.mHasGoalsChanged;
    // The full packet writes no count before the room counters, so both sides must agree on their
    // number; the update packet does write one.
    for (uint32_t i = 0; i < nbRooms; ++i)
        p << s.mNbRooms[i];
    p << static_cast<int32_t>(s.mCurrentSkillType) << s.mCurrentSkillProgress;
    p << static_cast<uint32_t>(s.mAvailableTeamIds.size());
    for (int32_t id : s.mAvailableTeamIds)
        p << id;
    p << static_cast<uint32_t>(s.mSkillNotAllowed.size());
    for (SkillType skill : s.mSkillNotAllowed)
        p << static_cast<int32_t>(skill);
    return p;
}

// Holds none of the identity fields, teams or forbidden skills, so a seat that receives updates
// must have got those from a full packet.
BDPacket expectedUpdatePacket(const SeatData& s)
{
    BDPacket p;
    p << s.mGold << s.mGoldMax << s.mMana << s.mManaDelta << s.mNumClaimedTiles << s.mNumCreaturesFighters
      << s.mNumCreaturesFightersMax << s.mNumCreaturesWorkers << s.mHasGoalsChanged;
    p << static_cast<uint32_t>(s.mNbRooms.size());
    for (uint32_t nb : s.mNbRooms)
        p << nb;
    p << static_cast<int32_t>(s.mCurrentSkillType) << s.mCurrentSkillProgress;
    return p;
}
}

TEST(SeatDataPacketTest, NewSeatHasTheDocumentedDefaults)
{
    SeatData seat;
    EXPECT_EQ(seat.mId, -1);
    EXPECT_EQ(seat.mTeamId, -1);
    EXPECT_EQ(seat.mMana, 1000.0);
    EXPECT_EQ(seat.mNbRooms, std::vector<uint32_t>(17, 0));
    EXPECT_TRUE(seat.mHasGoalsChanged);
    EXPECT_EQ(seat.mCurrentSkillType, SkillType::nullSkillType);
}

TEST(SeatDataPacketTest, FullPacketMatchesItsLayoutAndReadsBack)
{
    SeatData seat = sampleSeat();
    BDPacket packet;
    seat.exportToPacket(packet);
    EXPECT_EQ(bytes(packet), bytes(expectedFullPacket(seat, 17)));
    // Two team ids and no forbidden skill: the packet ends with 2, the ids, then 0.
    const std::vector<uint8_t> all = bytes(packet);
    // 16 bytes are four 4-byte numbers with the highest byte first: the count 2, the ids 1 and 2,
    // and the count 0.
    const std::vector<uint8_t> tail(all.end() - 16, all.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{ 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0 }));

    seat.mSkillNotAllowed = { SkillType::roomArena, SkillType::spellEyeEvil };
    // Without clearing, the second export would be added behind the first, and the import would
    // read the old seat.
    packet.clear();
    seat.exportToPacket(packet);
    SeatData read;
    ASSERT_TRUE(read.importFromPacket(packet));
    EXPECT_EQ(read.mId, 3);
    EXPECT_EQ(read.mTeamId, 2);
    EXPECT_EQ(read.mPlayerType, "Human");
    EXPECT_EQ(read.mFaction, "Keeper");
    EXPECT_EQ(read.mStartingY, -4);
    EXPECT_EQ(read.mColorId, "5");
    EXPECT_EQ(read.mMana, 2500.5);
    EXPECT_EQ(read.mNbRooms, seat.mNbRooms);
    EXPECT_EQ(read.mCurrentSkillType, SkillType::roomLibrary);
    EXPECT_EQ(read.mCurrentSkillProgress, 0.5f);
    EXPECT_EQ(read.mAvailableTeamIds, (std::vector<int32_t>{ 1, 2 }));
    EXPECT_EQ(read.mSkillNotAllowed, seat.mSkillNotAllowed);
}

TEST(SeatDataPacketTest, UpdatePacketMatchesItsLayoutAndReadsBack)
{
    SeatData seat = sampleSeat();
    BDPacket packet;
    seat.exportToPacketForUpdate(packet);
    EXPECT_EQ(bytes(packet), bytes(expectedUpdatePacket(seat)));
    // Always 17 counters after the count 17 (a count is 4 bytes, then 17 x 4 bytes).
    EXPECT_EQ(packet.getDataSize(), 4u + 4u + 8u + 8u + 4u + 4u + 4u + 4u + 1u + 4u + 17u * 4u + 4u + 4u);

    // Reads into a seat with default values, so a match can only come from the packet.
    SeatData read;
    ASSERT_TRUE(read.importFromPacketForUpdate(packet));
    EXPECT_EQ(read.mGold, 1200);
    EXPECT_EQ(read.mGoldMax, 5000);
    EXPECT_EQ(read.mManaDelta, 12.25);
    EXPECT_EQ(read.mNumClaimedTiles, 40u);
    EXPECT_EQ(read.mNumCreaturesWorkers, 4);
    EXPECT_FALSE(read.mHasGoalsChanged);
    EXPECT_EQ(read.mNbRooms, seat.mNbRooms);
    EXPECT_EQ(read.mCurrentSkillType, SkillType::roomLibrary);
}

TEST(SeatDataPacketTest, BadFullPacketsAreRefusedWithoutTouchingTheSeat)
{
    const SeatData seat = sampleSeat();
    struct Case
    {
        const char* name;
        // A function per case lets a packet be put together from a changed copy of the sample,
        // while the shared seat stays as it is.
        std::function<BDPacket()> build;
    };
    const std::vector<Case> cases = {
        { "cut in the room counters", [&] {
              BDPacket full = expectedFullPacket(seat, 17);
              BDPacket cut;
              cut.append(full.getData(), 90);
              return cut;
          } },
        { "team count beyond the bytes left", [&] {
              SeatData s = seat;
              s.mAvailableTeamIds.clear();
              BDPacket p = expectedFullPacket(s, 17);
              // Rewrite as: ..., team count 1000000 with nothing behind it.
              BDPacket q;
              // The last 8 bytes are the two counts, both 0: teams and forbidden skills. They give
              // way to a team count of 1000000, which would need 4,000,000 bytes that are not
              // there.
              q.append(p.getData(), p.getDataSize() - 8);
              q << 1000000u;
              return q;
          } },
        { "team count above what a seat can hold", [&] {
              SeatData s = seat;
              // One id more than the limit. The ids are really in the packet, so it is the limit
              // and not a lack of bytes that has to refuse it.
              s.mAvailableTeamIds.assign(SeatData::MAX_AVAILABLE_TEAM_IDS + 1, 1);
              return expectedFullPacket(s, 17);
          } },
        { "more forbidden skills than exist", [&] {
              SeatData s = seat;
              // All 28 entries are a valid skill; what is wrong is their number.
              s.mSkillNotAllowed.assign(28, SkillType::roomArena);
              return expectedFullPacket(s, 17);
          } },
        { "forbidden skill outside the known types", [&] {
              SeatData s = seat;
              // spellEyeEvil is 27, so 28 lies just past it.
              s.mSkillNotAllowed = { static_cast<SkillType>(28) };
              return expectedFullPacket(s, 17);
          } },
        { "current skill outside the known types", [&] {
              SeatData s = seat;
              s.mCurrentSkillType = static_cast<SkillType>(-2);
              return expectedFullPacket(s, 17);
          } },
        { "nothing at all", [] { return BDPacket(); } },
    };
    ConfigTest::ScopedLog log;
    for (const Case& c : cases)
    {
        BDPacket packet = c.build();
        SeatData read;
        // The id is the first field of the packet, so a reader that stored fields as it went would
        // already have replaced 42 when a later one fails.
        read.mId = 42;
        EXPECT_FALSE(read.importFromPacket(packet)) << c.name;
        EXPECT_EQ(read.mId, 42) << c.name;
        EXPECT_TRUE(read.mAvailableTeamIds.empty()) << c.name;
    }
    EXPECT_FALSE(log.messages(LogLevel::critical).empty());
}

TEST(SeatDataPacketTest, BadUpdatePacketsAreRefusedWholeWithTheFailedField)
{
    const SeatData seat = sampleSeat();
    BDPacket good = expectedUpdatePacket(seat);

    struct Case
    {
        const char* name;
        size_t keepBytes; // 0: use the packet given
        BDPacket packet;
        const char* logged;
    };
    std::vector<Case> cases;
    // Gold and its maximum take 8 bytes, so 12 bytes end halfway through the 8 bytes of mana.
    cases.push_back({ "cut in the mana", 12, BDPacket(), "is >> mMana" });
    // The fields before the count take 8 + 16 + 16 + 1 = 41 bytes, so the count itself is the
    // first thing missing.
    cases.push_back({ "cut before the room count", 41, BDPacket(), "is >> nb" });
    // The counters start at byte 45; 50 bytes hold one of them and a single byte of the next.
    cases.push_back({ "cut in the room counters", 50, BDPacket(), "is >> nbRoom" });
    {
        BDPacket p;
        // The type of each literal sets its width in the packet: 3.0 is a double of 8 bytes, 5u an
        // unsigned of 4. Writing 3.0f instead would shift the fields behind it.
        p << 1 << 2 << 3.0 << 4.0 << 5u << 6 << 7 << 8 << true << 18u;
        for (uint32_t i = 0; i < 18; ++i)
            p << 0u;
        p << 0 << 0.0f;
        cases.push_back({ "18 room counters", 0, p, "Room counter count=18 above 17" });
    }
    {
        BDPacket p;
        // A room count of 0 gets past the count check, so the reader goes on to the skill, and 99
        // is what fails.
        p << 1 << 2 << 3.0 << 4.0 << 5u << 6 << 7 << 8 << true << 0u << 99 << 0.0f;
        cases.push_back({ "unknown current skill", 0, p, "is >> mCurrentSkillType" });
    }

    for (Case& c : cases)
    {
        BDPacket packet;
        if (c.keepBytes != 0)
            packet.append(good.getData(), c.keepBytes);
        else
            packet = c.packet;
        SeatData read;
        // Gold is the first field read, so a value of -5 afterwards shows that nothing was stored
        // before the failure.
        read.mGold = -5;
        ConfigTest::ScopedLog log;
        EXPECT_FALSE(read.importFromPacketForUpdate(packet)) << c.name;
        EXPECT_EQ(read.mGold, -5) << c.name;
        // Neither the count of 18 nor the count of 0 may resize the counters, since room types
        // index into them.
        EXPECT_EQ(read.mNbRooms.size(), 17u) << c.name;
        EXPECT_TRUE(log.contains(LogLevel::critical, c.logged)) << c.name;
    }
}

TEST(SeatDataPacketTest, TeamIdChecksAndRoomCounterIndexes)
{
    ConfigTest::ScopedLog log;
    SeatData seat;
    seat.mId = 3;
    seat.mAvailableTeamIds = { 1, 2 };
    // Team 0 breaks two rules, being the rogue team and not among the available ones, and both are
    // logged. The id is stored all the same: the checks warn but do not refuse.
    seat.setTeamId(0);
    EXPECT_EQ(seat.mTeamId, 0);
    EXPECT_TRUE(log.contains(LogLevel::critical, "Invalid rogue team id for seat id=3"));
    EXPECT_TRUE(log.contains(LogLevel::critical, "Unknown team id=0, for seat id=3"));

    // Emptied so that the check below sees just what the valid team 2 causes, which must be
    // nothing.
    log.clear();
    seat.setTeamId(2);
    EXPECT_EQ(seat.mTeamId, 2);
    EXPECT_TRUE(log.messages(LogLevel::critical).empty());

    // The number of a room type is its index in the counters, so 7 belongs to the library.
    seat.mNbRooms[7] = 3;
    EXPECT_EQ(seat.getNbRooms(RoomType::library), 3u);
    // With 17 counters the last index is 16; 17 is logged and counts as no rooms.
    EXPECT_EQ(seat.getNbRooms(static_cast<RoomType>(17)), 0u);
    EXPECT_TRUE(log.contains(LogLevel::critical, "wrong index=17, size=17"));

    EXPECT_EQ(SeatData::toLogString(nullptr), "[id nullptr]");
}

// A start read from a level, a replay or a server lies on the map only within its bounds:
// each edge just inside and just outside, the far ends of the integers, and (0, 0), the
// level file's "unset", which lies on any map with tiles but not on one without.
TEST(SeatDataPacketTest, StartLiesOnTheMapOnlyWithinItsBounds)
{
    struct Case
    {
        int32_t x, y, sizeX, sizeY;
        bool onMap;
    };
    // A start counts when 0 <= x < sizeX and 0 <= y < sizeY: on 5 x 4 the last tile is (4, 3), and
    // (4, 4) fails on y alone. A size of 0 or below holds no tile; compared as unsigned, -5 would
    // look like a huge map. The smallest integer is written as -2147483647 - 1 because 2147483648
    // does not fit an int before the minus is applied.
    const Case cases[] = {
        {0, 0, 5, 4, true},
        {0, 0, 1, 1, true},
        {4, 3, 5, 4, true},
        {2, 1, 5, 4, true},
        {-1, 0, 5, 4, false},
        {0, -1, 5, 4, false},
        {5, 0, 5, 4, false},
        {0, 4, 5, 4, false},
        {4, 4, 5, 4, false},
        {-2147483646, -2147483646, 5, 4, false},
        {2147483647, 0, 5, 4, false},
        {0, 2147483647, 5, 4, false},
        {-2147483647 - 1, 0, 5, 4, false},
        {1023, 1023, 1024, 1024, true},
        {0, 0, 0, 0, false},
        {0, 0, -5, 4, false},
    };
    for (const Case& c : cases)
    {
        SeatData seat;
        seat.mStartingX = c.x;
        seat.mStartingY = c.y;
        EXPECT_EQ(c.onMap, seat.startLiesOnMap(c.sizeX, c.sizeY))
            << "(" << c.x << ", " << c.y << ") on " << c.sizeX << "x" << c.sizeY;
    }
}
