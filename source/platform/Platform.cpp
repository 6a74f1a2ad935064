#include "platform/Platform.h"

#include <cstdlib>
#include <iostream>

namespace Platform
{
std::string userAppDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.local/share";
    return std::string();
}

void attachParentConsole()
{
}

void messageBox(const std::string& caption, const std::string& text, bool isError)
{
    std::ostream& out = isError ? std::cerr : std::cout;
    if (isError && !caption.empty())
        out << caption << "\n";
    out << text;
    if (text.empty() || text.back() != '\n')
        out << "\n";
    out.flush();
}
}
