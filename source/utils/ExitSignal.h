#ifndef BD_EXITSIGNAL_H
#define BD_EXITSIGNAL_H

//! Turns SIGINT and SIGTERM into an orderly end: while installed, the signal only marks
//! the request; the main loop or a waiting thread sees it and shuts the game down.
namespace ExitSignal
{
//! Installs the handlers (once; later calls do nothing until uninstall) and clears the
//! request.
void install();
//! Puts the previous handlers back.
void uninstall();
//! True once a signal asked the program to end.
bool requested();
//! Blocks until a signal arrives or wake is called, at most timeoutMs milliseconds (a
//! negative value waits without limit); returns requested().
bool wait(int timeoutMs);
//! Lets a thread blocked in wait return.
void wake();
}

#endif // BD_EXITSIGNAL_H
