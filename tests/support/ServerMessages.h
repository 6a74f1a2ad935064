#ifndef BD_TESTS_SERVERMESSAGES_H
#define BD_TESTS_SERVERMESSAGES_H

// Server messages about the level's objects and the player's seat, written field by field as
// the game's server writes them, for the tests that play a server to a client (a client in the
// test's process, or a real window joined by address or given a replay file).

#include "entities/GameEntityType.h"
#include "game/SeatData.h"
#include "network/BDPacket.h"
#include "network/ServerNotification.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ServerMessages
{
//! A message of that type without fields.
inline BDPacket message(ServerNotificationType type)
{
    return ServerNotification(type, nullptr).mPacket;
}

//! A room's object as the server adds it to the game map (the fields of a building object, as
//! its class writes them): the mesh standing at the position, no effect, walking the steps,
//! facing the direction.
inline BDPacket objectAdded(const std::string& name, const std::string& mesh, const Ogre::Vector3& position,
    const std::vector<Ogre::Vector2>& walk = {}, const Ogre::Vector3& direction = Ogre::Vector3::ZERO)
{
    BDPacket packet = message(ServerNotificationType::addEntity);
    packet << EntityNotificationReason::gameMap << GameEntityType::buildingObject;
    // The entity: its seat, name, mesh, position and effects.
    packet << int32_t(-1) << name << mesh << position << uint32_t(0);
    // A movable one: its animation and loop, walk direction, animation time and walk.
    packet << std::string() << false << direction << 0.0 << static_cast<int32_t>(walk.size());
    for (const Ogre::Vector2& step : walk)
        packet << step;
    // A rendered one: opacity, rotation, whether it hides its tile.
    packet << 1.0f << 0.0f << false;
    return packet;
}

inline BDPacket teleported(const std::string& name, const Ogre::Vector3& dest)
{
    BDPacket packet = message(ServerNotificationType::entityTeleported);
    packet << name << dest;
    return packet;
}

//! The object walks the steps, then idles.
inline BDPacket walkPath(const std::string& name, const std::vector<Ogre::Vector2>& steps)
{
    BDPacket packet = message(ServerNotificationType::animatedObjectSetWalkPath);
    packet << false << name << std::string("Walk") << std::string("Idle") << true << true
           << static_cast<uint32_t>(steps.size());
    for (const Ogre::Vector2& step : steps)
        packet << step;
    return packet;
}

inline BDPacket oriented(const std::string& name, const Ogre::Vector3& direction)
{
    BDPacket packet = message(ServerNotificationType::orientEntity);
    packet << name << direction;
    return packet;
}

//! The object attacks, facing the direction.
inline BDPacket animated(const std::string& name, const Ogre::Vector3& direction)
{
    BDPacket packet = message(ServerNotificationType::setObjectAnimationState);
    packet << name << std::string("Attack1") << false << true << true << direction;
    return packet;
}

//! The local seat's values as the server sends them each turn, with that mana, and the goals'
//! text.
inline BDPacket seatRefreshed(double mana, const std::string& goals)
{
    SeatData seat;
    seat.mMana = mana;
    BDPacket packet = message(ServerNotificationType::refreshPlayerSeat);
    seat.exportToPacketForUpdate(packet);
    packet << goals;
    return packet;
}
}

#endif // BD_TESTS_SERVERMESSAGES_H
