#include "render/GuiGuard.h"

#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <CEGUI/Exceptions.h>

#include <set>
#include <string>

namespace
{
//! A CEGUI exception's text names the function and file before the reason, and may quote a
//! text the GUI was given (a peer's, a level's): more of it is kept than of a name.
constexpr std::size_t EXCEPTION_LOG_CHARACTERS = 512;
}

namespace GuiGuard
{
bool run(const char* step, const std::function<void()>& action)
{
    try
    {
        action();
        return true;
    }
    catch (const CEGUI::Exception& e)
    {
        // A fault in what the GUI draws comes back every frame: each message is logged once
        // (the list is bounded; once full it starts again).
        static std::set<std::string> logged;
        const std::string message
            = "a CEGUI exception " + logText(e.what(), EXCEPTION_LOG_CHARACTERS) + " in " + step + ", going on";
        if (logged.size() >= 64)
            logged.clear();
        if (logged.insert(message).second)
            BD_LOG_ERR(message);
        return false;
    }
}
}
