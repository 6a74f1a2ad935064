/*
 * Creates computer keepers by difficulty, keeps them in a list and runs a turn of each per call.
 * GameMap's functions forward to a manager made on first use. The list owns its raw pointers:
 * clearing deletes them, and the destructor clears too.
 */
#include "ai/AIManager.h"

#include "ai/BaseAI.h"
#include "ai/KeeperAI.h"
#include "game/Player.h"
#include "gamemap/GameMap.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

namespace AIFactory
{
BaseAI* createAI(GameMap& gameMap, Player& player, KeeperAIType type)
{
    switch (type)
    {
        // The numbers are min and max pairs for the countdowns of defence, fleeing and room
        // building: an easy keeper waits 30 to 50 turns between defences, a normal one 0 to 5.
        case KeeperAIType::easy:
            return new KeeperAI(gameMap, player, 30, 50, 30, 50, 60, 80);
        case KeeperAIType::normal:
            return new KeeperAI(gameMap, player, 0, 5, 0, 5, 30, 50);
    }
    // Reached only for a value outside the cases; the null makes assignAI keep nothing.
    BD_LOG_ERR("Asked wrong AI type=" + KeeperAITypes::toString(type));
    return nullptr;
}
}

AIManager::~AIManager()
{
    clearAIList();
}

bool AIManager::assignAI(Player& player, KeeperAIType type)
{
    BaseAI* ai = AIFactory::createAI(mGameMap, player, type);
    if (ai == nullptr)
        return false;
    mAiList.push_back(ai);
    return true;
}

void AIManager::clearAIList()
{
    for (BaseAI* ai : mAiList)
        delete ai;
    mAiList.clear();
}

bool AIManager::doTurn(double timeSinceLastTurn)
{
    for (BaseAI* ai : mAiList)
        ai->doTurn(timeSinceLastTurn);
    return true;
}

// The map's side of its computer keepers (the manager is made on first use). Its lines
// carry the map's module name.

AIManager& GameMap::getAIManager()
{
    if (!mAiManager)
        mAiManager.reset(new AIManager(*this));
    return *mAiManager;
}

bool GameMap::assignAI(Player& player, KeeperAIType type)
{
    if (getAIManager().assignAI(player, type))
    {
        BD_LOG_AS("gamemap/GameMap.cpp", LogLevel::normal,
            "Assign AI: " + KeeperAITypes::toString(type) + ", to player: " + logText(player.getNickname()));
        return true;
    }
    BD_LOG_AS("gamemap/GameMap.cpp", LogLevel::normal,
        "Couldn't assign AI: " + KeeperAITypes::toString(type) + ", to player: " + logText(player.getNickname()));
    return false;
}

bool GameMap::doPlayerAITurn(double timeSinceLastTurn)
{
    return getAIManager().doTurn(timeSinceLastTurn);
}

void GameMap::clearAIList()
{
    // Clearing must not create a manager, so a missing one stays missing.
    if (mAiManager)
        mAiManager->clearAIList();
}
