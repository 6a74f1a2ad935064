/*
 * Turns the server's present game state into plain text, one record per line, with a leading word
 * that tells the kind of record. Single values come first, then the lists (players, seats, rooms,
 * traps, creatures, subscriptions), and last the map drawn in characters, for which two small
 * helpers reduce a tile and a seat to one character each. The text grows in a single string stream
 * and is handed to StateProbe in one call at the end.
 */
#include "network/BDServer.h"

#include "creatureaction/CreatureAction.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "traps/Trap.h"
#include "traps/TrapManager.h"
#include "utils/Helper.h"
#include "utils/StateProbe.h"

#include <sstream>

namespace
{
// One letter per tile type (dirt, gold, rock, water, lava, gem), upper case for a full tile.
char tileLetter(const Tile& tile)
{
    static const char letters[] = "?dgrwlm";
    const int32_t type = static_cast<int32_t>(tile.getType());
    // The range test keeps the index inside the table: type 2 gives 'g', while 0 and values
    // outside 0 to 6 give '?'.
    const char letter = (type >= 0 && type <= 6) ? letters[type] : '?';
    return tile.getFullness() > 0.0 ? static_cast<char>(letter - 'a' + 'A') : letter;
}

char seatLetter(const Seat* seat)
{
    if (seat == nullptr)
        return '.';
    const int32_t id = seat->getId();
    // A seat takes exactly one character, so that a map column stays a column: id 3 gives '3', id
    // 12 gives '+'. Ids above 9 can therefore not be told apart here.
    return (id >= 0 && id <= 9) ? static_cast<char>('0' + id) : '+';
}
}

void BDServer::writeStateProbe()
{
    // Asked before anything is gathered, so a call that is not due costs no walk over the map.
    if (!StateProbe::due(1, 200))
        return;

    std::ostringstream out;
    out << "state " << static_cast<int32_t>(mServerState) << "\n";
    out << "mode " << static_cast<int32_t>(mServerMode) << "\n";
    out << "turn " << mGameMap->getTurnNumber() << "\n";
    out << "paused " << (mGameMap->getGamePaused() ? 1 : 0) << "\n";
    out << "map " << mGameMap->getMapSizeX() << " " << mGameMap->getMapSizeY() << "\n";
    if (mHostPlayer != nullptr)
        out << "host " << mHostPlayer->getNickname() << "\n";

    const Player* human = nullptr;
    for (const Player* player : mGameMap->getPlayers())
    {
        // Keeps the first human in the order of the player list; the digging marks at the end are
        // read for this player alone.
        if (human == nullptr && player->getIsHuman())
            human = player;
        // A player without a seat shows -1, which keeps the number of fields fixed. The nickname
        // stands last, so a space in it cannot shift the others.
        out << "player " << player->getId() << " " << (player->getIsHuman() ? 1 : 0) << " "
            << (player->getSeat() != nullptr ? player->getSeat()->getId() : -1) << " " << player->getNickname() << "\n";
        if (player->getSeat() != nullptr)
        {
            // Keyed by the seat's id, not the player's. An empty hand still gives a line, with no
            // names after the id.
            out << "hand " << player->getSeat()->getId();
            for (const GameEntity* entity : player->getObjectsInHand())
                out << " " << entity->getName();
            out << "\n";
        }
    }
    // The editor's copy of a region: its size and where it stands.
    if (mEditorContainer != nullptr)
    {
        const Ogre::Vector2 position = mEditorContainer->getPositionOffset();
        out << "container " << mEditorContainer->getMapSizeX() << " " << mEditorContainer->getMapSizeY() << " "
            << position.x << " " << position.y << "\n";
    }
    for (const Seat* seat : mGameMap->getSeats())
    {
        out << "seat " << seat->getId() << " team " << seat->getTeamId() << " gold " << seat->getGold() << " mana "
            << Helper::truncateToInt64(seat->getMana()) << " claimed " << seat->mNumClaimedTiles << " goldmined "
            << seat->getGoldMined() << "\n";
        // The research: the skill in progress (0: none), then the queue.
        SkillType current = SkillType::nullSkillType;
        float progress = 0.0f;
        // The call needs somewhere to put the progress, but only the skill is written. Since
        // current starts as nullSkillType, it keeps that value if the call sets nothing.
        seat->getCurrentSkillProgress(current, progress);
        out << "research " << seat->getId() << " " << static_cast<int32_t>(current);
        for (SkillType pending : seat->getSkillPending())
            out << " " << static_cast<int32_t>(pending);
        out << "\n";
    }
    for (Room* room : mGameMap->getRooms())
    {
        out << "room " << room->getName() << " " << RoomManager::getRoomNameFromRoomType(room->getType()) << " "
            << (room->getSeat() != nullptr ? room->getSeat()->getId() : -1) << " " << room->numCoveredTiles() << "\n";
    }
    for (Trap* trap : mGameMap->getTraps())
    {
        out << "trap " << trap->getName() << " " << TrapManager::getTrapNameFromTrapType(trap->getType()) << " "
            << (trap->getSeat() != nullptr ? trap->getSeat()->getId() : -1) << " " << trap->numCoveredTiles() << "\n";
    }
    for (Creature* creature : mGameMap->getCreatures())
    {
        const Ogre::Vector3& pos = creature->getPosition();
        const CreatureAction* action = creature->peekAction();
        // A missing definition or action becomes "-" and a missing seat -1, so the fields after
        // them keep their places.
        out << "creature " << creature->getName() << " "
            << (creature->getDefinition() != nullptr ? creature->getDefinition()->getClassName() : "-") << " "
            << (creature->getSeat() != nullptr ? creature->getSeat()->getId() : -1) << " " << pos.x << " " << pos.y
            << " " << Helper::truncateToInt64(creature->getHP(nullptr)) << " " << creature->getLevel() << " "
            << (action != nullptr ? CreatureAction::typeToString(action->getType()) : "-") << "\n";
    }
    // What the clients' stats windows subscribed to: a creature's text, a tile's text.
    for (const auto& subscriptions : mCreatureInfoSubscriptions)
        for (const std::string& name : subscriptions.second)
            out << "subscription creature " << name << "\n";
    // Only the second half of an entry is written, so a tile held under two entries gives two
    // equal lines.
    for (const auto& subscriptions : mTileInfoSubscriptions)
        for (const std::pair<int32_t, int32_t>& tile : subscriptions.second)
            out << "subscription tile " << tile.first << " " << tile.second << "\n";
    // Row by row: tile letters, the claiming seat, and the first human's digging marks.
    for (int32_t y = 0; y < mGameMap->getMapSizeY(); ++y)
    {
        std::string types;
        std::string claims;
        std::string marks;
        // Each pass adds one character to all three strings, so character x of each belongs to
        // column x and each is as long as the map is wide.
        for (int32_t x = 0; x < mGameMap->getMapSizeX(); ++x)
        {
            const Tile* tile = mGameMap->getTile(x, y);
            types += tile != nullptr ? tileLetter(*tile) : ' ';
            // A dot stands both for an unclaimed tile and for a claimed one that has no seat.
            claims += (tile != nullptr && tile->isClaimed()) ? seatLetter(tile->getSeat()) : '.';
            // With no human player the whole row is dots.
            marks += (tile != nullptr && human != nullptr && tile->getMarkedForDigging(human)) ? 'x' : '.';
        }
        out << "tiles " << y << " " << types << "\n";
        out << "claims " << y << " " << claims << "\n";
        out << "marks " << y << " " << marks << "\n";
    }
    StateProbe::write("server.txt", out.str());
}
