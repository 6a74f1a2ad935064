#ifndef BD_PLATFORM_H
#define BD_PLATFORM_H

#include <string>

namespace sf
{
class Window;
}

//! The few calls that depend on the operating system.
namespace Platform
{
//! The per-user data root: $XDG_DATA_HOME when it is an absolute path, else
//! $HOME/.local/share. Empty when neither is known (the caller falls back to "./").
std::string userAppDataFolder();

//! Connects the standard streams to the console that started the program. A terminal
//! program on Linux already has them, so there is nothing to do.
void attachParentConsole();

//! Keeps freed heap memory in the process for reuse instead of handing it back to the
//! system at once. The client calls it before it draws: the renderer (software GL above all)
//! allocates and frees its working memory every frame, and the C library otherwise returns
//! it and takes it back each time, a page fault per page and an address-cache flush on every
//! thread, which took most of the main thread's time in a frame.
void keepFreedMemoryForReuse();

//! Why the game window cannot open on the X display (its name as DISPLAY gives it): ""
//! when an X server answers there and offers OpenGL windows (GLX), else the reason. The
//! window library ends the process without a word on a display without GLX. The first
//! connection that finds the display good is kept open while the program lives.
std::string displayProblem(const std::string& display);

//! Whether the process has used up the file descriptors it may open (its own limit or the
//! system's): then no file opens and no connection is accepted, also by its own server.
bool descriptorsExhausted();

//! Shows a text to the user without blocking: information goes to the standard output
//! stream, errors to the standard error stream under their caption.
void messageBox(const std::string& caption, const std::string& text, bool isError);

//! Gives the window the picture of an image file (PNG) as its icon in the desktop's task
//! bar and title. False (after a log line) when the file cannot be read.
bool setWindowIcon(sf::Window& window, const std::string& imageFile);

//! Opens a link with the desktop's opener ("xdg-open") and returns at once. No shell is
//! involved: the link reaches the opener as one argument, whatever characters it holds.
//! False (after a log line) when the opener could not be started.
bool openUrl(const std::string& url);
//! The program openUrl starts (searched on PATH unless it holds a "/"); tests point it at a
//! harmless one. Empty restores "xdg-open".
void setUrlOpener(const std::string& program);
}

#endif // BD_PLATFORM_H
