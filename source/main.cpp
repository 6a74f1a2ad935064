#include "BDApplication.h"
#include "platform/Platform.h"
#include "utils/ResourceManager.h"
#include "utils/StackTracePrint.h"

#include <CEGUI/Exceptions.h>
#include <OgreException.h>

#include <boost/program_options.hpp>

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
            po::store(po::command_line_parser(argc, argv).options(desc).run(), options);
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
        return app.run(options);
    }
    catch (const CEGUI::Exception& e)
    {
        Platform::messageBox("An exception has occurred!", e.what(), true);
    }
    catch (const Ogre::Exception& e)
    {
        Platform::messageBox("An exception has occurred!", e.what(), true);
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
