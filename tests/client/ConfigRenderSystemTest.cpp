// Choosing and configuring the render system from the Video settings, against a real Ogre
// root with the GL render system (needs an X display: runs under Xvfb).

#include "../utils/ConfigManagerTestSupport.h"
#include "RenderSystemStep.h"

#include "utils/ConfigManager.h"

#include <OgreLogManager.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

using ConfigTest::ConfigFolder;
using ConfigTest::ScopedLog;

namespace
{
const std::string GL_RENDERER = "OpenGL Rendering Subsystem";

class ConfigRenderSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mOgreLog = new Ogre::LogManager();
        mOgreLog->createLog("ConfigRenderSystemTest.log", true, false, true);
        mRoot = new Ogre::Root("", "", "");
        mConfig = std::make_unique<ConfigManager>(mFolder.configPath(), userFile(), mFolder.soundsPath());
        mLog.clear();
    }

    void TearDown() override
    {
        mConfig.reset();
        delete mRoot;
        delete mOgreLog;
    }

    void loadGL()
    {
        renderSystemStep([&] { mRoot->loadPlugin(std::string(BD_OGRE_PLUGIN_DIR) + "/RenderSystem_GL"); });
        ASSERT_NE(nullptr, mRoot->getRenderSystemByName(GL_RENDERER));
    }

    std::string userFile() const { return mFolder.userPath() + "config.cfg"; }

    std::map<std::string, std::string> videoSettings() const
    {
        std::map<std::string, std::string> out;
        for (const Ogre::ConfigOptionMap::value_type& option : mRoot->getRenderSystemByName(GL_RENDERER)->getConfigOptions())
        {
            const std::string value = mConfig->getUserSetting(UserConfig::video, option.first, "<none>", false);
            if (value != "<none>")
                out[option.first] = value;
        }
        for (const char* name : { "Renderer", "Debug Layer", "Reversed Z-Buffer", "Separate Shader Objects", "VSync Interval" })
        {
            const std::string value = mConfig->getUserSetting(UserConfig::video, name, "<none>", false);
            if (value != "<none>")
                out[name] = value;
        }
        return out;
    }

    ConfigFolder mFolder;
    ScopedLog mLog;
    Ogre::LogManager* mOgreLog = nullptr;
    Ogre::Root* mRoot = nullptr;
    std::unique_ptr<ConfigManager> mConfig;
};
}

TEST_F(ConfigRenderSystemTest, KeepsOnlyTheOptionsTheRenderSystemAccepts)
{
    loadGL();
    Ogre::RenderSystem* gl = mRoot->getRenderSystemByName(GL_RENDERER);
    ASSERT_EQ("Yes", gl->getConfigOptions().at("VSync").currentValue);
    mConfig->setUserSetting(UserConfig::video, "VSync", "No");
    mConfig->setUserSetting(UserConfig::video, "FSAA", "3");
    const std::string videoMode = gl->getConfigOptions().at("Video Mode").possibleValues.front();
    mConfig->setUserSetting(UserConfig::video, "Invented Option", "1");

    ASSERT_TRUE(mConfig->setupRenderSystem(*mRoot));
    EXPECT_EQ(gl, mRoot->getRenderSystem());

    // Applied: the offered values; gone: the renderer's name, options the GL render system
    // does not have ("Debug Layer", "VSync Interval", ...), and values it does not offer.
    // The video mode of the defaults stays whether the display lists it or not: it is the
    // size of the game's window.
    const std::map<std::string, std::string> expected = { { "Full Screen", "No" }, { "VSync", "No" },
        { "Video Mode", mConfig->getUserSetting(UserConfig::video, "Video Mode", "<none>", false) },
        { "sRGB Gamma Conversion", "No" } };
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_TRUE(ConfigManager::parseVideoMode(expected.at("Video Mode"), width, height));
    EXPECT_EQ(1024u, width);
    EXPECT_EQ(768u, height);
    EXPECT_EQ(expected, videoSettings());
    EXPECT_EQ("<none>", mConfig->getUserSetting(UserConfig::video, "Invented Option", "<none>", false));
    EXPECT_EQ("No", gl->getConfigOptions().at("VSync").currentValue);
    EXPECT_EQ("0", gl->getConfigOptions().at("FSAA").currentValue);
    EXPECT_TRUE(mLog.problems().empty()) << ::testing::PrintToString(mLog.problems());

    // The next save omits what was removed.
    ASSERT_TRUE(mConfig->saveUserConfig());
    const std::string saved = TestSupport::readFile(userFile());
    EXPECT_EQ(std::string::npos, saved.find("FSAA"));
    EXPECT_EQ(std::string::npos, saved.find("Renderer"));
    EXPECT_NE(std::string::npos, saved.find("VSync\tNo\n"));

    // A video mode the render system offers is kept and applied.
    mConfig->setUserSetting(UserConfig::video, "Renderer", GL_RENDERER);
    mConfig->setUserSetting(UserConfig::video, "Video Mode", videoMode);
    ASSERT_TRUE(mConfig->setupRenderSystem(*mRoot));
    EXPECT_EQ(videoMode, mConfig->getUserSetting(UserConfig::video, "Video Mode", "<none>", false));
}

TEST_F(ConfigRenderSystemTest, AVideoModeMatchesByItsNumbers)
{
    // The GL render system pads the height of its modes ("1280 x  720"); a setting written
    // as a person writes it names the same mode and is stored back in the listed form.
    loadGL();
    Ogre::RenderSystem* gl = mRoot->getRenderSystemByName(GL_RENDERER);
    const std::string listed = gl->getConfigOptions().at("Video Mode").possibleValues.front();
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(ConfigManager::parseVideoMode(listed, width, height)) << listed;
    const std::string plain = std::to_string(width) + " x " + std::to_string(height);

    for (const std::string& written : { plain, std::to_string(width) + "x" + std::to_string(height) })
    {
        mConfig->setUserSetting(UserConfig::video, "Renderer", GL_RENDERER);
        mConfig->setUserSetting(UserConfig::video, "Video Mode", written);
        ASSERT_TRUE(mConfig->setupRenderSystem(*mRoot));
        EXPECT_EQ(listed, mConfig->getUserSetting(UserConfig::video, "Video Mode", "<none>", false)) << written;
        EXPECT_EQ(listed, gl->getConfigOptions().at("Video Mode").currentValue) << written;
    }

    // A size the display does not offer is the window's size all the same: kept, written
    // plainly, and the render system keeps its own mode.
    for (const std::string& written : { std::to_string(width + 1) + " x " + std::to_string(height),
             std::to_string(width + 1) + "x" + std::to_string(height) })
    {
        mConfig->setUserSetting(UserConfig::video, "Video Mode", written);
        ASSERT_TRUE(mConfig->setupRenderSystem(*mRoot));
        EXPECT_EQ(std::to_string(width + 1) + " x " + std::to_string(height),
            mConfig->getUserSetting(UserConfig::video, "Video Mode", "<none>", false));
        EXPECT_EQ(listed, gl->getConfigOptions().at("Video Mode").currentValue);
    }
    // Text that is no size at all is refused.
    mConfig->setUserSetting(UserConfig::video, "Video Mode", "large");
    ASSERT_TRUE(mConfig->setupRenderSystem(*mRoot));
    EXPECT_EQ("<none>", mConfig->getUserSetting(UserConfig::video, "Video Mode", "<none>", false));
    EXPECT_TRUE(mLog.problems().empty()) << ::testing::PrintToString(mLog.problems());
}

TEST_F(ConfigRenderSystemTest, AnAbsentRendererFallsBackToTheFirstAvailable)
{
    loadGL();
    mConfig->setUserSetting(UserConfig::video, "Renderer", "Direct3D11 Rendering Subsystem");
    ASSERT_TRUE(mConfig->setupRenderSystem(*mRoot));
    Ogre::RenderSystem* gl = mRoot->getRenderSystemByName(GL_RENDERER);
    EXPECT_EQ(gl, mRoot->getRenderSystem());
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "No OpenGL renderer found. Using the first available: " + GL_RENDERER));

    // The Video settings become the render system's mutable options with their current values.
    std::map<std::string, std::string> expected;
    for (const Ogre::ConfigOptionMap::value_type& option : gl->getConfigOptions())
    {
        if (!option.second.immutable && !option.second.possibleValues.empty())
            expected[option.first] = option.second.currentValue;
    }
    EXPECT_EQ(0u, expected.count("RTT Preferred Mode"));
    EXPECT_EQ(expected, videoSettings());
}

TEST_F(ConfigRenderSystemTest, NoRendererSettingWantsTheDefaultOne)
{
    loadGL();
    // No "Renderer" entry at all: the default render system is chosen and the stored options
    // are applied to it.
    ConfigManager& config = *mConfig;
    TestSupport::writeFile(userFile(), "[Configuration]\n[Video]\nVSync\tNo\nFull Screen\tNo\n[/Video]\n[/Configuration]\n");
    config.loadUserConfig(userFile());
    mLog.clear();

    ASSERT_TRUE(config.setupRenderSystem(*mRoot));
    Ogre::RenderSystem* gl = mRoot->getRenderSystemByName(GL_RENDERER);
    EXPECT_EQ(gl, mRoot->getRenderSystem());
    EXPECT_EQ("No", gl->getConfigOptions().at("VSync").currentValue);
    const std::map<std::string, std::string> expected = { { "Full Screen", "No" }, { "VSync", "No" } };
    EXPECT_EQ(expected, videoSettings());
    EXPECT_TRUE(mLog.problems().empty()) << ::testing::PrintToString(mLog.problems());
}

TEST_F(ConfigRenderSystemTest, NoRenderSystemAtAll)
{
    EXPECT_FALSE(mConfig->setupRenderSystem(*mRoot));
    EXPECT_EQ(nullptr, mRoot->getRenderSystem());
    EXPECT_EQ(std::vector<std::string>{ "No valid renderer found. Exiting..." }, mLog.messages(LogLevel::critical));
}
