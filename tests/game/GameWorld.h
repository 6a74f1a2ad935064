#ifndef BD_GAMEWORLD_H
#define BD_GAMEWORLD_H

// A small server map with seats and players for the seat and player tests, and an entity
// that a keeper can hold.

#include "GameTestSupport.h"

#include "entities/GameEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"

#include <OgreVector.h>

namespace GameTest
{
//! An entity for the keeper hand: it accepts or refuses a pick-up and records its drop.
class HandEntity : public GameEntity
{
public:
    HandEntity(GameMap* gameMap, const std::string& name, bool pickable = true) :
        GameEntity(gameMap, name), mPickable(pickable)
    {
    }

    GameEntityType getObjectType() const override { return GameEntityType::persistentObject; }
    bool tryPickup(Seat*) override { return mPickable; }
    void pickup() override { mPickedUp = true; }
    bool tryDrop(Seat*, Tile*) override { return true; }
    void drop(const Ogre::Vector3& v) override { mDroppedAt = v; ++mDrops; }
    void doUpkeep() override {}
    std::vector<Tile*> getCoveredTiles() override { return {}; }
    Tile* getCoveredTile(int32_t) override { return nullptr; }
    uint32_t numCoveredTiles() const override { return 0; }
    double getHP(Tile*) const override { return 0.0; }
    double takeDamage(GameEntity*, double, double, double, double, Tile*, bool) override { return 0.0; }
    void addToGameMap(GameMap*) override {}
    void removeFromGameMap(GameMap*) override {}
    void fireAddEntity(Seat*, bool, EntityNotificationReason) override {}
    void fireRemoveEntity(Seat*, EntityNotificationReason) override {}

    bool mPickable;
    bool mPickedUp = false;
    int mDrops = 0;
    Ogre::Vector3 mDroppedAt = Ogre::Vector3::ZERO;
};

//! A server map of the given size with the listed seats (id, team), each with a human player
//! whose id is the seat id; the seats of one team are made allies.
class World
{
public:
    World(int32_t width, int32_t height, const std::vector<std::pair<int32_t, int32_t>>& seats) :
        mMap(true, GameMapType::gameMap)
    {
        mMap.createNewMap(width, height);
        for (const auto& idTeam : seats)
        {
            Seat* seat = new Seat(&mMap);
            seat->mId = idTeam.first;
            seat->mAvailableTeamIds.push_back(idTeam.second);
            seat->mTeamId = idTeam.second;
            mMap.addSeat(seat);
            Player* player = new Player(&mMap, idTeam.first);
            player->setNickname("player" + std::to_string(idTeam.first));
            player->setIsHuman(true);
            mMap.addPlayer(player);
            seat->setPlayer(player);
        }
        for (Seat* a : mMap.getSeats())
        {
            for (Seat* b : mMap.getSeats())
            {
                if (a != b && a->isAlliedSeat(b))
                    a->addAlliedSeat(b);
            }
        }
        for (int32_t x = 0; x < width; ++x)
        {
            for (int32_t y = 0; y < height; ++y)
                mMap.getTile(x, y)->setSeats(mMap.getSeats());
        }
    }

    //! The chat lines queued for a player: text and kind.
    std::vector<std::pair<std::string, int32_t>> chats(const Player* player) const
    {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const ServerNotification* notification : mServer.queued(ServerNotificationType::chatServer))
        {
            if (notification->mTargetPlayer != player)
                continue;
            BDPacket packet = bodyOf(*notification);
            std::string text;
            int32_t kind = -1;
            packet >> text >> kind;
            out.emplace_back(text, kind);
        }
        return out;
    }

    //! How many messages of a type are queued for a player.
    size_t count(ServerNotificationType type, const Player* player) const
    {
        size_t n = 0;
        for (const ServerNotification* notification : mServer.queued(type))
            n += notification->mTargetPlayer == player ? 1 : 0;
        return n;
    }

    void clearQueue() { mServer.clearNotificationQueue(); }

    Seat* seat(int32_t id) { return mMap.getSeatById(id); }
    Player* player(int32_t id) { return seat(id)->getPlayer(); }
    Tile* tile(int32_t x, int32_t y) { return mMap.getTile(x, y); }

    TestServer mServer;
    GameMap mMap;
};
}

#endif // BD_GAMEWORLD_H
