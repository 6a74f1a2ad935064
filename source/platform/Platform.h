#ifndef BD_PLATFORM_H
#define BD_PLATFORM_H

#include <string>

//! The few calls that depend on the operating system.
namespace Platform
{
//! The per-user data root: $XDG_DATA_HOME when it is an absolute path, else
//! $HOME/.local/share. Empty when neither is known (the caller falls back to "./").
std::string userAppDataFolder();

//! Connects the standard streams to the console that started the program. A terminal
//! program on Linux already has them, so there is nothing to do.
void attachParentConsole();

//! Shows a text to the user without blocking: information goes to the standard output
//! stream, errors to the standard error stream under their caption.
void messageBox(const std::string& caption, const std::string& text, bool isError);
}

#endif // BD_PLATFORM_H
