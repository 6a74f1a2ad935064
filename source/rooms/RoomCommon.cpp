/*
 * Reads room settings with a fallback when no ConfigManager exists, sends event lines to human
 * players, and carries captives through a save. The captive helpers form a round trip: getCaptives
 * picks creatures by prison seat, exportCaptives writes their names, importCaptives reads the
 * names back, and restoreCaptives turns them into creatures once the game map holds these. No
 * state is kept here; between the last two steps the names wait in a vector of the caller.
 */
#include "rooms/RoomCommon.h"

#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "rooms/Room.h"
#include "utils/ConfigManager.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>

namespace
{
//! Chat line kind of creature events.
constexpr int32_t EVENT_MESSAGE_CREATURES = 2;
} // namespace

namespace RoomCommon
{
// Callers must cope with the fallback of 0. In the crypt, a rot time of 0 ends the rot at the
// first upkeep, since 1 < 0 is false.
int32_t roomConfigInt32(const std::string& key)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigInt32(key) : 0;
}

uint32_t roomConfigUInt32(const std::string& key)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigUInt32(key) : 0;
}

double roomConfigDouble(const std::string& key)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigDouble(key) : 0.0;
}

std::string roomConfigString(const std::string& key)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getRoomConfigString(key) : std::string();
}

// The fallback of 0 reads as a full seat in the crypt's check (nbLiving >= 0 holds), so no
// creature rises there without a config.
uint32_t maxCreaturesPerSeatAbsolute()
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getMaxCreaturesPerSeatAbsolute() : 0;
}

void sendCreatureChat(Seat* seat, const std::string& text)
{
    if (seat == nullptr)
        return;
    Player* player = seat->getPlayer();
    if (player == nullptr || !player->getIsHuman() || player->getHasLost())
        return;
    // Owned here until it is queued; without a server nobody takes it, so it is deleted below.
    ServerNotification* notification = new ServerNotification(ServerNotificationType::chatServer, player);
    notification->mPacket << text << EVENT_MESSAGE_CREATURES;
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

void holdInRoom(Creature* creature, Room& room)
{
    // Emptied first, or the older actions would still wait under the forced room use.
    creature->clearActionQueue();
    creature->pushAction(std::make_unique<CreatureActionUseRoom>(*creature, room, true));
}

std::string nameOf(const GameEntity* entity)
{
    return entity != nullptr ? entity->getName() : std::string("nullptr");
}

std::vector<Creature*> getCaptives(const std::vector<Tile*>& tiles, const Seat* seat)
{
    std::vector<Creature*> captives;
    if (seat == nullptr)
        return captives;
    for (Tile* tile : tiles)
    {
        for (GameEntity* entity : tile->getEntitiesInTile())
        {
            // The type must be checked before the cast, as a tile lists entities of other kinds
            // too.
            if (entity->getObjectType() != GameEntityType::creature)
                continue;
            Creature* creature = static_cast<Creature*>(entity);
            if (creature->getSeatPrison() == seat)
                captives.push_back(creature);
        }
    }
    return captives;
}

void restoreCaptives(Room& room, std::vector<std::string>& names, const char* sourcePath)
{
    GameMap* gameMap = room.getGameMap();
    for (const std::string& name : names)
    {
        Creature* creature = gameMap->getCreature(name);
        if (creature == nullptr)
        {
            // One unknown name is logged and skipped, so the captives after it are still held.
            BD_LOG_AS(sourcePath, LogLevel::critical, "creatureName=" + logText(name));
            continue;
        }
        holdInRoom(creature, room);
    }
    names.clear();
}

void exportCaptives(std::ostream& os, const std::vector<Creature*>& captives)
{
    // Two captives A and B give "2", tab, "A", tab, "B"; none gives "0". importCaptives splits at
    // whitespace, so a name must not contain any.
    os << captives.size();
    for (const Creature* creature : captives)
        os << "\t" << creature->getName();
    os << "\n";
}

bool importCaptives(std::istream& is, const Room& room, std::vector<std::string>& names, const char* sourcePath)
{
    // The stream must stand at the start of the captives line: after a bare >> the remainder of
    // the previous line would be taken instead, and reading the count would fail.
    std::string line;
    if (!std::getline(is, line))
    {
        BD_LOG_AS(sourcePath, LogLevel::critical, "is >> nbCaptives room=" + logText(room.getName()));
        return false;
    }
    std::istringstream captivesLine(line);
    uint32_t nbCaptives = 0;
    if (!(captivesLine >> nbCaptives))
    {
        BD_LOG_AS(sourcePath, LogLevel::critical, "is >> nbCaptives room=" + logText(room.getName()));
        return false;
    }
    // A count of 3 with two names fails on the third; the two already read stay in the vector.
    for (uint32_t i = 0; i < nbCaptives; ++i)
    {
        std::string name;
        if (!(captivesLine >> name))
        {
            BD_LOG_AS(sourcePath, LogLevel::critical, "is >> name room=" + logText(room.getName()));
            return false;
        }
        names.push_back(name);
    }
    return true;
}
} // namespace RoomCommon
