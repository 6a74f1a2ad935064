#include "BDApplication.h"

#include "utils/LogManager.h"
#include "utils/ResourceManager.h"

#include <memory>

const std::string BDApplication::version = "0.7.1";
const std::string BDApplication::versionKey = "Barrowdeep_Version:" + BDApplication::version;
const std::string BDApplication::welcomeText = "Welcome to Barrowdeep\tVersion:  " + BDApplication::version;
const std::string BDApplication::pointerInfoBox = "pointerInfo";
double BDApplication::turnsPerSecond = 1.4;

int BDApplication::run(const boost::program_options::variables_map& options)
{
    ResourceManager resourceManager(options);

    LogManager logManager;
    logManager.setLevel(resourceManager.getLogLevel());
    logManager.addSink(std::make_unique<LogSinkConsole>());
    logManager.addSink(std::make_unique<LogSinkFile>(resourceManager.getLogFile()));
    BD_LOG_INF("Barrowdeep version " + version);

    if (resourceManager.isServerMode())
        return runDedicatedServer();
    return runClient();
}

int BDApplication::runDedicatedServer()
{
    BD_LOG_ERR("The dedicated server is not available in this build yet");
    return 1;
}

int BDApplication::runClient()
{
    BD_LOG_WRN("The game client is not available in this build yet");
    return 0;
}
