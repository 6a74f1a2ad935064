/*
 * Checks that weapon definitions survive reading, inheritance, writing as differences and sending
 * in packets. Blocks are parsed from text with a lookup that resolves a named base weapon, and the
 * fixture's axe is the one weapon that lookup knows. Problems are reported through critical log
 * lines, so the tests compare those lines along with the results.
 */
#include "entities/Weapon.h"
#include "network/BDPacket.h"

#include "../fixtures/defs/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace
{
class WeaponTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each stat has a different number, so two fields swapped while reading or copying would
        // show up.
        mAxe.reset(read("Name Axe [Stats] MeshName Weapon_Axe.mesh PhysicalDamage 7 MagicalDamage 1 "
                        "ElementDamage 2 PhysicalDefense 3 MagicalDefense 4 ElementDefense 5 [/Stats] [/Equipment]"));
        ASSERT_NE(nullptr, mAxe);
    }

    // The text begins after the opening [Equipment] tag. The caller owns the result, which is null
    // when the block is refused.
    Weapon* read(const std::string& block)
    {
        std::istringstream is(block);
        return Weapon::load(is, mLookup);
    }

    std::string diff(const Weapon* base, const Weapon& weapon)
    {
        std::ostringstream os;
        Weapon::writeWeaponDiff(base, &weapon, os, mLookup);
        return os.str();
    }

    LogCapture mLog;
    std::unique_ptr<Weapon> mAxe;
    // The lookup reads the fixture's axe at the time of each call, so resetting the axe makes its
    // name unknown from then on.
    WeaponLookup mLookup = [this](const std::string& name) -> const Weapon* {
        return mAxe != nullptr && mAxe->getName() == name ? mAxe.get() : nullptr;
    };
};
}

TEST_F(WeaponTest, BlocksAreReadWithInheritance)
{
    // The unknown key is skipped without an error, and stats that are not given stay at 0.
    std::unique_ptr<Weapon> plain(read("Name Stick [Stats] MeshName Weapon_Stick.mesh Unknown 3 [/Stats]"));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ("Stick", plain->getName());
    EXPECT_DOUBLE_EQ(0.0, plain->getPhysicalDamage());
    EXPECT_DOUBLE_EQ(0.0, plain->getElementDefense());

    // Only the damage is overridden, 7 to 5; mesh and defenses come from the axe.
    std::unique_ptr<Weapon> rusty(read("Name Rusty BaseDefinition Axe [Stats] PhysicalDamage 5 [/Equipment]"));
    ASSERT_NE(nullptr, rusty);
    EXPECT_EQ("Rusty", rusty->getName());
    EXPECT_EQ("Axe", rusty->getBaseDefinition());
    EXPECT_EQ("Weapon_Axe.mesh", rusty->getMeshName());
    EXPECT_DOUBLE_EQ(5.0, rusty->getPhysicalDamage());
    EXPECT_DOUBLE_EQ(4.0, rusty->getMagicalDefense());

    // A value before the base is overwritten by the copy.
    std::unique_ptr<Weapon> early(read("Name Early [Stats] PhysicalDamage 9 [/Stats] BaseDefinition Axe"));
    ASSERT_NE(nullptr, early);
    EXPECT_DOUBLE_EQ(7.0, early->getPhysicalDamage());
    EXPECT_TRUE(mLog.criticals().empty());
}

TEST_F(WeaponTest, BrokenBlocksAreReported)
{
    struct Case
    {
        const char* block;
        const char* critical;
    };
    // A weapon needs both a name and a mesh, and a named base must be found. Each case breaks one
    // of these and logs exactly one line.
    for (const Case& c : {Case{"Name Blunt [Stats] PhysicalDamage 3 [/Stats]", "name=Blunt, weapon mesh name="},
             Case{"[Stats] MeshName m.mesh [/Stats]", "name=, weapon mesh name=m.mesh"},
             Case{"Name A BaseDefinition Sword", "Couldn't find base class Sword"}})
    {
        SCOPED_TRACE(c.block);
        mLog.clear();
        std::unique_ptr<Weapon> weapon(read(c.block));
        EXPECT_EQ(nullptr, weapon);
        EXPECT_EQ((std::vector<std::string>{c.critical}), mLog.criticals());
    }
}

TEST_F(WeaponTest, DiffWriterAndPacketsKeepTheWeapon)
{
    Weapon levelVersion(*mAxe);
    std::istringstream change("[Stats] MagicalDefense 4.5 [/Stats]");
    ASSERT_TRUE(Weapon::update(&levelVersion, change, mLookup));
    std::string text = diff(mAxe.get(), levelVersion);
    // Only the stat that differs from the base is written, here 4 changed to 4.5, together with
    // the name.
    EXPECT_EQ("[Equipment]\n    Name\tAxe\n    [Stats]\n    MagicalDefense\t4.5\n    [/Stats]\n[/Equipment]\n", text);

    // Read back onto a copy of the global weapon: the level's version again.
    Weapon readBack(*mAxe);
    // The first line, the [Equipment] tag, is cut off because the reader starts inside the block.
    std::istringstream is(text.substr(text.find('\n')));
    ASSERT_TRUE(Weapon::update(&readBack, is, mLookup));
    EXPECT_EQ(levelVersion, readBack);

    // Without a base every line is written.
    std::string full = diff(nullptr, *mAxe);
    for (const char* key : {"MeshName\tWeapon_Axe.mesh", "PhysicalDamage\t7", "ElementDefense\t5"})
        EXPECT_NE(std::string::npos, full.find(key)) << key;

    // A named base that is unknown: logged, every line written.
    std::unique_ptr<Weapon> rusty(read("Name Rusty BaseDefinition Axe [Stats] PhysicalDamage 5 [/Stats]"));
    // The axe goes away only after the rusty one has copied its stats, so the inherited defense of
    // 4 can still be written.
    mAxe.reset();
    mLog.clear();
    std::string orphan = diff(nullptr, *rusty);
    EXPECT_EQ((std::vector<std::string>{"BaseDefinition=Axe"}), mLog.criticals());
    EXPECT_NE(std::string::npos, orphan.find("    BaseDefinition\tAxe\n"));
    EXPECT_NE(std::string::npos, orphan.find("MagicalDefense\t4"));

    BDPacket packet;
    Weapon::exportToPacket(packet, *rusty);
    Weapon received;
    Weapon::importFromPacket(packet, received);
    EXPECT_TRUE(static_cast<bool>(packet));
    EXPECT_EQ(*rusty, received);

    // A packet cut short names the first field that failed, and every one after it.
    BDPacket cut;
    // Name, base, mesh and physical damage fit in, which leaves five stats unread. Once one read
    // fails the packet stays failed, so each of the five logs its own line.
    cut << std::string("Rusty") << std::string("Axe") << std::string("m.mesh") << 1.0;
    Weapon partial;
    mLog.clear();
    Weapon::importFromPacket(cut, partial);
    EXPECT_FALSE(static_cast<bool>(cut));
    ASSERT_EQ(5u, mLog.criticals().size());
    EXPECT_EQ("is >> weapon->mMagicalDamage", mLog.criticals().front());
    EXPECT_EQ("is >> weapon->mElementDefense", mLog.criticals().back());
}
