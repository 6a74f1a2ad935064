#ifndef BD_AIMANAGER_H
#define BD_AIMANAGER_H

#include "ai/KeeperAIType.h"

#include <vector>

class BaseAI;
class GameMap;
class Player;

//! Makes the computer keeper of a difficulty.
namespace AIFactory
{
//! A new keeper owned by the caller; null (and a CRITICAL line) for an unknown type.
BaseAI* createAI(GameMap& gameMap, Player& player, KeeperAIType type);
}

//! The computer keepers of one server map, run in the order they were assigned.
class AIManager
{
public:
    explicit AIManager(GameMap& gameMap) : mGameMap(gameMap) {}
    virtual ~AIManager();
    AIManager(const AIManager&) = delete;
    AIManager& operator=(const AIManager&) = delete;

    //! False (nothing kept) when no keeper of that type exists.
    bool assignAI(Player& player, KeeperAIType type);
    void clearAIList();
    //! Every keeper's turn in order; their results are ignored.
    bool doTurn(double timeSinceLastTurn);

    const std::vector<BaseAI*>& getAIList() const { return mAiList; }

private:
    GameMap& mGameMap;
    std::vector<BaseAI*> mAiList;
};

#endif // BD_AIMANAGER_H
