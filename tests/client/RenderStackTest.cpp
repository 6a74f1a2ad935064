// The client's whole dependency stack in one window: SFML owns the GL context, Ogre draws
// into it with its RT shader system, CEGUI draws its GUI on top, and the frame goes to a PNG
// that is read back and checked pixel by pixel. Also checks that embedded Python starts.

#include "RenderSystemStep.h"
#include "TestSupport.h"

#include <Ogre.h>
#include <OgreRTShaderSystem.h>
#include <OgreSGTechniqueResolverListener.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>

#include <SFML/Window.hpp>

#include <pybind11/embed.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace
{
const unsigned int WindowWidth = 640;
const unsigned int WindowHeight = 480;

// Colours that are exact in 8 bits per channel, so the read-back can be compared closely.
const Ogre::ColourValue ClearColour(51 / 255.0f, 102 / 255.0f, 153 / 255.0f);
const Ogre::ColourValue MeshColour(1.0f, 0.0f, 0.0f);

// Where things stand on the screen, in pixels from the top-left corner.
struct ScreenRect
{
    int left;
    int top;
    int width;
    int height;
    int centreX() const { return left + width / 2; }
    int centreY() const { return top + height / 2; }
};
const ScreenRect GuiRect{40, 40, 200, 160};
const ScreenRect MeshRect{400, 280, 160, 120};
const int BackgroundX = 600;
const int BackgroundY = 40;

// Screenshot and logs for a person to look at; the tests run in the build folder.
const std::string OutputDir = "test-output/";

// The largest difference over the three colour channels.
float colourDistance(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

std::string describe(const Ogre::ColourValue& c)
{
    return "(" + std::to_string(std::lround(c.r * 255)) + ", " + std::to_string(std::lround(c.g * 255)) + ", "
        + std::to_string(std::lround(c.b * 255)) + ")";
}

//! Sets up window, Ogre, the RT shader system and CEGUI the way the client does, and tears
//! them down in the order that does not crash.
class RenderStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed step stops here, so no later step runs on what is missing.
        for (void (RenderStackTest::*step)() : {&RenderStackTest::createWindow, &RenderStackTest::createOgre,
                 &RenderStackTest::createShaderSystem, &RenderStackTest::createScene, &RenderStackTest::createGui})
        {
            (this->*step)();
            if (HasFatalFailure())
                return;
        }
    }

    void TearDown() override
    {
        if (mCeguiRenderer)
            CEGUI::OgreRenderer::destroySystem();
        mCeguiLogger.reset();

        // Ogre's shared pointers must be gone before the Root is.
        mMaterial.reset();
        mMesh.reset();

        if (mShaderGenerator)
        {
            Ogre::MaterialManager::getSingleton().setActiveScheme(Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
            Ogre::MaterialManager::getSingleton().removeListener(mResolver.get());
            mResolver.reset();
            Ogre::RTShader::ShaderGenerator::destroy();
        }
        if (mRoot && mSceneManager)
            mRoot->destroySceneManager(mSceneManager);
        mRoot.reset();
        mOgreLog.reset();
        mSfmlWindow.reset();

        // Keep the logs next to the screenshot: they tell why a run drew nothing.
        boost::system::error_code ec;
        boost::filesystem::create_directories(OutputDir, ec);
        for (const char* log : {"ogre.log", "cegui.log"})
            boost::filesystem::copy_file(mTemp.path() + log, OutputDir + "render_stack_" + log,
                boost::filesystem::copy_option::overwrite_if_exists, ec);
    }

    void createWindow()
    {
        requireWindowDisplay();
        sf::ContextSettings settings(24, 8, 0, 3, 3);
        mSfmlWindow = std::make_unique<sf::Window>(
            sf::VideoMode(WindowWidth, WindowHeight), "Barrowdeep render stack", sf::Style::Titlebar, settings);
        mSfmlWindow->setPosition(sf::Vector2i(0, 0));
        ASSERT_TRUE(mSfmlWindow->setActive(true));
    }

    void createOgre()
    {
        // Created before the Root so that Ogre writes to our file only, not to the console.
        mOgreLog = std::make_unique<Ogre::LogManager>();
        mOgreLog->createLog(mTemp.path() + "ogre.log", true, false, false);

        mRenderWindow = openCurrentContextWindow(
            mRoot, {"RenderSystem_GL", "Plugin_OctreeSceneManager", "Codec_STBI"}, "RenderStack", WindowWidth, WindowHeight);
        ASSERT_NE(mRenderWindow, nullptr);
        mRenderWindow->setVisible(true);
    }

    void createShaderSystem()
    {
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        const std::string media = BD_OGRE_MEDIA_DIR;
        for (const char* dir : {"/ShadowVolume", "/RTShaderLib/materials", "/RTShaderLib/GLSL"})
            groups.addResourceLocation(media + dir, "FileSystem", Ogre::RGN_INTERNAL);

        ASSERT_TRUE(Ogre::RTShader::ShaderGenerator::initialize());
        mShaderGenerator = Ogre::RTShader::ShaderGenerator::getSingletonPtr();
        mResolver = std::make_unique<OgreBites::SGTechniqueResolverListener>(mShaderGenerator);
        Ogre::MaterialManager::getSingleton().addListener(mResolver.get());
    }

    void createScene()
    {
        mSceneManager = mRoot->createSceneManager("OctreeSceneManager");
        mShaderGenerator->addSceneManager(mSceneManager);

        // Orthographic camera with one world unit per pixel, world origin in the window's centre.
        Ogre::Camera* camera = mSceneManager->createCamera("Camera");
        camera->setProjectionType(Ogre::PT_ORTHOGRAPHIC);
        camera->setOrthoWindow(WindowWidth, WindowHeight);
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(1000);
        Ogre::SceneNode* cameraNode = mSceneManager->getRootSceneNode()->createChildSceneNode();
        cameraNode->setPosition(0, 0, 100);
        cameraNode->attachObject(camera);

        Ogre::Viewport* viewport = mRenderWindow->addViewport(camera);
        viewport->setBackgroundColour(ClearColour);
        viewport->setMaterialScheme(Ogre::RTShader::ShaderGenerator::DEFAULT_SCHEME_NAME);

        // Emissive only: with no lights and a black ambient the colour on screen is exactly the
        // emissive colour. (With lighting off the pass would draw white, not its diffuse colour.)
        mSceneManager->setAmbientLight(Ogre::ColourValue::Black);
        mMaterial = Ogre::MaterialManager::getSingleton().create("RenderStack/Red", Ogre::RGN_DEFAULT);
        Ogre::Pass* pass = mMaterial->getTechnique(0)->getPass(0);
        pass->setAmbient(Ogre::ColourValue::Black);
        pass->setDiffuse(Ogre::ColourValue::Black);
        pass->setSpecular(Ogre::ColourValue::Black);
        pass->setSelfIllumination(MeshColour);

        const float left = MeshRect.left - WindowWidth / 2.0f;
        const float right = left + MeshRect.width;
        const float top = WindowHeight / 2.0f - MeshRect.top;
        const float bottom = top - MeshRect.height;
        Ogre::ManualObject* quad = mSceneManager->createManualObject("Quad");
        quad->begin(mMaterial->getName(), Ogre::RenderOperation::OT_TRIANGLE_LIST);
        quad->position(left, bottom, 0);
        quad->position(right, bottom, 0);
        quad->position(right, top, 0);
        quad->position(left, top, 0);
        quad->quad(0, 1, 2, 3);
        quad->end();
        mMesh = quad->convertToMesh("RenderStack/Quad.mesh");
        mSceneManager->destroyManualObject(quad);

        Ogre::Entity* entity = mSceneManager->createEntity(mMesh);
        mSceneManager->getRootSceneNode()->createChildSceneNode()->attachObject(entity);
    }

    void createGui()
    {
        // CEGUI reads its files through Ogre's resource system; keep its log out of the working folder.
        mCeguiLogger = std::make_unique<CEGUI::DefaultLogger>();
        mCeguiLogger->setLogFilename(mTemp.path() + "cegui.log");

        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        const std::string data = BD_CEGUI_DATADIR;
        for (const char* dir : {"/schemes", "/imagesets", "/fonts", "/looknfeel", "/layouts"})
            groups.addResourceLocation(data + dir, "FileSystem", "CEGUI");
        groups.initialiseAllResourceGroups();

        mCeguiRenderer = &CEGUI::OgreRenderer::bootstrapSystem(*mRenderWindow);
        CEGUI::ImageManager::setImagesetDefaultResourceGroup("CEGUI");
        CEGUI::Font::setDefaultResourceGroup("CEGUI");
        CEGUI::Scheme::setDefaultResourceGroup("CEGUI");
        CEGUI::WidgetLookManager::setDefaultResourceGroup("CEGUI");
        CEGUI::WindowManager::setDefaultResourceGroup("CEGUI");
        CEGUI::SchemeManager::getSingleton().createFromFile("TaharezLook.scheme");

        CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
        CEGUI::Window* root = windows.createWindow("DefaultWindow", "Root");
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(root);
        CEGUI::Window* frame = windows.createWindow("TaharezLook/FrameWindow", "Frame");
        frame->setText("Render stack");
        frame->setPosition(CEGUI::UVector2(cegui_absdim(GuiRect.left), cegui_absdim(GuiRect.top)));
        frame->setSize(CEGUI::USize(cegui_absdim(GuiRect.width), cegui_absdim(GuiRect.height)));
        root->addChild(frame);
    }

    TestSupport::TempDir mTemp;
    std::unique_ptr<sf::Window> mSfmlWindow;
    std::unique_ptr<Ogre::LogManager> mOgreLog;
    std::unique_ptr<Ogre::Root> mRoot;
    Ogre::RenderWindow* mRenderWindow = nullptr;
    Ogre::RTShader::ShaderGenerator* mShaderGenerator = nullptr;
    std::unique_ptr<OgreBites::SGTechniqueResolverListener> mResolver;
    Ogre::SceneManager* mSceneManager = nullptr;
    Ogre::MaterialPtr mMaterial;
    Ogre::MeshPtr mMesh;
    std::unique_ptr<CEGUI::DefaultLogger> mCeguiLogger;
    CEGUI::OgreRenderer* mCeguiRenderer = nullptr;
};

TEST_F(RenderStackTest, DrawsSceneAndGuiIntoScreenshot)
{
    // Every frame is the same, so the buffer read back holds this picture whether the
    // swap flips or copies.
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(mRoot->renderOneFrame());

    // The shader system gave the material a technique of its own, with shaders.
    Ogre::Technique* technique = mMaterial->getBestTechnique();
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->getSchemeName(), Ogre::RTShader::ShaderGenerator::DEFAULT_SCHEME_NAME);
    EXPECT_TRUE(technique->getPass(0)->hasVertexProgram());
    EXPECT_TRUE(technique->getPass(0)->hasFragmentProgram());

    const std::string shot = mTemp.path() + "render_stack.png";
    mRenderWindow->writeContentsToFile(shot);
    ASSERT_TRUE(TestSupport::fileExists(shot));

    boost::filesystem::create_directories(OutputDir);
    boost::filesystem::copy_file(
        shot, OutputDir + "render_stack.png", boost::filesystem::copy_option::overwrite_if_exists);

    std::ifstream file(shot, std::ios::binary);
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
    Ogre::Image image;
    image.load(stream, "png");
    ASSERT_EQ(image.getWidth(), WindowWidth);
    ASSERT_EQ(image.getHeight(), WindowHeight);

    const Ogre::ColourValue background = image.getColourAt(BackgroundX, BackgroundY, 0);
    EXPECT_LE(colourDistance(background, ClearColour), 1.5f / 255) << "background " << describe(background);

    const Ogre::ColourValue mesh = image.getColourAt(MeshRect.centreX(), MeshRect.centreY(), 0);
    EXPECT_LE(colourDistance(mesh, MeshColour), 1.5f / 255) << "mesh " << describe(mesh);

    // The frame's client area, below its title bar.
    const Ogre::ColourValue gui = image.getColourAt(GuiRect.centreX(), GuiRect.centreY() + 20, 0);
    EXPECT_GE(colourDistance(gui, ClearColour), 40.0f / 255) << "GUI " << describe(gui);
    EXPECT_GE(colourDistance(gui, MeshColour), 40.0f / 255) << "GUI " << describe(gui);
}

TEST(EmbeddedPython, EvaluatesAnExpression)
{
    pybind11::scoped_interpreter interpreter;
    EXPECT_EQ(pybind11::eval("6 * 7").cast<int>(), 42);
    EXPECT_EQ(pybind11::eval("'-'.join(['a', 'b'])").cast<std::string>(), "a-b");
}
} // namespace
