#ifndef BD_MAPOBJECTSTESTSUPPORT_H
#define BD_MAPOBJECTSTESTSUPPORT_H

// Shared set-up of the map-object tests: a captured log, a small map of dug ground with
// seats, and a target entity that records the damage it takes.

#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "utils/LogManager.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mapobjects
{
struct LogLine
{
    int32_t level;
    std::string module;
    std::string message;
};

class CaptureSink : public LogSink
{
public:
    explicit CaptureSink(std::vector<LogLine>& lines) : mLines(lines) {}
    void write(int32_t level, const std::string& module, const std::string& /*timestamp*/,
        const std::string& /*fileName*/, int32_t /*line*/, const std::string& message) override
    {
        mLines.push_back({level, module, message});
    }

private:
    std::vector<LogLine>& mLines;
};

//! A log that keeps every line for the test to look at.
class CapturedLog
{
public:
    CapturedLog() : mLogManager(new LogManager())
    {
        mLogManager->setLevel(LogLevel::trivial);
        mLogManager->addSink(std::make_unique<CaptureSink>(mLines));
    }
    ~CapturedLog() { delete mLogManager; }

    const std::vector<LogLine>& lines() const { return mLines; }
    void clear() { mLines.clear(); }
    //! Whether a line holds the text (anywhere in it).
    bool has(const std::string& text) const
    {
        for (const LogLine& line : mLines)
            if (line.message.find(text) != std::string::npos)
                return true;
        return false;
    }
    //! The critical lines, in order.
    std::vector<std::string> critical() const
    {
        std::vector<std::string> out;
        for (const LogLine& line : mLines)
            if (line.level == static_cast<int32_t>(LogLevel::critical))
                out.push_back(line.message);
        return out;
    }

private:
    LogManager* mLogManager;
    std::vector<LogLine> mLines;
};

//! A map object that counts the damage it takes.
class DamageTarget : public RenderedMovableEntity
{
public:
    explicit DamageTarget(GameMap* gameMap) :
        RenderedMovableEntity(gameMap, "Target", "Target", 0.0f, false, 1.0f)
    {
    }
    GameEntityType getObjectType() const override { return GameEntityType::buildingObject; }
    double takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage,
        double magicalDamage, double elementDamage, Tile* /*tile*/, bool ko) override
    {
        ++mHits;
        mLastAttacker = attacker;
        mPhysical += physicalDamage;
        mMagical += magicalDamage;
        mElement += elementDamage;
        mAbsolute += absoluteDamage;
        mLastKo = ko;
        return physicalDamage + magicalDamage + elementDamage;
    }

    int mHits = 0;
    GameEntity* mLastAttacker = nullptr;
    double mPhysical = 0.0;
    double mMagical = 0.0;
    double mElement = 0.0;
    double mAbsolute = 0.0;
    bool mLastKo = false;
};

//! A map of width x height ground tiles (dug dirt) with two seats, on the server side or
//! on a client.
class MapFixture : public ::testing::Test
{
protected:
    void makeMap(bool server, int32_t width = 10, int32_t height = 10)
    {
        Random::setSeed(1234);
        mGameMap = std::make_unique<GameMap>(server, GameMapType::gameMap);
        ASSERT_TRUE(mGameMap->createNewMap(width, height));
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y)
                tile(x, y)->setFullness(0.0);
        mLog.clear();
    }

    Tile* tile(int32_t x, int32_t y) { return mGameMap->getTile(x, y); }

    //! A seat of the map with that id, on a team of its own.
    Seat* addSeat(int32_t id)
    {
        Seat* seat = new Seat(mGameMap.get());
        seat->mId = id;
        seat->mTeamId = id;
        seat->mAvailableTeamIds.push_back(id);
        EXPECT_TRUE(mGameMap->addSeat(seat));
        return seat;
    }

    void makeWall(int32_t x, int32_t y) { tile(x, y)->setFullness(100.0); }

    //! Entities queued for deletion by the map (the map deletes them itself).
    bool isQueued(const GameEntity* entity) const
    {
        for (const GameEntity* e : mGameMap->getEntitiesToDelete())
            if (e == entity)
                return true;
        return false;
    }

    bool isActive(const GameEntity* entity) const
    {
        for (const GameEntity* e : mGameMap->getActiveObjects())
            if (e == entity)
                return true;
        return false;
    }

    CapturedLog mLog;
    std::unique_ptr<GameMap> mGameMap;
};
}

#endif // BD_MAPOBJECTSTESTSUPPORT_H
