#ifndef BD_TESTS_TRAPTESTWORLD_H
#define BD_TESTS_TRAPTESTWORLD_H

// A small server map for the trap and spell tests, drawn from text rows (the legend of
// GameMapWorld.h), with the rogue seat and numbered seats, trap and spell parameters of the
// test's own, and a server whose queue the tests read.

#include "../gamemap/GameMapWorld.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"
#include "utils/Random.h"

#include <memory>
#include <string>
#include <vector>

namespace traptest
{
//! The parameters the tests count on (each test may replace a line).
inline std::string defaultTrapsConfig()
{
    return "[Traps]\n"
           "SpikeCostPerTile 100\nCannonCostPerTile 150\nBoulderCostPerTile 250\nWoodenDoorCostPerTile 60\n"
           "SpikeWorkshopPointsPerTile 150\nCannonWorkshopPointsPerTile 250\nBoulderWorkshopPointsPerTile 400\n"
           "WoodenDoorPointsPerTile 100\n"
           "SpikeReloadTurns 3\nSpikeNbShootsBeforeDeactivation 8\nSpikeDamagePerHitMin 6.0\n"
           "SpikeDamagePerHitMax 12.0\n"
           "CannonReloadTurns 4\nCannonNbShootsBeforeDeactivation 12\nCannonDamagePerHitMin 8.0\n"
           "CannonDamagePerHitMax 14.0\nCannonRange 6\nCannonSpeed 3.0\nCannonPhyDef 5\nCannonMagDef 3\n"
           "CannonEleDef 3\n"
           "BoulderReloadTurns 30\nBoulderNbShootsBeforeDeactivation 1\nBoulderDamagePerHitMin 30.0\n"
           "BoulderDamagePerHitMax 50.0\nBoulderSpeed 1.5\n"
           "[/Traps]\n";
}

inline std::string defaultSpellsConfig()
{
    return "[Spells]\n"
           "SummonWorkerNbFree 3\nSummonWorkerBasePrice 100\nSummonWorkerCooldown 10\n"
           "EyeEvilPrice 600\nEyeEvilNbTurns 40\nEyeEvilRadiusTiles 3\nEyeEvilCooldown 30\n"
           "CallToWarPrice 100\nCallToWarNbTurnsMax 30\nCallToWarCooldown 40\n"
           "CreatureHealPrice 30\nCreatureHealDuration 10\nCreatureHealValue 3.0\nCreatureHealCooldown 25\n"
           "CreatureHastePrice 30\nCreatureHasteDuration 30\nCreatureHasteValue 1.5\nCreatureHasteCooldown 45\n"
           "CreatureSlowPrice 30\nCreatureSlowDuration 30\nCreatureSlowValue 0.6\nCreatureSlowCooldown 45\n"
           "CreatureDefensePrice 30\nCreatureDefenseDuration 30\nCreatureDefenseValue 5.0\n"
           "CreatureDefenseCooldown 50\n"
           "CreatureStrengthPrice 30\nCreatureStrengthDuration 30\nCreatureStrengthValue 1.4\n"
           "CreatureStrengthCooldown 60\n"
           "CreatureWeakPrice 30\nCreatureWeakDuration 30\nCreatureWeakValue 0.7\nCreatureWeakCooldown 60\n"
           "CreatureExplosionPrice 30\nCreatureExplosionDuration 3\nCreatureExplosionValue 15.0\n"
           "CreatureExplosionCooldown 60\n"
           "[/Spells]\n";
}

//! A connected server without sockets; the editor mode can be switched on.
class TestServer : public BDServer
{
public:
    TestServer() { setConnected(true); }
    void setEditor(bool editor) { setServerMode(editor ? ServerMode::editor : ServerMode::singlePlayer); }

protected:
    bool sendPacketToPlayer(Player*, const BDPacket& packet) override
    {
        mSentNow.push_back(packet);
        return true;
    }

public:
    //! Packets sent at once (not through the queue).
    std::vector<BDPacket> mSentNow;
};

class TrapTestWorld
{
public:
    //! Seats: the rogue seat (id 0, team 0), then one seat per team id (ids 1, 2, ...).
    //! trapLines, spellLines: (key, value) replacements in the trap and spell parameters;
    //! configFiles: (file name, content) of further parameter files that replace the base ones.
    explicit TrapTestWorld(const std::vector<std::string>& rows, const std::vector<int32_t>& teamIds = {1, 2},
        const std::vector<std::pair<std::string, std::string>>& trapLines = {},
        const std::vector<std::pair<std::string, std::string>>& spellLines = {},
        const std::vector<std::pair<std::string, std::string>>& configFiles = {})
    {
        for (const auto& file : configFiles)
            mConfigFolder.write(file.first, file.second);
        std::string traps = defaultTrapsConfig();
        for (const auto& line : trapLines)
            replaceValue(traps, line.first, line.second);
        std::string spells = defaultSpellsConfig();
        for (const auto& line : spellLines)
            replaceValue(spells, line.first, line.second);
        mConfigFolder.write("traps.cfg", traps);
        mConfigFolder.write("spells.cfg", spells);
        mConfig.reset(new ConfigManager(mConfigFolder.configPath(), "", mConfigFolder.soundsPath()));
        mServer.reset(new TestServer());
        mServer->setEditor(false);
        mMap = buildMap(rows, teamIds);
        for (Seat* seat : mMap->getSeats())
            mSeats.push_back(seat);
        Random::setSeed(7);
    }

    ~TrapTestWorld()
    {
        mMap->processDeletionQueue();
        mMap.reset();
        mServer.reset();
        mConfig.reset();
    }

    //! A server map drawn from the rows with the rogue seat and one seat per team id; the
    //! world's parameters serve it too (a second map for reading back what one map wrote).
    static std::unique_ptr<TestGameMap> buildMap(const std::vector<std::string>& rows,
        const std::vector<int32_t>& teamIds)
    {
        std::unique_ptr<TestGameMap> map(new TestGameMap());
        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = static_cast<int32_t>(rows.at(0).size());
        map->createNewMap(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                GameMapWorld::paint(map->getTile(x, y), rows[y][x]);
        map->setAllNeighbors();

        std::vector<int32_t> teams(1, 0);
        teams.insert(teams.end(), teamIds.begin(), teamIds.end());
        for (std::size_t id = 0; id < teams.size(); ++id)
        {
            Seat* seat = new Seat(map.get());
            seat->mId = static_cast<int32_t>(id);
            seat->mTeamId = teams[id];
            if (!map->addSeat(seat))
                delete seat;
        }
        return map;
    }

    //! A human (or computer) player for the seat, owned by the map.
    Player* addPlayer(Seat* seat, bool human = true)
    {
        Player* player = new Player(mMap.get(), seat->getId());
        player->setNickname("player" + std::to_string(seat->getId()));
        player->setIsHuman(human);
        player->setSeat(seat);
        seat->setPlayer(player);
        mMap->addPlayer(player);
        return player;
    }

    //! Claimed floor of the seat over the rectangle (corners included).
    void claim(Seat* seat, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        for (Tile* t : mMap->rectangularRegion(x1, y1, x2, y2))
        {
            t->claimTile(seat);
            t->computeTileVisual();
        }
    }

    //! A living level-1 fighter of the seat standing at (x, y), owned by the map.
    Creature* addCreature(Seat* seat, int32_t x, int32_t y, double maxHp = 100.0)
    {
        mDefinitions.emplace_back(new CreatureDefinition("Fighter", CreatureJob::Fighter, "Fighter.mesh", "", 1, 1, 1, 1,
            0.0, -1.0, 15, 0, 10.0, 2.1, 0.35, 0.06, maxHp));
        const Ogre::Vector3 position(static_cast<float>(x), static_cast<float>(y), 0.0f);
        Creature* creature = new Creature(mMap.get(), mDefinitions.back().get(), seat, position);
        creature->addToGameMap(mMap.get());
        creature->setPosition(position);
        return creature;
    }

    //! Team numbers and flood-fill colours, as at game start.
    void startFloodFill() { mMap->initTeamIds(); }

    //! Every queued message, read back.
    std::vector<ReadNotification> queued() const { return readQueuedNotifications(); }
    std::vector<ReadNotification> queuedOfType(ServerNotificationType type) const
    {
        std::vector<ReadNotification> out;
        for (ReadNotification& n : readQueuedNotifications())
        {
            if (n.mType == type)
                out.push_back(std::move(n));
        }
        return out;
    }

    Tile* tile(int32_t x, int32_t y) const { return mMap->getTile(x, y); }
    GameMap& map() { return *mMap; }
    GameMap* mapPtr() { return mMap.get(); }
    Seat* seat(size_t index) const { return mSeats.at(index); }
    TestServer& server() { return *mServer; }
    ConfigTest::ScopedLog& log() { return mLog; }

private:
    //! Replaces the value of "key value" in a parameter text (the key must be there).
    static void replaceValue(std::string& text, const std::string& key, const std::string& value)
    {
        const std::size_t start = text.find(key + " ");
        if (start == std::string::npos)
            return;
        const std::size_t end = text.find('\n', start);
        text.replace(start, end - start, key + " " + value);
    }

    ConfigTest::ScopedLog mLog;
    ConfigTest::ConfigFolder mConfigFolder;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<TestServer> mServer;
    std::vector<std::unique_ptr<CreatureDefinition>> mDefinitions;
    std::unique_ptr<TestGameMap> mMap;
    std::vector<Seat*> mSeats;
};
}

#endif // BD_TESTS_TRAPTESTWORLD_H
