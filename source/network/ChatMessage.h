#ifndef BD_CHATMESSAGE_H
#define BD_CHATMESSAGE_H

#include <string>

class Seat;

//! One chat line typed by a player, formatted for the GUI's text windows.
class ChatMessage
{
public:
    ChatMessage(const std::string& nick, const std::string& message, Seat* seat);

    //! The nickname in the sender's seat colour, then ": " and the message in white.
    std::string getFormattedText() const;

    const std::string& getMessage() const { return mMessage; }
    const std::string& getNick() const { return mNick; }
    Seat* getSeat() const { return mSeat; }

private:
    std::string mMessage;
    std::string mNick;
    Seat* mSeat;
};

#endif // BD_CHATMESSAGE_H
