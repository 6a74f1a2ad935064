// Every shipped level, skirmish and multiplayer, played by computer keepers on all its seats
// for a few hundred turns the way the server runs them: the level loads and plays without a
// WARNING or CRITICAL line, and every keeper's dungeon grows (its workers dig and claim).
// Every level starts with the keepers' dungeons apart.

#include "AITestWorld.h"
#include "GameData.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "utils/LogManager.h"

#include <map>
#include <utility>
#include <vector>

namespace
{
//! Keeps the WARNING and CRITICAL lines only (a long game logs a great deal below them).
class WarningCapture
{
public:
    WarningCapture()
    {
        mLogManager.addSink(std::make_unique<Sink>(mLines));
        mLogManager.setLevel(LogLevel::warning);
    }
    const std::vector<std::string>& lines() const { return mLines; }

private:
    class Sink : public LogSink
    {
    public:
        explicit Sink(std::vector<std::string>& lines) : mLines(lines) {}
        void write(int32_t level, const std::string& module, const std::string&, const std::string&, int32_t,
            const std::string& message) override
        {
            if (level >= static_cast<int32_t>(LogLevel::warning) && mLines.size() < 20)
                mLines.push_back(module + ": " + message);
        }

    private:
        std::vector<std::string>& mLines;
    };

    std::vector<std::string> mLines;
    LogManager mLogManager;
};

//! A walker of a creature kind: its ground, water and lava speeds on bare terrain.
class KindWalker : public GameMap::PathMover
{
public:
    KindWalker(const CreatureDefinition& kind, Seat* seat) : mKind(kind), mSeat(seat) {}
    double getGroundSpeed() const override { return mKind.getMoveSpeedGround(); }
    double getWaterSpeed() const override { return mKind.getMoveSpeedWater(); }
    double getLavaSpeed() const override { return mKind.getMoveSpeedLava(); }
    bool isWorker() const override { return mKind.isWorker(); }
    Seat* getSeat() const override { return mSeat; }
    double getMoveSpeedOnTile(Tile* tile) const override
    {
        return tile->getCreatureSpeedDefault(getGroundSpeed(), getWaterSpeed(), getLavaSpeed());
    }

private:
    const CreatureDefinition& mKind;
    Seat* mSeat;
};

//! A floor tile of the seat's dungeon that no building covers (null when there is none).
Tile* dungeonFloor(GameMap& map, const Seat* seat)
{
    for (int32_t x = 0; x < map.getMapSizeX(); ++x)
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
        {
            Tile* tile = map.getTile(x, y);
            if (tile->getFullness() == 0.0 && tile->isClaimed() && tile->getSeat() == seat
                && tile->getCoveringBuilding() == nullptr)
                return tile;
        }
    return nullptr;
}

std::map<int32_t, uint32_t> claimedTilesBySeat(const GameMap& map)
{
    std::map<int32_t, uint32_t> claimed;
    for (int32_t x = 0; x < map.getMapSizeX(); ++x)
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
        {
            const Tile* tile = map.getTile(x, y);
            if (tile->isClaimed() && tile->getSeat() != nullptr)
                ++claimed[tile->getSeat()->getId()];
        }
    return claimed;
}

}

TEST(ShippedLevelsPlayTest, ComputerKeepersPlayEveryLevel)
{
    const std::vector<std::string> levels = TestSupport::shippedLevels();
    // Four skirmish and three multiplayer levels at least, one of them 256 x 256.
    ASSERT_GE(levels.size(), 7u);
    bool sawLargeLevel = false;

    for (const std::string& level : levels)
    {
        SCOPED_TRACE(level);
        WarningCapture log;
        Random::setSeed(1234);
        TestSupport::TempDir dir;
        boost::filesystem::create_directories(dir.path() + "sounds/Relative/Default");
        ConfigManager config(std::string(BD_DATA_DIR) + "config/", dir.path() + "config.cfg", dir.path() + "sounds/");
        GameTest::TestServer server;
        GameMap map(true, GameMapType::gameMap);

        std::vector<int32_t> aiSeats;
        for (int32_t id = 1; id <= 8; ++id)
            aiSeats.push_back(id);
        ASSERT_TRUE(aitest::startSkirmish(map, aiSeats, KeeperAIType::normal, level));
        sawLargeLevel |= map.getMapSizeX() == 256 && map.getMapSizeY() == 256;
        const std::map<int32_t, uint32_t> claimedBefore = claimedTilesBySeat(map);

        for (int32_t turn = 1; turn <= 200; ++turn)
            aitest::serverTurn(map, server);

        const std::map<int32_t, uint32_t> claimedAfter = claimedTilesBySeat(map);
        for (const Seat* seat : map.getSeats())
        {
            if (seat->getId() == 0)
                continue;
            EXPECT_GT(claimedAfter.count(seat->getId()) ? claimedAfter.at(seat->getId()) : 0u,
                claimedBefore.count(seat->getId()) ? claimedBefore.at(seat->getId()) : 0u)
                << "seat " << seat->getId();
        }
        EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
        map.clearAll();
    }
    EXPECT_TRUE(sawLargeLevel);
}


// No creature kind, whether it walks on ground only or also over water or lava, can go from
// one keeper's dungeon into another's before a wall between them is dug. (A lake that touched
// two dungeons sent the first fighters of one keeper, walkers over water, into the other's
// dungeon a few seconds into the game.)
TEST(ShippedLevelsPlayTest, EveryLevelStartsWithTheKeepersDungeonsApart)
{
    for (const std::string& level : TestSupport::shippedLevels())
    {
        SCOPED_TRACE(level);
        WarningCapture log;
        TestSupport::TempDir dir;
        boost::filesystem::create_directories(dir.path() + "sounds/Relative/Default");
        ConfigManager config(std::string(BD_DATA_DIR) + "config/", dir.path() + "config.cfg", dir.path() + "sounds/");
        GameMap map(true, GameMapType::gameMap);
        ASSERT_TRUE(aitest::startSkirmish(map, {}, KeeperAIType::normal, level));
        ASSERT_TRUE(map.isFloodFillEnabled());

        std::vector<std::pair<Seat*, Tile*>> dungeons;
        for (Seat* seat : map.getSeats())
            if (seat->getId() != 0)
                dungeons.emplace_back(seat, dungeonFloor(map, seat));
        ASSERT_GE(dungeons.size(), 2u);
        for (const auto& from : dungeons)
        {
            ASSERT_NE(nullptr, from.second) << "seat " << from.first->getId();
            for (const auto& kind : config.getCreatureDefinitions())
            {
                const KindWalker walker(*kind.second, from.first);
                for (const auto& to : dungeons)
                    EXPECT_EQ(from.first == to.first, map.pathExists(&walker, from.second, to.second))
                        << kind.first << " from seat " << from.first->getId() << " to seat " << to.first->getId();
            }
        }
        map.clearAll();
    }
}
