// Numbers the game cannot use, as a real window meets them (the scene library's assertions end
// the program on a position that is not a number): a joined server (HostileServer.h) or a replay
// file played from the main menu sends, in a running game, an object added at NaN, a teleport to
// NaN, a walk with a step of NaN, +inf or -inf, an object turned toward NaN, and a mana of
// 1e300. The window logs the message's line, ignores it and plays on (its turns answered, its
// frames drawn); it then leaves that game, and the next join plays. Several cases run one after
// the other in one window; should one end the window, its status is reported and a new window
// takes the next case. Screenshots: build/screenshots/nonfinite_*.png.

#include "GameWindow.h"
#include "HostileServer.h"
#include "HostileSteps.h"
#include "PlayerSteps.h"
#include "ServerMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace hostilesteps;
using namespace ServerMessages;

const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
const float INFINITE = std::numeric_limits<float>::infinity();

//! An object as the game's server adds it, standing at the position.
BDPacket objectAt(const std::string& name, const Ogre::Vector3& position)
{
    return objectAdded(name, "Lamp", position);
}

//! The window's seat as the server refreshes it each turn, with that mana.
BDPacket seatWithMana(double mana)
{
    return seatRefreshed(mana, "Hold the hollow");
}

//! The lamp every case but the first has the server add: on tile (5, 5).
const std::string LAMP = "Lamp";
BDPacket lamp()
{
    return objectAt(LAMP, Ogre::Vector3(5.0f, 5.0f, 0.0f));
}

//! One case: messages the server sends in one game, each logged with the line (empty: none).
struct Form
{
    const char* name;
    std::vector<BDPacket> messages;
    std::string line;
    //! The entities the game holds after them: the lamp, unmoved, or nothing.
    uint64_t entities;
};

//! The forms that ended the window: an object added at NaN, a teleport to NaN, a walk with a
//! step of NaN, +inf or -inf; with them an object turned toward NaN (which did not) and the
//! mana of 1e300 that the window's figures could not hold.
std::vector<Form> liveForms()
{
    const Ogre::Vector2 step(6.0f, 5.0f);
    const Ogre::Vector3 nowhere(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER);
    return {
        {"object_at_nan", {objectAt("Stranger", nowhere)}, "addEntity: Entity is NULL", 0},
        {"teleport_to_nan_and_turned_toward_it", {teleported(LAMP, nowhere), oriented(LAMP, nowhere)},
            "packetReceived >> ", 1},
        {"walk_steps_nan_and_inf",
            {walkPath(LAMP, {step, Ogre::Vector2(NOT_A_NUMBER, NOT_A_NUMBER)}),
                walkPath(LAMP, {step, Ogre::Vector2(INFINITE, INFINITE)}),
                walkPath(LAMP, {step, Ogre::Vector2(-INFINITE, -INFINITE)})},
            "packetReceived >> dest", 1},
        {"mana_1e300", {seatWithMana(1e300)}, "", 1},
    };
}

//! When the window ended (the form made it abort), a failure says so with its status and a new
//! window takes the next case; true then.
bool replacedIfEnded(std::unique_ptr<GameWindow>& window, const std::string& form)
{
    if (window->process().running())
        return false;
    ADD_FAILURE() << form << " ended the window, status " << window->exitStatus() << "\n"
                  << window->process().err().substr(0, 2000);
    window = std::make_unique<GameWindow>();
    EXPECT_TRUE(window->started()) << window->startFailure();
    return true;
}

//! What the window shows once the form's messages came: a line for each (in the log from logFrom
//! on), the entities it holds, its game going on (the turns after them answered), its frames
//! drawn.
void expectPlaysOn(GameWindow& window, const Form& form, std::size_t logFrom, const std::function<bool()>& turnsGoOn)
{
    const auto logSince = [&] {
        const std::string log = window.log();
        return log.substr(std::min(logFrom, log.size()));
    };
    if (!form.line.empty())
    {
        EXPECT_TRUE(watchUntil(window, [&] { return occurrences(logSince(), form.line) >= form.messages.size(); },
            seconds(30)))
            << form.line << "\n" << window.log();
        EXPECT_EQ(occurrences(logSince(), form.line), form.messages.size());
    }
    EXPECT_TRUE(watchUntil(window, turnsGoOn, seconds(60))) << window.log();
    const Client shown = window.freshClient();
    ASSERT_EQ(shown.others.count("entities"), 1u);
    EXPECT_EQ(std::stoull(shown.others.at("entities")), form.entities);
    EXPECT_EQ(shownText(shown, LostText), "") << "the window left the game";
    EXPECT_TRUE(drawsOn(window));
}
}

// A joined server's game, case after case: the server adds a lamp, then sends the case's
// messages. The window plays on; the server then goes, the window shows its way back to the main
// menu, and the next case's join is an honest one that plays (to turn 2) until its own messages.
// At the end an honest server's game plays: the lamp it adds comes, moves and walks, and the
// mana it gives shows.
TEST(NonFiniteServerTest, AJoinedServersNumbersTheGameCannotUseLeaveTheWindowPlaying)
{
    auto window = std::make_unique<GameWindow>();
    ASSERT_TRUE(window->started()) << window->startFailure();
    for (const Form& form : liveForms())
    {
        SCOPED_TRACE(form.name);
        auto server = std::make_unique<HostileServer>();
        ASSERT_NO_FATAL_FAILURE(playHostile(*window, *server, 2));
        if (form.entities > 0)
        {
            server->send(lamp());
            ASSERT_TRUE(window->waitClient([](const Client& c) { return c.others.count("entities") != 0 && c.others.at("entities") == "1"; }))
                << window->log();
        }
        const int64_t turn = server->turnsSent();
        const std::size_t logFrom = window->log().size();
        for (const BDPacket& message : form.messages)
            server->send(message);
        watchUntil(*window, [&] { return server->lastAcknowledgedTurn() >= turn + 2 || !window->process().running(); },
            seconds(60));
        if (replacedIfEnded(window, form.name))
            continue;
        ASSERT_NO_FATAL_FAILURE(
            expectPlaysOn(*window, form, logFrom, [&] { return server->lastAcknowledgedTurn() >= turn + 2; }));
        if (std::string(form.name) == "mana_1e300")
        {
            EXPECT_EQ(window->client().mana, std::numeric_limits<int64_t>::max())
                << "the mana shown within the range of the game's figures";
        }
        screenshot(*window, std::string("nonfinite_live_") + form.name);

        server.reset();
        ASSERT_NO_FATAL_FAILURE(toMainMenuFromLostGame(*window));
    }

    HostileServer honest;
    ASSERT_NO_FATAL_FAILURE(playHostile(*window, honest, 2));
    honest.send(lamp());
    honest.send(teleported(LAMP, Ogre::Vector3(7.0f, 6.0f, 0.0f)));
    honest.send(walkPath(LAMP, {Ogre::Vector2(8.0f, 6.0f), Ogre::Vector2(8.0f, 7.0f)}));
    honest.send(seatWithMana(750.0));
    const int64_t turn = honest.turnsSent();
    ASSERT_TRUE(watchUntil(*window, [&] { return honest.lastAcknowledgedTurn() >= turn + 2; }, seconds(60)));
    const Client shown = window->freshClient();
    EXPECT_EQ(shown.others.at("entities"), "1");
    EXPECT_EQ(shown.mana, 750);
    EXPECT_TRUE(drawsOn(*window));
    screenshot(*window, "nonfinite_live_honest_game");
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(*window));
}

// Replay files a player was given, played from Main menu > Replay, case after case: the game
// shows up to the case's messages, logs their lines and plays the rest of the file (to turn 3); the
// player leaves (Escape, Yes) for the main menu and plays the next file. At the end the window
// joins an honest server, whose game plays.
TEST(NonFiniteServerTest, ReplayFilesWithNumbersTheGameCannotUsePlayToTheirEnd)
{
    const Ogre::Vector2 step(6.0f, 5.0f);
    const std::vector<Form> forms = {
        {"object_at_nan", {objectAt("Stranger", Ogre::Vector3(NOT_A_NUMBER, 5.0f, 0.0f))}, "addEntity: Entity is NULL",
            1},
        {"teleport_to_nan", {teleported(LAMP, Ogre::Vector3(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER))},
            "packetReceived >> objName >> dest", 1},
        {"walk_steps_nan_and_inf",
            {walkPath(LAMP, {step, Ogre::Vector2(NOT_A_NUMBER, NOT_A_NUMBER)}),
                walkPath(LAMP, {step, Ogre::Vector2(INFINITE, 2.0f)}),
                walkPath(LAMP, {step, Ogre::Vector2(2.0f, -INFINITE)})},
            "packetReceived >> dest", 1},
    };
    auto window = std::make_unique<GameWindow>();
    ASSERT_TRUE(window->started()) << window->startFailure();
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.name);
        ReplayRecords records = replayLobbyAndStart();
        records.push_back({200, lamp()});
        records.push_back({800, HostileServer::turnStarted(1)});
        int32_t at = 1000;
        for (const BDPacket& message : form.messages)
            records.push_back({at++, message});
        records.push_back({1500, HostileServer::turnStarted(2)});
        records.push_back({2200, HostileServer::turnStarted(3)});
        const std::string file = std::string("replay_") + form.name + ".bdr";
        const std::size_t logFrom = window->log().size();
        ASSERT_NO_FATAL_FAILURE(playReplayFile(*window, file, records));
        window->waitClient([&](const Client& c) { return c.mode == MODE_GAME && c.turn == 3; }, seconds(60));
        if (replacedIfEnded(window, form.name))
            continue;
        ASSERT_NO_FATAL_FAILURE(expectPlaysOn(*window, form, logFrom, [&] { return window->client().turn == 3; }));
        screenshot(*window, std::string("nonfinite_replay_") + form.name);

        window->key("Escape");
        ASSERT_TRUE(window->click("Root/ConfirmExit/YesOption")) << window->log();
        ASSERT_TRUE(window->waitForMode(MODE_MAIN)) << window->log();
    }

    HostileServer honest;
    ASSERT_NO_FATAL_FAILURE(playHostile(*window, honest, 2));
    honest.send(lamp());
    ASSERT_TRUE(window->waitClient([](const Client& c) { return c.others.count("entities") != 0 && c.others.at("entities") == "1"; }))
        << window->log();
    EXPECT_TRUE(drawsOn(*window));
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(*window));
}
