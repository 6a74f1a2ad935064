#include "render/GuiGuard.h"

#include "utils/LogManager.h"

#include <CEGUI/Exceptions.h>

#include <set>
#include <string>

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
        const std::string message = std::string("a CEGUI exception ") + e.what() + " in " + step + ", going on";
        if (logged.size() >= 64)
            logged.clear();
        if (logged.insert(message).second)
            BD_LOG_ERR(message);
        return false;
    }
}
}
