// The content tool is an executable of its own; its reader of the data files is compiled
// into this test.
#include "../../tools/content/Catalogue.cpp"

#include "TestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

namespace
{
TEST(ContentCatalogue, PlainNamesOnly)
{
    struct Case
    {
        const char* mName;
        bool mFolders;
        bool mPlain;
    };
    const Case cases[] = {{"Into the Barrows.ogg", false, true}, {"Creature_Delver.mesh", false, true},
        {"Default/Attack", true, true}, {"Default/Attack", false, false}, {"../escape.ogg", false, false},
        {"Default/../../x", true, false}, {"/abs.ogg", false, false}, {"a//b", true, false}, {"", false, false},
        {".", false, false}, {"dir/", true, false}, {"back\\slash", false, false}, {"semi;colon", false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.mPlain, isPlainName(c.mName, c.mFolders)) << c.mName;
}

TEST(ContentCatalogue, ReadsTheNamesAndDropsUnsafeOnes)
{
    TestSupport::TempDir dir;
    boost::filesystem::create_directories(dir.path() + "config");
    boost::filesystem::create_directories(dir.path() + "levels/skirmish");
    TestSupport::writeFile(dir.path() + "config/creatures.cfg",
        "[CreatureDefinitions]\n"
        "[Creature]\n Name Imp\n [Stats]\n MeshName Creature_Imp.mesh # the imp\n BedMeshName Bed_Imp\n"
        " SoundFamilyDie Default/Die\n SoundFamilySlap ../../Slap\n [/Stats]\n"
        " [CreatureSkills]\n MissileLaunch 4 1 5 0.1 1 Missile_Spark none 1.2 6 1.2 0 0 3 0.6\r\n [/CreatureSkills]\n"
        "[/Creature]\n"
        "[Creature]\n Name Evil\n [Stats]\n MeshName ../Creature_Evil.mesh\n [/Stats]\n[/Creature]\n"
        "[/CreatureDefinitions]\n");
    TestSupport::writeFile(dir.path() + "config/equipment.cfg",
        "[EquipmentDefinitions]\n[Equipment]\n Name Club\n [Stats]\n MeshName Weapon_Club.mesh\n [/Stats]\n"
        "[/Equipment]\n[/EquipmentDefinitions]\n");
    TestSupport::writeFile(dir.path() + "config/tilesets.cfg",
        "[goldFull]\n0000 Wall_Isolated.mesh Gold\t0\t0\t0\t0\n[/goldFull]\n"
        "0000 [oneOf]\n    Ground.mesh GoldGround\t0\t0\t90\t0\n[/oneOf]\n");
    TestSupport::writeFile(dir.path() + "config/global.cfg", "[GameConfig]\nMainMenuMusic\tMenu Tune.ogg  # menu\n[/GameConfig]\n");
    TestSupport::writeFile(dir.path() + "levels/skirmish/a.level",
        "[Info]\nMusic\tCalm.ogg\nFightMusic\t../../etc/passwd\n[/Info]\n");

    const DataNames names = readDataNames(dir.path());
    ASSERT_EQ(2u, names.mCreatures.size());
    EXPECT_EQ("Imp", names.mCreatures[0].mName);
    EXPECT_EQ("Creature_Imp.mesh", names.mCreatures[0].mMesh);
    EXPECT_EQ("Bed_Imp", names.mCreatures[0].mBedMesh);
    // A mesh name that would leave the output folder is dropped; the class stays.
    EXPECT_EQ("Evil", names.mCreatures[1].mName);
    EXPECT_TRUE(names.mCreatures[1].mMesh.empty());
    EXPECT_EQ((std::set<std::string>{"Default/Die"}), names.mCreatureSoundFamilies);
    EXPECT_EQ((std::set<std::string>{"Missile_Spark"}), names.mMissileMeshes);
    ASSERT_EQ(1u, names.mWeapons.size());
    EXPECT_EQ("Weapon_Club.mesh", names.mWeapons[0].mMesh);
    EXPECT_EQ((std::set<std::string>{"Ground.mesh", "Wall_Isolated.mesh"}), names.mTileMeshes);
    EXPECT_EQ((std::set<std::string>{"Gold", "GoldGround"}), names.mTileMaterials);
    EXPECT_EQ((std::set<std::string>{"Calm.ogg", "Menu Tune.ogg"}), names.mMusicTracks);
}

TEST(ContentCatalogue, MissingDataGivesNoNames)
{
    TestSupport::TempDir dir;
    const DataNames names = readDataNames(dir.path() + "none/");
    EXPECT_TRUE(names.mCreatures.empty());
    EXPECT_TRUE(names.mTileMeshes.empty());
    EXPECT_TRUE(names.mMusicTracks.empty());
}
}
