/*
 * Holds the message types of both directions to fixed numbers and log names, and checks the first
 * bytes of a new notification. Two tables give the expected number and name of each type; the
 * first two tests walk them after comparing the row count with the enum's own count. The other
 * tests go beyond the tables: numbers outside either list, one number read in both directions, and
 * packets written and read back. A LogCapture is set up only where typeToString is expected to
 * log.
 */
#include "network/ClientNotification.h"
#include "network/ServerNotification.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using networktest::LogCapture;

namespace
{
// One expected entry of the client list. The number is a literal and is not derived from the enum,
// so an entry moved, inserted or removed there shows up as a mismatch.
struct ClientRow
{
    ClientNotificationType type;
    int32_t number;
    const char* name;
};

// Same shape as ClientRow, but a struct of its own because the two directions use different enum
// types.
struct ServerRow
{
    ServerNotificationType type;
    int32_t number;
    const char* name;
};

// The wire numbers and log names of both lists; each list is numbered on its own.
const ClientRow clientRows[] = {
    {ClientNotificationType::hello, 0, "hello"},
    {ClientNotificationType::levelOK, 1, "levelOK"},
    {ClientNotificationType::setNick, 2, "setNick"},
    {ClientNotificationType::readyForSeatConfiguration, 3, "readyForSeatConfiguration"},
    {ClientNotificationType::seatConfigurationSet, 4, "seatConfigurationSet"},
    {ClientNotificationType::seatConfigurationRefresh, 5, "seatConfigurationRefresh"},
    {ClientNotificationType::chat, 6, "chat"},
    {ClientNotificationType::askEntityPickUp, 7, "askEntityPickUp"},
    {ClientNotificationType::askHandDrop, 8, "askHandDrop"},
    {ClientNotificationType::askMarkTiles, 9, "askMarkTiles"},
    {ClientNotificationType::askBuildRoom, 10, "askBuildRoom"},
    {ClientNotificationType::askSellRoomTiles, 11, "askSellRoomTiles"},
    {ClientNotificationType::askBuildTrap, 12, "askBuildTrap"},
    {ClientNotificationType::askSellTrapTiles, 13, "askSellTrapTiles"},
    {ClientNotificationType::ackNewTurn, 14, "ackNewTurn"},
    {ClientNotificationType::askCreatureInfos, 15, "askCreatureInfos"},
    {ClientNotificationType::askTileInfos, 16, "askTileInfos"},
    {ClientNotificationType::askPickupWorker, 17, "askPickupWorker"},
    {ClientNotificationType::askPickupFighter, 18, "askPickupFighter"},
    {ClientNotificationType::askSlapEntity, 19, "askSlapEntity"},
    {ClientNotificationType::askCastSpell, 20, "askCastSpell"},
    {ClientNotificationType::askSetSkillTree, 21, "askSetSkillTree"},
    {ClientNotificationType::askSetPlayerSettings, 22, "askSetPlayerSettings"},
    {ClientNotificationType::askSaveMap, 23, "askSaveMap"},
    {ClientNotificationType::askExecuteConsoleCommand, 24, "askExecuteConsoleCommand"},
    {ClientNotificationType::notifyTileRevealed, 25, "notifyTileRevealed"},
    {ClientNotificationType::createAllEntities, 26, "createAllEntities"},
    {ClientNotificationType::editorAskChangeTile, 27, "editorAskChangeTile"},
    {ClientNotificationType::editorAskChangeTiles, 28, "editorAskChangeTiles"},
    {ClientNotificationType::editorAskCreateDraggableTileContainer, 29, "editorAskCreateDraggableTileContainer"},
    {ClientNotificationType::editorAskDeleteDraggableTileContainer, 30, "editorAskDeleteDraggableTileContainer"},
    {ClientNotificationType::editorAskMoveDeltaDraggableTileContainer, 31, "editorAskMoveDeltaDraggableTileContainer"},
    {ClientNotificationType::editorAskSetRoundedPositionDraggableTileContainer, 32, "editorAskSetRoundedPositionDraggableTileContainer"},
    {ClientNotificationType::editorAskCopyRoom, 33, "editorAskCopyRoom"},
    {ClientNotificationType::editorAskBuildRoom, 34, "editorAskBuildRoom"},
    {ClientNotificationType::editorAskCopyTrap, 35, "editorAskCopyTrap"},
    {ClientNotificationType::editorAskBuildTrap, 36, "editorAskBuildTrap"},
    {ClientNotificationType::editorAskBuildTrapWithActivation, 37, "editorAskBuildTrapWithActivation"},
    {ClientNotificationType::editorAskDestroyRoomTiles, 38, "editorAskDestroyRoomTiles"},
    {ClientNotificationType::editorAskDestroyTrapTiles, 39, "editorAskDestroyTrapTiles"},
    {ClientNotificationType::editorAskRevealTiles, 40, "editorAskRevealTiles"},
    {ClientNotificationType::editorAskRevealRooms, 41, "editorAskRevealRooms"},
    {ClientNotificationType::editorAskRevealTraps, 42, "editorAskRevealTraps"},
    {ClientNotificationType::editorCreateWorker, 43, "editorCreateWorker"},
    {ClientNotificationType::editorCreateFighter, 44, "editorCreateFighter"},
    {ClientNotificationType::editorAskCreateMapLight, 45, "editorAskCreateMapLight"},
};

// Runs from 0 to 52 without a gap. A number found in both tables stands for different messages: 0
// is loadLevel here and hello in the client table.
const ServerRow serverRows[] = {
    {ServerNotificationType::loadLevel, 0, "loadLevel"},
    {ServerNotificationType::pickNick, 1, "pickNick"},
    {ServerNotificationType::addPlayers, 2, "addPlayers"},
    {ServerNotificationType::removePlayers, 3, "removePlayers"},
    {ServerNotificationType::startGameMode, 4, "startGameMode"},
    {ServerNotificationType::newMap, 5, "newMap"},
    {ServerNotificationType::addClass, 6, "addClass"},
    {ServerNotificationType::clientAccepted, 7, "clientAccepted"},
    {ServerNotificationType::clientRejected, 8, "clientRejected"},
    {ServerNotificationType::seatConfigurationRefresh, 9, "seatConfigurationRefresh"},
    {ServerNotificationType::playerConfigChange, 10, "playerConfigChange"},
    {ServerNotificationType::chat, 11, "chat"},
    {ServerNotificationType::chatServer, 12, "chatServer"},
    {ServerNotificationType::turnStarted, 13, "turnStarted"},
    {ServerNotificationType::animatedObjectSetWalkPath, 14, "animatedObjectSetWalkPath"},
    {ServerNotificationType::setObjectAnimationState, 15, "setObjectAnimationState"},
    {ServerNotificationType::entityPickedUp, 16, "entityPickedUp"},
    {ServerNotificationType::entityDropped, 17, "entityDropped"},
    {ServerNotificationType::entityTeleported, 18, "entityTeleported"},
    {ServerNotificationType::entitySlapped, 19, "entitySlapped"},
    {ServerNotificationType::playerFighting, 20, "playerFighting"},
    {ServerNotificationType::playerNoMoreFighting, 21, "playerNoMoreFighting"},
    {ServerNotificationType::addEntity, 22, "addEntity"},
    {ServerNotificationType::removeEntity, 23, "removeEntity"},
    {ServerNotificationType::entitiesRefresh, 24, "entitiesRefresh"},
    {ServerNotificationType::orientEntity, 25, "orientEntity"},
    {ServerNotificationType::refreshPlayerSeat, 26, "refreshPlayerSeat"},
    {ServerNotificationType::setEntityOpacity, 27, "setEntityOpacity"},
    {ServerNotificationType::notifyCreatureInfo, 28, "notifyCreatureInfo"},
    {ServerNotificationType::notifyTileInfo, 29, "notifyTileInfo"},
    {ServerNotificationType::refreshCreatureVisDebug, 30, "refreshCreatureVisDebug"},
    {ServerNotificationType::restoreEverVisitedTiles, 31, "restoreEverVisitedTiles"},
    {ServerNotificationType::refreshSeatVisDebug, 32, "refreshSeatVisDebug"},
    {ServerNotificationType::playSpatialSound, 33, "playSpatialSound"},
    {ServerNotificationType::playRelativeSound, 34, "playRelativeSound"},
    {ServerNotificationType::pingCreateAllEntities, 35, "pingCreateAllEntities"},
    {ServerNotificationType::pingCreateDraggableTileContainer, 36, "pingCreateDraggableTileContainer"},
    {ServerNotificationType::pingDeleteDraggableTileContainer, 37, "pingDeleteDraggableTileContainer"},
    {ServerNotificationType::pingEditorAskSetRoundedPositionDraggableTileContainer, 38, "pingEditorAskSetRoundedPositionDraggableTileContainer"},
    {ServerNotificationType::markTiles, 39, "markTiles"},
    {ServerNotificationType::refreshTiles, 40, "refreshTiles"},
    {ServerNotificationType::refreshVisibleTiles, 41, "refreshVisibleTiles"},
    {ServerNotificationType::revealTiles, 42, "revealTiles"},
    {ServerNotificationType::revealTraps, 43, "revealTraps"},
    {ServerNotificationType::carryEntity, 44, "carryEntity"},
    {ServerNotificationType::releaseCarriedEntity, 45, "releaseCarriedEntity"},
    {ServerNotificationType::skillTree, 46, "skillTree"},
    {ServerNotificationType::skillsDone, 47, "skillsDone"},
    {ServerNotificationType::setPlayerSettings, 48, "setPlayerSettings"},
    {ServerNotificationType::setSpellCooldown, 49, "setSpellCooldown"},
    {ServerNotificationType::playerEvents, 50, "playerEvents"},
    {ServerNotificationType::displayText, 51, "displayText"},
    {ServerNotificationType::exit, 52, "exit"},
};
}
TEST(NotificationTypes, ClientListNumbersAndLogNames)
{
    // The loop below sees only types that have a row, so this count is what reveals a type added
    // to the list without one. ASSERT ends the test here, before the rows are compared.
    ASSERT_EQ(sizeof(clientRows) / sizeof(clientRows[0]), static_cast<std::size_t>(nbClientNotificationTypes));
    for (const ClientRow& row : clientRows)
    {
        // The name goes into the failure text because two differing numbers alone would not tell
        // which row failed.
        EXPECT_EQ(static_cast<int32_t>(row.type), row.number) << row.name;
        EXPECT_EQ(ClientNotification::typeToString(row.type), row.name);
    }
}

TEST(NotificationTypes, ServerListNumbersAndLogNames)
{
    // The rows are numbered 0 to 52, so the count has to be 53. A new server type needs a row here
    // as well as its place in the enum.
    ASSERT_EQ(sizeof(serverRows) / sizeof(serverRows[0]), static_cast<std::size_t>(nbServerNotificationTypes));
    for (const ServerRow& row : serverRows)
    {
        EXPECT_EQ(static_cast<int32_t>(row.type), row.number) << row.name;
        EXPECT_EQ(ServerNotification::typeToString(row.type), row.name);
    }
}

TEST(NotificationTypes, ValuesOutsideTheListsGiveEmptyNameAndOneCriticalLine)
{
    // Has to exist before the first typeToString call, as the critical lines checked below are
    // read from it.
    LogCapture log;
    struct Case
    {
        // Chooses the enum that value is cast to, and with it the typeToString and the module name
        // that are expected.
        bool client;
        // Tried just past the end of each list (46 after 45, 53 after 52) and below zero. A type
        // added to either list makes its upper value valid, so that case must then move up.
        int32_t value;
        // The whole log message, compared for equality, so the number in it must be the rejected
        // value with its sign.
        const char* expected;
    } cases[] = {
        {true, 46, "Unknown enum for ClientNotificationType=46"},
        {true, -1, "Unknown enum for ClientNotificationType=-1"},
        {false, 53, "Unknown enum for ServerNotificationType=53"},
        {false, -7, "Unknown enum for ServerNotificationType=-7"},
    };
    for (const Case& c : cases)
    {
        // Starts each case with no lines. Without it the second case would find two critical
        // lines, and index 0 would still be the line of the first.
        log.clear();
        std::string name = c.client ? ClientNotification::typeToString(static_cast<ClientNotificationType>(c.value))
                                    : ServerNotification::typeToString(static_cast<ServerNotificationType>(c.value));
        EXPECT_TRUE(name.empty()) << c.value;
        // An ASSERT because the next two checks read element 0, which does not exist if nothing
        // was logged. It also fails when one call logs the error twice.
        ASSERT_EQ(log.critical().size(), 1u) << c.value;
        EXPECT_EQ(log.critical()[0], c.expected);
        // critical() returns only message texts, so the module is taken from lines(). Index 0
        // there is the first line of any level, which means the critical line must not be preceded
        // by one from another module.
        EXPECT_EQ(log.lines()[0].module, c.client ? "ClientNotification" : "ServerNotification");
    }
}

// A number read with the wrong direction's enum still gives a valid name, so nothing would report
// the mix-up: 13 is turnStarted from the server and askSellTrapTiles from the client. Even a name
// found in both lists differs in number, as chat is 11 in one and 6 in the other.
TEST(NotificationTypes, SameNumberMeansDifferentMessagesInTheTwoDirections)
{
    EXPECT_EQ(ServerNotification::typeToString(static_cast<ServerNotificationType>(13)), "turnStarted");
    EXPECT_EQ(ClientNotification::typeToString(static_cast<ClientNotificationType>(13)), "askSellTrapTiles");
    EXPECT_NE(static_cast<int32_t>(ServerNotificationType::chat), static_cast<int32_t>(ClientNotificationType::chat));
}

TEST(Notifications, FreshPacketHoldsOnlyItsTypeAsInt32)
{
    ServerNotification server(ServerNotificationType::removeEntity, nullptr);
    // Checked with ASSERT first, since the memcmp below reads four bytes and must not run past a
    // shorter packet.
    ASSERT_EQ(server.mPacket.getDataSize(), 4u);
    // The type travels as a 32-bit integer with its highest byte first, so removeEntity, number
    // 23, becomes 0, 0, 0, 23 on any machine.
    const unsigned char expectedServer[] = {0, 0, 0, 23};
    EXPECT_EQ(std::memcmp(server.mPacket.getData(), expectedServer, 4), 0);
    EXPECT_EQ(server.mTargetPlayer, nullptr);

    ClientNotification client(ClientNotificationType::editorAskCreateMapLight);
    ASSERT_EQ(client.mPacket.getDataSize(), 4u);
    // Number 45 is the last of the client list; the layout is the same as in the other direction.
    const unsigned char expectedClient[] = {0, 0, 0, 45};
    EXPECT_EQ(std::memcmp(client.mPacket.getData(), expectedClient, 4), 0);

    // The first field reads back as the type; fields appended follow it.
    server.mPacket << std::string("Lamp");
    // Starts as loadLevel (0), which differs from the 23 in the packet, so the check below cannot
    // pass unless the type was really read.
    ServerNotificationType type = ServerNotificationType::loadLevel;
    std::string name;
    // Fields must be read in the order they were written: the type from the constructor, then the
    // name. The chain converts to false if either read fails, and ASSERT then stops before the
    // values are compared.
    ASSERT_TRUE(server.mPacket >> type >> name);
    EXPECT_EQ(type, ServerNotificationType::removeEntity);
    EXPECT_EQ(name, "Lamp");
}

// Reading a type does not check it against the list: the read succeeds and keeps the number, so
// code that receives a type has to handle unknown values itself.
TEST(Notifications, TypeOutsideTheListIsDeliveredUnchanged)
{
    BDPacket packet;
    // Plain integers take the same four bytes as a type, which makes it possible to write numbers
    // that no enumerator has: 77 lies above the server's last, 52, and -3 below the client's
    // first, 0.
    packet << int32_t(77) << int32_t(-3);
    // Both variables start at a listed value, so a read that left them alone, or fell back to the
    // first entry, would fail the checks below.
    ServerNotificationType serverType = ServerNotificationType::loadLevel;
    ClientNotificationType clientType = ClientNotificationType::hello;
    // Two types are read in a row, one of each enum. The second comes out right only if the first
    // took exactly its four bytes, although its value was unknown.
    ASSERT_TRUE(packet >> serverType >> clientType);
    EXPECT_EQ(static_cast<int32_t>(serverType), 77);
    EXPECT_EQ(static_cast<int32_t>(clientType), -3);
}
