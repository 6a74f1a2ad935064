/*
 * Follows a map light as data and as an entity: through a level line, through a packet, then
 * named, placed, shown to seats and deleted. The tests about sending install a RecordingServer,
 * whose flush hands back the recorded messages, so that what a player receives can be decoded in
 * field order. Two rules run through the seat tests: the first vision pass marks all seats as
 * notified whatever list it is given, and a message goes out only for a seat with a human player.
 * Picking up, dropping and slapping work only in editor mode.
 */
#include "EntityTestFixture.h"
#include "MapObjectsTestSupport.h"

#include "entities/EntityLoading.h"
#include "entities/MapLight.h"
#include "network/BDPacket.h"

#include <sstream>

using namespace mapobjects;

namespace
{
class MapLightTest : public MapFixture
{
protected:
    void SetUp() override { makeMap(true); }

    // The six colour values all differ, so a swapped channel shows up in the comparisons. Each
    // call also draws the next free name from the map. Until addToGameMap is called the caller
    // owns the light, which is why some tests hold it in a unique_ptr.
    MapLight* newLight()
    {
        MapLight* light = new MapLight(mGameMap.get(), 1.0f, 0.8f, 0.6f, 0.2f, 0.25f, 0.3f, 200.0f, 1.0f,
            0.022f, 0.019f);
        light->setName(mGameMap->nextUniqueNameMapLight());
        return light;
    }

    // The name is left out because a level line does not carry it; the packet test compares it
    // separately.
    static void expectSameLight(const MapLight& a, const MapLight& b)
    {
        EXPECT_EQ(a.getPosition(), b.getPosition());
        EXPECT_EQ(a.getDiffuseColor(), b.getDiffuseColor());
        EXPECT_EQ(a.getSpecularColor(), b.getSpecularColor());
        EXPECT_EQ(a.getAttenuationRange(), b.getAttenuationRange());
        EXPECT_EQ(a.getAttenuationConstant(), b.getAttenuationConstant());
        EXPECT_EQ(a.getAttenuationLinear(), b.getAttenuationLinear());
        EXPECT_EQ(a.getAttenuationQuadratic(), b.getAttenuationQuadratic());
    }
};

TEST_F(MapLightTest, LevelLineHoldsThirteenValues)
{
    std::unique_ptr<MapLight> light(newLight());
    // The light has not been added to the map here, and notifyCarryMove still sets its position
    // exactly as given.
    light->notifyCarryMove(Ogre::Vector3(2.5f, 3.0f, 3.75f));
    std::ostringstream os;
    light->exportToStream(os);
    EXPECT_EQ("2.5\t3\t3.75\t1\t0.8\t0.6\t0.2\t0.25\t0.3\t200\t1\t0.022\t0.019", os.str());
    EXPECT_EQ("posX\tposY\tposZ\tdiffuseR\tdiffuseG\tdiffuseB\tspecularR\tspecularG\tspecularB\t"
              "attenRange\tattenConst\tattenLin\tattenQuad",
        MapLight::getMapLightStreamFormat());

    std::istringstream is(os.str());
    std::unique_ptr<MapLight> loaded(MapLight::getMapLightFromStream(mGameMap.get(), is));
    expectSameLight(*light, *loaded);
    // Alpha is not among the thirteen values, so the reader has to leave it at 1.
    EXPECT_EQ(1.0f, loaded->getDiffuseColor().a);

    // Any line shorter than thirteen values is refused.
    std::string line = os.str();
    // Cuts at each tab from the right: the first pass leaves twelve values, the last only "2.5".
    // The test for cut > 0 keeps cut - 1 from wrapping around.
    for (size_t cut = line.rfind('\t'); cut != std::string::npos && cut > 0; cut = line.rfind('\t', cut - 1))
    {
        std::istringstream shortLine(line.substr(0, cut));
        MapLight partial(mGameMap.get(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_FALSE(partial.importFromStream(shortLine)) << line.substr(0, cut);
    }
}

TEST_F(MapLightTest, PacketHoldsNameAndThirteenFloats)
{
    std::unique_ptr<MapLight> light(newLight());
    light->notifyCarryMove(Ogre::Vector3(4.0f, 1.0f, 3.75f));
    BDPacket packet;
    light->exportToPacket(packet, nullptr);

    // Reading uses up a packet, so the light is rebuilt from a copy and the original stays unread
    // for the field check below.
    BDPacket copy = packet;
    std::unique_ptr<MapLight> loaded(MapLight::getMapLightFromPacket(mGameMap.get(), copy));
    EXPECT_EQ(light->getName(), loaded->getName());
    expectSameLight(*light, *loaded);
    EXPECT_TRUE(mLog.critical().empty());

    // Field by field: the name and 13 floats, nothing else.
    std::string name;
    // Three floats of position, six of colour and four of attenuation; the last, values[12], is
    // the quadratic attenuation.
    float values[13];
    packet >> name;
    for (float& v : values)
        packet >> v;
    EXPECT_TRUE(static_cast<bool>(packet));
    EXPECT_EQ(light->getName(), name);
    EXPECT_EQ(0.019f, values[12]);
    int32_t extra = 0;
    EXPECT_FALSE(static_cast<bool>(packet >> extra));
}

TEST_F(MapLightTest, ShortPacketIsLoggedGroupByGroup)
{
    BDPacket packet;
    // The name and the position are whole, but only one of the three diffuse values follows. The
    // diffuse group therefore fails, and so does each group after it, giving four critical lines
    // in reading order and none for the position.
    packet << std::string("Map_light_9") << 1.0f << 2.0f << 3.0f << 0.5f;
    std::unique_ptr<MapLight> loaded(MapLight::getMapLightFromPacket(mGameMap.get(), packet));
    EXPECT_EQ("Map_light_9", loaded->getName());
    EXPECT_EQ(Ogre::Vector3(1.0f, 2.0f, 3.0f), loaded->getPosition());
    EXPECT_EQ((std::vector<std::string>{"is >> mDiffuseColor.r >> mDiffuseColor.g >> mDiffuseColor.b",
                  "is >> mSpecularColor.r >> mSpecularColor.g >> mSpecularColor.b",
                  "is >> mAttenuationRange >> mAttenuationConstant",
                  "is >> mAttenuationLinear >> mAttenuationQuadratic"}),
        mLog.critical());
}

TEST_F(MapLightTest, NamesSkipTakenOnes)
{
    MapLight* first = newLight();
    first->addToGameMap();
    EXPECT_EQ("Map_light_1", first->getName());
    // A light that arrived with its own name.
    MapLight* arrived = new MapLight(mGameMap.get(), 1, 1, 1, 0, 0, 0, 10, 1, 0, 0);
    arrived->setName("Map_light_3");
    arrived->addToGameMap();
    // Map_light_1 went to the first light, so 2 comes next. The second call skips 3, which the
    // arrived light holds, and gives 4. It does not give 2 again although no light took it: a name
    // is used up once it is handed out.
    EXPECT_EQ("Map_light_2", mGameMap->nextUniqueNameMapLight());
    EXPECT_EQ("Map_light_4", mGameMap->nextUniqueNameMapLight());
}

TEST_F(MapLightTest, OnlyTheEditorMovesLightsAndCoveredTiles)
{
    MapLight* light = newLight();
    light->addToGameMap();
    light->setPosition(Ogre::Vector3(2.0f, 2.0f, 3.75f));
    ASSERT_TRUE(light->getIsOnPositionTile());
    // No server is in editor mode here, so all three requests are refused and the slap leaves the
    // light alone.
    EXPECT_FALSE(light->tryPickup(nullptr));
    EXPECT_FALSE(light->canSlap(nullptr));
    EXPECT_FALSE(light->tryDrop(nullptr, tile(3, 3)));
    light->slap();
    EXPECT_FALSE(isQueued(light));

    EXPECT_EQ(tile(2, 2), light->getCoveredTile(0));
    EXPECT_EQ(1u, light->numCoveredTiles());
    EXPECT_EQ(std::vector<Tile*>{tile(2, 2)}, light->getCoveredTiles());
    // Emptied so that the comparison below sees only the line logged for the bad index. A light
    // covers a single tile, so index 1 is already out of range and gives null.
    mLog.clear();
    EXPECT_EQ(nullptr, light->getCoveredTile(1));
    EXPECT_EQ(std::vector<std::string>{"name=" + light->getName() + ", index=1"}, mLog.critical());
    EXPECT_EQ(0.0, light->getHP(nullptr));
}

TEST_F(MapLightTest, EverySeatSeesALightOnce)
{
    Seat* seatA = addSeat(1);
    addSeat(2);
    MapLight* light = newLight();
    light->addToGameMap();

    // The list of seeing seats is empty, yet both seats end up notified: a light does not depend
    // on vision. The later pass naming only seatA must not drop the other seat either.
    light->notifySeatsWithVision(std::vector<Seat*>(), EntityNotificationReason::gameMap);
    EXPECT_EQ(mGameMap->getSeats(), light->getSeatsWithVisionNotified());
    // Later passes change nothing.
    light->notifySeatsWithVision(std::vector<Seat*>{seatA}, EntityNotificationReason::gameMap);
    EXPECT_EQ(mGameMap->getSeats(), light->getSeatsWithVisionNotified());
}

TEST_F(MapLightTest, OnlyHumanSeatsAreSentTheLight)
{
    entitytest::RecordingServer server;
    Seat* human = addSeat(1);
    Seat* computer = addSeat(2);
    Player* humanPlayer = new Player(mGameMap.get(), 7);
    humanPlayer->setIsHuman(true);
    ASSERT_TRUE(mGameMap->addPlayer(humanPlayer));
    human->setPlayer(humanPlayer);
    // This player is not marked human. Its seat still counts as notified, but nothing is sent for
    // it, hence two seats and one message.
    Player* aiPlayer = new Player(mGameMap.get(), 8);
    ASSERT_TRUE(mGameMap->addPlayer(aiPlayer));
    computer->setPlayer(aiPlayer);

    MapLight* light = newLight();
    light->addToGameMap();
    light->setPosition(Ogre::Vector3(3.0f, 4.0f, 3.75f));
    light->notifySeatsWithVision(std::vector<Seat*>(), EntityNotificationReason::gameMap);
    EXPECT_EQ((std::vector<Seat*>{human, computer}), light->getSeatsWithVisionNotified());

    std::vector<entitytest::RecordingServer::Sent> sent = server.flush();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(humanPlayer, sent[0].player);
    EXPECT_EQ(ServerNotificationType::addEntity, sent[0].type);
    // Starts at a value other than the expected one, so a read that leaves it untouched fails the
    // check.
    EntityNotificationReason reason = EntityNotificationReason::draggableTileContainer;
    // The reason comes before the entity, so it has to be read first; getGameEntityFromPacket
    // carries on from there.
    sent[0].fields >> reason;
    EXPECT_EQ(EntityNotificationReason::gameMap, reason);
    std::unique_ptr<GameEntity> copy(EntityLoading::getGameEntityFromPacket(mGameMap.get(), sent[0].fields));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(light->getName(), copy->getName());
    EXPECT_EQ(light->getPosition(), copy->getPosition());

    // In the editor a slap deletes it, and the human seat is told.
    server.setEditor(true);
    EXPECT_TRUE(light->canSlap(human));
    EXPECT_TRUE(light->tryPickup(human));
    EXPECT_TRUE(light->tryDrop(human, tile(0, 0)));
    light->slap();
    EXPECT_TRUE(isQueued(light));
    // The slap removes the light from the name lookup at once but only queues the object for
    // deletion, so its name and seat list can still be read below.
    EXPECT_EQ(nullptr, mGameMap->getMapLightByName(light->getName()));
    sent = server.flush();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(ServerNotificationType::removeEntity, sent[0].type);
    GameEntityType kind = GameEntityType::none;
    std::string name;
    sent[0].fields >> kind >> name >> reason;
    EXPECT_EQ(GameEntityType::mapLight, kind);
    EXPECT_EQ(light->getName(), name);
    EXPECT_TRUE(light->getSeatsWithVisionNotified().empty());
}

TEST_F(MapLightTest, ALevelsLightReachesTheHumanSeatsWhenTheGameStarts)
{
    // A light read from a level stands on no tile, which no visibility pass walks over: the
    // server shows it to every seat when it finishes the level's entities.
    entitytest::RecordingServer server;
    Seat* human = addSeat(1);
    Player* humanPlayer = new Player(mGameMap.get(), 7);
    humanPlayer->setIsHuman(true);
    ASSERT_TRUE(mGameMap->addPlayer(humanPlayer));
    human->setPlayer(humanPlayer);
    // Position 3, 4, 3, diffuse 0.6, 0.45, 0.3, no specular, then range 12 and the factors 1, 0.1
    // and 0.01. The line has no name, so one is set before the light joins the map.
    std::istringstream line("3\t4\t3\t0.6\t0.45\t0.3\t0\t0\t0\t12\t1\t0.1\t0.01");
    MapLight* light = MapLight::getMapLightFromStream(mGameMap.get(), line);
    ASSERT_NE(nullptr, light);
    light->setName(mGameMap->nextUniqueNameMapLight());
    light->addToGameMap();
    // Joining the map alone puts the light on no tile; only setPosition would. Without this the
    // test would not cover the case it is about.
    ASSERT_FALSE(light->getIsOnPositionTile());

    mGameMap->createAllEntities();
    EXPECT_EQ(mGameMap->getSeats(), light->getSeatsWithVisionNotified());
    std::vector<entitytest::RecordingServer::Sent> sent = server.flush();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(humanPlayer, sent[0].player);
    EXPECT_EQ(ServerNotificationType::addEntity, sent[0].type);
    EntityNotificationReason reason = EntityNotificationReason::draggableTileContainer;
    sent[0].fields >> reason;
    std::unique_ptr<GameEntity> copy(EntityLoading::getGameEntityFromPacket(mGameMap.get(), sent[0].fields));
    ASSERT_NE(nullptr, copy);
    // The light keeps the height its level gives it.
    EXPECT_EQ(Ogre::Vector3(3.0f, 4.0f, 3.0f), copy->getPosition());
}
}
