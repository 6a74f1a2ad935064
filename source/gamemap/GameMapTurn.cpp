// The server's game turn of GameMap, the console's mana bonus, and the client's new turn,
// animation step and pause.

#include "gamemap/GameMap.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/GameEntity.h"
#include "entities/MovableGameEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "rooms/Room.h"
#include "rooms/RoomPortal.h"
#include "spells/Spell.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <chrono>

// GameMap's lines carry the module "GameMap", whichever of its source files logs them.
#define BD_GAMEMAP_LOG(level, message) BD_LOG_AS("source/gamemap/GameMap.cpp", level, message)

namespace
{
void queueNotification(ServerNotification* notification)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

//! The seat kind of event line of a chat message.
constexpr int32_t EVENT_MESSAGE_SEAT = 1;

void sendChatServer(Player* player, const std::string& text)
{
    ServerNotification* notification = new ServerNotification(ServerNotificationType::chatServer, player);
    notification->mPacket << text << EVENT_MESSAGE_SEAT;
    queueNotification(notification);
}

struct GameConstants
{
    int64_t mTimePayDay = 300;
    uint32_t mMaxCreaturesPerSeatDefault = 10;
    uint32_t mMaxCreaturesPerSeatAbsolute = 30;
    double mMaxManaPerSeat = 250000.0;
};

//! The "[GameConfig]" values of the turn; their defaults when no configuration exists.
GameConstants gameConstants()
{
    GameConstants constants;
    if (const ConfigManager* config = ConfigManager::getSingletonPtr())
    {
        constants.mTimePayDay = config->getTimePayDay();
        constants.mMaxCreaturesPerSeatDefault = config->getMaxCreaturesPerSeatDefault();
        constants.mMaxCreaturesPerSeatAbsolute = config->getMaxCreaturesPerSeatAbsolute();
        constants.mMaxManaPerSeat = config->getMaxManaPerSeat();
    }
    return constants;
}
} // namespace

void GameMap::doTurn(double timeSinceLastTurn)
{
    BD_GAMEMAP_LOG(LogLevel::normal, "Computing turn " + Helper::toString(mTurnNumber)
        + ", timeSinceLastTurn=" + Helper::toStringWithPrecision(timeSinceLastTurn, 6));

    const int32_t numCallsToPathBefore = mNumCallsTo_path;
    const uint32_t miscUpkeepTime = doMiscUpkeep(timeSinceLastTurn);

    for (Seat* seat : mSeats)
    {
        if (seat->getPlayer() == nullptr)
            continue;
        seat->getPlayer()->upkeepPlayer(timeSinceLastTurn);
    }

    BD_GAMEMAP_LOG(LogLevel::normal, "During this turn there were "
        + Helper::toString(mNumCallsTo_path - numCallsToPathBefore)
        + " calls to GameMap::path(), miscUpkeepTime=" + Helper::toString(miscUpkeepTime));
}

uint32_t GameMap::doMiscUpkeep(double timeSinceLastTurn)
{
    const auto start = std::chrono::steady_clock::now();
    const GameConstants constants = gameConstants();
    const int32_t sizeX = getMapSizeX();
    const int32_t sizeY = getMapSizeY();

    // Pay day
    mTimePayDay = mTimePayDay + static_cast<float>(timeSinceLastTurn);
    if (mTimePayDay >= static_cast<float>(constants.mTimePayDay))
    {
        mTimePayDay = 0.0f;
        for (Player* player : mPlayers)
        {
            if (!player->getIsHuman() || player->getHasLost())
                continue;
            const bool hasFighter = std::any_of(mCreatures.begin(), mCreatures.end(), [player](const Creature* c) {
                return c->getSeat() == player->getSeat() && c->getDefinition() != nullptr
                    && !c->getDefinition()->isWorker();
            });
            if (hasFighter)
                sendChatServer(player, "It's pay day !");
        }
        for (Creature* creature : mCreatures)
            creature->increaseGoldFee();
    }

    // Goals and fighter limits
    for (Seat* seat : mSeats)
    {
        if (seat->getPlayer() == nullptr)
            continue;
        seat->checkAllCompletedGoals();
        if (seat->checkAllGoals() == 0 && seat->numFailedGoals() == 0)
            playerWon(seat);

        uint32_t limit = constants.mMaxCreaturesPerSeatDefault;
        for (Room* room : getRoomsByTypeAndSeat(RoomType::portal, seat))
            limit += static_cast<RoomPortal*>(room)->getCreatureLimitBonus();
        limit = std::min(limit, constants.mMaxCreaturesPerSeatAbsolute);
        seat->mNumCreaturesFightersMax = static_cast<int32_t>(limit);
        seat->mNumCreaturesFighters = 0;
        seat->mNumCreaturesWorkers = 0;
    }

    // Creature counts
    for (Creature* creature : mCreatures)
    {
        Seat* seat = creature->getSeat();
        if (seat == nullptr || !creature->isAlive())
            continue;
        if (creature->getDefinition() != nullptr && creature->getDefinition()->isWorker())
            ++seat->mNumCreaturesWorkers;
        else
            ++seat->mNumCreaturesFighters;
    }

    // Vision
    for (Seat* seat : mSeats)
        seat->clearTilesWithVision();
    // Only the tiles some seat saw: the others have nothing to clear.
    clearVisionOfSeenTiles();
    // Under the fog only claimed tiles give vision: on the server the claimed tiles are found
    // through their marks (the same tiles, in the same order as a walk of the rows).
    if (getIsFOWActivated() && isServerGameMap())
    {
        forEachMarkedTile(TileMark::claimed, [](Tile* tile) {
            if (tile->isClaimedOnServer())
                tile->computeVision();
        });
    }
    else
    {
        for (int32_t y = 0; y < sizeY; ++y)
            for (int32_t x = 0; x < sizeX; ++x)
                if (Tile* tile = getTile(x, y))
                    tile->computeVision();
    }
    for (Creature* creature : mCreatures)
        creature->computeVision();
    for (Spell* spell : mSpells)
        spell->computeVisibleTiles();

    // Tile messages
    for (Seat* seat : mSeats)
    {
        if (seat->isVisualDebugActive())
            seat->sendSeatVisualDebug();
    }
    for (Seat* seat : mSeats)
        seat->sendVisibleTiles();

    // Active objects: a copy, so that upkeep may add and remove active objects freely.
    const std::vector<GameEntity*> activeObjects = mActiveObjects;
    for (GameEntity* entity : activeObjects)
        entity->doUpkeep();

    // Mana and gold
    for (Seat* seat : mSeats)
    {
        Player* player = seat->getPlayer();
        if (player == nullptr)
            continue;
        seat->countRoomsByType();
        if (seat->getNbRooms(RoomType::dungeonTemple) == 0)
        {
            seat->mManaDelta = 0.0;
            player->notifyDefeat();
        }
        else
        {
            seat->mManaDelta = static_cast<double>(seat->mNumClaimedTiles) + 50.0;
            seat->mMana += seat->mManaDelta;
            if (seat->mMana > constants.mMaxManaPerSeat)
                seat->mMana = constants.mMaxManaPerSeat;
        }
        seat->mGold = 0;
        seat->mGoldMax = 0;
        for (Room* room : mRooms)
        {
            if (room->getSeat() != seat)
                continue;
            seat->mGold += room->getTotalGold();
            seat->mGoldMax += room->getTotalGoldStorage();
        }
    }

    // Claimed tiles
    for (Seat* seat : mSeats)
        seat->mNumClaimedTiles = 0;
    if (isServerGameMap())
    {
        forEachMarkedTile(TileMark::claimed, [](Tile* tile) {
            if (tile->isClaimedOnServer())
                ++tile->getSeat()->mNumClaimedTiles;
        });
    }
    else
    {
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
            {
                Tile* tile = getTile(x, y);
                if (tile == nullptr || !tile->isClaimed() || tile->getSeat() == nullptr)
                    continue;
                ++tile->getSeat()->mNumClaimedTiles;
            }
        }
    }

    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

bool GameMap::hasSeatWon(const Seat* seat) const
{
    return std::find(mWinnerSeats.begin(), mWinnerSeats.end(), seat) != mWinnerSeats.end();
}

void GameMap::playerWon(Seat* seat)
{
    if (seat == nullptr || hasSeatWon(seat))
        return;
    // A player is told one outcome: a lost game is not won afterwards, and a seat without a
    // dungeon temple is told its defeat in this very turn (a level without goals would
    // otherwise announce both at once).
    Player* seatPlayer = seat->getPlayer();
    if ((seatPlayer != nullptr && seatPlayer->getHasLost()) || numRoomsByTypeAndSeat(RoomType::dungeonTemple, seat) == 0)
        return;

    for (Player* player : mPlayers)
    {
        if (player->getSeat() != seat)
            continue;
        if (player->getIsHuman())
            sendChatServer(player, "You Won");
        break;
    }

    if (seatPlayer != nullptr && seatPlayer->getIsHuman())
    {
        ServerNotification* notification =
            new ServerNotification(ServerNotificationType::playRelativeSound, seatPlayer);
        notification->mPacket << std::string("Keeper/Victory");
        queueNotification(notification);
    }

    mWinnerSeats.push_back(seat);
}

void GameMap::updateTilesForNewTurn(bool isTurn)
{
    // An empty tile has no one to tell: the tiles holding entities, in the order of the rows.
    forEachMarkedTile(TileMark::holdsEntities, [isTurn](Tile* tile) {
        if (tile->numEntitiesInTile() != 0)
            tile->notifyEntitiesSeatsWithVision(isTurn ? 1u : 0u);
    });
}

void GameMap::addManaToSeat(int32_t mana, int32_t seatId)
{
    Seat* seat = getSeatById(seatId);
    if (seat == nullptr)
        return;
    seat->mMana += mana;
    const double maxMana = gameConstants().mMaxManaPerSeat;
    if (seat->mMana > maxMana)
        seat->mMana = maxMana;
}

void GameMap::setTurnNumber(int64_t turnNumber)
{
    mTurnNumber = turnNumber;
    if (mLocalPlayer != nullptr)
        mLocalPlayer->decreaseSpellCooldownTurns();
    for (GameEntity* entity : mGameEntityClientUpkeep)
        entity->clientUpkeep();
}

void GameMap::updateAnimations(float timeSinceLastFrame)
{
    if (mIsPaused || mTurnNumber < 1)
        return;
    for (MovableGameEntity* entity : mAnimatedObjects)
        entity->update(timeSinceLastFrame);
}

void GameMap::setGamePaused(bool gamePaused)
{
    mIsPaused = gamePaused;
    // The client's game clock stops with its map: pausing banks the running time, resuming
    // restarts it.
    if (mIsServerGameMap)
        return;
    if (BDClient* client = BDClient::getSingletonPtr())
    {
        if (gamePaused)
            client->pauseGameClock();
        else
            client->resumeGameClock();
    }
}
