#ifndef BD_FATAL_H
#define BD_FATAL_H

#include <functional>

namespace Fatal
{
//! Ends the process with the given status after a fatal start-up error (its CRITICAL
//! line is already logged). Tests replace the handler so that nothing ends.
[[noreturn]] void exitProcess(int status);

//! Replaces the handler; an empty function restores the default (std::exit).
//! A replacement must not return normally: when it does, std::exit follows.
void setHandler(std::function<void(int)> handler);
}

#endif // BD_FATAL_H
