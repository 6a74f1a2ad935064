#include "BDApplication.h"
#include "modes/PythonConsole.h"
#include "platform/Platform.h"
#include "utils/ResourceManager.h"
#include "utils/StackTracePrint.h"

#include <CEGUI/Exceptions.h>
#include <OgreException.h>

#include <boost/program_options.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace po = boost::program_options;

int main(int argc, char** argv)
{
    Platform::attachParentConsole();
    StackTracePrint crashReport("crash.log");

    try
    {
        std::ios::sync_with_stdio(false);

        po::options_description desc("Allowed options", 80, 40);
        desc.add_options()("help", "produce help message");
        ResourceManager::addCommandLineOptions(desc);

        po::variables_map options;
        try
        {
            const po::parsed_options parsed = po::command_line_parser(argc, argv).options(desc).run();
            // An option written without its value takes the next option as its value, and
            // that option's value is left over: say what was missing first.
            for (const po::option& option : parsed.options)
            {
                if (option.position_key >= 0 || option.value.empty())
                    continue;
                const std::string refusal = ResourceManager::optionTakenAsValue(option.string_key, option.value.front());
                if (!refusal.empty())
                {
                    std::cerr << "barrowdeep: " << refusal << std::endl;
                    return 1;
                }
            }
            // A word that belongs to no option would be dropped without a word: the usual
            // slip is a level name without "--server".
            for (const po::option& option : parsed.options)
            {
                if (option.position_key < 0)
                    continue;
                const std::string word = option.original_tokens.empty() ? std::string() : option.original_tokens.front();
                std::cerr << "barrowdeep: unexpected argument \"" << word << "\"\n"
                          << "To run a dedicated server on a level, give it with --server: barrowdeep --server "
                          << word << "\n"
                          << "Run \"barrowdeep --help\" for the options." << std::endl;
                return 1;
            }
            po::store(parsed, options);
            po::notify(options);
        }
        catch (const po::error& e)
        {
            std::cerr << "barrowdeep: " << e.what() << "\n"
                      << "Run \"barrowdeep --help\" for the options." << std::endl;
            return 1;
        }

        if (options.count("help") != 0)
        {
            std::ostringstream help;
            help << "Barrowdeep version: " << BDApplication::version << "\n" << desc;
            Platform::messageBox("Help", help.str(), false);
            return 0;
        }

        BDApplication app;
        const int status = app.run(options);
        // The game has shut down. A console text or script that would not stop still runs
        // on its thread: the process ends without destroying the static objects it may use.
        if (PythonConsole::isWorkerLeftBehind())
        {
            std::cout.flush();
            std::cerr.flush();
            std::fflush(nullptr);
            std::_Exit(status);
        }
        return status;
    }
    catch (const CEGUI::Exception& e)
    {
        Platform::messageBox("An exception has occurred!", e.what(), true);
    }
    catch (const Ogre::Exception& e)
    {
        Platform::messageBox("An exception has occurred!", BDApplication::ogreErrorText(e), true);
    }
    catch (const std::exception& e)
    {
        Platform::messageBox("An unkownn exception has occurred!", std::string("Unkown Exception\n") + e.what(), true);
    }
    catch (...)
    {
        Platform::messageBox("An unkownn exception has occurred!", "Unkown Exception", true);
    }
    return 1;
}
