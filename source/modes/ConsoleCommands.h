#ifndef BD_CONSOLECOMMANDS_H
#define BD_CONSOLECOMMANDS_H

#include "modes/Command.h"

#include <functional>
#include <string>

class ConsoleInterface;

//! Fills a console interface with the game's fixed table of commands: 36 commands under 42
//! names (with "help" 37 under 43). The client's console and the server register the same
//! table; the client runs the client handlers, the server the server handlers.
void registerConsoleCommands(ConsoleInterface& console);

namespace ConsoleCommands
{
//! The handler shared by the commands that read or set one number of the frame listener:
//! with an argument it sets and reports the value, without one it prints it.
Command::Result floatValueCommand(const Command::ArgumentList& args, ConsoleInterface& console,
    const std::function<float()>& getter, const std::function<void(float)>& setter, const std::string& name);

//! The name of a log level: "TRIVIAL", "NORMAL", "WARNING", "CRITICAL", else "<Invalid>".
std::string logLevelName(uint32_t level);
}

#endif // BD_CONSOLECOMMANDS_H
