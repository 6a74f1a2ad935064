// The three minimap kinds on a small client map shown in a GUI window of known size: the
// colours per tile kind, seat and fog state, the cells of the whole-map picture, the view
// outline, and where a click on the window sends the camera.

#include "ClientStack.h"
#include "LogCapture.h"

#include "camera/CameraManager.h"
#include "camera/CullingManager.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/MiniMapCamera.h"
#include "render/MiniMapDrawn.h"
#include "render/MiniMapDrawnFull.h"

#include <CEGUI/CEGUI.h>
#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace
{
// Clicks are passed in screen coordinates, so the tests add this offset to a position inside the
// window. It differs on the two axes and is not zero, so a lost offset or swapped axes would
// change the results.
const int32_t WindowLeft = 100;
const int32_t WindowTop = 50;

// The int casts make the stream print numbers; a byte-sized component would otherwise come out as
// a character. Comparing colours as text also makes a failed check readable.
std::string text(const MiniMapColour& c)
{
    std::ostringstream s;
    s << "(" << int(c[0]) << ", " << int(c[1]) << ", " << int(c[2]) << ")";
    return s.str();
}

// Builds a whole client with a GUI and an empty root window for each test. A test calls
// createMap() first, then window(), and hands that window to a minimap living in the test body.
// The minimap therefore goes away before the destructor below takes down the map, the windows and
// the GUI.
class MiniMapTest : public ::testing::Test
{
protected:
    // Members are built in the order of their declaration, not of this list: the log capture, then
    // the stack that supplies the window, then the GUI, then the listener that takes both. Moving
    // the declarations would hand over objects that do not exist yet.
    MiniMapTest() :
        mGui(std::make_unique<Gui>(nullptr, mStack.tempPath() + "CEGUI.log", mStack.window())),
        mListener(std::make_unique<BDFrameListener>("mainmenuscene.cfg", mStack.window(), mGui.get()))
    {
        CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
        mRoot = windows.createWindow("DefaultWindow", "MiniMapTestRoot");
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(mRoot);
        // Borrowed from the listener, so it must not be used once mListener is reset.
        mMap = mListener->getClientGameMap();
    }

    // Takes things down in reverse order of use: the map is cleared while the listener and GUI
    // still exist, and the listener goes before the GUI whose raw pointer it was given.
    ~MiniMapTest() override
    {
        mMap->clearAll();
        // The context is told to drop the root before the root is destroyed, so it does not keep a
        // pointer to a dead window.
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
        // Destroying the root also destroys its children, which is why the tests never clean up
        // what window() returned.
        CEGUI::WindowManager::getSingleton().destroyWindow(mRoot);
        mListener.reset();
        mGui.reset();
    }

    // UDim(0, n) has no relative part, so position and size are exact pixels whatever the parent's
    // size. The name is fixed, and CEGUI refuses two children of the same name under one parent,
    // so call this once per test.
    CEGUI::Window* window(float width, float height)
    {
        CEGUI::Window* w = CEGUI::WindowManager::getSingleton().createWindow("BD/StaticImage", "MiniMap");
        w->setPosition(CEGUI::UVector2(CEGUI::UDim(0, WindowLeft), CEGUI::UDim(0, WindowTop)));
        w->setSize(CEGUI::USize(CEGUI::UDim(0, width), CEGUI::UDim(0, height)));
        mRoot->addChild(w);
        return w;
    }

    //! A w x h map of dirt walls, a local player on seat 1 (green), seat 2 (red) allied to none.
    void createMap(int32_t width, int32_t height)
    {
        // A failed ASSERT leaves just this helper, not the calling test, which would run on with a
        // half-built map.
        ASSERT_TRUE(mMap->createNewMap(width, height));
        for (int32_t id : {1, 2})
        {
            Seat* seat = new Seat(mMap);
            seat->mId = id;
            // The team equals the seat id, so the two seats are on different teams and a creature
            // of seat 2 counts as an enemy of the local player.
            seat->mTeamId = id;
            seat->setColorValue(id == 1 ? Ogre::ColourValue(0.0f, 1.0f, 0.0f) : Ogre::ColourValue(1.0f, 0.5f, 0.0f));
            ASSERT_TRUE(mMap->addSeat(seat));
        }
        // The player gets its seat before it becomes the local player, so the map never has a
        // local player without one. The seats added above must exist by then, as the seat is
        // looked up by id.
        mPlayer = new Player(mMap, 1);
        mPlayer->setSeat(mMap->getSeatById(1));
        mMap->addPlayer(mPlayer);
        mMap->setLocalPlayer(mPlayer);
        // With dirt wall everywhere, a test sets just the tiles that differ and can expect (91,
        // 45, 12) on the others.
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y)
                mMap->getTile(x, y)->setTileVisual(TileVisual::dirtFull);
    }

    Tile* tile(int32_t x, int32_t y) { return mMap->getTile(x, y); }
    CameraManager& cameras() { return *mListener->getCameraManager(); }

    // The order of these declarations matters: the later ones are built from the earlier ones, and
    // the log capture comes first so that it covers the start and end of all the others.
    LogCapture mLog;
    ClientStack mStack;
    std::unique_ptr<Gui> mGui;
    std::unique_ptr<BDFrameListener> mListener;
    CEGUI::Window* mRoot = nullptr;
    GameMap* mMap = nullptr;
    Player* mPlayer = nullptr;
};

TEST_F(MiniMapTest, KindsAreListedInOrderAndAnUnknownOneFallsBackToTheCamera)
{
    EXPECT_EQ(MiniMap::getMiniMapTypes(), (std::vector<std::string>{"MiniMapCamera", "MiniMapDrawn", "MiniMapDrawnFull"}));
    createMap(8, 8);
    // No settings: the camera kind.
    std::unique_ptr<MiniMap> miniMap(MiniMap::createMiniMap(window(120, 120)));
    EXPECT_NE(dynamic_cast<MiniMapCamera*>(miniMap.get()), nullptr);
    // The minimap is freed while its window still exists; the check below then shows that its
    // image left CEGUI's manager with it.
    miniMap.reset();
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined(MiniMap::GUI_IMAGE_NAME)) << "freed with the minimap";
}

TEST_F(MiniMapTest, DrawnColoursFollowTheTileKindSeatMarkAndFog)
{
    createMap(12, 12);
    struct Case
    {
        int32_t x;
        int32_t y;
        TileVisual visual;
        int32_t seatId; //!< 0: none
        const char* state; //!< "", "marked" or "fog"
        MiniMapColour expected;
    };
    // Claimed tiles take the seat colour, times 200 for ground and 255 for walls: seat 2 is (1.0,
    // 0.5, 0.0), so its ground is (200, 100, 0). Without a seat they get fixed browns. Fog hides
    // both the kind and the seat, and a digging mark replaces the dirt colour.
    const Case cases[] = {
        {2, 2, TileVisual::dirtGround, 0, "", {59, 29, 8}},
        {3, 2, TileVisual::dirtFull, 0, "", {91, 45, 12}},
        {4, 2, TileVisual::goldFull, 0, "", {181, 179, 47}},
        {5, 2, TileVisual::rockFull, 0, "", {65, 65, 65}},
        {6, 2, TileVisual::rockGround, 0, "", {48, 48, 48}},
        {7, 2, TileVisual::waterGround, 0, "", {33, 54, 122}},
        {8, 2, TileVisual::lavaGround, 0, "", {178, 34, 34}},
        {2, 3, TileVisual::claimedGround, 1, "", {0, 200, 0}},
        {3, 3, TileVisual::claimedFull, 1, "", {0, 255, 0}},
        {4, 3, TileVisual::claimedGround, 2, "", {200, 100, 0}},
        {5, 3, TileVisual::claimedGround, 0, "", {92, 55, 27}},
        {6, 3, TileVisual::claimedFull, 0, "", {134, 80, 40}},
        {7, 3, TileVisual::treasuryRoom, 1, "", {0, 255, 127}},
        {8, 3, TileVisual::gemFull, 0, "", {0, 255, 127}},
        {2, 4, TileVisual::dirtFull, 0, "marked", {255, 168, 0}},
        {3, 4, TileVisual::claimedGround, 1, "fog", {100, 100, 100}},
        {4, 4, TileVisual::goldFull, 0, "fog", {100, 100, 100}},
    };
    for (const Case& c : cases)
    {
        Tile* t = tile(c.x, c.y);
        t->setTileVisual(c.visual);
        t->setSeat(c.seatId == 0 ? nullptr : mMap->getSeatById(c.seatId));
        if (std::string(c.state) == "marked")
            t->setMarkedForDigging(true, mPlayer);
        // This flag is what makes a tile count as fogged here. It is set for each row, to false
        // where the state is not fog.
        t->setInstancedMeshShown(std::string(c.state) == "fog");
    }

    MiniMapDrawn miniMap(window(100, 100), mMap, &cameras());
    // A window 100 wide: 104 pixels, 26 tiles across, 4 pixels a tile.
    EXPECT_EQ(miniMap.getWidth(), 104);
    // 100 / 4 gives 25 tiles and one more is added, so the picture is 26 * 4 = 104 pixels,
    // slightly larger than the window.
    EXPECT_EQ(miniMap.getHeight(), 104);

    // Heading 0, the view target on the centre of tile (6, 6).
    cameras().resetCamera(Ogre::Vector3(6.0f, 6.0f - 16.0f * std::tan(25.0f * 0.017453292f), 16.0f));
    // The camera is 16 up and tilted 25 degrees from straight down, so it looks 16 * tan(25) =
    // 7.46 tiles ahead. Starting at y = 6 - 7.46 puts the target at y = 6. The factor 0.017453292
    // turns degrees into radians.
    const Ogre::Vector3 target = cameras().getCameraViewTarget();
    ASSERT_NEAR(target.x, 6.0f, 1e-3f);
    ASSERT_NEAR(target.y, 6.0f, 1e-3f);
    miniMap.update(0.016f, {});
    // Kept as a reference, because the checks after the second update read the new picture through
    // it.
    const MiniMapPicture& picture = miniMap.getPicture();
    // The first column and row: the tiles width / 8 before the target, truncated (toward
    // zero); picture rows from the bottom.
    const int32_t firstColumn = static_cast<int32_t>(target.x - 104 / 8);
    // 104 / 8 is 13, so the first tile is about 6 - 13 = -7. It is computed from the measured
    // target because truncation is touchy here: a target of 6.0001 gives -6.9999, which becomes
    // -6.
    const int32_t firstRow = static_cast<int32_t>(target.y - 104 / 8);
    auto pixel = [&](int32_t x, int32_t y) {
        // Reads one pixel inside the tile's 4 x 4 block instead of its corner. With a first tile
        // of -7, tile (2, 2) is read at column 4 * 9 + 1 = 37 and row 104 - 4 - 36 + 1 = 65.
        return picture.at(4 * (x - firstColumn) + 1, 104 - 4 - 4 * (y - firstRow) + 1);
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(pixel(c.x, c.y)), text(c.expected)) << "tile " << c.x << "," << c.y;
    // Both columns lie within the 26 drawn ones but off the 12 x 12 map, so they must be painted
    // black and not left as they were.
    EXPECT_EQ(text(pixel(-1, 5)), text({0, 0, 0})) << "outside the map";
    EXPECT_EQ(text(pixel(12, 5)), text({0, 0, 0})) << "outside the map";
    // Each tile is drawn once: the columns either side of the centre are their own tiles.
    tile(7, 6)->setTileVisual(TileVisual::lavaGround);
    // The camera has not moved, so the first column and row found above still hold for this second
    // picture.
    miniMap.update(0.016f, {});
    EXPECT_EQ(text(pixel(6, 6)), text({91, 45, 12}));
    EXPECT_EQ(text(pixel(7, 6)), text({178, 34, 34}));
    EXPECT_EQ(text(pixel(8, 6)), text({91, 45, 12}));
}

TEST_F(MiniMapTest, DrawnClickTurnsWithTheCamera)
{
    createMap(20, 20);
    MiniMapDrawn miniMap(window(200, 200), mMap, &cameras());
    ASSERT_EQ(miniMap.getWidth(), 204) << "a window 200 wide gives 51 tile columns";
    cameras().resetCamera(Ogre::Vector3(10.0f, 4.0f, 12.0f));
    miniMap.update(0.016f, {});
    const Ogre::Vector3 target = cameras().getCameraViewTarget();
    // Half of the 204-pixel picture, not of the 200-pixel window: the click is scaled by the
    // picture's size.
    const int32_t centreX = WindowLeft + 102;
    const int32_t centreY = WindowTop + 102;

    Ogre::Vector2 p = miniMap.getWorldPositionFromClick(centreX, centreY);
    EXPECT_NEAR(p.x, target.x, 1e-3f);
    EXPECT_NEAR(p.y, target.y, 1e-3f);
    // The edge is 102 pixels from the centre at 4 pixels a tile, which makes 25.5 tiles, the same
    // as 204 / 8.
    p = miniMap.getWorldPositionFromClick(WindowLeft + 204, centreY);
    EXPECT_NEAR(p.x, target.x + 204 / 8.0f, 1e-3f) << "the right edge: width / 8 tiles to the right";
    EXPECT_NEAR(p.y, target.y, 1e-3f);
    p = miniMap.getWorldPositionFromClick(centreX, WindowTop);
    EXPECT_NEAR(p.y, target.y + 204 / 8.0f, 1e-3f) << "up is forward";

    // Turned a quarter to the left: up in the picture is -x in the world.
    cameras().getActiveCameraNode()->roll(Ogre::Degree(90));
    miniMap.update(0.016f, {});
    // Read again after the roll, as the expected position is measured from the current target and
    // not from the earlier one.
    const Ogre::Vector3 turned = cameras().getCameraViewTarget();
    p = miniMap.getWorldPositionFromClick(centreX, WindowTop);
    // The click that added 25.5 to y before the turn now takes 25.5 from x and leaves y alone.
    EXPECT_NEAR(p.x, turned.x - 204 / 8.0f, 1e-3f);
    EXPECT_NEAR(p.y, turned.y, 1e-3f);
}

TEST_F(MiniMapTest, DrawnFullCellsShareThePictureAndTheMap)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t sizeX;
        int32_t sizeY;
        size_t cells;
        int32_t tilesPerCell;  //!< along x, every cell
        int32_t minPixels;     //!< along x
        int32_t maxPixels;
    };
    // Along each axis there are as many cells as the smaller of pixels and tiles. 200 pixels for
    // 64 tiles give 64 cells of 3 or 4 pixels, since 200 / 64 is 3.125; 100 pixels for 200 tiles
    // give 100 cells of one pixel and two tiles.
    const Case cases[] = {
        {200, 200, 64, 64, 4096, 1, 3, 4},
        {100, 100, 200, 200, 10000, 2, 1, 1},
        {64, 64, 64, 64, 4096, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        const auto cells = MiniMapDrawnFull::computeCells(c.width, c.height, c.sizeX, c.sizeY, nullptr);
        EXPECT_EQ(cells.size(), c.cells) << c.width << " for " << c.sizeX;
        // Together they cover every pixel and every tile once.
        std::vector<int32_t> pixels(static_cast<size_t>(c.width * c.height), 0);
        std::vector<int32_t> tiles(static_cast<size_t>(c.sizeX * c.sizeY), 0);
        for (const auto& cell : cells)
        {
            EXPECT_EQ(cell->mTileXEnd - cell->mTileXBegin, c.tilesPerCell);
            // The ranges are half open: End is the first pixel or tile after the cell, so
            // neighbours may share a bound without overlapping.
            const int32_t w = cell->mPixelXEnd - cell->mPixelXBegin;
            EXPECT_GE(w, c.minPixels);
            EXPECT_LE(w, c.maxPixels);
            for (int32_t x = cell->mPixelXBegin; x < cell->mPixelXEnd; ++x)
                for (int32_t y = cell->mPixelYBegin; y < cell->mPixelYEnd; ++y)
                    ++pixels[static_cast<size_t>(y * c.width + x)];
            for (int32_t x = cell->mTileXBegin; x < cell->mTileXEnd; ++x)
                for (int32_t y = cell->mTileYBegin; y < cell->mTileYEnd; ++y)
                    ++tiles[static_cast<size_t>(y * c.sizeX + x)];
        }
        // A gap leaves a 0 and an overlap a 2 or more; either lowers the number of ones below the
        // full area.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 1), c.width * c.height);
        EXPECT_EQ(std::count(tiles.begin(), tiles.end(), 1), c.sizeX * c.sizeY);
    }
}

TEST_F(MiniMapTest, DrawnFullColoursCreaturesOverGroundAndOutlinesTheView)
{
    createMap(10, 10);
    tile(1, 1)->setTileVisual(TileVisual::claimedGround);
    tile(1, 1)->setSeat(mMap->getSeatById(2));
    tile(2, 1)->setTileVisual(TileVisual::gemFull);
    tile(3, 1)->setTileVisual(TileVisual::waterGround);
    tile(4, 1)->setTileVisual(TileVisual::claimedFull);
    tile(4, 1)->setSeat(mMap->getSeatById(1));
    tile(5, 1)->setTileVisual(TileVisual::treasuryRoom);

    // One pixel a tile, rows from the bottom.
    MiniMapDrawnFull miniMap(window(10, 10), mMap, &cameras());
    ASSERT_EQ(miniMap.getCells().size(), 100u);
    // Row 0 of the picture is the top one, so tile row y of the ten is read at 9 - y. The picture
    // is fetched anew on each call and shows later repaints.
    auto pixel = [&](int32_t x, int32_t y) { return text(miniMap.getPicture().at(x, 9 - y)); };
    EXPECT_EQ(pixel(0, 0), text({91, 45, 12})) << "dirt wall";
    EXPECT_EQ(pixel(1, 1), text({200, 100, 0})) << "claimed ground of seat 2";
    // Gems are blue here, while the other drawn kind paints them (0, 255, 127); the two kinds have
    // separate colour tables.
    EXPECT_EQ(pixel(2, 1), text({0, 0, 255})) << "gem";
    EXPECT_EQ(pixel(3, 1), text({33, 54, 122})) << "water";
    EXPECT_EQ(pixel(4, 1), text({0, 255, 0})) << "claimed wall of the local seat";
    EXPECT_EQ(pixel(5, 1), text({91, 45, 12})) << "room floors as dirt";

    // A tile change repaints its cell (the tile tells its listeners): a creature on it shows
    // red when it is an enemy's, blue when it is allied, whatever the ground.
    tile(3, 1)->setTileVisual(TileVisual::lavaGround);
    // Declared outside the loop because both creatures point to it and it has to outlive them.
    CreatureDefinition definition("TestClass", CreatureJob::Fighter, "TestCreature.mesh");
    for (int32_t seatId : {2, 1})
    {
        Creature creature(mMap, &definition, mMap->getSeatById(seatId), Ogre::Vector3(3, 1, 0));
        ASSERT_TRUE(tile(3, 1)->addEntity(&creature));
        EXPECT_EQ(pixel(3, 1), seatId == 2 ? text({255, 0, 0}) : text({0, 0, 255})) << "seat " << seatId;
        // The creature lives on the stack, so it must leave the tile before the loop body ends, or
        // the tile would keep a pointer to a dead object.
        tile(3, 1)->removeEntity(&creature);
    }
    EXPECT_EQ(pixel(3, 1), text({178, 34, 34})) << "repainted from the ground when the creature left";

    // The view's outline: cells its edges cross turn black, and are repainted when it moves.
    const std::vector<Ogre::Vector3> view = {{2.5f, 7.5f, 0}, {7.5f, 7.5f, 0}, {7.5f, 4.5f, 0}, {2.5f, 4.5f, 0}};
    // The view spans x 2.5 to 7.5 and y 4.5 to 7.5. Cell (5, 7) covers y 7 to 8 and is crossed by
    // the top edge; cell (2, 5) is crossed by the left edge; cell (5, 6) meets none of them.
    miniMap.update(0.016f, view);
    EXPECT_EQ(pixel(5, 7), text({0, 0, 0}));
    EXPECT_EQ(pixel(2, 5), text({0, 0, 0}));
    EXPECT_EQ(pixel(5, 6), text({91, 45, 12})) << "inside the view";
    EXPECT_EQ(pixel(5, 1), text({91, 45, 12})) << "outside the view";
    // Less than sqrt(0.5) in every corner: unchanged.
    std::vector<Ogre::Vector3> nudged = view;
    for (Ogre::Vector3& p : nudged)
        p += Ogre::Vector3(0.5f, 0.3f, 0.0f);
    // Each corner moved by sqrt(0.25 + 0.09) = 0.58, below the limit of about 0.71, so the old
    // outline stays as drawn.
    miniMap.update(0.016f, nudged);
    EXPECT_EQ(pixel(2, 5), text({0, 0, 0}));
    std::vector<Ogre::Vector3> moved = view;
    for (Ogre::Vector3& p : moved)
        p += Ogre::Vector3(0.0f, -4.0f, 0.0f);
    // Four tiles down, the top edge lies at y = 3.5, so it blackens cell (5, 3) and gives cell (5,
    // 7) back its dirt colour.
    miniMap.update(0.016f, moved);
    EXPECT_EQ(pixel(5, 7), text({91, 45, 12})) << "the old outline is repainted";
    EXPECT_EQ(pixel(5, 3), text({0, 0, 0}));

    // Clicks: map coordinates of the pixel, y up from the window's bottom.
    Ogre::Vector2 p = miniMap.getWorldPositionFromClick(WindowLeft + 3, WindowTop + 2);
    // The click is 2 pixels below the top of a 10-pixel window, so y is 10 - 2 = 8. This measures
    // from the bottom edge and is not the 9 - y used for picture rows.
    EXPECT_EQ(p, Ogre::Vector2(3, 8));
    p = miniMap.getWorldPositionFromClick(WindowLeft, WindowTop + 10);
    EXPECT_EQ(p, Ogre::Vector2(0, 0));
}

TEST_F(MiniMapTest, DrawnFullCodesPutCreaturesAndPickupsFirst)
{
    // The second argument can be null for these codes, as their colours do not depend on a seat.
    EXPECT_EQ(text(MiniMapDrawnFull::codeColour(MiniMapDrawnFull::CODE_ENEMY_CREATURE, nullptr)), text({255, 0, 0}));
    EXPECT_EQ(text(MiniMapDrawnFull::codeColour(MiniMapDrawnFull::CODE_ALLIED_CREATURE, nullptr)), text({0, 0, 255}));
    EXPECT_EQ(text(MiniMapDrawnFull::codeColour(MiniMapDrawnFull::CODE_PICKUP, nullptr)), text({221, 221, 18}));
    EXPECT_EQ(text(MiniMapDrawnFull::codeColour(9, nullptr)), text({59, 29, 8})) << "gold ground";
    EXPECT_EQ(text(MiniMapDrawnFull::codeColour(8, nullptr)), text({181, 179, 47})) << "gold wall";
    EXPECT_EQ(text(MiniMapDrawnFull::codeColour(2, nullptr)), text({65, 65, 65})) << "rock wall";

    const Ogre::Vector3 a(0, 0, 0);
    const Ogre::Vector3 b(10, 10, 0);
    // The four numbers are the cell's x range, then its y range.
    EXPECT_TRUE(MiniMapDrawnFull::edgeTouchesCell(a, b, 4, 5, 4, 5)) << "on the diagonal";
    EXPECT_FALSE(MiniMapDrawnFull::edgeTouchesCell(a, b, 11, 12, 0, 1)) << "both ends left of it";
    // The edge does pass through the cell's x range of 10 to 11, so it is the y range alone that
    // rules it out.
    EXPECT_FALSE(MiniMapDrawnFull::edgeTouchesCell(a, Ogre::Vector3(40, 0, 0), 10, 11, 10, 11)) << "both below";
}

TEST_F(MiniMapTest, CameraKindRefreshesTwiceASecondAndClicksAheadOfTheCamera)
{
    createMap(40, 40);
    cameras().resetCamera(Ogre::Vector3(20.3f, 10.6f, 16.0f));
    MiniMapCamera miniMap(window(160, 160), mMap, &cameras());
    // The position is rounded to the nearest tile, not cut off: 20.3 gives 20 and 10.6 gives 11.
    EXPECT_EQ(miniMap.getCameraX(), 20);
    EXPECT_EQ(miniMap.getCameraY(), 11);
    EXPECT_NEAR(MiniMapCamera::MINIMAP_CAMERA_HEIGHT, 15.0f, 1e-4f);
    ASSERT_NE(miniMap.getCullingManager(), nullptr);
    EXPECT_TRUE(miniMap.getCullingManager()->isCullingEnabled());
    EXPECT_EQ(tile(20, 11)->getTileCullingMask() & 2, 2u) << "its own culler shows what it sees";
    // The minimap sees 15 tiles each way from y = 11, so up to 26; row 30 is beyond that and its
    // bit stays clear.
    EXPECT_EQ(tile(20, 30)->getTileCullingMask() & 2, 0u);

    // The first update renders at once, then at most every half second.
    for (int frame = 0; frame < 60; ++frame)
        miniMap.update(1.0f / 60.0f, {});
    // The 60 frames last about one second: the first renders, another does near frame 30, and a
    // third would be due just after the loop.
    EXPECT_EQ(miniMap.getRenderCount(), 2u);

    // The window's top centre: 15 tiles ahead of the placed camera.
    Ogre::Vector2 p = miniMap.getWorldPositionFromClick(WindowLeft + 80, WindowTop);
    EXPECT_NEAR(p.x, 20.0f, 1e-4f);
    EXPECT_NEAR(p.y, 26.0f, 1e-4f);
    EXPECT_EQ(mLog.count("Clicked minimap pos=20, 26"), 1);
    p = miniMap.getWorldPositionFromClick(WindowLeft + 160, WindowTop + 160);
    // 80 pixels from the centre stand for 15 tiles, so the bottom right corner is (20 + 15, 11 -
    // 15). The result is not clamped: y = -4 lies off the map.
    EXPECT_NEAR(p.x, 35.0f, 1e-4f);
    EXPECT_NEAR(p.y, -4.0f, 1e-4f);
}
} // namespace
