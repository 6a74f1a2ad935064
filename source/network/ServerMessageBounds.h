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
