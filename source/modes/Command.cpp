/*
 * Holds a console command as two handlers plus a bit set of the modes that may run it. The
 * constructor fills the set, executeClient tests it before calling its handler, and executeServer
 * calls its handler directly.
 */
#include "modes/Command.h"

#include <stdexcept>
#include <utility>

Command::Command(ClientHandler clientHandler, ServerHandler serverHandler, const std::string& description,
    const std::vector<ModeType>& allowedModes) :
    mClientHandler(std::move(clientHandler)),
    mServerHandler(std::move(serverHandler)),
    mDescription(description)
{
    for (ModeType mode : allowedModes)
    {
        // Going through uint32_t makes negative values large: -1 becomes 4294967295, which fails
        // the range test below just as 15 does.
        std::size_t bit = static_cast<std::size_t>(static_cast<uint32_t>(mode));
        if (bit >= NB_MODE_TYPES)
            throw std::out_of_range("invalid bitset position");
        mAllowedModes.set(bit);
    }
}

bool Command::isAllowedIn(ModeType modeType) const
{
    std::size_t bit = static_cast<std::size_t>(static_cast<uint32_t>(modeType));
    return bit < NB_MODE_TYPES && mAllowedModes.test(bit);
}

Command::Result Command::executeClient(const ArgumentList& args, ModeType modeType, ConsoleInterface& console,
    AbstractModeManager& modeManager) const
{
    if (!isAllowedIn(modeType))
        return Result::wrongMode;
    return mClientHandler(args, console, modeManager);
}

Command::Result Command::executeServer(const ArgumentList& args, ConsoleInterface& console, GameMap& gameMap) const
{
    return mServerHandler(args, console, gameMap);
}
