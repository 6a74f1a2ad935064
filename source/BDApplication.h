#ifndef BD_BDAPPLICATION_H
#define BD_BDAPPLICATION_H

#include <boost/program_options/variables_map.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ogre
{
class Exception;
class RenderWindow;
class Root;
}
namespace sf
{
class Window;
}

//! Start-up of the program: the process-wide services in their fixed order, then the
//! dedicated server or the client with its window and main loop.
class BDApplication
{
public:
    static const std::string version;
    static const std::string versionKey;
    static const std::string welcomeText;
    static const std::string pointerInfoBox;
    //! Server turns per second; a client takes the server's value when accepted.
    static double turnsPerSecond;

    //! Runs the program with the parsed command line; returns the process exit status:
    //! 0 for an orderly end, 1 when the window or the dedicated server's game could not
    //! start.
    int run(const boost::program_options::variables_map& options);

    //! Window size of a "Video Mode" setting ("1024 x 768"): width, one separator, height;
    //! anything after is ignored; at least 800 x 600.
    static std::pair<uint32_t, uint32_t> windowSizeFromSetting(const std::string& videoMode);

    //! The window that opens for the asked size and "Full Screen" setting on a display.
    struct WindowPlan
    {
        uint32_t width = 0;
        uint32_t height = 0;
        bool fullScreen = false;
    };
    //! A window opens at the asked size when it fits the screen, else as large as the
    //! screen (never below 800 x 600). Full screen (exactly "Yes") takes the display's mode
    //! closest to the asked size; a display that lists none gets a window.
    static WindowPlan planWindow(std::pair<uint32_t, uint32_t> asked, const std::string& fullScreenSetting,
        std::pair<uint32_t, uint32_t> screen, const std::vector<std::pair<uint32_t, uint32_t>>& fullScreenModes);

    //! What an Ogre error says, read only from the texts it owns: an error raised by a
    //! render system plug-in points at the plug-in's own strings for its type and file,
    //! which are gone once the engine unloaded the plug-in (a failed Root does so while
    //! the error travels), and Ogre's full description reads them.
    static std::string ogreErrorText(const Ogre::Exception& error);
    //! The exception being handled, for a log line: its kind and its text (escaped, cut). Only
    //! inside a catch block.
    static std::string currentExceptionText();

private:
    int runDedicatedServer();
    int runClient();

    //! The Ogre render window drawn into the SFML window's GL context.
    static Ogre::RenderWindow* createRenderWindow(sf::Window& window, Ogre::Root& root, const std::string& title,
        uint32_t width, uint32_t height, bool fullScreen);
};

#endif // BD_BDAPPLICATION_H
