#ifndef BD_TESTS_ROOMCAPTURETESTWORLD_H
#define BD_TESTS_ROOMCAPTURETESTWORLD_H

// A small server map for the portal, wave portal, crypt, prison and torture room tests:
// tiles drawn from text rows, the rogue seat and numbered seats, a configuration with the
// given room parameters, a fighter class "Knight", a worker class "Digger", the risen
// classes "Ghost" and "Wight", and a faction "Testfolk" whose portals bring knights.
//   '.' claimed floor of seat 1   ',' of seat 2   ';' of seat 3   '_' unclaimed dirt floor
//   '#' rock wall   'D' dirt wall   'W' dirt wall claimed by seat 1   '~' water
// Row k of the text is y = k; column k is x = k.

#include "../gamemap/GameMapWorld.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "utils/Random.h"

#include <memory>
#include <string>
#include <vector>

namespace roomcapture
{
const char* const CREATURE_CLASSES =
    "[CreatureDefinitions]\n"
    "[Creature] Name Knight [Stats] CreatureJob Fighter MinHP 50 GroundMoveSpeed 1 [/Stats] [/Creature]\n"
    "[Creature] Name Digger [Stats] CreatureJob Worker MinHP 20 GroundMoveSpeed 1 [/Stats] [/Creature]\n"
    "[Creature] Name Ghost [Stats] CreatureJob Fighter MinHP 30 GroundMoveSpeed 1 [/Stats] [/Creature]\n"
    "[Creature] Name Wight [Stats] CreatureJob Fighter MinHP 40 GroundMoveSpeed 1 [/Stats] [/Creature]\n"
    "[/CreatureDefinitions]\n";

const char* const FACTIONS =
    "[Factions]\n"
    "[Faction] Name Testfolk WorkerClass Digger [SpawnPool] Knight [/SpawnPool] [/Faction]\n"
    "[/Factions]\n";

//! A bare server map of the size with seats 0 to nbSeats - 1 (team = id), to read level
//! entries into: reading a room takes its tiles.
inline std::unique_ptr<TestGameMap> makeReadMap(int32_t width, int32_t height, int32_t nbSeats = 3)
{
    std::unique_ptr<TestGameMap> map(new TestGameMap());
    map->createNewMap(width, height);
    map->setAllNeighbors();
    for (int32_t id = 0; id < nbSeats; ++id)
    {
        Seat* seat = new Seat(map.get());
        seat->mId = id;
        seat->mTeamId = id;
        if (!map->addSeat(seat))
            delete seat;
    }
    return map;
}

class CaptureWorld
{
public:
    //! seats: one per team id given (ids 1, 2, ...), after the rogue seat (id 0, team 0).
    CaptureWorld(const std::vector<std::string>& rows, const std::string& roomParameters,
        const std::vector<int32_t>& teamIds = {1, 2}, const std::string& gameConfig = "")
    {
        mConfigFolder.write("rooms.cfg", "[Rooms]\n" + roomParameters + "\n[/Rooms]\n");
        if (!gameConfig.empty())
            mConfigFolder.replace("global.cfg", "[GameConfig]\n", "[GameConfig]\n" + gameConfig + "\n");
        mConfigFolder.write("creatures.cfg", CREATURE_CLASSES);
        mConfigFolder.write("factions.cfg", FACTIONS);
        mConfig.reset(new ConfigManager(mConfigFolder.configPath(), "", mConfigFolder.soundsPath()));
        mMap.reset(new TestGameMap());

        for (const auto& pair : mConfig->getCreatureDefinitions())
            mMap->addCreatureDefinition(pair.second);

        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = static_cast<int32_t>(rows.at(0).size());
        mMap->createNewMap(width, height);
        mMap->setAllNeighbors();

        addSeat(0, 0);
        int32_t id = 1;
        for (int32_t team : teamIds)
            addSeat(id++, team);

        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                paint(mMap->getTile(x, y), rows[y][x]);
        Random::setSeed(1234);
    }

    ~CaptureWorld()
    {
        mMap.reset();
        mConfig.reset();
    }

    void paint(Tile* tile, char c)
    {
        switch (c)
        {
        case '.':
        case ',':
        case ';':
            GameMapWorld::setTile(tile, TileType::dirt, 0.0);
            tile->claimTile(mSeats.at(c == '.' ? 1 : (c == ',' ? 2 : 3)));
            break;
        case '_': GameMapWorld::setTile(tile, TileType::dirt, 0.0); break;
        case '#': GameMapWorld::setTile(tile, TileType::rock, 100.0); break;
        case 'D': GameMapWorld::setTile(tile, TileType::dirt, 100.0); break;
        case 'W':
            GameMapWorld::setTile(tile, TileType::dirt, 100.0);
            tile->claimTile(mSeats.at(1));
            break;
        case '~': GameMapWorld::setTile(tile, TileType::water, 0.0); break;
        default: break;
        }
    }

    Seat* addSeat(int32_t id, int32_t teamId)
    {
        Seat* seat = new Seat(mMap.get());
        seat->mId = id;
        seat->mTeamId = teamId;
        seat->mFaction = "Testfolk";
        if (!mMap->addSeat(seat))
        {
            delete seat;
            return nullptr;
        }
        mSeats.push_back(seat);
        return seat;
    }

    //! A human (or computer) player for the seat, owned by the map; the seat gets its pool.
    Player* addPlayer(Seat* seat, bool human)
    {
        Player* player = new Player(mMap.get(), seat->getId());
        player->setNickname("player" + std::to_string(seat->getId()));
        player->setIsHuman(human);
        player->setSeat(seat);
        seat->setPlayer(player);
        mMap->addPlayer(player);
        seat->initSeat();
        return player;
    }

    //! A room of the kind for the seat on the rectangle of tiles, set up, added to the map and
    //! laid out (as the editor's build does).
    template<typename RoomT>
    RoomT* buildRoom(Seat* seat, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        std::vector<Tile*> tiles;
        for (int32_t x = x1; x <= x2; ++x)
            for (int32_t y = y1; y <= y2; ++y)
                tiles.push_back(tile(x, y));
        RoomT* room = new RoomT(mMap.get());
        room->setupRoom(mMap->nextUniqueNameRoom(room->getType()), seat, tiles);
        room->addToGameMap();
        room->updateLayout();
        return room;
    }

    //! A creature of the class for the seat, on the map at (x, y).
    Creature* addCreature(const std::string& className, Seat* seat, int32_t x, int32_t y)
    {
        const CreatureDefinition* def = mMap->getCreatureDefinitionByName(className);
        Ogre::Vector3 position(static_cast<float>(x), static_cast<float>(y), 0.0f);
        Creature* creature = new Creature(mMap.get(), def, seat, position);
        creature->addToGameMap();
        creature->setPosition(position);
        return creature;
    }

    //! The creatures of the map of that class and seat.
    std::vector<Creature*> creaturesOf(const std::string& className, const Seat* seat) const
    {
        std::vector<Creature*> out;
        for (Creature* creature : mMap->getCreatures())
        {
            if (creature->getSeat() == seat && creature->getDefinition()->getClassName() == className)
                out.push_back(creature);
        }
        return out;
    }

    //! The chat lines of the queue for the player, with their kind.
    std::vector<std::pair<std::string, int32_t>> chatsFor(const Player* player) const
    {
        std::vector<std::pair<std::string, int32_t>> out;
        for (ReadNotification& n : readQueuedNotifications())
        {
            if (n.mType != ServerNotificationType::chatServer || n.mTarget != player)
                continue;
            std::string text;
            int32_t kind = -1;
            n.mPacket >> text >> kind;
            out.emplace_back(text, kind);
        }
        return out;
    }

    Tile* tile(int32_t x, int32_t y) const { return mMap->getTile(x, y); }
    GameMap& map() { return *mMap; }
    Seat* seat(size_t index) const { return mSeats.at(index); }
    ConfigTest::ScopedLog& log() { return mLog; }
    ConfigManager& config() { return *mConfig; }

    //! Whether a CRITICAL line with exactly that text was logged.
    bool loggedCritical(const std::string& text) const { return mLog.contains(LogLevel::critical, text); }

private:
    ConfigTest::ScopedLog mLog;
    ConfigTest::ConfigFolder mConfigFolder;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<TestGameMap> mMap;
    std::vector<Seat*> mSeats;
};
} // namespace roomcapture

#endif // BD_TESTS_ROOMCAPTURETESTWORLD_H
