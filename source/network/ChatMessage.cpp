/*
 * Formats one chat line for the GUI, choosing the nickname's colour when the text is asked for.
 */
#include "network/ChatMessage.h"

#include "game/Seat.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"

#include <OgreColourValue.h>

// The seat is kept as a bare pointer and read on formatting, so a non-null one must outlive the
// message.
ChatMessage::ChatMessage(const std::string& nick, const std::string& message, Seat* seat) :
    mMessage(message), mNick(nick), mSeat(seat)
{
}

std::string ChatMessage::getFormattedText() const
{
    // White remains only with neither a seat nor a ConfigManager.
    Ogre::ColourValue colour = Ogre::ColourValue::White;
    if (mSeat != nullptr)
        colour = mSeat->getColorValue();
    else if (const ConfigManager* config = ConfigManager::getSingletonPtr())
        colour = config->getSeatColor(std::string());

    // What players type is shown as it stands, never read as markup.
    return "[colour='" + Helper::colourToHexString(colour) + "']" + Helper::escapeGuiMarkup(mNick)
        + "[colour='FFFFFFFF']: " + Helper::escapeGuiMarkup(mMessage) + "\n";
}
