#include "platform/Platform.h"

#include "utils/LogManager.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/Window.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include <GL/glx.h>
#include <fcntl.h>
#include <X11/Xlib.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

bool descriptorsExhausted()
{
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0)
    {
        ::close(probe);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

void attachParentConsole()
{
}

void keepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    // Freed memory at the heap's top is kept up to 256 MB; blocks up to 32 MB (the largest
    // the library allows here) come from the heap rather than from a mapping of their own.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

std::string displayProblem(const std::string& display)
{
    // An X server whose last client leaves resets itself, and refuses connections meanwhile:
    // the window's own connection, made right after this one, would meet that. So the first
    // connection that finds the display good stays open while the program lives.
    static ::Display* kept = nullptr;
    ::Display* connection = ::XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return "no X server answers there";
    int errorBase = 0;
    int eventBase = 0;
    const bool glx = ::glXQueryExtension(connection, &errorBase, &eventBase);
    if (glx && kept == nullptr)
        kept = connection;
    else
        ::XCloseDisplay(connection);
    return glx ? std::string() : "the X server offers no OpenGL (no GLX extension)";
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

bool setWindowIcon(sf::Window& window, const std::string& imageFile)
{
    sf::Image icon;
    if (!icon.loadFromFile(imageFile))
    {
        BD_LOG_WRN("No window icon: cannot read " + imageFile);
        return false;
    }
    window.setIcon(icon.getSize().x, icon.getSize().y, icon.getPixelsPtr());
    return true;
}

namespace
{
std::string& urlOpener()
{
    static std::string program = "xdg-open";
    return program;
}
}

void setUrlOpener(const std::string& program)
{
    urlOpener() = program.empty() ? std::string("xdg-open") : program;
}

bool openUrl(const std::string& url)
{
    const std::string program = urlOpener();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener gets the standard streams and nothing else of ours (sockets, files).
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::string arg0 = program;
    std::string arg1 = url;
    char* argv[] = { arg0.data(), arg1.data(), nullptr };
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        BD_LOG_ERR("Could not start " + program + " for the link " + url + ": " + std::strerror(error));
        return false;
    }
    // Reaped in the background: the opener may outlive the frame (or the program).
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}
}
