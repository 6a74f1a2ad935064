/*
 * Ties the header's limits to the game's own constants at compile time, and supplies the two
 * helpers that need the configuration or UTF-8 decoding.
 */
#include "network/ServerMessageBounds.h"

#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"

#include <algorithm>

static_assert(ServerMessageBounds::MAX_LEVEL_SEATS == GameMap::MAX_SEAT_BITS, "a level's seats are its seat bits");
static_assert(ServerMessageBounds::CHAT_LINE_CHARACTERS == BDServer::MAX_CHAT_LINE_CHARACTERS,
    "the chat lines the server relays");
static_assert(ServerMessageBounds::NICKNAME_CHARACTERS == BDServer::MAX_NICKNAME_CHARACTERS,
    "the nicknames the server takes");

uint64_t ServerMessageBounds::fightersPerSeat()
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getMaxCreaturesPerSeatAbsolute() : 30;
}

std::string ServerMessageBounds::cut(const std::string& text, std::size_t maxCharacters)
{
    std::size_t at = 0;
    for (std::size_t characters = 0; at < text.size(); ++characters)
    {
        if (characters == maxCharacters)
            return text.substr(0, at);
        uint32_t codePoint = 0;
        // Moves at least one byte even if nothing decodes, so the loop ends. With a limit of 2,
        // "aéb" is cut at byte 3, after the two-byte é.
        at += std::max<std::size_t>(Helper::decodeUtf8(text, at, codePoint), 1);
    }
    return text;
}
