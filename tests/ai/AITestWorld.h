#ifndef BD_TEST_AI_AITESTWORLD_H
#define BD_TEST_AI_AITESTWORLD_H

// The shipped skirmish level started the way the server starts a game, with a computer
// keeper on every seat that the test asks for.

#include "../game/GameTestSupport.h"
#include "../network/LogCapture.h"
#include "../support/TestSupport.h"

#include "ai/AIManager.h"
#include "ai/KeeperAIType.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "utils/ConfigManager.h"
#include "utils/Random.h"
#include "TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace aitest
{
//! Loads a level (by default the shipped skirmish level) into a server map and starts it in
//! the server's order: a player per seat (id = seat id + 2), keepers for aiSeats, seat
//! set-up, teams, alliances, turn 0, the entities and the starting gold.
inline bool startSkirmish(GameMap& map, const std::vector<int32_t>& aiSeats, KeeperAIType type,
    const std::string& levelPath = std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level")
{
    if (!map.loadLevel(levelPath))
        return false;
    for (Seat* seat : map.getSeats())
    {
        // A seat that lets the players choose its faction gets the first one, as in the lobby.
        if (seat->getFaction() == "Choice" && ConfigManager::getSingletonPtr() != nullptr)
            seat->mFaction = ConfigManager::getSingleton().getFactions().front();
        if (seat->getId() == 0)
            continue;
        const bool isAI = std::find(aiSeats.begin(), aiSeats.end(), seat->getId()) != aiSeats.end();
        Player* player = new Player(&map, seat->getId() + 2);
        player->setNickname((isAI ? "Keeper AI " : "player") + std::to_string(seat->getId()));
        player->setIsHuman(!isAI);
        map.addPlayer(player);
        seat->setPlayer(player);
        if (isAI)
            map.assignAI(*player, type);
        seat->initTileKnowledge(&map, map.getMapSizeX(), map.getMapSizeY());
    }
    // The level's seats start with nothing researched, and only a library brings research:
    // they get the first-tier rooms and the worker spell, as a level's done list gives them.
    for (Seat* seat : map.getSeats())
    {
        if (seat->getId() == 0)
            continue;
        for (SkillType skill : {SkillType::roomTreasury, SkillType::roomDormitory, SkillType::roomHatchery,
                 SkillType::roomLibrary, SkillType::spellSummonWorker})
            seat->addSkill(skill);
    }
    for (Seat* seat : map.getSeats())
        seat->initSeat();
    map.initTeamIds();
    for (int32_t x = 0; x < map.getMapSizeX(); ++x)
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
            map.getTile(x, y)->setSeats(map.getSeats());
    for (Seat* a : map.getSeats())
        for (Seat* b : map.getSeats())
            if (a != b && a->isAlliedSeat(b))
                a->addAlliedSeat(b);
    map.setTurnNumber(0);
    map.setGamePaused(false);
    map.createAllEntities();
    for (Seat* seat : map.getSeats())
        if (seat->getPlayer() != nullptr && seat->mGold > 0)
            map.addGoldToSeat(seat->mGold, seat->getId());
    return true;
}

//! One server turn, in the server's order; the messages it queues are dropped.
inline void serverTurn(GameMap& map, BDServer& server)
{
    map.setTurnNumber(map.getTurnNumber() + 1);
    map.updateAnimations(1.0f / 1.4f);
    map.updateTilesForNewTurn(true);
    map.doTurn(1.0 / 1.4);
    map.doPlayerAITurn(1.0 / 1.4);
    map.fireRefreshEntities();
    map.processDeletionQueue();
    server.clearNotificationQueue();
}

class SkirmishWorld
{
public:
    //! Seats whose id is in aiSeats get a keeper of the type; the others a human player.
    SkirmishWorld(const std::vector<int32_t>& aiSeats, KeeperAIType type)
    {
        Random::setSeed(1234);
        boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
        mConfig = std::make_unique<ConfigManager>(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg",
            mDir.path() + "sounds/");
        mLoaded = startSkirmish(mMap, aiSeats, type);
    }

    ~SkirmishWorld() { mMap.clearAll(); }

    //! One server turn, in the server's order.
    void turn() { serverTurn(mMap, mServer); }

    networktest::LogCapture mLog;
    TestSupport::TempDir mDir;
    std::unique_ptr<ConfigManager> mConfig;
    GameTest::TestServer mServer;
    GameMap mMap{true, GameMapType::gameMap};
    bool mLoaded = false;
};
}

#endif // BD_TEST_AI_AITESTWORLD_H
