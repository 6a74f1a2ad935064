/*
 * Checks how ConfigManager reads, answers, changes and writes the user settings file, and how it
 * parses the text of a video mode. The fixture gives each of its tests a temporary folder without
 * a settings file, and a log that is capturing before a manager is built, because construction is
 * what reads the file. A test either lets construction write the defaults or puts its own content
 * there first, then compares values, log lines and the bytes on disk. Where persistence matters,
 * one manager is destroyed and another built on the same path, so the values must have come
 * through the file.
 */
#include "ConfigManagerTestSupport.h"

#include "utils/ConfigManager.h"

#include <gtest/gtest.h>

using ConfigTest::ConfigFolder;
using ConfigTest::ScopedLog;

namespace
{
// Compared byte for byte with what the manager writes, so spacing and order count. Names inside a
// block are in byte order, which puts "VSync" before "Video Mode" and the lower-case "sRGB Gamma
// Conversion" last. One tab separates name and value.
const std::string DEFAULT_FILE = "[Configuration]\n"
                                 "[Audio]\n"
                                 "Dynamic Shadows\tNo\n"
                                 "Music Volume\t100\n"
                                 "[/Audio]\n"
                                 "[Video]\n"
                                 "Debug Layer\tOff\n"
                                 "FSAA\t0\n"
                                 "Full Screen\tNo\n"
                                 "Renderer\tOpenGL Rendering Subsystem\n"
                                 "Reversed Z-Buffer\tNo\n"
                                 "Separate Shader Objects\tYes\n"
                                 "VSync\tYes\n"
                                 "VSync Interval\t1\n"
                                 "Video Mode\t1024 x 768\n"
                                 "sRGB Gamma Conversion\tNo\n"
                                 "[/Video]\n"
                                 "[Input]\n"
                                 "Autoscroll\tYes\n"
                                 "Keyboard Grab\tYes\n"
                                 "Mouse Grab\tYes\n"
                                 "[/Input]\n"
                                 "[Game]\n"
                                 "KeeperVoice\tDefault\n"
                                 "LightFactor\t100\n"
                                 "MinimapType\tMiniMapDrawn\n"
                                 "Nickname\tPlayer\n"
                                 "[/Game]\n"
                                 "[/Configuration]\n";

// The settings as (category, name, value), in the order of the file.
using Settings = std::vector<std::tuple<std::size_t, std::string, std::string>>;

// GoogleTest builds a new fixture object for every test, so no settings file or log line carries
// over from one test to the next.
class UserConfigTest : public ::testing::Test
{
protected:
    // Lies beside the config folder, not in it, and does not exist until a manager or loadWith()
    // writes it.
    std::string userFile() const { return mFolder.userPath() + "config.cfg"; }

    // Calling this with no settings file present makes the manager write the defaults; with a file
    // present it reads that one. A second call returns an independent manager that shares only the
    // file with the first.
    std::unique_ptr<ConfigManager> load()
    {
        return std::make_unique<ConfigManager>(mFolder.configPath(), userFile(), mFolder.soundsPath());
    }

    //! Loads a settings file of the given content.
    std::unique_ptr<ConfigManager> loadWith(const std::string& content)
    {
        // Must come before load(), since the file is read during construction.
        TestSupport::writeFile(userFile(), content);
        return load();
    }

    static std::string get(const ConfigManager& config, std::size_t category, const std::string& name)
    {
        return config.getUserSetting(category, name, "<none>", false);
    }

    //! The NORMAL lines that name a valid setting read.
    std::vector<std::string> settingsRead() const
    {
        std::vector<std::string> out;
        for (const std::string& line : mLog.messages(LogLevel::normal))
        {
            // rfind() with position 0 can match only at the start, so this is a prefix test. The
            // warning for an unknown category begins with the same words; it stays out because
            // only normal lines are looked at.
            if (line.rfind("Parameter set in ", 0) == 0)
                out.push_back(line);
        }
        return out;
    }

    ConfigFolder mFolder;
    ScopedLog mLog;
};
}

TEST_F(UserConfigTest, FirstRunWritesTheDefaultsAndReadsThemBack)
{
    {
        // The inner block ends this manager's life before the second load, which then finds the
        // file already there.
        std::unique_ptr<ConfigManager> config = load();
        EXPECT_EQ(DEFAULT_FILE, TestSupport::readFile(userFile()));
        EXPECT_EQ("Player", get(*config, UserConfig::game, "Nickname"));
        EXPECT_TRUE(mLog.contains(LogLevel::normal, "Load user config file: " + userFile()));
        EXPECT_TRUE(mLog.problems().empty()) << ::testing::PrintToString(mLog.problems());
    }
    // Without this the lines logged by the first run could be counted among the settings read by
    // the second.
    mLog.clear();

    std::unique_ptr<ConfigManager> config = load();
    // Kept in file order because the log lines built from it are compared as a sequence. A setting
    // that is skipped, read twice or read out of order fails the test even if its value is right.
    const Settings expected = { { UserConfig::audio, "Dynamic Shadows", "No" }, { UserConfig::audio, "Music Volume", "100" },
        { UserConfig::video, "Debug Layer", "Off" }, { UserConfig::video, "FSAA", "0" },
        { UserConfig::video, "Full Screen", "No" }, { UserConfig::video, "Renderer", "OpenGL Rendering Subsystem" },
        { UserConfig::video, "Reversed Z-Buffer", "No" }, { UserConfig::video, "Separate Shader Objects", "Yes" },
        { UserConfig::video, "VSync", "Yes" }, { UserConfig::video, "VSync Interval", "1" },
        { UserConfig::video, "Video Mode", "1024 x 768" }, { UserConfig::video, "sRGB Gamma Conversion", "No" },
        { UserConfig::input, "Autoscroll", "Yes" }, { UserConfig::input, "Keyboard Grab", "Yes" },
        { UserConfig::input, "Mouse Grab", "Yes" }, { UserConfig::game, "KeeperVoice", "Default" },
        { UserConfig::game, "LightFactor", "100" }, { UserConfig::game, "MinimapType", "MiniMapDrawn" },
        { UserConfig::game, "Nickname", "Player" } };
    std::vector<std::string> settings;
    for (const auto& setting : expected)
    {
        EXPECT_EQ(std::get<2>(setting), get(*config, std::get<0>(setting), std::get<1>(setting))) << std::get<1>(setting);
        // The category appears as its number. The nickname, for example, gives "Parameter set in 3
        // KNOWN category. Nickname: Player".
        settings.push_back("Parameter set in " + std::to_string(std::get<0>(setting)) + " KNOWN category. "
            + std::get<1>(setting) + ": " + std::get<2>(setting));
    }
    // A valid setting is news, not a fault.
    EXPECT_EQ(settings, settingsRead());
    EXPECT_TRUE(mLog.messages(LogLevel::warning).empty());
    // Reading does not write.
    EXPECT_EQ(DEFAULT_FILE, TestSupport::readFile(userFile()));
}

TEST_F(UserConfigTest, LinesCategoriesAndComments)
{
    // Each line tries one rule of the format: a setting before any block, a missing tab, leading
    // blanks, a mismatched closing tag, a trailing comment, surplus tabs, CRLF line ends, and a
    // block after the end of the configuration.
    std::unique_ptr<ConfigManager> config = loadWith("[Configuration]\n"
                                                     "Music Volume\t80\n"
                                                     "[Video]\n"
                                                     "Video Mode 800 x 600\n"
                                                     "  Full Screen\tYes\n"
                                                     "VSync \tNo\n"
                                                     "[/Audio]\n"
                                                     "FSAA\t4\n"
                                                     "[Game]\n"
                                                     "Nickname\tDelver # the nick\n"
                                                     "LightFactor\t57.5\t\n"
                                                     "MinimapType\t\n"
                                                     "KeeperVoice\tA\tB\n"
                                                     "# a comment line\n"
                                                     "\n"
                                                     "[/Game]\r\n"
                                                     "[Input]\n"
                                                     "Autoscroll\tNo\r\n"
                                                     "[/Input]\n"
                                                     "[/Configuration]\n"
                                                     "[Game]\n"
                                                     "Nickname\tLate\n");
    // Its line is well formed but stands before the first category, so there is no place to store
    // it.
    EXPECT_EQ("<none>", get(*config, UserConfig::audio, "Music Volume"));
    // Blanks do not separate name from value; without a tab the whole line is rejected.
    EXPECT_EQ("<none>", get(*config, UserConfig::video, "Video Mode"));
    EXPECT_EQ("Yes", get(*config, UserConfig::video, "Full Screen"));
    // Blanks before the tab belong to the name.
    EXPECT_EQ("No", get(*config, UserConfig::video, "VSync "));
    EXPECT_EQ("<none>", get(*config, UserConfig::video, "VSync"));
    // "[/Audio]" closes the Video block too.
    EXPECT_EQ("<none>", get(*config, UserConfig::video, "FSAA"));
    // The "#" cuts off the rest of the line, but the blank before it stays in the value. The later
    // "Nickname\tLate" has no effect, as reading stops at "[/Configuration]".
    EXPECT_EQ("Delver ", get(*config, UserConfig::game, "Nickname"));
    // One tab after the value is tolerated and dropped, whereas a tab with nothing behind it, as
    // for MinimapType, or a second value, as for KeeperVoice, makes the line invalid.
    EXPECT_EQ("57.5", get(*config, UserConfig::game, "LightFactor"));
    EXPECT_EQ("<none>", get(*config, UserConfig::game, "MinimapType"));
    EXPECT_EQ("<none>", get(*config, UserConfig::game, "KeeperVoice"));
    // The carriage return of a CRLF line end does not become part of the value.
    EXPECT_EQ("No", get(*config, UserConfig::input, "Autoscroll"));

    const std::vector<std::string> warnings = { "Parameter set in unknown category. Will be ignored: Music Volume: 80",
        "Invalid parameter line: Video Mode 800 x 600", "Parameter set in unknown category. Will be ignored: FSAA: 4",
        "Invalid parameter line: MinimapType\\u{0009}",
        "Invalid parameter line: KeeperVoice\\u{0009}A\\u{0009}B" };
    EXPECT_EQ(warnings, mLog.messages(LogLevel::warning));
    // The list is complete, so it also shows that the "Late" nickname was not even read. Game (3)
    // comes before Input (4) only because the file has them in that order.
    const std::vector<std::string> settings = { "Parameter set in 1 KNOWN category. Full Screen: Yes",
        "Parameter set in 1 KNOWN category. VSync : No", "Parameter set in 3 KNOWN category. Nickname: Delver ",
        "Parameter set in 3 KNOWN category. LightFactor: 57.5", "Parameter set in 4 KNOWN category. Autoscroll: No" };
    EXPECT_EQ(settings, settingsRead());
    EXPECT_TRUE(mLog.messages(LogLevel::critical).empty());
}

TEST_F(UserConfigTest, WrongStartLeavesNoSettings)
{
    // The first content has a good Game block under a wrong first line, the second is an empty
    // file. Both are refused as a whole, so the nickname "A" must not get through.
    for (const std::string& content : { std::string("[Settings]\n[Game]\nNickname\tA\n"), std::string() })
    {
        mLog.clear();
        std::unique_ptr<ConfigManager> config = loadWith(content);
        EXPECT_EQ("fallback", config->getUserSetting(UserConfig::game, "Nickname", "fallback", false));
        // An empty file has no line to quote, so the message ends after "Line was ".
        const std::string word = content.empty() ? "" : "[Settings]";
        EXPECT_EQ(std::vector<std::string>{ "Invalid User configuration start format. Line was " + word },
            mLog.messages(LogLevel::warning));
        // A present file is never completed from the defaults, nor rewritten.
        EXPECT_EQ(content, TestSupport::readFile(userFile()));
    }
}

TEST_F(UserConfigTest, GetUserSettingCategoriesAndMissingKeys)
{
    std::unique_ptr<ConfigManager> config = load();
    mLog.clear();
    // A category outside the range logs a critical line even though the last argument is false;
    // that argument silences missing keys only.
    EXPECT_EQ("d", config->getUserSetting(5, "Nickname", "d", false));
    EXPECT_EQ("d", config->getUserSetting(UserConfig::game, "Missing", "d", true));
    EXPECT_EQ("d", config->getUserSetting(UserConfig::game, "Missing", "d", false));
    // Names are looked up within their category: Nickname exists under game, not under video.
    EXPECT_EQ("d", config->getUserSetting(UserConfig::video, "Nickname", "d", false));
    // Four lookups leave two lines, one for category 5 and one for the missing key asked for with
    // true.
    const std::vector<std::string> expected = { "User configuration categories uninitialized!",
        "Unknown parameter param=Missing" };
    EXPECT_EQ(expected, mLog.messages(LogLevel::critical));
}

TEST_F(UserConfigTest, SavedSettingsSurviveAReload)
{
    {
        std::unique_ptr<ConfigManager> config = load();
        EXPECT_TRUE(config->setUserSetting(UserConfig::game, "Nickname", "Deep Delver"));
        EXPECT_TRUE(config->setUserSetting(UserConfig::audio, "Music Volume", "57.5"));
        // Not among the defaults, so this shows that saving writes every stored key and not just
        // the known ones.
        EXPECT_TRUE(config->setUserSetting(UserConfig::input, "New Key", "x y"));
        EXPECT_TRUE(config->saveUserConfig());
    }
    std::unique_ptr<ConfigManager> config = load();
    EXPECT_EQ("Deep Delver", get(*config, UserConfig::game, "Nickname"));
    EXPECT_EQ("57.5", get(*config, UserConfig::audio, "Music Volume"));
    // A blank inside a value survives because only a tab separates the fields.
    EXPECT_EQ("x y", get(*config, UserConfig::input, "New Key"));
    EXPECT_EQ("1024 x 768", get(*config, UserConfig::video, "Video Mode"));

    // The defaults replace their own keys only.
    config->setUserSetting(UserConfig::game, "Nickname", "Other");
    config->setUserSettingDefaults();
    EXPECT_EQ("Player", get(*config, UserConfig::game, "Nickname"));
    EXPECT_EQ("x y", get(*config, UserConfig::input, "New Key"));
}

TEST_F(UserConfigTest, SettingsThatCannotBeReadBackAreRefused)
{
    std::unique_ptr<ConfigManager> config = load();
    mLog.clear();
    // Each of these characters has a meaning in the file: "#" starts a comment, a tab separates, a
    // newline ends the line and a trailing carriage return is dropped. Stored as a value, "a#b"
    // would come back as "a". Each text is tried as a value and as a name.
    for (const std::string& value : { std::string("a#b"), std::string("a\tb"), std::string("a\nb"), std::string("a\r") })
    {
        EXPECT_FALSE(config->setUserSetting(UserConfig::game, "Nickname", value));
        EXPECT_FALSE(config->setUserSetting(UserConfig::game, value, "x"));
    }
    EXPECT_FALSE(config->setUserSetting(UserConfig::game, "", "x"));
    // none and count are refused as categories although they belong to the same set of constants.
    EXPECT_FALSE(config->setUserSetting(UserConfig::none, "Nickname", "x"));
    EXPECT_FALSE(config->setUserSetting(UserConfig::count, "Nickname", "x"));
    // Four texts tried twice make 8 refusals, and the empty name and the two categories make 11,
    // with one critical line for each.
    EXPECT_EQ(11u, mLog.messages(LogLevel::critical).size());
    EXPECT_EQ("Player", get(*config, UserConfig::game, "Nickname"));
    EXPECT_TRUE(config->saveUserConfig());
    // The saved file equals the defaults, so no refused call left a trace in memory or on disk.
    EXPECT_EQ(DEFAULT_FILE, TestSupport::readFile(userFile()));
}

TEST_F(UserConfigTest, SavingFailures)
{
    {
        // The dedicated server: no settings file; the maps exist and stay empty.
        ConfigManager config(mFolder.configPath(), std::string(), mFolder.soundsPath());
        // Drops what construction logged, so that the comparison below sees only the lookup and
        // the save.
        mLog.clear();
        // Gives the fallback without a log line; the single critical line expected below belongs
        // to the save.
        EXPECT_EQ("d", config.getUserSetting(UserConfig::video, "Renderer", "d", false));
        EXPECT_FALSE(config.saveUserConfig());
        EXPECT_EQ(std::vector<std::string>{ "Can't save config. The user config file isn't set." },
            mLog.messages(LogLevel::critical));
    }
    mLog.clear();
    // A settings path that is a folder: present but unreadable as settings, not writable.
    boost::filesystem::create_directories(userFile());
    std::unique_ptr<ConfigManager> config = load();
    // Construction must get through an unreadable settings path and still answer with fallbacks.
    EXPECT_EQ("d", config->getUserSetting(UserConfig::game, "Nickname", "d", false));
    mLog.clear();
    // A folder cannot be opened as a file for writing, and the failure is reported by the return
    // value and one critical line.
    EXPECT_FALSE(config->saveUserConfig());
    EXPECT_EQ(std::vector<std::string>{ "Couldn't open user config for writing: " + userFile() },
        mLog.messages(LogLevel::critical));
}

TEST(VideoModeTextTest, ParsesWidthAndHeightWhateverTheBlanks)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t width;
        uint32_t height;
    };
    // The "x" is required, blanks around it are optional and text after the height is ignored.
    // Zero, negative and oversized numbers are refused: 99999999999 is above 4294967295, the
    // largest uint32_t.
    const Case cases[] = {
        { "1024 x 768", true, 1024, 768 },
        { "1280 x  720", true, 1280, 720 },
        { "800x600", true, 800, 600 },
        { " 1920 x 1080 @ 32-bit colour", true, 1920, 1080 },
        { "1024 768", false, 0, 0 },
        { "1024 * 768", false, 0, 0 },
        { "x 768", false, 0, 0 },
        { "0 x 600", false, 0, 0 },
        { "-800 x 600", false, 0, 0 },
        { "99999999999 x 600", false, 0, 0 },
        { "", false, 0, 0 },
    };
    for (const Case& c : cases)
    {
        // Both start at 0 and refused rows expect 0, so a failed parse must not leave half a
        // result behind, such as a width of 1024 from "1024 768".
        uint32_t width = 0;
        uint32_t height = 0;
        EXPECT_EQ(c.ok, ConfigManager::parseVideoMode(c.text, width, height)) << c.text;
        EXPECT_EQ(c.width, width) << c.text;
        EXPECT_EQ(c.height, height) << c.text;
    }
}
