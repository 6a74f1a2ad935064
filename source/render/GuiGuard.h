#ifndef BD_GUIGUARD_H
#define BD_GUIGUARD_H

#include <functional>

//! The GUI throws when a window or text it is asked for is not there (a font, a window
//! name). Each step of a frame that drives the GUI (an input event, the time pulse, the
//! drawing) runs here, so that such a fault costs that step only and the game goes on.
namespace GuiGuard
{
//! Runs the step. An exception of the GUI is logged with the step's name (each message
//! once: it comes back every frame) and swallowed: false. Any other exception passes.
bool run(const char* step, const std::function<void()>& action);
}

#endif // BD_GUIGUARD_H
