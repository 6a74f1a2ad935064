// The console commands that act on the client's own view, run on the real window, scene,
// camera and frame listener: what each prints and what it changes.
#include "ClientStack.h"
#include "LogCapture.h"

#include "modes/AbstractModeManager.h"
#include "modes/ConsoleCommands.h"
#include "modes/ConsoleInterface.h"
#include "modes/InputManager.h"
#include "render/BDFrameListener.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"

#include <OgreCamera.h>
#include <OgreLight.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Overrides the mode query alone, so that a command line can be dispatched together with a manager
// that reports game mode.
class GameModeManager : public AbstractModeManager
{
public:
    ModeType getCurrentModeType() const override { return ModeType::game; }
};

using Lines = std::vector<std::string>;
using R = Command::Result;

// Runs each test on a fresh stack, listener and console. The order of the members matters: mStack
// is built before the listener that takes its window, and mPrinted before the console whose
// callback writes to it. Destruction runs the other way round, so the listener goes while the
// window still exists.
class ConsoleCommandsClientTest : public ::testing::Test
{
protected:
    // The callback keeps a pointer to this fixture and adds one entry to mPrinted for each text
    // the console prints.
    ConsoleCommandsClientTest() : mConsole([this](const std::string& text) { mPrinted.push_back(text); })
    {
        registerConsoleCommands(mConsole);
        // The null argument is the GUI, so these tests run the listener without one.
        mListener = std::make_unique<BDFrameListener>("mainmenuscene.cfg", mStack.window(), nullptr);
        mListener->initGameRenderer();
    }

    //! What the line printed after its echo.
    Lines run(const std::string& line, R expected)
    {
        // Without this the entry dropped below would be the echo of an earlier line, and old
        // output would be returned along with the new.
        mPrinted.clear();
        EXPECT_EQ(mConsole.dispatchClientCommand(line, ModeType::game, mModes), expected) << line;
        // With nothing printed, begin() + 1 would lie past end(), which is undefined. An empty
        // result can therefore mean either no output at all or the echo alone.
        if (mPrinted.empty())
            return {};
        return Lines(mPrinted.begin() + 1, mPrinted.end());
    }

    Ogre::SceneManager* scene() { return RenderManager::getSingleton().getSceneManager(); }

    LogCapture mLog;
    ClientStack mStack;
    std::unique_ptr<BDFrameListener> mListener;
    GameModeManager mModes;
    Lines mPrinted;
    ConsoleInterface mConsole;
};
}

TEST_F(ConsoleCommandsClientTest, FrameListenerValuesAndTheFrameRateCap)
{
    // The texts are compared whole, line breaks included. Without an argument the command reports
    // the value, and with one it sets it; 60 is the cap before any command has changed it.
    EXPECT_EQ(run("fps", R::success), Lines{"\nCurrent maximum framerate is 60\n"});
    EXPECT_EQ(run("fps 35", R::success), Lines{"\nMaximum framerate set to: 35"});
    // Asks the listener itself, since the printed text alone would not prove that the cap changed.
    EXPECT_EQ(mListener->getFrameRateCap().getMaxFrameRate(), 35u);
    // A rate the cap cannot divide by is refused; the cap stays.
    for (const char* line : {"fps 0", "fps -5", "fps x"})
    {
        // Zero, a negative number and a word all give the same result and the same message.
        EXPECT_EQ(run(line, R::invalidArgument), Lines{"\nThe maximum framerate must be between 1 and 1000000"});
    }
    EXPECT_EQ(mListener->getFrameRateCap().getMaxFrameRate(), 35u);

    EXPECT_EQ(run("maxtime 5", R::success), Lines{"Value event max time display set to 5"});
    EXPECT_FLOAT_EQ(mListener->getEventMaxTimeDisplay(), 5.0f);
    EXPECT_EQ(run("maxtime", R::success), Lines{"Value event max time display is: 5"});
    EXPECT_EQ(run("nearclip 0.25", R::success), Lines{"Value near clip distance set to 0.25"});
    EXPECT_FLOAT_EQ(mListener->getActiveCamera()->getNearClipDistance(), 0.25f);
    // The text shows six significant digits, so 1234.5678 is printed as 1234.57, both when it is
    // set and when it is asked for.
    EXPECT_EQ(run("farclip 1234.5678", R::success), Lines{"Value far clip distance set to 1234.57"});
    EXPECT_EQ(run("farclip", R::success), Lines{"Value far clip distance is: 1234.57"});

    EXPECT_EQ(run("setcamerafovy 45", R::success), Lines{});
    // The camera keeps the angle in radians, so converting it back to degrees may leave a small
    // rounding error; hence the tolerance.
    EXPECT_NEAR(mListener->getActiveCamera()->getFOVy().valueDegrees(), 45.0f, 1e-3f);
    EXPECT_EQ(run("setcamerafovy", R::success), Lines{"Camera FOVy :45"});

    // The frame listener's mode manager holds the input state.
    InputManager* input = InputManager::getSingletonPtr();
    // Stops the test here if there is no input manager, because the next lines write through the
    // pointer.
    ASSERT_NE(input, nullptr);
    input->mXPos = 3;
    input->mYPos = 4;
    EXPECT_EQ(run("getposition", R::success), Lines{"X: 3 Y: 4"});
}

TEST_F(ConsoleCommandsClientTest, SceneLightAndShadowCommands)
{
    // Sets known values first, so that the text of the query does not depend on the scene file.
    scene()->setAmbientLight(Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(run("light", R::success), Lines{"Current ambient light is:[0.1,0.2,0.3,1]"});
    // The fourth number is accepted but not used: 9 is given, and both the text and the scene show
    // an alpha of 1.
    EXPECT_EQ(run("light 0.4 0.6 0.5 9", R::success), Lines{"\nAmbient light set to:\n[0.4,0.6,0.5,1]"});
    EXPECT_EQ(scene()->getAmbientLight(), Ogre::ColourValue(0.4f, 0.6f, 0.5f, 1.0f));

    // The expected number is taken from the scene, so the check holds for any count of shadow
    // textures.
    EXPECT_EQ(run("getshadowtexturecount", R::success),
        Lines{"Current shadow texture's number is  " + std::to_string(scene()->getShadowTextureConfigList().size())});

    EXPECT_EQ(run("setShadowFarClipDistance 50", R::success), Lines{"Shadow far clip distance is equal to 50"});
    EXPECT_EQ(run("setShadowFarClipDistance", R::success), Lines{"Current shadow far clip distance is50"});
    EXPECT_EQ(run("setShadowNearClipDistance 0.5", R::success), Lines{"Shadow near clip distance is equal to 0.5"});
    EXPECT_FLOAT_EQ(RenderManager::getSingleton().getMouseLight()->getShadowNearClipDistance(), 0.5f);

    // Twice: the second run uses the camera the first one made.
    EXPECT_EQ(run("setshadowcamerafovy 30", R::success), Lines{});
    // getCamera throws for an unknown name, so the camera's existence is settled first.
    ASSERT_TRUE(scene()->hasCamera("mShadowCam"));
    EXPECT_NEAR(scene()->getCamera("mShadowCam")->getFOVy().valueDegrees(), 30.0f, 1e-3f);
    // Each run places the camera for the light again, which sets its view; then it is shown.
    const Lines shown = run("setshadowcamerafovy", R::success);
    // Read after the command has run, because the run itself changes the angle; the 30 degrees set
    // above can't be expected here.
    const float placed = scene()->getCamera("mShadowCam")->getFOVy().valueDegrees();
    EXPECT_EQ(shown, Lines{"Current shadow light camera FOVy is " + Helper::toStringWithPrecision(placed, 6)});

    // The scene has no LiSPSM set-up: the three commands say so and change nothing.
    for (const char* line : {"setoptimaladjustfactor 0.1", "setuseoptimaladjust", "setcameralightdirectionthreshold 20"})
    {
        // The arguments are well formed, so the result is failure and not invalidArgument.
        EXPECT_EQ(run(line, R::failure), Lines{"The scene's shadow camera set-up is not a LiSPSM set-up"}) << line;
    }

    const Lines nodes = run("printnodes", R::success);
    // front() on an empty list is undefined, so an empty list ends the test here.
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.front(), scene()->getRootSceneNode()->getName());
    EXPECT_EQ(run("printentities", R::success).empty(), false);

    // An unknown name still counts as success; only the text tells that there is no mesh.
    EXPECT_EQ(run("listmeshanims Nothing", R::success), Lines{"\nAnimations for Nothing: \nmesh not available for Nothing"});
    EXPECT_EQ(run("enableZPrePass", R::success),
        Lines{"\nsetting up mRenderManager setup() \n ZPreePass enabled, to see it press CapsLock"});
    EXPECT_TRUE(RenderManager::getSingleton().getZPrePassEnabled());
}

TEST_F(ConsoleCommandsClientTest, CameraFlightsAndListings)
{
    // The numbers are taken in pairs: 4 5 and 4 6 become nodes, and the fifth number, without a
    // partner, is not printed as one. The parentheses round Lines keep the preprocessor from
    // splitting the macro's argument at the commas inside the braces.
    EXPECT_EQ(run("catmullspline 4 5 4 6 5", R::success), (Lines{"Adding nodes: 4, 5", "Adding nodes: 4, 6"}));
    EXPECT_EQ(run("hermitecatmullspline 1 1 2 2 3 3", R::success),
        (Lines{"Adding nodes: 1, 1", "Adding nodes: 2, 2", "Adding nodes: 3, 3"}));
    EXPECT_EQ(run("circlearound 6 4 8", R::success), Lines{});
    // A script's centre far beyond the integers is brought into range.
    EXPECT_EQ(run("circlearound 1e30 -1e30 8", R::success), Lines{});

    EXPECT_EQ(run("list network", R::success), Lines{"+\nYou are currently connected to a server.\n"});
    EXPECT_EQ(run("ls creatures", R::success), Lines{"+\nClass:\tCreature name:\tLocation:\tColor:\tLHand:\tRHand\n\n\n"});
    // The order in which the two calls run does not matter, as each clears the output first and
    // returns its own copy.
    EXPECT_EQ(run("list colours", R::success), run("list colors", R::success));
    EXPECT_EQ(run("list rooms", R::success), Lines{"+\nName:\tSeat Id:\tNum tiles:\n\n\n"});
    // With no goals, both headings and their column titles are still printed, with no rows under
    // them.
    EXPECT_EQ(run("list goals", R::success),
        Lines{"+\nUnfinished Goals:\nGoal Name:\tDescription\n----------\t-----------\n\n\nCompleted Goals:\nGoal "
              "Name:\tDescription\n----------\t-----------\n\n"});
}
