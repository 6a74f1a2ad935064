#include "render/BDFrameListener.h"

#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "utils/StateProbe.h"

#include <CEGUI/CEGUI.h>

#include <OgreCamera.h>
#include <OgreRenderWindow.h>

#include <algorithm>
#include <sstream>

namespace
{
std::string oneLine(const CEGUI::String& text)
{
    std::string line(text.c_str());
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

// Where the tiles in view are on the screen (at the height the game screen picks at), so that
// a test can point at a tile as a player does.
void writeTilePixels(std::ostringstream& out, const GameMap& map, const Ogre::Camera& camera, int width, int height)
{
    const Ogre::Matrix4 viewProjection = camera.getProjectionMatrix() * camera.getViewMatrix();
    const int32_t sizeX = std::min(map.getMapSizeX(), 128);
    const int32_t sizeY = std::min(map.getMapSizeY(), 128);
    for (int32_t y = 0; y < sizeY; ++y)
    {
        for (int32_t x = 0; x < sizeX; ++x)
        {
            const Ogre::Vector4 clip = viewProjection * Ogre::Vector4(static_cast<Ogre::Real>(x),
                static_cast<Ogre::Real>(y), 2.0f, 1.0f);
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
    for (size_t i = 0; i < window.getChildCount(); ++i)
        writeWindow(out, *window.getChildAtIdx(i));
}
}

void BDFrameListener::writeStateProbe()
{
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
    out << "turn " << mGameMap->getTurnNumber() << "\n";
    out << "paused " << (mGameMap->getGamePaused() ? 1 : 0) << "\n";
    out << "map " << mGameMap->getMapSizeX() << " " << mGameMap->getMapSizeY() << "\n";
    if (mModeManager->getCurrentModeType() == ModeType::game || mModeManager->getCurrentModeType() == ModeType::editor)
    {
        if (const InputManager* input = InputManager::getSingletonPtr())
            out << "hover " << input->mXPos << " " << input->mYPos << "\n";
        if (const Ogre::Camera* camera = getActiveCamera())
            writeTilePixels(out, *mGameMap, *camera, static_cast<int>(mRenderWindow->getWidth()),
                static_cast<int>(mRenderWindow->getHeight()));
    }
    if (const Player* player = mGameMap->getLocalPlayer())
    {
        if (const Seat* seat = player->getSeat())
            out << "local " << seat->getId() << " gold " << seat->getGold() << " mana "
                << static_cast<int64_t>(seat->getMana()) << "\n";
    }
    if (CEGUI::System* gui = CEGUI::System::getSingletonPtr())
    {
        CEGUI::GUIContext& context = gui->getDefaultGUIContext();
        const CEGUI::Vector2f cursor = context.getMouseCursor().getPosition();
        out << "cursor " << static_cast<int>(cursor.d_x) << " " << static_cast<int>(cursor.d_y) << "\n";
        if (const CEGUI::Window* root = context.getRootWindow())
            writeWindow(out, *root);
    }
    StateProbe::write("client.txt", out.str());
}
