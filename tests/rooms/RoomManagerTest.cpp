/*
 * Checks the static room registry that leads from a room type number to its factory, through the
 * calls that depend on it: building, costs, names, request texts and loading from a level line.
 * Failed look-ups are observed from two sides, the neutral value handed back and the critical
 * lines gathered by the log capture of the fixture. Where a later step must produce a line of its
 * own, the log is cleared first so that older lines cannot satisfy the check.
 */
#include "RoomTestSupport.h"

#include <sstream>

using namespace roomtest;

namespace
{
class RoomManagerTest : public ::testing::Test
{
protected:
    bool criticalLogged(const std::string& text) const
    {
        std::vector<std::string> lines = mLog.critical();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    LogCapture mLog;
};
}

TEST_F(RoomManagerTest, TypeOutsideTheTableGivesDefaultsWithOneLinePerLookUp)
{
    // The logged factories.size=17 means that valid indexes run from 0 to 16, so 17 is the first
    // value past the end.
    const RoomType bad = static_cast<RoomType>(17);
    GameMap map(true, GameMapType::gameMap);
    BDPacket packet;
    EXPECT_FALSE(RoomManager::buildRoom(&map, bad, nullptr, packet));
    EXPECT_FALSE(RoomManager::buildRoomEditor(&map, bad, packet));
    EXPECT_FALSE(RoomManager::buildRoomOnTiles(&map, bad, nullptr, {}, true));
    EXPECT_EQ(0, RoomManager::costPerTile(bad));
    EXPECT_EQ("", RoomManager::getRoomNameFromRoomType(bad));
    EXPECT_EQ("", RoomManager::getRoomReadableName(bad));
    std::istringstream level("17\tname\t1\t0\n");
    EXPECT_EQ(nullptr, RoomManager::getRoomFromStream(&map, level));

    std::vector<std::string> lines = mLog.critical();
    // Seven look-ups were made above: three builds, the cost, two names and the level line, whose
    // leading 17 is read as the type.
    EXPECT_EQ(7u, lines.size());
    for (const std::string& line : lines)
        EXPECT_EQ("type=17, factories.size=17", line);

    // The empty entry 0 is never called through.
    mLog.clear();
    EXPECT_EQ(0, RoomManager::costPerTile(RoomType::nullRoomType));
    EXPECT_TRUE(criticalLogged("type=0, factories.size=17"));
}

TEST_F(RoomManagerTest, LevelLineNotStartingWithANumberGivesNoRoomAndNoLine)
{
    GameMap map(true, GameMapType::gameMap);
    std::istringstream level("Dormitory\tname\t1\t0\n");
    EXPECT_EQ(nullptr, RoomManager::getRoomFromStream(&map, level));
    EXPECT_TRUE(mLog.critical().empty());
}

TEST_F(RoomManagerTest, NamesOfTheBridgeKindsAndLookUpByName)
{
    EXPECT_EQ("StoneBridge", RoomManager::getRoomNameFromRoomType(RoomType::bridgeStone));
    EXPECT_EQ("Wooden Bridge room", RoomManager::getRoomReadableName(RoomType::bridgeWooden));
    EXPECT_EQ(RoomType::bridgeWooden, RoomManager::getRoomTypeFromRoomName("WoodenBridge"));
    EXPECT_TRUE(mLog.critical().empty());

    // Names match with regard to case, so a lower-case w finds nothing and yields nullRoomType.
    EXPECT_EQ(RoomType::nullRoomType, RoomManager::getRoomTypeFromRoomName("woodenBridge"));
    EXPECT_TRUE(criticalLogged("Cannot find Room name=woodenBridge"));
}

TEST_F(RoomManagerTest, RegisteringReplacesSilentlyAndUnregisteringKeepsTheOtherIndexes)
{
    const RoomFactory* stone = RoomManager::getFactory(RoomType::bridgeStone);
    const RoomFactory* wooden = RoomManager::getFactory(RoomType::bridgeWooden);
    ASSERT_NE(nullptr, stone);
    ASSERT_NE(nullptr, wooden);
    {
        ScopedTestFactory replacement(RoomType::bridgeWooden, 42);
        EXPECT_EQ(42, RoomManager::costPerTile(RoomType::bridgeWooden));
        EXPECT_TRUE(mLog.critical().empty());

        // Only the slot of the given factory is emptied; the stone bridge keeps its index, so a
        // look-up by number still hits the right factory.
        RoomManager::unregisterFactory(&replacement.mFactory);
        EXPECT_EQ(stone, RoomManager::getFactory(RoomType::bridgeStone));
        mLog.clear();
        EXPECT_EQ(nullptr, RoomManager::getFactory(RoomType::bridgeWooden));
        EXPECT_TRUE(criticalLogged("type=12, factories.size=17"));

        mLog.clear();
        RoomManager::unregisterFactory(&replacement.mFactory);
        EXPECT_TRUE(criticalLogged("Trying to unregister unknown factory=WoodenBridge"));
    }
    // Leaving the block ends the replacement, and the wooden factory found at the start must be
    // back in its slot.
    EXPECT_EQ(wooden, RoomManager::getFactory(RoomType::bridgeWooden));
}

TEST_F(RoomManagerTest, TextsAndRequests)
{
    EXPECT_EQ("Build Wooden Bridge room [300 gold]", RoomManager::formatBuildRoom(RoomType::bridgeWooden, 300));
    EXPECT_EQ("retrieve -5 gold", RoomManager::formatSellRoom(-5));

    std::unique_ptr<ClientNotification> notif(RoomManager::createRoomClientNotificationEditor(RoomType::bridgeStone));
    int32_t type = 0;
    uint32_t kind = 0;
    ASSERT_TRUE(notif->mPacket >> type >> kind);
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::editorAskBuildRoom), type);
    EXPECT_EQ(13u, kind);
}

TEST_F(RoomManagerTest, RoomTypeStreamsAsItsNumber)
{
    std::ostringstream os;
    os << RoomType::torture;
    EXPECT_EQ("16", os.str());
    EXPECT_EQ("9", toString(RoomType::crypt));

    RoomType type = RoomType::dormitory;
    std::istringstream bad("x");
    EXPECT_FALSE(bad >> type);
    // A failed read must leave the variable as it was. The 99 below is accepted: reading asks just
    // for a number, and the range is checked at look-up.
    EXPECT_EQ(RoomType::dormitory, type);
    std::istringstream good("99");
    EXPECT_TRUE(good >> type);
    EXPECT_EQ(99u, static_cast<uint32_t>(type));
}
