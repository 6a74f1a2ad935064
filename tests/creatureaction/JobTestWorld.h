#ifndef BD_TESTS_JOBTESTWORLD_H
#define BD_TESTS_JOBTESTWORLD_H

// A small server map for the job, need and room-use tests (actions, arena, casino): floor
// tiles drawn from text rows (see GameMapWorld), the rogue seat, seats 1 and 2 of teams 1
// and 2, a queueing server, and rooms-file parameters of the test's choice.

#include "../gamemap/GameMapWorld.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionType.h"
#include "creatureaction/CreatureActionWalkToTile.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "rooms/Room.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

//! A room of a chosen kind whose answers the test sets: a stand-in for the kinds a test does
//! not exercise (work rooms, gold stores).
class StubRoom : public Room
{
public:
    StubRoom(GameMap* gameMap, RoomType type) : Room(gameMap), mType(type) {}

    RoomType getType() const override { return mType; }
    bool canAcceptCreature(Creature* creature) override { (void)creature; return mAccept; }
    bool useRoom(Creature* creature, bool forced) override
    {
        (void)creature;
        mLastForced = forced;
        ++mNbUses;
        return mUseResult;
    }
    bool yieldsToNeeds(Creature* creature, bool forced) override { (void)creature; (void)forced; return mYieldsToNeeds; }
    bool yieldsToBadMood(Creature* creature, bool forced) override
    {
        (void)creature;
        (void)forced;
        return mYieldsToBadMood;
    }
    int32_t getTotalGold() const override { return mGold; }
    int32_t getTotalGoldStorage() const override { return mStorage; }
    int32_t withdrawGold(int32_t gold) override
    {
        int32_t taken = std::min(gold, mGold);
        mGold -= taken;
        return taken;
    }
    int32_t depositGold(int32_t gold, Tile* tile) override
    {
        (void)tile;
        int32_t stored = std::min(gold, mStorage - mGold);
        mGold += stored;
        return stored;
    }

    RoomType mType;
    bool mAccept = true;
    bool mUseResult = false;
    bool mYieldsToNeeds = true;
    bool mYieldsToBadMood = true;
    int32_t mGold = 0;
    int32_t mStorage = 0;
    int32_t mNbUses = 0;
    bool mLastForced = false;
};

class JobTestWorld
{
public:
    //! roomsConfig: lines of the rooms file ("Key value").
    explicit JobTestWorld(const std::vector<std::string>& rows, const std::string& roomsConfig = "")
    {
        mConfigFolder.write("rooms.cfg", "[Rooms]\n" + roomsConfig + "\nCryptSpawnClass Skeleton\n[/Rooms]\n");
        mConfig.reset(new ConfigManager(mConfigFolder.configPath(), "", mConfigFolder.soundsPath()));
        mServer.reset(new QueueingServer());
        mMap.reset(new TestGameMap());
        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = static_cast<int32_t>(rows.at(0).size());
        mMap->createNewMap(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                GameMapWorld::paint(mMap->getTile(x, y), rows[y][x]);
        mMap->setAllNeighbors();
        for (int32_t id = 0; id <= 2; ++id)
        {
            Seat* seat = new Seat(mMap.get());
            seat->mId = id;
            seat->mTeamId = id;
            mMap->addSeat(seat);
            mSeats.push_back(seat);
        }
    }

    ~JobTestWorld()
    {
        // Actions may hold other creatures: every stack goes before any creature.
        for (Creature* creature : mCreatures)
            creature->clearActionQueue();
        for (Creature* creature : mCreatures)
            delete creature;
        for (Room* room : mRooms)
            delete room;
        mMap.reset();
        mServer.reset();
        mConfig.reset();
    }

    //! A fighter class (or worker) with the given room affinities ("Casino 2 1.0 ...").
    CreatureDefinition* addClass(const std::string& name, const std::string& affinities = "",
        CreatureJob job = CreatureJob::Fighter)
    {
        auto def = std::make_unique<CreatureDefinition>(name, job);
        std::istringstream is(affinities + " [/RoomAffinity]");
        CreatureDefinition::loadRoomAffinity(is, def.get());
        mClasses.push_back(std::move(def));
        return mClasses.back().get();
    }

    //! A creature standing at (x, y), not registered in the map's lists.
    Creature* addCreature(const CreatureDefinition* def, Seat* seat, int32_t x, int32_t y)
    {
        Creature* creature = new Creature(mMap.get(), def, seat,
            Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        creature->setPosition(Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        mCreatures.push_back(creature);
        return creature;
    }

    //! A room set up on the rectangle of tiles (both corners included), not on the map's lists.
    template<typename RoomT, typename... Args>
    RoomT* addRoom(Seat* seat, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Args&&... args)
    {
        RoomT* room = new RoomT(mMap.get(), std::forward<Args>(args)...);
        std::vector<Tile*> tiles;
        for (int32_t x = x1; x <= x2; ++x)
            for (int32_t y = y1; y <= y2; ++y)
                tiles.push_back(mMap->getTile(x, y));
        room->setupRoom("room" + std::to_string(mRooms.size()), seat, tiles);
        mRooms.push_back(room);
        return room;
    }

    //! The room joins the map's rooms and active objects; the map owns it from then on.
    void placeOnMap(Room* room)
    {
        room->addToGameMap();
        mRooms.erase(std::remove(mRooms.begin(), mRooms.end(), room), mRooms.end());
    }

    //! A human player for the seat, owned by the map.
    Player* addPlayer(Seat* seat)
    {
        Player* player = new Player(mMap.get(), seat->getId());
        player->setNickname("player" + std::to_string(seat->getId()));
        player->setIsHuman(true);
        player->setSeat(seat);
        seat->setPlayer(player);
        mMap->addPlayer(player);
        return player;
    }

    //! Whether the creatures' action stack holds what is pushed on it: the tests that build
    //! on it check it first, so that a fault there is named as such. The probe creature is
    //! on no map: the test's map, its classes and its creatures' names stay as they were.
    static bool actionStackWorks()
    {
        const CreatureDefinition probeClass("StackProbe", CreatureJob::Fighter);
        Creature probe(nullptr, &probeClass, nullptr, Ogre::Vector3::ZERO);
        probe.pushAction(std::make_unique<CreatureActionWalkToTile>(probe));
        const bool held = topType(probe) == CreatureActionType::walkToTile;
        probe.clearActionQueue();
        return held && probe.peekAction() == nullptr;
    }

    //! Runs one step of the creature's top action, as one pass of its turn does.
    static bool step(Creature& creature)
    {
        CreatureAction* top = creature.peekAction();
        return top != nullptr && top->action()();
    }

    static CreatureActionType topType(const Creature& creature)
    {
        CreatureAction* top = creature.peekAction();
        return top != nullptr ? top->getType() : static_cast<CreatureActionType>(999);
    }

    Tile* tile(int32_t x, int32_t y) const { return mMap->getTile(x, y); }
    TestGameMap& map() { return *mMap; }
    Seat* seat(size_t index) const { return mSeats.at(index); }
    ConfigTest::ScopedLog& log() { return mLog; }

private:
    ConfigTest::ScopedLog mLog;
    ConfigTest::ConfigFolder mConfigFolder;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<QueueingServer> mServer;
    std::unique_ptr<TestGameMap> mMap;
    std::vector<Seat*> mSeats;
    std::vector<std::unique_ptr<CreatureDefinition>> mClasses;
    std::vector<Creature*> mCreatures;
    std::vector<Room*> mRooms;
};

#endif // BD_TESTS_JOBTESTWORLD_H
