#include "render/BDFrameListener.h"

#include "BDApplication.h"
#include "camera/CameraManager.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "render/DebugDrawer.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"
#include "utils/Helper.h"
#include "utils/StateProbe.h"

#include <CEGUI/CEGUI.h>

#include <OgreCamera.h>
#include <OgreRenderWindow.h>
#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <Overlay/OgreOverlayContainer.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <sstream>

namespace
{
//! The client's frame times between probe writes, so that a test can tell how smoothly the
//! game drew while it played: the frame count, their sum and the longest frame of each
//! interval, kept for the last few intervals (a reader that looks less often misses none).
class FrameTimes
{
public:
    struct Interval
    {
        int64_t sequence = 0;
        int32_t mode = 0;
        int64_t frames = 0;
        double sumMs = 0.0;
        double worstMs = 0.0;
    };

    void frameEnded()
    {
        const Clock::time_point now = Clock::now();
        if (mHasLast)
        {
            const double ms = std::chrono::duration<double, std::milli>(now - mLast).count();
            ++mCurrent.frames;
            mCurrent.sumMs += ms;
            mCurrent.worstMs = std::max(mCurrent.worstMs, ms);
        }
        mLast = now;
        mHasLast = true;
    }

    //! Closes the running interval (spent in the given mode) and writes the kept ones.
    void write(std::ostringstream& out, int32_t mode)
    {
        mCurrent.mode = mode;
        mCurrent.sequence = ++mSequence;
        mKept.push_back(mCurrent);
        if (mKept.size() > KEPT)
            mKept.pop_front();
        mCurrent = Interval();
        for (const Interval& i : mKept)
            out << "frametime " << i.sequence << " " << i.mode << " " << i.frames << " " << i.sumMs << " "
                << i.worstMs << "\n";
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t KEPT = 25;
    Clock::time_point mLast;
    bool mHasLast = false;
    Interval mCurrent;
    int64_t mSequence = 0;
    std::deque<Interval> mKept;
};

FrameTimes& frameTimes()
{
    static FrameTimes times;
    return times;
}

std::string oneLine(const std::string& line)
{
    std::string escaped;
    for (char c : line)
    {
        if (c == '\n')
            escaped += "\\n";
        else if (c != '\r')
            escaped += c;
    }
    return escaped;
}

std::string oneLine(const CEGUI::String& text)
{
    return oneLine(std::string(text.c_str()));
}

void writeRect(std::ostringstream& out, const CEGUI::Rectf& rect)
{
    out << static_cast<int>(rect.left()) << " " << static_cast<int>(rect.top()) << " "
        << static_cast<int>(rect.right()) << " " << static_cast<int>(rect.bottom());
}

// The rows of a list box (also a combo box's open drop list), in screen pixels.
void writeListItems(std::ostringstream& out, const CEGUI::Listbox& list)
{
    const CEGUI::Rectf outer = list.getUnclippedOuterRect().get();
    const CEGUI::Rectf area = list.getListRenderArea();
    const CEGUI::Rectf clip = list.getOuterRectClipper();
    float top = outer.top() + area.top();
    if (const CEGUI::Scrollbar* scroll = list.getVertScrollbar())
        top -= scroll->getScrollPosition();
    for (size_t i = 0; i < list.getItemCount(); ++i)
    {
        const CEGUI::ListboxItem* item = list.getListboxItemFromIndex(i);
        const float height = item->getPixelSize().d_height;
        CEGUI::Rectf rect(outer.left() + area.left(), top, outer.left() + area.right(), top + height);
        rect = rect.getIntersection(clip);
        top += height;
        if (rect.getWidth() <= 0.0f || rect.getHeight() <= 0.0f)
            continue;
        out << "item " << list.getNamePath() << " " << i << " ";
        writeRect(out, rect);
        out << " " << (item->isSelected() ? 1 : 0) << " " << oneLine(item->getText()) << "\n";
    }
}

// The cells of a multi-column list, row by row, in screen pixels: each cell as an item of
// its row's index.
void writeGridItems(std::ostringstream& out, const CEGUI::MultiColumnList& list)
{
    const CEGUI::ListHeader* header = list.getListHeader();
    if (header == nullptr)
        return;
    const CEGUI::Rectf outer = list.getUnclippedOuterRect().get();
    const CEGUI::Rectf area = list.getListRenderArea();
    const CEGUI::Rectf clip = list.getOuterRectClipper();
    float top = outer.top() + area.top();
    if (const CEGUI::Scrollbar* scroll = list.getVertScrollbar())
        top -= scroll->getScrollPosition();
    float left = outer.left() + area.left();
    if (const CEGUI::Scrollbar* scroll = list.getHorzScrollbar())
        left -= scroll->getScrollPosition();
    for (CEGUI::uint row = 0; row < list.getRowCount(); ++row)
    {
        const float height = list.getHighestRowItemHeight(row);
        for (CEGUI::uint column = 0; column < list.getColumnCount(); ++column)
        {
            const CEGUI::ListboxItem* item = list.getItemAtGridReference(CEGUI::MCLGridRef(row, column));
            if (item == nullptr)
                continue;
            const float x = left + header->getPixelOffsetToColumn(column);
            const float width = list.getHeaderSegmentForColumn(column).getPixelSize().d_width;
            CEGUI::Rectf rect(x, top, x + width, top + height);
            rect = rect.getIntersection(clip);
            if (rect.getWidth() <= 0.0f || rect.getHeight() <= 0.0f)
                continue;
            out << "item " << list.getNamePath() << " " << row << " ";
            writeRect(out, rect);
            out << " " << (item->isSelected() ? 1 : 0) << " " << oneLine(item->getText()) << "\n";
        }
        top += height;
    }
}

// Where the tiles in view are on the screen (the middle of each tile's drawn surface, where
// the game screen finds it under the pointer), so that a test can point at a tile as a player does.
void writeTilePixels(std::ostringstream& out, const GameMap& map, const Ogre::Camera& camera, int width, int height)
{
    const Ogre::Matrix4 viewProjection = camera.getProjectionMatrix() * camera.getViewMatrix();
    const int32_t sizeX = std::min(map.getMapSizeX(), 128);
    const int32_t sizeY = std::min(map.getMapSizeY(), 128);
    for (int32_t y = 0; y < sizeY; ++y)
    {
        for (int32_t x = 0; x < sizeX; ++x)
        {
            const Tile* tile = map.getTile(x, y);
            if (tile == nullptr)
                continue;
            const Ogre::Vector4 clip = viewProjection * Ogre::Vector4(static_cast<Ogre::Real>(x),
                static_cast<Ogre::Real>(y), BDFrameListener::tileSurfaceHeight(*tile), 1.0f);
            if (clip.w <= 0.0f)
                continue;
            const int px = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(width));
            const int py = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(height));
            if (px < 0 || py < 0 || px >= width || py >= height)
                continue;
            out << "tilepx " << x << " " << y << " " << px << " " << py << "\n";
        }
    }
}

// The room furniture on the tiles the local player sees now: how many pieces, and how many
// of them are drawn in the dark look of ground out of sight.
void writeRoomDecor(std::ostringstream& out, const GameMap& map, const Ogre::SceneManager& scene)
{
    int shown = 0;
    int dark = 0;
    for (int32_t y = 0; y < map.getMapSizeY(); ++y)
    {
        for (int32_t x = 0; x < map.getMapSizeX(); ++x)
        {
            const Tile* tile = map.getTile(x, y);
            if (tile == nullptr || !tile->getLocalPlayerHasVision())
                continue;
            const std::string name = RenderManager::roomDecorEntityName(tile);
            if (!scene.hasEntity(name))
                continue;
            ++shown;
            const Ogre::Entity* entity = scene.getEntity(name);
            for (unsigned int i = 0; i < entity->getNumSubEntities(); ++i)
            {
                if (RenderManager::isNoVisionMaterial(entity->getSubEntity(i)->getMaterialName()))
                {
                    ++dark;
                    break;
                }
            }
        }
    }
    out << "decor " << shown << " " << dark << "\n";
}

// The camera's view and projection, so that a test can find the pixel of any point of the
// world (the editor's copy is drawn above the map, where no tile is).
void writeViewProjection(std::ostringstream& out, const Ogre::Camera& camera)
{
    const Ogre::Matrix4 viewProjection = camera.getProjectionMatrix() * camera.getViewMatrix();
    out << "viewproj";
    for (size_t row = 0; row < 4; ++row)
        for (size_t column = 0; column < 4; ++column)
            out << " " << viewProjection[row][column];
    out << "\n";
}

// The camera rig the bookmarks keep: the outer node's position and orientation and its first
// child's orientation (w x y z).
void writeCameraRig(std::ostringstream& out, const Ogre::SceneNode& node)
{
    const Ogre::Vector3& position = node.getPosition();
    const Ogre::Quaternion& orientation = node.getOrientation();
    const Ogre::Quaternion child =
        node.numChildren() > 0 ? node.getChild(0)->getOrientation() : Ogre::Quaternion::IDENTITY;
    out << "camera " << position.x << " " << position.y << " " << position.z << " " << orientation.w << " "
        << orientation.x << " " << orientation.y << " " << orientation.z << " " << child.w << " " << child.x << " "
        << child.y << " " << child.z << "\n";
}

// The editor's copy of a region as the client draws it: the world position of its first
// tile (its scene node) and its size.
void writeEditorCopy(std::ostringstream& out)
{
    const BDClient* client = BDClient::getSingletonPtr();
    const DraggableTileContainer* copy = client != nullptr ? client->getEditorContainer() : nullptr;
    const RenderManager* renderManager = RenderManager::getSingletonPtr();
    const Ogre::SceneNode* node = renderManager != nullptr ? renderManager->getDraggableSceneNode() : nullptr;
    if (copy == nullptr || node == nullptr)
        return;
    const Ogre::Vector3& position = node->getPosition();
    out << "copy " << position.x << " " << position.y << " " << position.z << " " << copy->getMapSizeX() << " "
        << copy->getMapSizeY() << "\n";
}

void writeWindow(std::ostringstream& out, const CEGUI::Window& window)
{
    if (!window.isEffectiveVisible())
        return;
    out << "widget " << window.getNamePath() << " ";
    writeRect(out, window.getOuterRectClipper());
    out << " " << (window.isEffectiveDisabled() ? 0 : 1) << "\n";
    if (!window.getText().empty())
        out << "text " << window.getNamePath() << " " << oneLine(window.getText()) << "\n";
    if (const CEGUI::Listbox* list = dynamic_cast<const CEGUI::Listbox*>(&window))
        writeListItems(out, *list);
    else if (const CEGUI::MultiColumnList* grid = dynamic_cast<const CEGUI::MultiColumnList*>(&window))
        writeGridItems(out, *grid);
    else if (const CEGUI::ToggleButton* box = dynamic_cast<const CEGUI::ToggleButton*>(&window))
        out << "checked " << window.getNamePath() << " " << (box->isSelected() ? 1 : 0) << "\n";
    else if (const CEGUI::Scrollbar* bar = dynamic_cast<const CEGUI::Scrollbar*>(&window))
        out << "scroll " << window.getNamePath() << " " << bar->getScrollPosition() << " " << bar->getDocumentSize()
            << " " << bar->getPageSize() << "\n";
    for (size_t i = 0; i < window.getChildCount(); ++i)
        writeWindow(out, *window.getChildAtIdx(i));
}
}

void BDFrameListener::writeStateProbe()
{
    if (StateProbe::directory().empty())
        return;
    frameTimes().frameEnded();
    if (!StateProbe::due(0, 200))
        return;

    ++mProbeCount;
    std::ostringstream out;
    out << "probe " << mProbeCount << "\n";
    out << "mode " << static_cast<int32_t>(mModeManager->getCurrentModeType()) << "\n";
    out << "xwindow " << StateProbe::windowHandle() << "\n";
    out << "size " << mRenderWindow->getWidth() << " " << mRenderWindow->getHeight() << "\n";
    const Ogre::RenderTarget::FrameStats& frames = mRenderWindow->getStatistics();
    out << "frames " << frames.lastFPS << " " << frames.avgFPS << " " << frames.worstFrameTime << "\n";
    frameTimes().write(out, static_cast<int32_t>(mModeManager->getCurrentModeType()));
    out << "turn " << mGameMap->getTurnNumber() << "\n";
    out << "paused " << (mGameMap->getGamePaused() ? 1 : 0) << "\n";
    out << "map " << mGameMap->getMapSizeX() << " " << mGameMap->getMapSizeY() << "\n";
    out << "entities " << mGameMap->numEntities() << "\n";
    if (mModeManager->getCurrentModeType() == ModeType::game || mModeManager->getCurrentModeType() == ModeType::editor)
    {
        if (const InputManager* input = InputManager::getSingletonPtr())
        {
            // The tile under the pointer and the creature lit up there; none over a GUI window.
            if (input->isPointerOnMap())
                out << "hover " << input->mXPos << " " << input->mYPos << "\n";
            else
                out << "hover -1 -1\n";
            out << "hovered " << (input->mEntityHovered != nullptr ? input->mEntityHovered->getName() : "-") << "\n";
        }
        // The entities in the local player's hand, in the order the window shows them.
        if (const Player* player = mGameMap->getLocalPlayer())
        {
            out << "held";
            for (const GameEntity* entity : player->getObjectsInHand())
                out << " " << entity->getName();
            out << "\n";
        }
        // How many line corners of the editor's selection box the scene holds.
        if (const DebugDrawer* drawer = DebugDrawer::getSingletonPtr())
        {
            const Ogre::ManualObject* mesh = drawer->getManualObject();
            const Ogre::VertexData* lines = mesh != nullptr && !mesh->getSections().empty()
                ? mesh->getSections()[0]->getRenderOperation()->vertexData
                : nullptr;
            out << "debugdraw " << (lines != nullptr ? lines->vertexCount : 0) << "\n";
        }
        if (const Ogre::Camera* camera = getActiveCamera())
        {
            writeTilePixels(out, *mGameMap, *camera, static_cast<int>(mRenderWindow->getWidth()),
                static_cast<int>(mRenderWindow->getHeight()));
            writeViewProjection(out, *camera);
        }
        if (mCameraManager != nullptr && mCameraManager->getActiveCameraNode() != nullptr)
            writeCameraRig(out, *mCameraManager->getActiveCameraNode());
        writeEditorCopy(out);
        if (mRenderManager != nullptr && mRenderManager->getSceneManager() != nullptr)
            writeRoomDecor(out, *mGameMap, *mRenderManager->getSceneManager());
    }
    if (const Player* player = mGameMap->getLocalPlayer())
    {
        if (const Seat* seat = player->getSeat())
            out << "local " << seat->getId() << " gold " << seat->getGold() << " mana "
                << Helper::truncateToInt64(seat->getMana()) << "\n";
    }
    if (mRenderManager != nullptr)
        out << "hand " << (mRenderManager->getHandKeeperHideMask() == 0 ? 1 : 0) << "\n";
    if (const TextRenderer* textRenderer = TextRenderer::getSingletonPtr())
    {
        // Where the frame statistics stand and how many lines they hold.
        const Ogre::OverlayContainer::ChildMap& boxes = textRenderer->getPanel()->getChildren();
        // The hover text beside the pointer.
        auto pointerText = boxes.find(BDApplication::pointerInfoBox);
        if (pointerText != boxes.end())
            out << "pointertext " << oneLine(pointerText->second->getCaption().asUTF8()) << "\n";
        auto box = boxes.find("DebugMessages");
        if (box != boxes.end())
        {
            const std::string caption = box->second->getCaption().asUTF8();
            out << "debugtext " << static_cast<int>(box->second->getLeft()) << " " << static_cast<int>(box->second->getTop())
                << " " << (caption.empty() ? 0 : std::count(caption.begin(), caption.end(), '\n') + 1) << "\n";
        }
    }
    if (CEGUI::System* gui = CEGUI::System::getSingletonPtr())
    {
        CEGUI::GUIContext& context = gui->getDefaultGUIContext();
        out << "pointer " << (context.getMouseCursor().isVisible() ? 1 : 0) << "\n";
        const CEGUI::Vector2f cursor = context.getMouseCursor().getPosition();
        out << "cursor " << static_cast<int>(cursor.d_x) << " " << static_cast<int>(cursor.d_y) << "\n";
        if (const CEGUI::Window* root = context.getRootWindow())
            writeWindow(out, *root);
    }
    StateProbe::write("client.txt", out.str());
}
