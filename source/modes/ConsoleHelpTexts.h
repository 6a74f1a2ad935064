#ifndef BD_CONSOLEHELPTEXTS_H
#define BD_CONSOLEHELPTEXTS_H

#include <string>

//! The console's two long fixed texts: the help message of "helpmessage" and the key table
//! of "keys". The per-command descriptions are ConsoleInterface::getCommandDescription.
namespace ConsoleHelpTexts
{
//! One text of 1588 characters; no line feed at its end.
extern const std::string HELP_MESSAGE;
//! 19 lines of 80 characters (the heading 67), each ended by a line feed.
const std::string& getKeyTable();
}

#endif // BD_CONSOLEHELPTEXTS_H
