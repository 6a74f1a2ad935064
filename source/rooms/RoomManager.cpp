#include "rooms/RoomManager.h"

#include "network/ClientNotification.h"
#include "rooms/Room.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <istream>

namespace
{
//! Created on first use, so that it exists whatever order the kinds' files register in.
std::vector<const RoomFactory*>& factories()
{
    static std::vector<const RoomFactory*> table(NB_ROOM_TYPES, nullptr);
    return table;
}

void logOutOfTable(RoomType type)
{
    BD_LOG_ERR("type=" + Helper::toString(static_cast<uint32_t>(type)) + ", factories.size="
               + Helper::toString(static_cast<uint32_t>(factories().size())));
}
}

// ---- RoomSelection ----

RoomSelection::RoomSelection() = default;
RoomSelection::~RoomSelection() = default;
RoomSelection::RoomSelection(RoomSelection&&) noexcept = default;
RoomSelection& RoomSelection::operator=(RoomSelection&&) noexcept = default;

void RoomSelection::selectRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    mSelect = Select::rectangle;
    mX1 = x1;
    mY1 = y1;
    mX2 = x2;
    mY2 = y2;
    mTiles.clear();
}

void RoomSelection::selectList(const std::vector<Tile*>& tiles)
{
    mSelect = Select::list;
    mTiles = tiles;
}

void RoomSelection::clearSelection()
{
    mSelect = Select::clear;
    mTiles.clear();
}

void RoomSelection::showText(const std::string& text, bool red)
{
    mHasText = true;
    mText = text;
    mTextRed = red;
}

// ---- the table ----

void RoomManager::registerFactory(const RoomFactory* factory)
{
    RoomType type = factory->getRoomType();
    uint32_t index = static_cast<uint32_t>(type);
    std::vector<const RoomFactory*>& table = factories();
    if (index >= table.size())
    {
        logOutOfTable(type);
        return;
    }
    table[index] = factory;
}

void RoomManager::unregisterFactory(const RoomFactory* factory)
{
    // The entry is emptied in place: moving the later entries down would leave every
    // later kind at the wrong index.
    std::vector<const RoomFactory*>& table = factories();
    for (const RoomFactory*& entry : table)
    {
        if (entry == factory)
        {
            entry = nullptr;
            return;
        }
    }
    BD_LOG_ERR("Trying to unregister unknown factory=" + factory->getName());
}

const RoomFactory* RoomManager::getFactory(RoomType type)
{
    uint32_t index = static_cast<uint32_t>(type);
    std::vector<const RoomFactory*>& table = factories();
    if (index >= table.size() || table[index] == nullptr)
    {
        logOutOfTable(type);
        return nullptr;
    }
    return table[index];
}

const std::string& RoomManager::emptyName()
{
    static const std::string empty;
    return empty;
}

void RoomManager::checkBuildRoom(GameMap* gameMap, RoomType type, const RoomInputState& input,
                                 RoomSelection& selection)
{
    if (const RoomFactory* factory = getFactory(type))
        factory->checkBuildRoom(gameMap, input, selection);
}

void RoomManager::checkBuildRoomEditor(GameMap* gameMap, RoomType type, const RoomInputState& input,
                                       RoomSelection& selection)
{
    if (const RoomFactory* factory = getFactory(type))
        factory->checkBuildRoomEditor(gameMap, input, selection);
}

bool RoomManager::buildRoom(GameMap* gameMap, RoomType type, Player* player, BDPacket& packet)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildRoom(gameMap, player, packet);
}

bool RoomManager::buildRoomEditor(GameMap* gameMap, RoomType type, BDPacket& packet)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildRoomEditor(gameMap, packet);
}

bool RoomManager::buildRoomOnTiles(GameMap* gameMap, RoomType type, Player* player,
                                   const std::vector<Tile*>& tiles, bool free)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildRoomOnTiles(gameMap, player, tiles, free);
}

Room* RoomManager::getRoomFromStream(GameMap* gameMap, std::istream& is)
{
    RoomType type = RoomType::nullRoomType;
    if (!(is >> type))
        return nullptr;
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getRoomFromStream(gameMap, is) : nullptr;
}

const std::string& RoomManager::getRoomNameFromRoomType(RoomType type)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getName() : emptyName();
}

const std::string& RoomManager::getRoomReadableName(RoomType type)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getNameReadable() : emptyName();
}

int32_t RoomManager::costPerTile(RoomType type)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getCostPerTile() : 0;
}

RoomType RoomManager::getRoomTypeFromRoomName(const std::string& name)
{
    for (const RoomFactory* factory : factories())
    {
        if (factory != nullptr && factory->getName() == name)
            return factory->getRoomType();
    }
    BD_LOG_ERR("Cannot find Room name=" + name);
    return RoomType::nullRoomType;
}

std::string RoomManager::formatBuildRoom(RoomType type, uint32_t price)
{
    return "Build " + getRoomReadableName(type) + " [" + Helper::toString(price) + " gold]";
}

std::string RoomManager::formatSellRoom(int32_t gold)
{
    return "retrieve " + Helper::toString(gold) + " gold";
}

ClientNotification* RoomManager::createRoomClientNotification(RoomType type)
{
    ClientNotification* notif = new ClientNotification(ClientNotificationType::askBuildRoom);
    notif->mPacket << static_cast<uint32_t>(type);
    return notif;
}

ClientNotification* RoomManager::createRoomClientNotificationEditor(RoomType type)
{
    ClientNotification* notif = new ClientNotification(ClientNotificationType::editorAskBuildRoom);
    notif->mPacket << static_cast<uint32_t>(type);
    return notif;
}

void RoomManager::checkSellRoomTiles(GameMap* gameMap, const RoomInputState& input, RoomSelection& selection)
{
    (void)gameMap;
    (void)input;
    (void)selection;
    BD_LOG_ERR("not implemented");
}

void RoomManager::checkSellRoomTilesEditor(GameMap* gameMap, const RoomInputState& input,
                                           RoomSelection& selection)
{
    (void)gameMap;
    (void)input;
    (void)selection;
    BD_LOG_ERR("not implemented");
}

void RoomManager::sellRoomTiles(GameMap* gameMap, Player* player, BDPacket& packet)
{
    (void)gameMap;
    (void)player;
    (void)packet;
    BD_LOG_ERR("not implemented");
}

void RoomManager::sellRoomTilesEditor(GameMap* gameMap, BDPacket& packet)
{
    (void)gameMap;
    (void)packet;
    BD_LOG_ERR("not implemented");
}
