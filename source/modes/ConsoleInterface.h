#ifndef BD_CONSOLEINTERFACE_H
#define BD_CONSOLEINTERFACE_H

#include "modes/Command.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

//! The registry of console commands by name and alias, the dispatch of a typed line on the
//! client and of a client's words on the server, the built-in "help", and the history of
//! typed lines browsed with the arrow keys.
class ConsoleInterface
{
public:
    using PrintFunction = std::function<void(const std::string&)>;
    using ArgumentList = Command::ArgumentList;

    //! Registers "help" (modes game and editor).
    explicit ConsoleInterface(PrintFunction printFunction);

    //! One shared command under the name and each alias; an existing entry is kept.
    //! Always true.
    bool addCommand(const std::string& name, Command::ClientHandler clientHandler,
        Command::ServerHandler serverHandler, const std::vector<ModeType>& allowedModes,
        const std::vector<std::string>& aliases);

    //! Runs one typed line on the client (echoed first).
    Command::Result dispatchClientCommand(const std::string& line, ModeType modeType,
        AbstractModeManager& modeManager);
    //! Runs the words a client sent on the server's map.
    Command::Result dispatchServerCommand(const ArgumentList& args, GameMap& gameMap);

    //! An older history line, saving the text being typed when browsing starts.
    std::optional<std::string> historyPrevious(const std::string& currentText);
    //! A newer history line, or the saved text when browsing comes back to the end.
    std::optional<std::string> historyNext();

    //! Appended to by the scripting console; appending does not move the browse position.
    std::list<std::string>& getHistory() { return mHistory; }

    //! Prints through the callback.
    void print(const std::string& text) const { mPrintFunction(text); }

    //! The client handler of "help".
    Command::Result printHelp(const ArgumentList& args);

    //! The server handler of "help" and of every client-side command: does nothing.
    static Command::Result serverNoOp(const ArgumentList& args, ConsoleInterface& console, GameMap& gameMap);
    //! The client handler of every server-side command: sends the words to the server.
    static Command::Result sendConsoleCommandToServer(const ArgumentList& args, ConsoleInterface& console,
        AbstractModeManager& modeManager);

    //! What each command does, by name (39 entries; some names are not registered commands,
    //! some registered names have none). Built on first use.
    static const std::map<std::string, std::string>& getCommandDescription();

    //! Splits at every classic white-space character; separators are not merged.
    static ArgumentList splitLine(const std::string& line);

private:
    //! Runs a handler, turning invalid-argument and out-of-range errors into results.
    template <typename Call>
    Command::Result guardedCall(Call call);

    PrintFunction mPrintFunction;
    std::map<std::string, std::shared_ptr<Command>> mCommandMap;
    std::list<std::string> mHistory;
    std::list<std::string>::iterator mHistoryPosition;
    std::string mPendingLine;
};

#endif // BD_CONSOLEINTERFACE_H
