#ifndef BD_BDAPPLICATION_H
#define BD_BDAPPLICATION_H

#include <boost/program_options/variables_map.hpp>

#include <string>

//! Start-up of the program: the process-wide services in their fixed order, then the
//! dedicated server or the client.
class BDApplication
{
public:
    static const std::string version;
    static const std::string versionKey;
    static const std::string welcomeText;
    static const std::string pointerInfoBox;
    static double turnsPerSecond;

    //! Runs the program with the parsed command line; returns the process exit status.
    int run(const boost::program_options::variables_map& options);

private:
    int runDedicatedServer();
    int runClient();
};

#endif // BD_BDAPPLICATION_H
