#include "render/BDFrameListener.h"

#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "modes/ModeManager.h"
#include "utils/StateProbe.h"

#include <CEGUI/CEGUI.h>

#include <OgreRenderWindow.h>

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
    out << "turn " << mGameMap->getTurnNumber() << "\n";
    out << "paused " << (mGameMap->getGamePaused() ? 1 : 0) << "\n";
    out << "map " << mGameMap->getMapSizeX() << " " << mGameMap->getMapSizeY() << "\n";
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
