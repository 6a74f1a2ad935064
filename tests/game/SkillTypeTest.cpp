/*
 * Checks the conversions of SkillType: to its key and display text, from a name, and through text
 * streams and packets, which both carry the number. Good values must come back unchanged, while
 * numbers outside the list must fail the read and leave the target as it was.
 */
#include "game/SkillType.h"
#include "network/BDPacket.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
TEST(SkillTypeTest, NamesOfSomeValues)
{
    struct Case
    {
        SkillType type;
        const char* key;
        const char* display;
    };
    const Case cases[] = {
        {SkillType::nullSkillType, "nullSkillType", "No Skill type"},
        {SkillType::roomArena, "roomArena", "The Arena Room"},
        {SkillType::roomTrainingHall, "roomTrainingHall", "The TrainingHall Room"},
        {SkillType::trapDoorWooden, "trapDoorWooden", "The Wooden Door"},
        {SkillType::spellCallToWar, "spellCallToWar", "The 'Call to War' Spell"},
        {SkillType::spellEyeEvil, "spellEyeEvil", "The 'Eye of evil' spell"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.key, skillTypeToString(c.type));
        EXPECT_EQ(c.display, skillTypeToPlayerString(c.type));
    }
    // Pins the number of the last skill, since numbers are what streams and packets carry.
    EXPECT_EQ(27, static_cast<int32_t>(SkillType::spellEyeEvil));
}

TEST(SkillTypeTest, UnknownValuesAndNames)
{
    EXPECT_EQ("Unknown enum value:28", skillTypeToString(static_cast<SkillType>(28)));
    EXPECT_EQ("Unknown enum value:-1", skillTypeToPlayerString(static_cast<SkillType>(-1)));
    // Name matching is case-sensitive. An unknown or empty name gives nullSkillType, the same
    // result as that type's own name, so a caller cannot tell the two apart.
    EXPECT_EQ(SkillType::nullSkillType, skillTypeFromString("roomarena"));
    EXPECT_EQ(SkillType::nullSkillType, skillTypeFromString(""));
    EXPECT_EQ(SkillType::nullSkillType, skillTypeFromString("nullSkillType"));
}

TEST(SkillTypeTest, EveryValueRoundTripsByNameStreamAndPacket)
{
    for (int32_t value = 0; value < NB_SKILL_TYPES; ++value)
    {
        SkillType type = static_cast<SkillType>(value);
        EXPECT_EQ(type, skillTypeFromString(skillTypeToString(type)));

        std::stringstream stream;
        stream << type;
        // The stream form is the number, not the name: roomArena would not appear in the text.
        EXPECT_EQ(std::to_string(value), stream.str());
        SkillType fromStream = SkillType::nullSkillType;
        ASSERT_TRUE(static_cast<bool>(stream >> fromStream));
        EXPECT_EQ(type, fromStream);

        BDPacket packet;
        packet << type;
        SkillType fromPacket = SkillType::nullSkillType;
        packet >> fromPacket;
        ASSERT_TRUE(static_cast<bool>(packet));
        EXPECT_EQ(type, fromPacket);
    }
}

// A number outside the list read from a level or a packet is refused, not stored.
TEST(SkillTypeTest, OutOfRangeNumbersAreRefused)
{
    // -1 and 28 lie just outside the valid range of 0 to 27, and 1000 lies far beyond it.
    for (int32_t value : {-1, 28, 1000})
    {
        std::stringstream stream(std::to_string(value) + " 5");
        // The target starts as a real skill, so a read that reset it to nullSkillType on failure
        // would be noticed.
        SkillType fromStream = SkillType::roomCasino;
        EXPECT_FALSE(static_cast<bool>(stream >> fromStream)) << value;
        EXPECT_EQ(SkillType::roomCasino, fromStream);

        BDPacket packet;
        // Further data follows the bad number, so the failure comes from its range and not from
        // reaching the end of the packet.
        packet << value << int32_t(5) << std::string("rest");
        SkillType fromPacket = SkillType::roomCasino;
        packet >> fromPacket;
        EXPECT_FALSE(static_cast<bool>(packet)) << value;
        EXPECT_EQ(SkillType::roomCasino, fromPacket);
    }
}
}
