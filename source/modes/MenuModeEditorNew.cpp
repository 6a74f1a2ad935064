/*
 * Turns the new-level form into a level on disk and opens it in the editor. The constructor fills
 * the type list and wires the buttons. A launch click then reads the widgets into a form, has it
 * checked, has it built through the client's map and passes the resulting path to the local server
 * start. The first step that returns a problem text ends the attempt, and that text goes to the
 * status line.
 */
#include "modes/MenuModeEditorNew.h"

#include "gamemap/GameMap.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "modes/NewLevel.h"
#include "network/BDServer.h"
#include "render/Gui.h"

#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/FrameWindow.h>
#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/PushButton.h>

namespace
{
const ModeRegistration<MenuModeEditorNew, ModeType::menuEditorNew> registration;

const std::string LevelTypeSelect = "LevelWindowFrame/LevelTypeSelect";
}

MenuModeEditorNew::MenuModeEditorNew(ModeManager* modeManager)
    : LaunchMenu(modeManager, ModeType::menuEditorNew, GuiSheet::menuEditorNew)
{
    if (auto* combo = dynamic_cast<CEGUI::Combobox*>(getWidget(LevelTypeSelect)))
    {
        combo->resetList();
        const char* const types[] = {"Skirmish Level", "Multiplayer Level"};
        for (CEGUI::uint i = 0; i < 2; ++i)
        {
            // The combo box takes over the item and deletes it when the list is reset, so nothing
            // here keeps the pointer.
            auto* item = new CEGUI::ListboxTextItem(types[i], i);
            item->setSelectionBrushImage("BarrowdeepSkin/SelectionBrush");
            combo->addItem(item);
        }
    }
    subscribe("LevelWindowFrame/LaunchEditorButton", CEGUI::PushButton::EventClicked, &MenuModeEditorNew::createLevel);
    subscribeBack("LevelWindowFrame/BackButton", "LevelWindowFrame");
}

void MenuModeEditorNew::activate()
{
    activateMenu();
    if (auto* combo = dynamic_cast<CEGUI::Combobox*>(getWidget(LevelTypeSelect)))
    {
        // An empty list is skipped, because entry 0 is read below for its text. The text is set
        // along with the selection so that the closed box shows the entry that readForm() will
        // find.
        if (combo->getItemCount() > 0)
        {
            combo->clearAllSelections();
            combo->setItemSelectState(static_cast<size_t>(0), true);
            combo->setText(combo->getListboxItemFromIndex(0)->getText());
        }
    }
    setStatus("");
}

NewLevelForm MenuModeEditorNew::readForm() const
{
    NewLevelForm form;
    // The position in the list is the level type, so the order of the entries in the constructor
    // carries meaning: "Skirmish Level" gives 0, "Multiplayer Level" 1. With nothing selected the
    // form keeps its default type.
    if (const auto* combo = dynamic_cast<const CEGUI::Combobox*>(getWidget(LevelTypeSelect)))
        if (const CEGUI::ListboxItem* item = combo->getSelectedItem())
            form.mLevelType = static_cast<int32_t>(combo->getItemIndex(item));
    form.mFileName = getWidgetText("LevelWindowFrame/LevelFilenameEdit");
    form.mWidth = getWidgetText("LevelWindowFrame/LevelWidthEdit");
    form.mHeight = getWidgetText("LevelWindowFrame/LevelHeightEdit");
    form.mTitle = getWidgetText("LevelWindowFrame/LevelTitleEdit");
    form.mDescription = getWidgetText("LevelWindowFrame/LevelDescriptionEdit");
    return form;
}

bool MenuModeEditorNew::createLevel(const CEGUI::EventArgs&)
{
    setStatus("Creating Map...");
    const NewLevelForm form = readForm();
    NewLevelTarget target;
    std::string problem = NewLevel::check(form, target);
    GameMap* gameMap = getClientGameMap();
    if (problem.empty() && gameMap != nullptr)
        problem = NewLevel::build(*gameMap, form, target);
    if (!problem.empty())
    {
        setStatus(problem);
        return true;
    }

    // The clean-up callback holds its own copy of the target, since it may run long after this
    // method and its locals are gone.
    setStatus("Loading...");
    // A start that fails, at once or when its server never answers, keeps no level the
    // editor never opened.
    if (!launchLocalGame(getNicknameSetting(), target.mPath, ServerMode::editor, false,
            {"Could not start server for editor!", "ERROR: Could not start server for editor!",
                "Could not connect to server for editor!"},
            [target] { NewLevel::discard(target); }))
        return true;
    setStatus("The level was created successfully.");
    return true;
}
