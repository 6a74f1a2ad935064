// The console's command table without a running client: every name and alias in the
// registry, the modes each may be typed in, the fixed help texts to the byte, the argument
// checks of the client handlers that need no game view, and a command that needs the
// server sent while not connected. The server handlers are tested on a server's map in
// tests/network, the handlers that act on the view in tests/client.
#include "modes/AbstractModeManager.h"
#include "modes/ConsoleCommands.h"
#include "modes/ConsoleHelpTexts.h"
#include "modes/ConsoleInterface.h"
#include "utils/LogManager.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace
{
// Reports whatever mode mType holds. The member is public so that run() can switch the mode for
// each line without building a new manager.
class FixedModeManager : public AbstractModeManager
{
public:
    ModeType getCurrentModeType() const override { return mType; }
    ModeType mType = ModeType::game;
};

class ConsoleCommandsTest : public ::testing::Test
{
protected:
    // The print callback appends to mPrinted, which is declared before mConsole and so exists
    // before the console can print and outlives it. Each test gets its own console with the whole
    // command table registered.
    ConsoleCommandsTest() : mConsole([this](const std::string& text) { mPrinted.push_back(text); })
    {
        registerConsoleCommands(mConsole);
    }

    //! Runs the line in the mode; what it printed after the echo.
    std::vector<std::string> run(const std::string& line, Command::Result expected, ModeType mode = ModeType::game)
    {
        // Clearing first keeps the output of earlier lines out of the comparison.
        mPrinted.clear();
        // The mode reaches the console twice, through the manager and as an argument. Both are set
        // from the same value so that they cannot disagree.
        mModes.mType = mode;
        EXPECT_EQ(mConsole.dispatchClientCommand(line, mode, mModes), expected) << line;
        EXPECT_FALSE(mPrinted.empty());
        // EXPECT_FALSE records a failure but goes on, and front() on an empty vector is undefined,
        // so the helper has to leave here itself.
        if (mPrinted.empty())
            return {};
        // The echo comes first whatever the result, even for unknown or refused commands. It is
        // checked here and cut off, so callers compare only what the command itself printed.
        EXPECT_EQ(mPrinted.front(), ">> " + line);
        return std::vector<std::string>(mPrinted.begin() + 1, mPrinted.end());
    }

    std::vector<std::string> mPrinted;
    FixedModeManager mModes;
    ConsoleInterface mConsole;
};

using Lines = std::vector<std::string>;
using R = Command::Result;
}

TEST_F(ConsoleCommandsTest, HelpListsThirtySevenCommandsUnderFortyThreeNamesInByteOrder)
{
    // Byte order puts capitals before small letters: "setShadowFarClipDistance" precedes
    // "setcamerafovy" because 'S' is 0x53 and 'c' is 0x63. An alias is listed as a name of its
    // own, as "ls" is beside "list".
    const Lines names = {"addcreature", "addgold", "addmana", "catmullspline", "circlearound", "creaturevisdebug",
        "enableZPrePass", "farclip", "fps", "getposition", "getshadowtexturecount", "help", "helpmessage",
        "hermitecatmullspline", "icanseedeadpeople", "keys", "light", "list", "listmeshanimations", "listmeshanims",
        "logfloodfill", "ls", "maxtime", "nearclip", "printentities", "printnodes", "seatvisdebug", "seatvisualdebug",
        "setShadowFarClipDistance", "setShadowNearClipDistance", "setcamerafovy", "setcameralightdirectionthreshold",
        "setcreaturedest", "setcreaturedestination", "setcreaturelevel", "setloglevel", "setoptimaladjustfactor",
        "setshadowcamerafovy", "setuseoptimaladjust", "tilevisualdebug", "togglefow", "triggercompositor",
        "unlockskills"};
    // Guards the list written above, so that a name dropped from it by mistake is reported here
    // and not as a difference in the output.
    ASSERT_EQ(names.size(), 43u);
    // Help prints the heading, each name and the closing line break as separate items: 1 + 43 + 1
    // = 45 prints after the echo.
    Lines expected = {"Commands:\n"};
    expected.insert(expected.end(), names.begin(), names.end());
    expected.push_back("\n");
    EXPECT_EQ(run("help", R::success), expected);

    // Commands carry no description of their own: help shows an empty one.
    EXPECT_EQ(run("help addgold", R::success), (Lines{"Help for command \"addgold\":\n", "\n"}));
    // "termwidth" has an entry in the description table but is not a registered command, so help
    // finds nothing: it looks among the commands, not the texts. The word after the name is
    // ignored.
    EXPECT_EQ(run("help termwidth extra", R::success), (Lines{"Help for command \"termwidth\" not found!\n"}));
}

TEST_F(ConsoleCommandsTest, ModesOfEachCommand)
{
    // Game only: the four that change or inspect a running game, and the fog alias.
    for (const char* line : {"togglefow", "icanseedeadpeople", "unlockskills", "logfloodfill", "tilevisualdebug"})
    {
        // The empty list means that a refusal prints nothing beyond the echo.
        EXPECT_EQ(run(line, R::wrongMode, ModeType::editor), Lines{}) << line;
    }
    // Nothing may be typed outside the game and the editor.
    for (const char* line : {"help", "keys", "addgold 1 2", "fps 30", "setloglevel 1"})
    {
        // The mode is tested before the handler runs. In the game "fps" fails for want of a view
        // and "addgold" for want of a connection, yet here both give wrongMode.
        EXPECT_EQ(run(line, R::wrongMode, ModeType::menuMain), Lines{}) << line;
    }
    EXPECT_EQ(run("keys", R::success, ModeType::editor).size(), 1u);
    // Names are matched by exact case, with no fallback to the small-letter form.
    EXPECT_EQ(run("Keys", R::unknownCommand), (Lines{"Unknown command: \"Keys\""}));
}

TEST_F(ConsoleCommandsTest, HelpTextsAreTheGamesOwnToTheByte)
{
    // The table is static and separate from the registered commands, so the two can differ: a name
    // may have a text without being a command, and an alias may have none.
    const auto& descriptions = ConsoleInterface::getCommandDescription();
    EXPECT_EQ(descriptions.size(), 39u);
    EXPECT_EQ(descriptions.count("seatvisualdebug"), 0u);
    for (const char* alias : {"hermitecatmullspline", "ls", "listmeshanimations", "setcreaturedestination",
             "icanseedeadpeople"})
    {
        EXPECT_EQ(descriptions.count(alias), 0u) << alias;
    }
    // The example in this text uses the alias "seatvisualdebug", although the entry stands under
    // "seatvisdebug" alone.
    EXPECT_EQ(descriptions.at("seatvisdebug"),
        "Visual debugging is a way to see all the tiles a given seat can see.\n\nExample:\nseatvisualdebug 1\n\n"
        "The above command will show every tiles seat 1 can see.  The same command will turn it off.");
    EXPECT_EQ(descriptions.at("termwidth"), "Sets the terminal width.");
    EXPECT_EQ(descriptions.at("unlockskills"), "Unlock all skills for every seats\n");
    EXPECT_EQ(descriptions.at("help"), ">help Lists available commands\n>help <command> displays description for <command>");
    // 61 is the length of the expected opening, including the space before the first line break.
    EXPECT_EQ(descriptions.at("setoptimaladjustfactor").substr(0, 61),
        "Adjusts the parameter n to produce optimal shadows. \nRemarks\n");
    // Adds up the bytes of every name and text; "termwidth" gives 9 + 24 = 33. A lost or added
    // byte in a text not compared above changes the total, though a swap of equal length does not.
    // The size_t start value keeps the sum from being an int.
    const size_t total = std::accumulate(descriptions.begin(), descriptions.end(), size_t(0),
        [](size_t sum, const auto& entry) { return sum + entry.first.size() + entry.second.size(); });
    EXPECT_EQ(total, 6082u);

    const std::string& help = ConsoleHelpTexts::HELP_MESSAGE;
    EXPECT_EQ(help.size(), 1588u);
    // No space follows the full stop before the "C". The comparison is by byte, so tidying the
    // text breaks it.
    EXPECT_EQ(help.substr(0, 78), "The console is a way of interacting with the underlying game engine directly.C");
    // This and the next two searches span the seams between sections, which pins the blank lines
    // and headings where the parts meet.
    EXPECT_NE(help.find("name.\n\nThe following commands are available:\n\n==General==\n\thelp - Displays this help "
                        "message.\n\thelp keys"),
        std::string::npos);
    EXPECT_NE(help.find("terminal width.\n\n==Cheats==\n\taddcreature"), std::string::npos);
    EXPECT_NE(help.find("connected player.\n\n==Developer's options==\n\tfps - "), std::string::npos);
    EXPECT_EQ(help.substr(help.size() - 32), "of all the Tiles in the GameMap.");

    const std::string& keys = ConsoleHelpTexts::getKeyTable();
    // The first line has no indent and takes 66 + 1 = 67 bytes. The other 18 take 13 + 66 + 1 = 80
    // each, so 67 + 18 * 80 = 1507, with 19 line breaks.
    EXPECT_EQ(keys.size(), 1507u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), '\n'), 19);
    const std::string indent(13, ' ');
    EXPECT_EQ(keys.substr(0, 67), "|| Action               || US Keyboard layout ||     Mouse      ||\n");
    // Starts at 67, just past the first line, and takes one whole indented line.
    EXPECT_EQ(keys.substr(67, 80), indent + std::string(66, '=') + "\n");
    EXPECT_NE(keys.find(indent + "|| Tilt Down            || End                || -              ||\n"),
        std::string::npos);
    EXPECT_EQ(keys.substr(keys.size() - 80),
        indent + "|| Take screenshot      || F8                 || -              ||\n");

    // Each text arrives as one printed item, line breaks included, and is not split into lines.
    EXPECT_EQ(run("helpmessage", R::success), Lines{help});
    EXPECT_EQ(run("keys", R::success), Lines{keys});
}

TEST_F(ConsoleCommandsTest, ArgumentChecksOfTheClientHandlers)
{
    // One typed line, the result it must give, and what it prints after the echo.
    struct Case
    {
        const char* line;
        R result;
        Lines printed;
    };
    // No game view and no connection exist here. The rows with invalidArgument therefore also show
    // that those handlers check their words before they need either: "catmullspline 1 2 3" reports
    // the missing coordinate, not the missing view.
    const std::vector<Case> cases = {
        {"catmullspline 1 2 3", R::invalidArgument,
            {"\nERROR:  You need to specify at least two coordinate's pair.\n"}},
        {"hermitecatmullspline", R::invalidArgument,
            {"\nERROR:  You need to specify at least two coordinate's pair.\n"}},
        {"circlearound 1 2", R::invalidArgument,
            {"\nERROR:  You need to specify an circle center (two coordinates) and circle radius\n"}},
        {"light 1 2", R::invalidArgument, {"To set a colour value, 3 colour values are needed"}},
        {"light 1", R::invalidArgument, {"To set a colour value, 3 colour values are needed"}},
        {"listmeshanims", R::invalidArgument, {"\nERROR : Need to specify name of mesh"}},
        {"listmeshanimations", R::invalidArgument, {"\nERROR : Need to specify name of mesh"}},
        {"triggercompositor", R::invalidArgument, {"ERROR: Needs name of compositor"}},
        {"setloglevel", R::invalidArgument, {"\nERROR : Need to specify log level or module + log level"}},
        {"list", R::success, {"lists available:\n\t\tclasses\tcreatures\tplayers\n\t\tnetwork\trooms\tcolors\n\t\tgoals\n"}},
        {"ls Colours", R::success,
            {"+\nERROR:  Unrecognized list.  Type \"list\" with no arguments to see available lists.\n"}},
        {"list network", R::success, {"+\nYou are currently in the map editor.\n"}},
        // Without a game view the view's commands say so and fail.
        {"fps", R::failure, {"This command needs the game's view"}},
        {"farclip 3", R::failure, {"This command needs the game's view"}},
        {"printnodes", R::failure, {"This command needs the game's view"}},
        // Commands of the server need a connection.
        {"addgold 1 500", R::failure, {"Trying to send a console command while not connected"}},
        {"icanseedeadpeople", R::failure, {"Trying to send a console command while not connected"}},
    };
    for (const Case& c : cases)
    {
        // The answer to "list network" depends on the current mode, and its row expects the
        // editor's wording. The other rows run in game mode.
        const ModeType mode = std::string(c.line) == "list network" ? ModeType::editor : ModeType::game;
        EXPECT_EQ(run(c.line, c.result, mode), c.printed) << c.line;
    }
}

TEST_F(ConsoleCommandsTest, SetLogLevelNamesTheLevelAndSetsItWhateverItIs)
{
    // The command is not handed this object, yet the getLevel() checks below read the level from
    // it, so it has to be alive before the first line runs.
    LogManager logManager;
    EXPECT_EQ(run("setloglevel 2", R::success), Lines{"\nSetting global log level to WARNING"});
    EXPECT_EQ(logManager.getLevel(), 2);
    // A number without a name is still stored as it is: the text says "<Invalid>" while getLevel()
    // gives 7.
    EXPECT_EQ(run("setloglevel 7", R::success), Lines{"\nSetting global log level to <Invalid>"});
    EXPECT_EQ(logManager.getLevel(), 7);
    // With more than one word after the command, the first is the module and the second its level.
    // Further words are ignored.
    EXPECT_EQ(run("setloglevel BDServer 0 extra", R::success), Lines{"\nSetting log for module 'BDServer' to TRIVIAL"});
    // A word that is no number counts as 0, hence TRIVIAL, and is not refused as an invalid
    // argument.
    EXPECT_EQ(run("setloglevel x", R::success), Lines{"\nSetting global log level to TRIVIAL"});

    const Lines names = {"TRIVIAL", "NORMAL", "WARNING", "CRITICAL", "<Invalid>"};
    // The list has one entry more than there are named levels, so the loop also asks for level 4,
    // the first that must give "<Invalid>".
    for (uint32_t level = 0; level < names.size(); ++level)
        EXPECT_EQ(ConsoleCommands::logLevelName(level), names[level]);
}
