#ifndef BD_HEADLESSGAME_H
#define BD_HEADLESSGAME_H

// A game played without window or network, as the server plays it: the real BDServer does the
// seat set-up, the game start and every turn in its own order, with a fixed turn length so that
// a seed always gives the same game. Used by the golden-game test and the turn benchmark; also a
// level generator (four dungeons, creatures in the hundreds) and a digest of the game's state.

#include "network/BDServer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ConfigManager;
class GameMap;

namespace HeadlessGame
{
//! The game's own configuration (data/config/) with a throw-away user folder; the singleton
//! lives as long as this object.
class GameConfig
{
public:
    GameConfig();
    ~GameConfig();
    GameConfig(const GameConfig&) = delete;
    GameConfig& operator=(const GameConfig&) = delete;

private:
    std::string mUserFolder;
    std::unique_ptr<ConfigManager> mConfig;
};

//! Who holds the seats of a game, where not a computer keeper (normal).
struct Seating
{
    //! Seats of a human keeper without a computer player: the caller plays it.
    std::vector<int32_t> mPlayed;
    //! Seats of a keeper that does nothing.
    std::vector<int32_t> mIdle;
    //! A faction by seat id, in place of the level's.
    std::map<int32_t, std::string> mFactions;
};

//! The server with every seat held by a computer keeper and no client: messages meant for
//! players are built, queued and dropped each turn as a server without clients does.
class Server : public BDServer
{
public:
    Server();
    ~Server() override;

    //! Seeds the game's generator, loads the level, gives each seat a computer keeper
    //! (normal) and starts the game at turn 0. False when the level cannot be loaded.
    bool startGame(const std::string& levelPath, uint32_t seed);
    //! The same with the seats held as the seating says. False also when it names a faction
    //! that the game does not know.
    bool startGame(const std::string& levelPath, uint32_t seed, const Seating& seating);
    //! One server turn of 1 / 1.4 s, then the queued messages are sent (to nobody).
    void playTurn();

    GameMap& map() const { return *mGameMap; }

protected:
    bool sendPacketToPlayer(Player* player, const BDPacket& packet) override;
};

//! What generateLevel builds: a square map of dirt with gold veins and water and lava pools,
//! four dungeons (one per seat, two factions) of claimed ground with a temple, a portal, a
//! treasury, a dormitory and a training hall, and fighters placed on each dungeon's ground.
struct LevelPlan
{
    int32_t mSize = 64;
    uint32_t mSeed = 1;
    //! Fighters added to each seat (besides its four workers).
    uint32_t mFightersPerSeat = 0;
    //! The dungeons are joined by dug corridors through the middle, and a quarter of each
    //! seat's fighters start in the middle of the map, next to the other seats' fighters.
    bool mContact = false;
};

//! The level text of the plan (the same plan gives the same text).
std::string generateLevel(const LevelPlan& plan);

//! Adds count fighters of the seat's faction to every played seat of a level text, spread
//! round-robin over the seat's claimed ground (bench figures on the shipped levels).
std::string addFighters(const std::string& levelText, uint32_t fightersPerSeat);

//! The game's state as text: turn, seats (gold, mana, research), creatures (position, hit
//! points, level, experience, needs, what they see, actions), rooms, traps, spells and other
//! entities. Tiles (with the seats that see them) are summed up by a hash line; withTiles adds
//! one line per tile row.
std::string stateText(const GameMap& map, bool withTiles);

//! 64-bit FNV-1a of a text, as 16 hexadecimal digits.
std::string hashText(const std::string& text);
}

#endif // BD_HEADLESSGAME_H
