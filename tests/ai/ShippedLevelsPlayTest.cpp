// Every shipped level, skirmish and multiplayer, played by computer keepers on all its seats
// for a few hundred turns the way the server runs them: the level loads and plays without a
// WARNING or CRITICAL line, and every keeper's dungeon grows (its workers dig and claim).

#include "AITestWorld.h"

#include "entities/Creature.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <map>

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

std::vector<std::string> shippedLevels()
{
    std::vector<std::string> levels;
    for (const char* folder : {"levels/skirmish/", "levels/multiplayer/"})
        Helper::listFilesWithExtension(std::string(BD_DATA_DIR) + folder, levels, ".level");
    std::sort(levels.begin(), levels.end());
    return levels;
}
}

TEST(ShippedLevelsPlayTest, ComputerKeepersPlayEveryLevel)
{
    const std::vector<std::string> levels = shippedLevels();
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
