/*
 * Checks the console's own machinery with made-up commands, apart from the game's real table. A
 * typed line is echoed, split into words, matched to a command by its first word, tested against
 * the current mode and handed to the client handler; a server call starts from words already split
 * and goes to the other handler. The fixture collects prints, calls and words in lists, which the
 * tests compare with what a line should have caused. The remaining tests cover the help listing
 * and the browsing of earlier lines.
 */
#include "gamemap/GameMap.h"
#include "modes/AbstractModeManager.h"
#include "modes/ConsoleInterface.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Another test source has a different class of this name. The unnamed namespace keeps each local
// to its own file, so both can be linked into one program.
class FixedModeManager : public AbstractModeManager
{
public:
    explicit FixedModeManager(ModeType type) : mType(type) {}
    ModeType getCurrentModeType() const override { return mType; }

private:
    ModeType mType;
};

//! A console whose output is a list of prints, and a command that records its words.
class ConsoleTest : public ::testing::Test
{
protected:
    ConsoleTest() : mConsole([this](const std::string& text) { mPrinted.push_back(text); }) {}

    // Registers one command with both a client and a server handler. Both keep the words they got
    // and return the given result. The server's call is recorded with the prefix "server ", so a
    // test can tell which side ran.
    void addRecorder(const std::string& name, const std::vector<ModeType>& modes,
        const std::vector<std::string>& aliases = {}, Command::Result result = Command::Result::success)
    {
        mConsole.addCommand(
            name,
            [this, name, result](const Command::ArgumentList& args, ConsoleInterface&, AbstractModeManager&) {
                mCalls.push_back(name);
                mWords = args;
                return result;
            },
            [this, name, result](const Command::ArgumentList& args, ConsoleInterface&, GameMap&) {
                mCalls.push_back("server " + name);
                mWords = args;
                return result;
            },
            modes, aliases);
    }

    std::vector<std::string> mPrinted;
    std::vector<std::string> mCalls;
    // Holds the words of the latest call alone. The first is the name as typed, which may be an
    // alias.
    Command::ArgumentList mWords;
    // Declared after the lists, so they exist before the console and are destroyed after it.
    ConsoleInterface mConsole;
    FixedModeManager mGameMode{ModeType::game};
};
}

TEST_F(ConsoleTest, SplitsAtEverySeparatorWithoutMerging)
{
    addRecorder("addgold", {ModeType::game});
    EXPECT_EQ(mConsole.dispatchClientCommand("addgold  1\t2", ModeType::game, mGameMode), Command::Result::success);
    // Two spaces in a row enclose an empty word, which shifts the later ones: "1" is at index 2
    // here, not 1.
    EXPECT_EQ(mWords, (Command::ArgumentList{"addgold", "", "1", "2"}));
    EXPECT_EQ(mPrinted, (std::vector<std::string>{">> addgold  1\t2"}));

    // A line with n separators gives n + 1 words. "a\r\n" has two and gives three, and the empty
    // line has none and gives one empty word, so the list is not empty in any of these cases.
    const std::vector<std::pair<std::string, Command::ArgumentList>> cases = {
        {"", {""}},
        {" a", {"", "a"}},
        {"a\r\n", {"a", "", ""}},
        {"a\vb\fc", {"a", "b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsoleInterface::splitLine(c.first), c.second) << c.first;
}

TEST_F(ConsoleTest, ClientDispatchReportsUnknownCommandsModesAndErrors)
{
    // The leading space makes the first word empty, and no command has that name. The message
    // quotes the whole line, not just that word.
    EXPECT_EQ(mConsole.dispatchClientCommand(" help", ModeType::game, mGameMode), Command::Result::unknownCommand);
    EXPECT_EQ(mPrinted, (std::vector<std::string>{">>  help", "Unknown command: \" help\""}));

    mPrinted.clear();
    // An empty line is still echoed and then treated as an unknown command, unlike an empty word
    // list on the server, which is an invalid argument.
    EXPECT_EQ(mConsole.dispatchClientCommand("", ModeType::game, mGameMode), Command::Result::unknownCommand);
    EXPECT_EQ(mPrinted, (std::vector<std::string>{">> ", "Unknown command: \"\""}));

    // Not allowed in the current mode: the echo only.
    addRecorder("camera", {ModeType::editor});
    mPrinted.clear();
    EXPECT_EQ(mConsole.dispatchClientCommand("camera", ModeType::game, mGameMode), Command::Result::wrongMode);
    EXPECT_EQ(mPrinted, (std::vector<std::string>{">> camera"}));
    EXPECT_TRUE(mCalls.empty());

    // Stands for a handler that passes a word to std::stoi without checking it. The exception must
    // end in the dispatch and not reach the caller.
    mConsole.addCommand(
        "bad", [](const Command::ArgumentList&, ConsoleInterface&, AbstractModeManager&) -> Command::Result {
            throw std::invalid_argument("stoi");
        },
        ConsoleInterface::serverNoOp, {ModeType::game}, {});
    mConsole.addCommand(
        "far", [](const Command::ArgumentList&, ConsoleInterface&, AbstractModeManager&) -> Command::Result {
            throw std::out_of_range("stol");
        },
        ConsoleInterface::serverNoOp, {ModeType::game}, {});
    // Both exceptions give the same result, so the printed text, which ends with the exception's
    // own message, is what tells them apart.
    mPrinted.clear();
    EXPECT_EQ(mConsole.dispatchClientCommand("bad", ModeType::game, mGameMode), Command::Result::invalidArgument);
    EXPECT_EQ(mConsole.dispatchClientCommand("far", ModeType::game, mGameMode), Command::Result::invalidArgument);
    EXPECT_EQ(mPrinted, (std::vector<std::string>{">> bad", "Invalid argument: stoi", ">> far", "Argument out of rangestol"}));

    // A mode past the fifteen known ones is refused when the command is made.
    EXPECT_THROW(Command(nullptr, nullptr, "", {static_cast<ModeType>(15)}), std::out_of_range);
}

TEST_F(ConsoleTest, ServerDispatchRunsTheServerHandler)
{
    GameMap map(true, GameMapType::gameMap);
    addRecorder("addgold", {ModeType::game}, {"gold"});

    // The server does not test modes.
    EXPECT_EQ(mConsole.dispatchServerCommand({"gold", "5"}, map), Command::Result::success);
    // The alias leads to the handler registered under the main name, while the words below keep
    // "gold" as it was typed.
    EXPECT_EQ(mCalls, (std::vector<std::string>{"server addgold"}));
    EXPECT_EQ(mWords, (Command::ArgumentList{"gold", "5"}));

    // With no words there is no name to look up, so this case is answered before the search.
    EXPECT_EQ(mConsole.dispatchServerCommand({}, map), Command::Result::invalidArgument);
    EXPECT_EQ(mConsole.dispatchServerCommand({"nope", "x"}, map), Command::Result::unknownCommand);
    // The server side prints no echo, and its message names the first word only: "x" does not
    // appear.
    EXPECT_EQ(mPrinted, (std::vector<std::string>{"Invalid empty command", "Unknown command: \"nope\""}));
}

TEST_F(ConsoleTest, HelpListsNamesInByteOrderAndFirstRegistrationWins)
{
    // The names are registered out of order, so the sorted output cannot come from the order of
    // registration.
    addRecorder("setcamerafovy", {ModeType::game});
    addRecorder("setShadowFarClipDistance", {ModeType::game});
    // The alias list repeats the command's own name, which must still appear once in the listing.
    addRecorder("logfloodfill", {ModeType::game}, {"ls", "logfloodfill"});
    addRecorder("maxtime", {ModeType::game});
    // A second command under an existing name changes nothing.
    addRecorder("maxtime", {ModeType::game}, {}, Command::Result::failure);

    EXPECT_EQ(mConsole.dispatchClientCommand("help", ModeType::game, mGameMode), Command::Result::success);
    // "help" was not registered by this test: the console brings it along itself.
    EXPECT_EQ(mPrinted, (std::vector<std::string>{">> help", "Commands:\n", "help", "logfloodfill", "ls", "maxtime",
                            "setShadowFarClipDistance", "setcamerafovy", "\n"}));

    mPrinted.clear();
    // "maxtime" is for the game only, but help describes it in the editor too. The mode of the
    // command asked about plays no part.
    mConsole.dispatchClientCommand("help maxtime", ModeType::editor, mGameMode);
    mConsole.dispatchClientCommand("help nothing", ModeType::editor, mGameMode);
    EXPECT_EQ(mPrinted, (std::vector<std::string>{">> help maxtime", "Help for command \"maxtime\":\n", "\n",
                            ">> help nothing", "Help for command \"nothing\" not found!\n"}));

    // The second registration would have returned failure, so success shows that the first handler
    // is still in place.
    EXPECT_EQ(mConsole.dispatchClientCommand("maxtime", ModeType::game, mGameMode), Command::Result::success);
}

TEST_F(ConsoleTest, HistoryBrowsesBackAndReturnsToTheTypedText)
{
    // With an empty history neither direction has anything to offer, and the caller gets no value
    // instead of an empty string.
    EXPECT_FALSE(mConsole.historyPrevious("typed").has_value());
    EXPECT_FALSE(mConsole.historyNext().has_value());

    // getHistory() gives access to the console's own list, oldest line first.
    mConsole.getHistory() = {"one", "two", "three"};
    // Assigning the list moved nothing: browsing starts from the end.
    EXPECT_EQ(mConsole.historyPrevious("typed"), std::optional<std::string>("three"));
    // The typed text is kept only on the first step back. What is passed on later steps is
    // dropped, which is why "typed" and not "ignored" returns at the end.
    EXPECT_EQ(mConsole.historyPrevious("ignored"), std::optional<std::string>("two"));
    EXPECT_EQ(mConsole.historyPrevious("ignored"), std::optional<std::string>("one"));
    // At the oldest line the position stays where it is, so the next step forward gives "two" and
    // not "one" again.
    EXPECT_FALSE(mConsole.historyPrevious("ignored").has_value());
    EXPECT_EQ(mConsole.historyNext(), std::optional<std::string>("two"));
    EXPECT_EQ(mConsole.historyNext(), std::optional<std::string>("three"));
    // One step past the newest line hands back the text kept at the start, and after that there is
    // nothing further.
    EXPECT_EQ(mConsole.historyNext(), std::optional<std::string>("typed"));
    EXPECT_FALSE(mConsole.historyNext().has_value());
}
