#ifndef BD_SERVERNOTIFICATION_H
#define BD_SERVERNOTIFICATION_H

#include "network/BDPacket.h"
#include "network/ServerNotificationType.h"

#include <string>

class Player;

//! A server-to-client message under construction: the packet starts with its type; the
//! creator appends the fields directly to mPacket. A null target means every client.
class ServerNotification
{
public:
    ServerNotification(ServerNotificationType type, Player* targetPlayer);
    virtual ~ServerNotification() = default;

    //! The log name of a value; empty (and a CRITICAL line) outside the list.
    static std::string typeToString(ServerNotificationType type);

    ServerNotificationType mType;
    Player* mTargetPlayer;
    BDPacket mPacket;
};

#endif // BD_SERVERNOTIFICATION_H
