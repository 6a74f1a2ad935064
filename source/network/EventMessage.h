#ifndef BD_EVENTMESSAGE_H
#define BD_EVENTMESSAGE_H

#include <SFML/System/Clock.hpp>

#include <cstdint>
#include <string>

class BDPacket;

//! Kinds of event line; the server picks one for each chatServer message.
enum class EventMessageType : int32_t
{
    help = 0,
    seat = 1,
    creatures = 2,
    skill = 3,
    objectives = 4
};

//! Written as an int32.
BDPacket& operator<<(BDPacket& os, EventMessageType type);
//! Reads an int32 unchecked; a failed read logs CRITICAL "is >> tmp".
BDPacket& operator>>(BDPacket& is, EventMessageType& type);

//! One event line of the game (lost connection, attack, pay day, research, objective),
//! with an icon and colour by its type; its clock starts when it is made.
class EventMessage
{
public:
    EventMessage(const std::string& text, EventMessageType type);

    std::string getFormattedText() const;
    //! True once strictly more than the given seconds have passed since creation.
    bool isOlderThan(float seconds) const;

    const std::string& getText() const { return mText; }
    EventMessageType getType() const { return mType; }

private:
    std::string mText;
    EventMessageType mType;
    sf::Clock mClock;
};

#endif // BD_EVENTMESSAGE_H
