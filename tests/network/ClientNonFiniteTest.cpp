// Numbers a server or a replay file sends that the game cannot use, in every message that
// carries a place, a step, a direction or the mana: NaN, +inf and -inf (refused where the packet
// is read) and 1e30 (a number, but far off any map). Each message is ignored with its log line
// and nothing of it applied; no render request ever sees a number that is not finite; the game
// goes on (the next turn is acknowledged), and the next server's honest game plays. A level or
// the players' acceptance the game cannot go without ends that server (or replay) saying why.

#include "ClientTestSupport.h"
#include "ServerMessages.h"
#include "TestSupport.h"

#include "entities/CreatureDefinition.h"
#include "entities/GameEntityType.h"
#include "entities/MovableGameEntity.h"
#include "entities/RenderedMovableEntity.h"
#include "game/ActionCheck.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "render/RenderManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace clienttest;
using ServerMessages::animated;
using ServerMessages::message;
using ServerMessages::oriented;
using ServerMessages::teleported;
using ServerMessages::walkPath;

namespace
{
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
const float INFINITE = std::numeric_limits<float>::infinity();

struct Value
{
    const char* name;
    float value;
    bool finite;
};
const Value VALUES[] = {{"NaN", NOT_A_NUMBER, false}, {"+inf", INFINITE, false}, {"-inf", -INFINITE, false},
    {"1e30", 1e30f, true}};

//! Render requests that were given a number that is not finite.
int gNonFiniteRequests = 0;
void countNonFinite(const std::string&, const std::string&)
{
    ++gNonFiniteRequests;
}

//! A room's object as the server adds it: a lamp standing at the position, walking the steps,
//! facing the direction.
BDPacket objectAdded(const std::string& name, const Ogre::Vector3& position,
    const std::vector<Ogre::Vector2>& walk = {}, const Ogre::Vector3& direction = Ogre::Vector3::ZERO)
{
    return ServerMessages::objectAdded(name, "Lamp", position, walk, direction);
}

//! A map light as the server adds it: its name, place, colours and attenuation.
BDPacket lightAdded(const std::string& name, const Ogre::Vector3& position)
{
    BDPacket packet = message(ServerNotificationType::addEntity);
    packet << EntityNotificationReason::gameMap << GameEntityType::mapLight;
    packet << name << position.x << position.y << position.z;
    packet << 1.0f << 0.5f << 0.5f << 1.0f << 1.0f << 1.0f << 10.0f << 1.0f << 0.0f << 0.0f;
    return packet;
}

//! The local seat's values as the server sends them each turn, with that mana.
BDPacket seatRefreshed(double mana)
{
    return ServerMessages::seatRefreshed(mana, "Dig gold");
}

BDPacket startMessage()
{
    return makeStartGameMode(ServerMode::singlePlayer).mPacket;
}

//! The level, the players, the start and the first turn, then a lamp standing on tile (2, 2).
std::vector<BDPacket> gameWithLamp()
{
    return {makeLoadLevel(8, 6, "", {}).mPacket, makeClientAccepted().mPacket, startMessage(),
        makeTurnStarted(0).mPacket, objectAdded("Lamp", Ogre::Vector3(2.0f, 2.0f, 0.0f))};
}

std::size_t linesWith(const networktest::LogCapture& log, const std::string& text)
{
    std::size_t n = 0;
    for (const networktest::LogCapture::Line& line : log.lines())
        n += line.message.find(text) != std::string::npos ? 1 : 0;
    return n;
}

//! Whether the server is sent the acknowledgement of that turn (what comes before it is read
//! and dropped).
bool acknowledges(FakeServer& server, int64_t turn)
{
    for (int32_t i = 0; i < 16; ++i)
    {
        ClientNotificationType type = ClientNotificationType::hello;
        BDPacket packet;
        if (!server.receive(type, packet))
            return false;
        int64_t acknowledged = -1;
        if (type == ClientNotificationType::ackNewTurn && (packet >> acknowledged) && acknowledged == turn)
            return true;
    }
    return false;
}

//! The screen ends the game (or the replay) and the player joins the next server, whose game
//! plays: its lamp comes, is teleported, walks, the seat's mana shows and its turns are answered.
void joinHonestServerAndPlay(ClientWorld& w)
{
    w.mClient->disconnect(false);
    w.mMap->clearAll();
    w.mClient->mMode = -1;
    w.mClient->mRequestedModes.clear();
    w.mClient->mHandled.clear();
    FakeServer next;
    std::vector<BDPacket> messages = gameWithLamp();
    messages.push_back(teleported("Lamp", Ogre::Vector3(4.0f, 3.0f, 0.0f)));
    messages.push_back(walkPath("Lamp", {Ogre::Vector2(5.0f, 3.0f), Ogre::Vector2(5.0f, 4.0f)}));
    messages.push_back(animated("Lamp", Ogre::Vector3(1.0f, 0.0f, 0.0f)));
    messages.push_back(seatRefreshed(250.0));
    messages.push_back(makeTurnStarted(1).mPacket);
    ASSERT_NO_FATAL_FAILURE(serveOrReplay(w, false, messages, std::string(), &next));
    ASSERT_EQ(w.mClient->mHandled.size(), messages.size());
    EXPECT_FALSE(w.mClient->isServerLost());
    EXPECT_TRUE(acknowledges(next, 1));
    MovableGameEntity* lamp = w.mMap->getAnimatedObject("Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->getPosition().x, 4.0f);
    EXPECT_EQ(lamp->getPosition().y, 3.0f);
    EXPECT_EQ(lamp->getWalkQueue().size(), 2u);
    EXPECT_EQ(lamp->getNextAnimationState(), "Attack1") << "the animation waits for the end of the walk";
    ASSERT_NE(w.mMap->getLocalPlayer(), nullptr);
    EXPECT_EQ(w.mMap->getLocalPlayer()->getSeat()->getMana(), 250.0);
    EXPECT_EQ(w.mMap->getTurnNumber(), 1);
}

class ClientNonFiniteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gNonFiniteRequests = 0;
        RenderManager::setNonFiniteHook(&countNonFinite);
    }
    void TearDown() override { RenderManager::setNonFiniteHook(nullptr); }

    TestSupport::TempDir mDir;
};
}

// Each kind of message with each number, live and from a replay file: the message is ignored
// (its line logged once), the lamp stays as it was (where it stood, not walking, not animated),
// the mana keeps its value (1e30, a number, is the seat's mana: the game's figures hold it
// within their range), and the turn after it is answered; then the next server's game plays.
TEST_F(ClientNonFiniteTest, AMessageWithANumberTheGameCannotUseIsIgnoredAndTheNextGamePlays)
{
    enum class Kind
    {
        addEntity,
        addLight,
        teleport,
        walkStep,
        mana,
        orient,
        animationDirection
    };
    const struct
    {
        const char* what;
        Kind kind;
        //! The line logged for a number that is not finite, and for one off the map.
        std::string refusedLine;
        std::string offMapLine;
    } kinds[] = {
        {"an object added there", Kind::addEntity, "addEntity: Entity is NULL",
            "entityName=Stranger, pos refused="},
        {"a light added there", Kind::addLight, "addEntity: refused entity=Stranger read in part",
            "entityName=Stranger, pos refused="},
        {"a teleport there", Kind::teleport, "packetReceived >> objName >> dest", "entityName=Lamp, newPos="},
        {"a step of a walk there", Kind::walkStep, "packetReceived >> dest", "entityName=Lamp, step refused="},
        {"the mana", Kind::mana, "getPlayer()->getSeat()->importFromPacketForUpdate(packetReceived)", ""},
        {"an object turned toward it", Kind::orient, "packetReceived >> vv", "entityName=Lamp, direction refused="},
        {"an animation facing it", Kind::animationDirection, "packetReceived >> walkDirection",
            "entityName=Lamp, direction refused="},
    };

    for (const auto& k : kinds)
    {
        for (const Value& v : VALUES)
        {
            for (const bool replay : {false, true})
            {
                SCOPED_TRACE(std::string(k.what) + " at " + v.name + (replay ? " (replay)" : " (live)"));
                ClientWorld w;
                const float x = v.value;
                BDPacket hostile;
                switch (k.kind)
                {
                    case Kind::addEntity:
                        hostile = objectAdded("Stranger", Ogre::Vector3(x, 2.0f, 0.0f));
                        break;
                    case Kind::addLight:
                        hostile = lightAdded("Stranger", Ogre::Vector3(2.0f, x, 3.0f));
                        break;
                    case Kind::teleport:
                        hostile = teleported("Lamp", Ogre::Vector3(x, x, x));
                        break;
                    case Kind::walkStep:
                        hostile = walkPath("Lamp", {Ogre::Vector2(3.0f, 2.0f), Ogre::Vector2(x, x)});
                        break;
                    case Kind::mana:
                        hostile = seatRefreshed(static_cast<double>(x));
                        break;
                    case Kind::orient:
                        hostile = oriented("Lamp", Ogre::Vector3(x, x, x));
                        break;
                    case Kind::animationDirection:
                        hostile = animated("Lamp", Ogre::Vector3(x, x, 0.0f));
                        break;
                }
                std::vector<BDPacket> messages = gameWithLamp();
                messages.push_back(hostile);
                messages.push_back(makeTurnStarted(1).mPacket);
                ASSERT_NO_FATAL_FAILURE(serveOrReplay(w, replay, messages, mDir.path() + "numbers.bdr"));

                // Handled whole, the game going on.
                EXPECT_EQ(w.mClient->mHandled.size(), messages.size());
                EXPECT_FALSE(w.mClient->isServerLost());
                EXPECT_EQ(w.mMap->getTurnNumber(), 1);
                if (!replay)
                {
                    EXPECT_TRUE(acknowledges(w.mServer, 1));
                }
                EXPECT_EQ(gNonFiniteRequests, 0) << "a render request was given a number that is not finite";

                const std::string line = v.finite ? k.offMapLine : k.refusedLine;
                if (!line.empty())
                {
                    EXPECT_EQ(linesWith(w.mLog, line), 1u) << line;
                }
                MovableGameEntity* lamp = w.mMap->getAnimatedObject("Lamp");
                ASSERT_NE(lamp, nullptr);
                EXPECT_EQ(lamp->getPosition().x, 2.0f);
                EXPECT_EQ(lamp->getPosition().y, 2.0f);
                EXPECT_TRUE(lamp->getWalkQueue().empty());
                EXPECT_EQ(lamp->getPrevAnimationState(), "");
                EXPECT_EQ(lamp->getWalkDirection(), Ogre::Vector3::ZERO);
                EXPECT_EQ(w.mMap->getAnimatedObject("Stranger"), nullptr);
                EXPECT_EQ(w.mMap->numEntities(), 1u);

                ASSERT_NE(w.mMap->getLocalPlayer(), nullptr);
                const Seat* seat = w.mMap->getLocalPlayer()->getSeat();
                ASSERT_NE(seat, nullptr);
                if (k.kind == Kind::mana && v.finite)
                {
                    EXPECT_EQ(seat->getMana(), static_cast<double>(x));
                    EXPECT_EQ(ActionCheck::localMana(w.mMap.get()), std::numeric_limits<int64_t>::max());
                }
                else
                {
                    EXPECT_EQ(seat->getMana(), SeatData().getMana());
                }

                ASSERT_NO_FATAL_FAILURE(joinHonestServerAndPlay(w));
                EXPECT_EQ(gNonFiniteRequests, 0);
            }
        }
    }
}

// A number that is not finite in what the game cannot go without, the level (a seat's mana, a
// class's speed, a weapon's damage) or the players' acceptance (the turn rate): the client leaves
// that server, or ends the replay, saying the server sent a number the game cannot use. Then
// the next server's game plays.
TEST_F(ClientNonFiniteTest, ALevelOrAnAcceptanceWithANumberTheGameCannotUseEndsThatServer)
{
    auto levelWith = [](const std::function<void(BDPacket&)>& writeDefinitions, double seatMana) {
        BDPacket packet = message(ServerNotificationType::loadLevel);
        packet << BDClient::helloVersionText() << int32_t(8) << int32_t(6) << std::string("Twin test")
               << std::string("A test level") << std::string("Track1") << std::string("FightTrack") << std::string("");
        packet << int32_t(2);
        writeSeat(packet, 0, 0, 0, 0);
        SeatData seat;
        seat.mId = 1;
        seat.mTeamId = 1;
        seat.mPlayerType = "Human";
        seat.mFaction = "Keeper";
        seat.mStartingX = 2;
        seat.mStartingY = 1;
        seat.mColorId = "1";
        seat.mAvailableTeamIds = {1};
        seat.mMana = seatMana;
        seat.exportToPacket(packet);
        writeDefinitions(packet);
        for (int32_t g = 0; g < 5; ++g)
            packet << int32_t(0);
        return packet;
    };
    const auto noDefinitions = [](BDPacket& p) { p << int32_t(0) << int32_t(0); };
    const auto classWithSpeed = [](double speed) {
        return [speed](BDPacket& p) {
            const CreatureDefinition def("Fighter", CreatureJob::Fighter, "Fighter.mesh", "", 1, 1, 1, 1, 0.0, -1.0, 15,
                0, 10.0, 2.1, 0.35, 0.06, 1.0, 5.0, 0.1, 0.1, 0.1, speed);
            p << int32_t(1);
            CreatureDefinition::exportToPacket(p, def);
            p << int32_t(0);
        };
    };
    // A weapon's fields as the server writes them: its names, then its damage and defence.
    const auto weaponWithDamage = [](double damage) {
        return [damage](BDPacket& p) {
            p << int32_t(0) << int32_t(1);
            p << std::string("Sword") << std::string() << std::string("Sword.mesh");
            p << damage << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        };
    };
    BDPacket acceptedAtNaN = message(ServerNotificationType::clientAccepted);
    acceptedAtNaN << std::numeric_limits<double>::quiet_NaN() << int32_t(1) << std::string("Tester") << int32_t(3)
                  << int32_t(1) << int32_t(1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* what;
        std::vector<BDPacket> messages;
    } cases[] = {
        {"a seat's mana NaN", {levelWith(noDefinitions, nan)}},
        {"a seat's mana -inf", {levelWith(noDefinitions, -inf)}},
        {"a class's speed +inf", {levelWith(classWithSpeed(inf), 1000.0)}},
        {"a weapon's damage NaN", {levelWith(weaponWithDamage(nan), 1000.0)}},
        {"a turn rate NaN", {makeLoadLevel(8, 6, "", {}).mPacket, acceptedAtNaN, startMessage()}},
    };
    for (const auto& c : cases)
    {
        for (const bool replay : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (replay ? " (replay)" : " (live)"));
            ClientWorld w;
            ASSERT_NO_FATAL_FAILURE(serveOrReplay(w, replay, c.messages, mDir.path() + "level.bdr"));
            const std::string text = BDClient::outOfOrderText(replay, BDClient::UnusableNumberText);
            EXPECT_TRUE(w.mClient->isServerLost());
            ASSERT_FALSE(w.mClient->mEventTexts.empty());
            EXPECT_EQ(w.mClient->mEventTexts.back(), text);
            EXPECT_EQ(linesWith(w.mLog, "Lost the server: " + text), 1u);
            EXPECT_EQ(w.mClient->mGameViews, 0) << "no game starts on it";
            if (!replay)
            {
                EXPECT_TRUE(w.mServer.closedByClient());
            }
            ASSERT_NO_FATAL_FAILURE(joinHonestServerAndPlay(w));
        }
    }
}
