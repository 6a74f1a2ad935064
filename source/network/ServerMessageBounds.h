#ifndef BD_SERVERMESSAGEBOUNDS_H
#define BD_SERVERMESSAGEBOUNDS_H

// What a server's message may ask of the client (a player joins servers from the list, and a
// server can send anything): the counts a message announces are held to what the game can
// hold before anything is sized or looked through by them, and a message beyond that ends the
// connection (a replay's is left out); the texts it sends for the panes are cut to the lengths
// the game's own server lets through. So no frame or turn of the window costs more than a real
// game of the level.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ServerMessageBounds
{
//! The most seats a level has, the rogue seat included (GameMap::MAX_SEAT_BITS).
constexpr std::size_t MAX_LEVEL_SEATS = 64;
//! The players a lobby lists beyond its level's seats: members without a seat and those that
//! the server still holds, however its places are shared out.
constexpr std::size_t LOBBY_PLAYER_MARGIN = 64;
//! The most players the lobby of a level with that many seats lists at once.
constexpr std::size_t maxLobbyPlayers(std::size_t seats)
{
    return seats + LOBBY_PLAYER_MARGIN;
}

//! The creatures a client's map holds at most: every seat's fighters up to the configuration's
//! limit and its workers (bought with mana, a hundred is far more than any game summons), and
//! one for every few tiles of the map for those a level places (2,000 creatures on 256 x 256
//! tiles is the biggest game played).
constexpr uint64_t WORKERS_PER_SEAT = 100;
constexpr uint64_t TILES_PER_PLACED_CREATURE = 16;
constexpr uint64_t maxCreatures(uint64_t tiles, uint64_t seats, uint64_t fightersPerSeat)
{
    return seats * (fightersPerSeat + WORKERS_PER_SEAT) + tiles / TILES_PER_PLACED_CREATURE;
}
//! Every entity of a client's map together (creatures, room and trap objects, gold, chickens,
//! lights, missiles, spells...): the creatures, a few objects on each tile (a room's object, a
//! pile of gold, a chicken, a trap's, a light: a tile holds one or two of these in a game) and
//! some more for each seat (its spells and its creatures' missiles in flight).
constexpr uint64_t OBJECTS_PER_TILE = 4;
constexpr uint64_t OBJECTS_PER_SEAT = 256;
constexpr uint64_t maxEntities(uint64_t tiles, uint64_t seats, uint64_t fightersPerSeat)
{
    return maxCreatures(tiles, seats, fightersPerSeat) + OBJECTS_PER_TILE * tiles + OBJECTS_PER_SEAT * seats;
}
//! The fighters a seat may have at most (the configuration's MaxCreaturesPerSeatAbsolute; its
//! default without a configuration).
uint64_t fightersPerSeat();
//! The longest name of an entity, in bytes (a class's or an object's name and a number).
constexpr std::size_t ENTITY_NAME_BYTES = 256;
//! The particle effects an entity shows at once (its spells', skills' and traps' effects: a
//! few); a server's beyond them are read and not shown.
constexpr std::size_t ENTITY_EFFECTS = 64;
//! The creature classes and the weapons a game defines, each (the game's own are a dozen).
constexpr std::size_t MAX_DEFINITIONS = 1024;

//! The longest texts shown in a pane, in characters: a chat line and its sender's name as the
//! server relays them (BDServer::MAX_CHAT_LINE_CHARACTERS, MAX_NICKNAME_CHARACTERS), and a line
//! of the server's own (its longest, a refusal that names a file, is far shorter).
constexpr std::size_t CHAT_LINE_CHARACTERS = 256;
constexpr std::size_t NICKNAME_CHARACTERS = 32;
constexpr std::size_t EVENT_LINE_CHARACTERS = 1024;
//! The longest text a server writes anew into a window (the objectives, a stats window, the
//! text beside the pointer): a level's goals and a creature's stats are a few hundred.
constexpr std::size_t WINDOW_TEXT_CHARACTERS = 16384;

//! The text's first maxCharacters characters (UTF-8; a byte that starts no character counts
//! as one, as the GUI shows it); the text itself when it is no longer.
std::string cut(const std::string& text, std::size_t maxCharacters);
}

#endif // BD_SERVERMESSAGEBOUNDS_H
