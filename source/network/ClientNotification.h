#ifndef BD_CLIENTNOTIFICATION_H
#define BD_CLIENTNOTIFICATION_H

#include "network/BDPacket.h"
#include "network/ClientNotificationType.h"

#include <string>

//! A client-to-server message under construction: the packet starts with its type; the
//! creator appends the fields directly to mPacket.
class ClientNotification
{
public:
    explicit ClientNotification(ClientNotificationType type);
    virtual ~ClientNotification() = default;

    //! The log name of a value; empty (and a CRITICAL line) outside the list.
    static std::string typeToString(ClientNotificationType type);

    ClientNotificationType mType;
    BDPacket mPacket;
};

#endif // BD_CLIENTNOTIFICATION_H
