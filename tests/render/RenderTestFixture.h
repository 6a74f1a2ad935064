#ifndef BD_TEST_RENDER_RENDERTESTFIXTURE_H
#define BD_TEST_RENDER_RENDERTESTFIXTURE_H

// A real client render stack for the render manager's tests: an SFML window whose GL context
// Ogre draws into, the RT shader system, an overlay system, the render manager on an
// orthographic top-down camera, and small meshes and materials built in code in place of the
// generated content (same names and animations as the game's).

#include "../network/LogCapture.h"
#include "TestSupport.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/Weapon.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/TileSet.h"
#include "render/RenderManager.h"

#include <Ogre.h>
#include <OgreOverlaySystem.h>
#include <OgreRTShaderSystem.h>
#include <OgreSGTechniqueResolverListener.h>

#include <SFML/Window.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace rendertest
{
using networktest::LogCapture;

const unsigned int WindowWidth = 640;
const unsigned int WindowHeight = 480;
//! The camera shows 8 x 6 world units centred on CameraCentre: 80 pixels per unit.
const float PixelsPerUnit = 80.0f;
const Ogre::Vector2 CameraCentre(2.0f, 1.5f);

//! Emissive colours of the test materials (exact in 8 bits).
const Ogre::ColourValue Blue(0.0f, 0.0f, 1.0f);
const Ogre::ColourValue Red(1.0f, 0.0f, 0.0f);
const Ogre::ColourValue Yellow(1.0f, 1.0f, 0.0f);
const Ogre::ColourValue Magenta(1.0f, 0.0f, 1.0f);
const Ogre::ColourValue Background(0.0f, 0.0f, 0.0f);

//! A client map whose tile set the test supplies.
class RenderTestMap : public GameMap
{
public:
    RenderTestMap() : GameMap(false, GameMapType::gameMap) {}
    void bindTileSet(const TileSet* tileSet) { mTileSet = tileSet; }
};

class RenderTest : public ::testing::Test
{
protected:
    //! True: the build's generated content in place of the meshes made in code.
    virtual bool useGeneratedContent() const { return false; }

    void SetUp() override;
    void TearDown() override;

    // ---- content made in code ----

    //! An emissive-only material in "Graphics": with a black ambient its colour on screen is
    //! exactly the emissive colour.
    Ogre::MaterialPtr makeMaterial(const std::string& name, const Ogre::ColourValue& emissive);
    //! A square of the given size at height z, one uv set, in "Graphics"; two-sided: closed
    //! like the game's models (the seat outline shows the back of its shell).
    Ogre::MeshPtr makeQuadMesh(const std::string& name, const std::string& material, float size, float z,
                               bool twoSided = false);
    //! The same, two-sided, with a skeleton: a root bone, the extra bones and one animation per name
    //! (lengths 1 s, "Idle" 2 s).
    Ogre::MeshPtr makeSkinnedMesh(const std::string& name, const std::string& material, float size, float z,
                                  const std::vector<std::string>& bones, const std::vector<std::string>& animations);

    // ---- the client map ----

    //! A w x h map with a local player on seat 1 (colour id "1", green) and a tile set whose
    //! visuals dirtFull and dirtGround show "TestGround.mesh" in "TestBlue", claimedGround in
    //! "TestBlue", goldFull "TestGround.mesh" in "Gold", waterGround "TestGround.mesh".
    void createMap(int32_t width, int32_t height);
    Tile* tile(int32_t x, int32_t y) { return mMap->getTile(x, y); }
    //! A tile the local seat has seen and sees now.
    void reveal(Tile* tile) { tile->setLocalPlayerHasVision(true); }
    //! A creature of the class "TestCreature" (mesh with bones "Weapon_R", animations
    //! "Idle", "Walk", "Die", "Attack1") on the client map, with its mesh.
    Creature* createCreature(const std::string& name, int32_t x, int32_t y, Seat* seat);
    Weapon* makeWeapon(const std::string& name, const std::string& mesh);

    //! Screen pixel of a world point on the ground.
    static int pixelX(float worldX) { return static_cast<int>(WindowWidth / 2 + (worldX - CameraCentre.x) * PixelsPerUnit); }
    static int pixelY(float worldY) { return static_cast<int>(WindowHeight / 2 - (worldY - CameraCentre.y) * PixelsPerUnit); }
    static float colourDistance(const Ogre::ColourValue& a, const Ogre::ColourValue& b);
    static std::string describe(const Ogre::ColourValue& c);

    Ogre::SceneManager* scene() { return mRenderManager->getSceneManager(); }
    bool hasMaterial(const std::string& name)
    {
        return Ogre::MaterialManager::getSingleton().getByName(name, Ogre::RGN_AUTODETECT) != nullptr;
    }

    LogCapture mLog;
    TestSupport::TempDir mTemp;
    std::unique_ptr<sf::Window> mSfmlWindow;
    std::unique_ptr<Ogre::LogManager> mOgreLog;
    std::unique_ptr<Ogre::Root> mRoot;
    Ogre::RenderWindow* mRenderWindow = nullptr;
    Ogre::RTShader::ShaderGenerator* mShaderGenerator = nullptr;
    std::unique_ptr<OgreBites::SGTechniqueResolverListener> mResolver;
    std::unique_ptr<Ogre::OverlaySystem> mOverlaySystem;
    std::unique_ptr<RenderManager> mRenderManager;
    Ogre::Camera* mCamera = nullptr;
    Ogre::Viewport* mViewport = nullptr;

    std::unique_ptr<TileSet> mTileSet;
    std::unique_ptr<RenderTestMap> mMap;
    Seat* mSeat = nullptr;
    Player* mPlayer = nullptr;
    std::unique_ptr<CreatureDefinition> mCreatureDefinition;
    std::vector<std::unique_ptr<Weapon>> mWeapons;
    std::vector<Creature*> mCreatures;

private:
    void createWindow();
    void createOgre();
    void createContent();
    void createRenderManagerAndCamera();
    void writeShaderFiles();
};
} // namespace rendertest

#endif // BD_TEST_RENDER_RENDERTESTFIXTURE_H
