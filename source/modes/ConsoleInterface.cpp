/*
 * Turns console input into calls of registered commands and lets the user step back and forth
 * through earlier lines. Names and aliases lead to shared Command objects in one map, which client
 * dispatch, server dispatch and the help listing all read. A client line is split into words
 * first, while the server side receives words that are already split. Both then run the handler
 * through the same guard, which turns two kinds of exception into a printed message and a result.
 */
#include "modes/ConsoleInterface.h"

#include "modes/AbstractModeManager.h"
#include "network/BDClient.h"
#include "network/ClientNotification.h"

#include <stdexcept>
#include <utility>

namespace
{
// A fixed set of characters, so splitting does not depend on the locale as std::isspace does.
bool isClassicSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}

// Starting at end() means that no history entry is selected. Registering "help" here, before any
// caller can add commands, makes it win over a later command of that name.
ConsoleInterface::ConsoleInterface(PrintFunction printFunction) :
    mPrintFunction(std::move(printFunction)),
    mHistoryPosition(mHistory.end())
{
    addCommand("help",
        [](const ArgumentList& args, ConsoleInterface& console, AbstractModeManager&) {
            return console.printHelp(args);
        },
        &ConsoleInterface::serverNoOp,
        {ModeType::game, ModeType::editor}, {});
}

bool ConsoleInterface::addCommand(const std::string& name, Command::ClientHandler clientHandler,
    Command::ServerHandler serverHandler, const std::vector<ModeType>& allowedModes,
    const std::vector<std::string>& aliases)
{
    auto command = std::make_shared<Command>(std::move(clientHandler), std::move(serverHandler), "", allowedModes);
    // The first registration of a name wins.
    mCommandMap.emplace(name, command);
    // Aliases share the one Command object; an alias that is already taken keeps its earlier
    // command.
    for (const std::string& alias : aliases)
        mCommandMap.emplace(alias, command);
    return true;
}

// Each space character ends a word, so "fps  35" with two spaces gives "fps", "" and "35". The
// result has at least one word, even for an empty line, which is why dispatchClientCommand may
// call front() unchecked.
ConsoleInterface::ArgumentList ConsoleInterface::splitLine(const std::string& line)
{
    ArgumentList words;
    std::string current;
    for (char c : line)
    {
        if (isClassicSpace(c))
        {
            words.push_back(current);
            current.clear();
        }
        else
            current.push_back(c);
    }
    words.push_back(current);
    return words;
}

// Number parsing such as std::stoi throws these two types on bad input, so handlers need not catch
// them. Other exceptions pass through to the caller.
template <typename Call>
Command::Result ConsoleInterface::guardedCall(Call call)
{
    try
    {
        return call();
    }
    catch (const std::invalid_argument& e)
    {
        print(std::string("Invalid argument: ") + e.what());
        return Command::Result::invalidArgument;
    }
    catch (const std::out_of_range& e)
    {
        print(std::string("Argument out of range") + e.what());
        return Command::Result::invalidArgument;
    }
}

Command::Result ConsoleInterface::dispatchClientCommand(const std::string& line, ModeType modeType,
    AbstractModeManager& modeManager)
{
    print(">> " + line);
    ArgumentList args = splitLine(line);
    auto it = mCommandMap.find(args.front());
    if (it == mCommandMap.end())
    {
        print("Unknown command: \"" + line + "\"");
        return Command::Result::unknownCommand;
    }
    // This copy keeps the command alive during the call, whatever the handler does to the map.
    std::shared_ptr<Command> command = it->second;
    return guardedCall([&]() { return command->executeClient(args, modeType, *this, modeManager); });
}

Command::Result ConsoleInterface::dispatchServerCommand(const ArgumentList& args, GameMap& gameMap)
{
    // Unlike a split line, this list can be empty, and front() would then be undefined.
    if (args.empty())
    {
        print("Invalid empty command");
        return Command::Result::invalidArgument;
    }
    auto it = mCommandMap.find(args.front());
    if (it == mCommandMap.end())
    {
        print("Unknown command: \"" + args.front() + "\"");
        return Command::Result::unknownCommand;
    }
    std::shared_ptr<Command> command = it->second;
    return guardedCall([&]() { return command->executeServer(args, *this, gameMap); });
}

Command::Result ConsoleInterface::printHelp(const ArgumentList& args)
{
    // args[0] is the word "help" itself, so a command name needs a second word.
    if (args.size() < 2)
    {
        print("Commands:\n");
        for (const auto& entry : mCommandMap)
            print(entry.first);
        print("\n");
        return Command::Result::success;
    }

    const std::string& name = args[1];
    auto it = mCommandMap.find(name);
    if (it == mCommandMap.end())
    {
        print("Help for command \"" + name + "\" not found!\n");
        return Command::Result::success;
    }
    print("Help for command \"" + name + "\":\n");
    print(it->second->getDescription() + "\n");
    return Command::Result::success;
}

Command::Result ConsoleInterface::serverNoOp(const ArgumentList&, ConsoleInterface&, GameMap&)
{
    return Command::Result::success;
}

// With history a, b and "x" typed, the first call saves "x" and returns b, the next returns a, and
// a further one returns nothing.
std::optional<std::string> ConsoleInterface::historyPrevious(const std::string& currentText)
{
    if (mHistory.empty() || mHistoryPosition == mHistory.begin())
        return std::nullopt;
    if (mHistoryPosition == mHistory.end())
        mPendingLine = currentText;
    --mHistoryPosition;
    return *mHistoryPosition;
}

std::optional<std::string> ConsoleInterface::historyNext()
{
    if (mHistoryPosition == mHistory.end())
        return std::nullopt;
    ++mHistoryPosition;
    // Stepping past the newest entry brings back the line saved by historyPrevious.
    if (mHistoryPosition == mHistory.end())
        return mPendingLine;
    return *mHistoryPosition;
}

Command::Result ConsoleInterface::sendConsoleCommandToServer(const ArgumentList& args, ConsoleInterface& console,
    AbstractModeManager&)
{
    BDClient* client = BDClient::getSingletonPtr();
    if (client == nullptr || !client->isConnected())
    {
        console.print("Trying to send a console command while not connected");
        return Command::Result::failure;
    }
    if (args.empty())
    {
        console.print("Trying to send an empty console command");
        return Command::Result::invalidArgument;
    }

    ClientNotification* notification = new ClientNotification(ClientNotificationType::askExecuteConsoleCommand);
    // The word count goes first so that the reader knows how many strings follow; the command name
    // is the first of them.
    notification->mPacket << static_cast<uint32_t>(args.size());
    for (const std::string& word : args)
        notification->mPacket << word;
    client->queueClientNotification(notification);
    return Command::Result::success;
}
