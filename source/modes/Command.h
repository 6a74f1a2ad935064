#ifndef BD_COMMAND_H
#define BD_COMMAND_H

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AbstractModeManager;
class ConsoleInterface;
class GameMap;

enum class ModeType : int32_t;

//! One console command: what it does on the client, what it does on the server, its help
//! text and the screen modes in which it may be typed.
class Command
{
public:
    enum class Result : int32_t
    {
        unknownCommand = 0,
        invalidArgument = 1,
        wrongMode = 2,
        failure = 3,
        success = 4
    };

    using ArgumentList = std::vector<std::string>;
    using ClientHandler = std::function<Result(const ArgumentList&, ConsoleInterface&, AbstractModeManager&)>;
    using ServerHandler = std::function<Result(const ArgumentList&, ConsoleInterface&, GameMap&)>;

    //! Number of mode types a command can be allowed in (0 to 14).
    static constexpr std::size_t NB_MODE_TYPES = 15;

    //! Throws std::out_of_range ("invalid bitset position") for a mode above 14.
    Command(ClientHandler clientHandler, ServerHandler serverHandler, const std::string& description,
        const std::vector<ModeType>& allowedModes);

    //! wrongMode (nothing printed) when the mode is not allowed, else the client handler.
    Result executeClient(const ArgumentList& args, ModeType modeType, ConsoleInterface& console,
        AbstractModeManager& modeManager) const;
    //! The server handler; the server does not test modes.
    Result executeServer(const ArgumentList& args, ConsoleInterface& console, GameMap& gameMap) const;

    const std::string& getDescription() const { return mDescription; }
    bool isAllowedIn(ModeType modeType) const;

private:
    ClientHandler mClientHandler;
    ServerHandler mServerHandler;
    std::string mDescription;
    std::bitset<NB_MODE_TYPES> mAllowedModes;
};

#endif // BD_COMMAND_H
