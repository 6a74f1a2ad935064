/*
 * Carries the kind of an event through packets as an int32 and turns an event into GUI markup,
 * with an icon and a colour chosen by kind. The message can also tell whether it has passed a
 * given age.
 */
#include "network/EventMessage.h"

#include "network/BDPacket.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

BDPacket& operator<<(BDPacket& os, EventMessageType type)
{
    os << static_cast<int32_t>(type);
    return os;
}

BDPacket& operator>>(BDPacket& is, EventMessageType& type)
{
    int32_t tmp = 0;
    // A failed read is logged but does not stop here: the type is assigned all the same, and the
    // returned packet lets the caller test the outcome.
    if (!(is >> tmp))
        BD_LOG_ERR("is >> tmp");
    type = static_cast<EventMessageType>(tmp);
    return is;
}

EventMessage::EventMessage(const std::string& text, EventMessageType type) : mText(text), mType(type)
{
}

std::string EventMessage::getFormattedText() const
{
    // These starting values are the look of the skill kind, which is why its case below sets
    // nothing.
    const char* icon = "BarrowdeepIcons/SkillIcon";
    // Alpha comes first, then red, green and blue: FFEE0000 is an opaque red.
    const char* colour = "FFEEEE00";
    switch (mType)
    {
        case EventMessageType::help:
            icon = "BarrowdeepIcons/HelpIcon";
            colour = "FF00EE00";
            break;
        case EventMessageType::seat:
            icon = "BarrowdeepIcons/SeatIcon";
            colour = "FFEE0000";
            break;
        case EventMessageType::creatures:
            icon = "BarrowdeepIcons/CreaturesIcon";
            colour = "FF11AA22";
            break;
        case EventMessageType::objectives:
            icon = "BarrowdeepIcons/ObjectivesIcon";
            colour = "FF3333FF";
            break;
        case EventMessageType::skill:
        default:
            // Unknown kinds look like research news.
            break;
    }
    // Event texts carry nicknames ("... disconnected."): shown as they are, never as markup.
    return std::string("[image-size='w:16 h:16'][image='") + icon + "'] [colour='" + colour + "']"
        + Helper::escapeGuiMarkup(mText) + "[colour='FFFFFFFF']\n";
}

bool EventMessage::isOlderThan(float seconds) const
{
    // Strictly greater: at exactly the given number of seconds the message is not yet older.
    return mClock.getElapsedTime().asSeconds() > seconds;
}
