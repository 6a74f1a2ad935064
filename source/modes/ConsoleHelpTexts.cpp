// The console's fixed texts: what each command does (also the docstrings of the scripting
// module), the help message and the key table. They are the game's own data: keep them
// exactly as they are, spelling included.
#include "modes/ConsoleHelpTexts.h"

#include "modes/ConsoleInterface.h"

#include <iomanip>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
using Entries = std::vector<std::string>;

// Assembles the text from a fixed introduction and the sections table in one pass. Line feeds are
// put in front of each piece rather than behind it, which is why the result ends with the last
// entry and has no closing line feed. All the data is local, so the function depends on no other
// global object and can run during static initialization.
std::string buildHelpMessage()
{
    // Each pair is a section heading and its entries, and both levels are printed in the order
    // written here. A vector of pairs keeps that order, where a map would sort the headings and
    // put "==Cheats==" first. The entries are plain text and are not checked against the
    // registered commands, so a new or renamed command has to be entered here by hand.
    const std::vector<std::pair<std::string, Entries>> sections = {
        {"==General==",
            {"help - Displays this help message.", "help keys - Shows the keyboard controls.",
                "list/ls - Prints out lists of creatures, classes, etc...",
                "maxtime - Sets or displays the max time for event messages to be displayed.",
                "termwidth - Sets the terminal width."}},
        {"==Cheats==",
            {"addcreature - Adds a creature.", "setcreaturelevel - Sets the level of a given creature.",
                "addgold - Gives gold to one player.", "addmana - Gives mana to one player.",
                "icanseedeadpeople - Toggles on/off fog of war for every connected player."}},
        {"==Developer's options==",
            {"fps - Sets the maximum framerate cap.", "ambientlight - Sets the ambient light color.",
                "nearclip - Sets the near clipping distance.", "farclip - Sets the far clipping distance.",
                "creaturevisdebug - Turns on visual debugging for a given creature.",
                "seatvisdebug - Turns on visual debugging for a given seat.",
                "setcreaturedest - Sets the creature destination/",
                "listmeshanims - Lists all the animations for the given mesh.",
                "triggercompositor - Starts the given Ogre Compositor.",
                "catmullspline - Triggers the catmullspline camera movement type.",
                "circlearound - Triggers the circle camera movement type.",
                "setcamerafovy - Sets the camera vertical field of view aspect ratio value.",
                "logfloodfill - Displays the FloodFillValues of all the Tiles in the GameMap."}}};

    // The compiler joins adjacent literals with nothing between them, so the line breaks seen here
    // do not reach the text: it runs on as "directly.Commands given". Re-wrapping these lines is
    // harmless only if the joined characters stay the same.
    std::string text = "The console is a way of interacting with the underlying game engine directly."
                       "Commands given to the the are made up of two parts: a 'command name' and one or more "
                       "'arguments'.For information on how to use a particular command, type help followed by "
                       "the command name.";
    // The two closing line feeds leave one empty line and put the next character at the start of a
    // line, so the first heading needs no separator of its own.
    text += "\n\nThe following commands are available:\n\n";
    for (size_t i = 0; i < sections.size(); ++i)
    {
        // Only later sections need the gap. The text before them ends in an entry without a line
        // feed, so the first line feed ends that entry and the second makes the empty line before
        // "==Cheats==" and "==Developer's options==".
        if (i > 0)
            text += "\n\n";
        text += sections[i].first;
        // A line feed and a tab come before each entry, giving "==General==\n\thelp - Displays
        // this help message.\n\thelp keys - ..." for the first section. A section without entries
        // would show its heading alone.
        for (const std::string& entry : sections[i].second)
            text += "\n\t" + entry;
    }
    return text;
}

// Formats the rows into three columns between "||" bars, using stream widths for the padding. The
// heading and the ruler are written by hand to the same widths, so a change to one column has to
// be made in the heading, the ruler length and the matching setw together.
std::string buildKeyTable()
{
    // One line of the table. The pointers refer to string literals, which live as long as the
    // program, so nothing is copied or freed.
    struct Row
    {
        const char* action;
        // Where two keys do the same thing, both stand in this one text, padded by hand so that
        // the dashes line up: "Left   -   A" and "Up     -   W" both have the dash after seven
        // characters. A lone "-" means that there is no key.
        const char* keys;
        const char* mouse;
    };
    // The rows appear in this order. The texts must fit their columns of 20, 18 and 14 characters,
    // because setw pads short texts but never cuts long ones. "Select Tile/Creature" fills its 20
    // exactly, so a longer action would push the bars of its row to the right.
    const Row rows[] = {{"Pan Left", "Left   -   A", "-"}, {"Pan Right", "Right  -   D", "-"},
        {"Pan Forward", "Up     -   W", "-"}, {"Pan Backward", "Down   -   S", "-"}, {"Rotate Left", "Q", "-"},
        {"Rotate right", "E", "-"}, {"Zoom In", "End", "Wheel Up"}, {"Zoom Out", "Home", "Wheel Down"},
        {"Tilt Up", "Page Up", "-"}, {"Tilt Down", "End", "-"}, {"Change view mode", "V", "-"},
        {"Select Tile/Creature", "-", "Left Click"}, {"Drop Creature/Gold", "-", "Right Click"},
        {"Toggle Debug Info", "F11", "-"}, {"Toggle Console", "F12", "-"}, {"Quit Game", "ESC", "-"},
        {"Take screenshot", "F8", "-"}};

    // Thirteen spaces go before the ruler and each row; the heading is written without them.
    const std::string indent(13, ' ');
    std::ostringstream os;
    os << "|| Action               || US Keyboard layout ||     Mouse      ||\n";
    // The 66 equals signs match the heading's width without its line feed: 3 + 20 + 4 + 18 + 4 +
    // 14 + 3, counting the bars with their spaces.
    os << indent << std::string(66, '=') << "\n";
    // Left alignment stays in force for the rest of the stream, so it is set once; setw lasts for
    // one output only and has to be repeated before each column.
    os << std::left;
    for (const Row& row : rows)
    {
        // For the "Zoom In" row the texts of 7, 3 and 8 characters get 13, 15 and 6 spaces of
        // padding. With the indent and the bars a row comes to 79 characters, and the line feed
        // makes it 80.
        os << indent << "|| " << std::setw(20) << row.action << " || " << std::setw(18) << row.keys << " || "
           << std::setw(14) << row.mouse << " ||\n";
    }
    return os.str();
}
} // namespace

// Built during static initialization, before main in an ordinary program. The order between source
// files is not fixed, so a global object elsewhere must not read this text in its own constructor;
// getKeyTable and getCommandDescription have no such limit, as they build their data on the first
// call.
const std::string ConsoleHelpTexts::HELP_MESSAGE = buildHelpMessage();

const std::string& ConsoleHelpTexts::getKeyTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost no formatting. The language makes this first construction safe
    // when several threads call at once.
    static const std::string keyTable = buildKeyTable();
    return keyTable;
}

// A member of ConsoleInterface that is defined here so that its texts stay beside the other fixed
// ones. Callers get a reference to one shared, constant map: a lookup has to use find or at, since
// operator[] does not exist for a constant map, and has to allow for a name without an entry.
const std::map<std::string, std::string>& ConsoleInterface::getCommandDescription()
{
    // The map sorts by key, so the order of the lines below has no effect on lookup or iteration.
    // Keys are compared exactly, including case, as in "enableZPrePass". An alias is not resolved:
    // "ls" is mentioned in the text of "list" but is no key itself. Keys must be unique, as a
    // repeated one would be dropped without any message.
    static const std::map<std::string, std::string> descriptions = {
        {"addcreature",
            "Adds a new creature according to following parameters"},
        {"addgold",
            "'addgold' adds the given amount of gold to one player. It takes as arguments the ID of the player towhom the gold should be given and the amount. If the player's treasuries are full, no more gold is given.Note that this command is available in server mode only. \n\nExample\nto give 5000 gold to player color 1 : addgold 1 5000"},
        {"addmana",
            "'addmana' adds the given amount of mana to one player. It takes as arguments the ID of the player towhom the man should be given and the amount. If the player's mana pool is full, no more mana is given.Note that this command is available in server mode only. \n\nExample\nto give 25000 mana to player 1 : addmana 1 25000"},
        {"ambientlight",
            "The 'ambientlight' command sets the minimum light that every object in the scene is illuminated with. It takes as it's argument and RGB triplet whose values for red, green, and blue range from 0.0 to 1.0.\n\nExample:\nambientlight 0.4 0.6 0.5\n\nThe above command sets the ambient light color to red=0.4, green=0.6, and blue = 0.5."},
        {"catmullspline",
            "Triggers the catmullspline camera movement behaviour.\n\nExample:\ncatmullspline 4 5 4 6 5 7\nMake the camera follow a lazy curved path along the given coordinates pairs. "},
        {"circlearound",
            "Triggers the circle camera movement behaviour.\n\nExample:\ncirclearound 6 4 8\nMake the camera follow a lazy a circle path around coors 6,4 with a radius of 8."},
        {"creaturevisdebug",
            "Visual debugging is a way to see a given creature's AI state.\n\nExample:\ncreaturevisdebug mossback\n\nThe above command wil turn on visual debugging for the creature named 'mossback'. The same command will turn it back off again."},
        {"enableZPrePass",
            "enanbles visualization of Z - buffer, press capslock button to see it"},
        {"farclip",
            "Sets the maximal viewpoint clipping distance. Objects farther than that won't be rendered.\n\nE.g.: farclip 30.0"},
        {"fps",
            "'fps' (framespersecond) for short is a utility which displays or sets the maximum framerate at which therendering will attempt to update the screen.\n\nExample:\nfps 35\n\nThe above command will set the current maximum framerate to 35 turns per second."},
        {"getposition",
            "gets position of a mouse in terms of x and y coordinates of gamemap"},
        {"getshadowtexturecount",
            "prints current shadow texture's number"},
        {"help",
            ">help Lists available commands\n>help <command> displays description for <command>"},
        {"helpmessage",
            "Display help message"},
        {"keys",
            "shows the game's action's keyboard layout"},
        {"light",
            "sets the game ambient light \n An ambient light source represents an omnidirectional, fixed-intensity and fixed-color light source \nthat affects all objects in the scene equally (is omnipresent)"},
        {"list",
            "'list' (or 'ls' for short) is a utility which lists various types of information about the current game. Running list without an argument will produce a list of the lists available. Running list with an argument displays the contents of that list.\n\nExamples:\nlist creatures\tLists all the creatures currently in the game.\nlist classes\tLists all creature classes.\nlist players\tLists every player in game.\nlist network\tTells whether the game is running as a server, a client or as the map editor.\nlist rooms\tLists all the current rooms in game.\nlist colors\tLists all seat's color values.\nlist goals\tLists The local player goals.\n"},
        {"listmeshanims",
            "'listmeshanims' lists all the animations for the given mesh."},
        {"logfloodfill",
            "'logfloodfill' logs the FloodFillValues of all the Tiles in the GameMap."},
        {"maxtime",
            "Sets the max time (in seconds) a message will be displayed in the info text area.\n\nExample:\nmaxtime 5"},
        {"nearclip",
            "Sets the minimal viewpoint clipping distance. Objects nearer than that won't be rendered.\n\nE.g.: nearclip 3.0"},
        {"printentities",
            "prints all entities in the scenemanager "},
        {"printnodes",
            "prints all the scene nodes "},
        {"seatvisdebug",
            "Visual debugging is a way to see all the tiles a given seat can see.\n\nExample:\nseatvisualdebug 1\n\nThe above command will show every tiles seat 1 can see.  The same command will turn it off."},
        {"setcamerafovy",
            "Sets the camera vertical field of view aspect ratio on the Y axis.\n\nExample:\nsetcamerafovy 45"},
        {"setcreaturedest",
            "Sets the creature desitnation it should walk to \n\nExample\nsetcreaturedest 0 0 "},
        {"setcreaturelevel",
            "Sets the level of a given creature.\n\nExample:\nsetlevel NatureMonster1 10\n\nThe above command will set the creature 'NatureMonster1' to 10."},
        {"setoptimaladjustfactor",
            "Adjusts the parameter n to produce optimal shadows. \nRemarks\nThe smaller the parameter n, the stronger the perspective warping effect.\nThe consequence of a stronger warping is that the near shadows will gain quality while the far ones will lose it.\nDepending on your scene and light types you may want to tweak this value - for example directional lights tend to benefit from higher values of n than other types of light, \nespecially if you expect to see more distant shadows (say if the viewpoint is higher above the ground plane). \nRemember that you can supply separate ShadowCameraSetup instances configured differently per light if you wish. "},
        {"setShadowFarClipDistance",
            "sets the camera shadow far clip distance "},
        {"setShadowNearClipDistance",
            "sets the camera shadow near clip distance "},
        {"setcameralightdirectionthreshold",
            "Sets the threshold between the camera and the light direction below which the LiSPSM projection is 'flattened', since coincident light and camera projections cause problems with the perspective skew. "},
        {"setloglevel",
            "'setloglevel' sets the logging level. If no module (source file) is given, sets global log level. Otherwise, sets log level of given module\nExample:\nsetloglevel BDApplication 0 => Sets specific log level for BDApplication source file\nsetloglevel 1 => Sets global log level"},
        {"setshadowcamerafovy",
            "sets shadow camera field of view height in degreee"},
        {"setuseoptimaladjust",
            "Sets whether or not to use a slightly simpler version of the camera near point derivation (default is true) "},
        {"termwidth",
            "Sets the terminal width."},
        {"tilevisualdebug",
            "Enables middle clicking a tile and obtaining info for it"},
        {"togglefow",
            "Toggles on/off fog of war for every connected player"},
        {"triggercompositor",
            "Starts the given compositor. The compositor must exist.\n\nExample:\ntriggercompositor blacknwhite"},
        {"unlockskills",
            "Unlock all skills for every seats\n"},
    };
    return descriptions;
}
