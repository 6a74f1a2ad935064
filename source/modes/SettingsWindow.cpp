/*
 * Loads the settings dialog, restart prompt and video notice from CEGUI layouts and moves values
 * between their widgets, the user configuration, the render system and the audio listener.
 * loadSettings() fills the widgets; applySettings() reads them back, saves, and either changes
 * what it can at once or requests the program's exit. The button handlers decide between applying,
 * asking first and restoring. Two pieces of state span a load and the next apply: whether the
 * dynamic shadows box differs from its loaded state, and a text snapshot of the Video tab. Widget
 * lookups may give null, which the helpers accept.
 */
#include "modes/SettingsWindow.h"

#include "network/BDServer.h"

#include "render/BDFrameListener.h"
#include "render/MiniMap.h"
#include "render/RenderManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <CEGUI/CEGUI.h>

#include <OgreConfigOptionMap.h>
#include <OgreException.h>
#include <OgreRenderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>

#include <SFML/Audio/Listener.hpp>

#include <algorithm>

namespace
{
const char* const SelectionBrush = "BarrowdeepSkin/SelectionBrush";

// Paths below the root of WindowSettings.layout, so a widget renamed or moved in the layout needs
// the same change here. A path that no longer matches is logged on each lookup and treated as a
// missing widget.
const std::string NicknameEdit = "MainTabControl/Game/GameSP/NicknameEdit";
const std::string KeeperVoiceCombo = "MainTabControl/Game/GameSP/KeeperVoice";
const std::string MiniMapTypeCombo = "MainTabControl/Game/GameSP/MiniMapType";
const std::string LightSlider = "MainTabControl/Game/GameSP/LightSlider";
const std::string LightText = "MainTabControl/Game/GameSP/LightText";
const std::string KeyboardGrabBox = "MainTabControl/Input/InputSP/KeyboardGrabCheckbox";
const std::string MouseGrabBox = "MainTabControl/Input/InputSP/MouseGrabCheckbox";
const std::string AutoscrollBox = "MainTabControl/Input/InputSP/AutoscrollCheckbox";
const std::string MusicSlider = "MainTabControl/Audio/AudioSP/MusicSlider";
const std::string MusicText = "MainTabControl/Audio/AudioSP/MusicText";
const std::string VideoPane = "MainTabControl/Video/VideoSP";
const std::string RendererCombo = "MainTabControl/Video/VideoSP/RendererCombobox";
const std::string ResolutionCombo = "MainTabControl/Video/VideoSP/ResolutionCombobox";
const std::string FullscreenBox = "MainTabControl/Video/VideoSP/FullscreenCheckbox";
const std::string VSyncBox = "MainTabControl/Video/VideoSP/VSyncCheckbox";
const std::string DynamicShadowsBox = "MainTabControl/Video/VideoSP/DynamicShadowsCheckbox";

//! A child by its path; null (logged: the layout lacks it) when it is missing.
CEGUI::Window* findChild(CEGUI::Window* parent, const std::string& path)
{
    // A null parent gives null without a log line, so lookups can be chained on a layout that did
    // not load.
    if (parent == nullptr)
        return nullptr;
    // getChild() throws on an unknown path, so the path is tested first and a missing widget
    // becomes a null result.
    if (!parent->isChild(path))
    {
        BD_LOG_ERR("Settings window has no widget " + path);
        return nullptr;
    }
    return parent->getChild(path);
}

//! A layout's root window added hidden under the parent; null (logged) when it cannot load.
CEGUI::Window* loadHiddenLayout(CEGUI::Window* parent, const std::string& fileName, const std::string& failure)
{
    CEGUI::Window* window = nullptr;
    try
    {
        window = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(fileName);
    }
    catch (const CEGUI::Exception& e)
    {
        // A load that throws leaves the pointer null, so it logs twice: CEGUI's reason here, then
        // the caller's failure text below.
        BD_LOG_WRN(fileName + ": " + e.what());
    }
    if (window == nullptr)
    {
        BD_LOG_ERR(failure);
        return nullptr;
    }
    // The parent is used unchecked: the constructor returns before any load when the root window
    // is null.
    parent->addChild(window);
    window->hide();
    return window;
}

// CEGUI hands out its text as UTF-8, so the result holds UTF-8 bytes and its size() can exceed the
// number of characters.
std::string toStd(const CEGUI::String& text)
{
    return std::string(text.c_str());
}

// The form in which tick boxes are stored. loadSettings() compares with exactly "Yes", so any
// other stored text leaves a box unticked.
std::string yesNo(bool ticked)
{
    return ticked ? "Yes" : "No";
}

//! The window as the given kind, null when it is missing or of another kind.
template <typename Widget>
Widget* as(CEGUI::Window* window)
{
    // The cast of a null pointer is null too, so the result of getWidget() can be passed straight
    // in.
    return dynamic_cast<Widget*>(window);
}

//! Empties the combo and adds one text item per value (id = its index), showing the value
//! or, when labels are given, the label of the same index; the item of the current value
//! is selected and shown. A current value that is not listed shows nothing.
void fillCombo(CEGUI::Combobox* combo, const std::vector<std::string>& values, const std::string& current,
    const std::vector<std::string>& labels = {})
{
    if (combo == nullptr)
        return;
    // resetList() also deletes the old items, so pointers to items from an earlier fill must not
    // be kept.
    combo->resetList();
    combo->setText("");
    CEGUI::ListboxItem* selected = nullptr;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // With fewer labels than values, the remaining items show the raw value.
        const std::string& shown = i < labels.size() ? labels[i] : values[i];
        // The list takes ownership of the item. The id keeps the index into values, which stays
        // right when a sorted combo shows its items in another order.
        auto* item = new CEGUI::ListboxTextItem(shown, static_cast<CEGUI::uint>(i));
        item->setSelectionBrushImage(SelectionBrush);
        combo->addItem(item);
        // The comparison uses the value, not the label shown. If the value occurs twice, the first
        // one is selected.
        if (selected == nullptr && values[i] == current)
            selected = item;
    }
    if (selected != nullptr)
    {
        // Selection and edit text are both set because they are read separately: selectedText()
        // asks the selected item, while videoChoices() reads the text of the custom combos.
        combo->setItemSelectState(selected, true);
        combo->setText(selected->getText());
    }
}

// The text of the selected list item; empty when nothing is selected or the widget is missing or
// no combo.
std::string selectedText(CEGUI::Window* window)
{
    CEGUI::Combobox* combo = as<CEGUI::Combobox>(window);
    if (combo == nullptr)
        return std::string();
    CEGUI::ListboxItem* item = combo->getSelectedItem();
    return item == nullptr ? std::string() : toStd(item->getText());
}

//! The value behind the selected item of a combo filled with labels ("" when none).
std::string selectedValue(CEGUI::Window* window, const std::vector<std::string>& values)
{
    CEGUI::Combobox* combo = as<CEGUI::Combobox>(window);
    const CEGUI::ListboxItem* item = combo != nullptr ? combo->getSelectedItem() : nullptr;
    // The id is the index given by fillCombo(), so the same list must be passed here. With the
    // minimap combo, the item shown as "Drawn around the camera" has id 1 and yields the second
    // minimap type. An id beyond the list yields an empty text.
    if (item == nullptr || item->getID() >= values.size())
        return std::string();
    return values[item->getID()];
}

// A missing box, or a widget of another kind, counts as unticked and is therefore stored as "No".
bool isTicked(CEGUI::Window* window)
{
    CEGUI::ToggleButton* box = as<CEGUI::ToggleButton>(window);
    return box != nullptr && box->isSelected();
}

// Changing the state fires the box's select event just as a click does, which matters for the
// dynamic shadows box.
void setTicked(CEGUI::Window* window, bool ticked)
{
    if (CEGUI::ToggleButton* box = as<CEGUI::ToggleButton>(window))
        box->setSelected(ticked);
}

// A missing slider reads as 0, and applySettings() then stores that 0.
float sliderValue(CEGUI::Window* window)
{
    CEGUI::Slider* slider = as<CEGUI::Slider>(window);
    return slider == nullptr ? 0.0f : slider->getCurrentValue();
}

void hide(CEGUI::Window* window)
{
    if (window == nullptr)
        return;
    // Modality is released before hiding, otherwise the hidden window could remain the modal
    // target and keep input from the other windows.
    window->setModalState(false);
    window->hide();
}

// Null when no Ogre root exists or no render system has been chosen yet; callers must check.
Ogre::RenderSystem* currentRenderSystem()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    return root == nullptr ? nullptr : root->getRenderSystem();
}

// Empty without a render system. An empty renderer selection then equals it, so the Apply handlers
// treat the renderer as unchanged.
std::string currentRendererName()
{
    Ogre::RenderSystem* rs = currentRenderSystem();
    return rs == nullptr ? std::string() : rs->getName();
}

// Null when there is no root or when no loaded render system has that name.
Ogre::RenderSystem* renderSystemNamed(const std::string& name)
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    return root == nullptr ? nullptr : root->getRenderSystemByName(name);
}

//! Sets an option of the render system in use; the render system's own refusals are logged.
void setRenderOption(const std::string& name, const std::string& value)
{
    Ogre::RenderSystem* rs = currentRenderSystem();
    if (rs == nullptr)
        return;
    // Only a value the render system offers (a window's size need not be a mode of the
    // display).
    const Ogre::ConfigOptionMap& options = rs->getConfigOptions();
    // A size that modeInUse() added, say "1000 x 700", is not among the possible values and stops
    // here without a log line. storeVideoOption() still saves it in the user settings.
    auto option = options.find(name);
    if (option == options.end()
        || std::find(option->second.possibleValues.begin(), option->second.possibleValues.end(), value)
            == option->second.possibleValues.end())
        return;
    try
    {
        rs->setConfigOption(name, value);
    }
    catch (const Ogre::Exception& e)
    {
        BD_LOG_ERR("Render system refused option " + logText(name) + "=" + logText(value) + ": "
            + logText(e.getDescription()));
    }
}

//! The game's render window (null where no frame listener runs).
Ogre::RenderWindow* renderWindowInUse()
{
    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    return frameListener == nullptr ? nullptr : frameListener->getRenderWindow();
}

//! The entry of the video modes that names the size in use; the size ("W x H") is added to
//! them when the display lists no such mode (a window needs none).
std::string modeInUse(std::vector<std::string>& modes, uint32_t width, uint32_t height)
{
    for (const std::string& mode : modes)
    {
        uint32_t w = 0;
        uint32_t h = 0;
        // Sizes are compared rather than texts, so an entry written differently from "W x H" still
        // matches once parsed. For a 1000 by 700 window with no such entry, "1000 x 700" is
        // appended and returned.
        if (ConfigManager::parseVideoMode(mode, w, h) && w == width && h == height)
            return mode;
    }
    modes.push_back(Helper::toString(width) + " x " + Helper::toString(height));
    return modes.back();
}

//! Stores a Video option in the user settings, and in the render system in use when it
//! offers that value (a window's size need not be a mode of the display).
void storeVideoOption(ConfigManager& config, const std::string& name, const std::string& value)
{
    // The two stores are independent: a value the render system skips or refuses is still kept in
    // the user settings for a later start.
    setRenderOption(name, value);
    config.setUserSetting(UserConfig::video, name, value);
}
}

const std::vector<std::string>& SettingsWindow::getMiniMapTypes()
{
    return MiniMap::getMiniMapTypes();
}

const std::vector<std::string>& SettingsWindow::getMiniMapTypeNames()
{
    // The order and length must follow MiniMap::getMiniMapTypes(), because the two lists are
    // matched by index. A type without a name here would show its stored value instead.
    static const std::vector<std::string> names = { "Camera view", "Drawn around the camera", "Drawn, whole map" };
    return names;
}

std::vector<std::string> SettingsWindow::offeredValues(const Ogre::ConfigOption& option)
{
    std::vector<std::string> values;
    // An immutable option yields an empty list, and loadSettings() skips options with an empty
    // list.
    if (option.immutable)
        return values;
    for (const std::string& value : option.possibleValues)
    {
        if (value != "N/A")
            values.push_back(value);
    }
    return values;
}

SettingsWindow::SettingsWindow(CEGUI::Window* rootWindow) :
    mRootWindow(rootWindow)
{
    if (mRootWindow == nullptr)
    {
        BD_LOG_ERR("Settings Window loaded without any main CEGUI window!!");
        return;
    }

    mSettingsWindow = loadHiddenLayout(mRootWindow, "WindowSettings.layout", "Couldn't load the Settings Window layout!!");
    if (mSettingsWindow == nullptr)
        return;
    mApplyWindow = loadHiddenLayout(mRootWindow, "WindowApplyChanges.layout",
        "Couldn't load the apply changes popup Window layout!!");
    if (mApplyWindow == nullptr)
        return;

    // The server's bound: a name typed here is never refused for its length.
    if (auto* nickname = dynamic_cast<CEGUI::Editbox*>(getWidget(NicknameEdit)))
        nickname->setMaxTextLength(BDServer::MAX_NICKNAME_CHARACTERS);

    // Cancel and the title bar's close button share a handler, so closing the dialog also discards
    // the changes. The prompt below is wired the same way.
    subscribe(getWidget("CancelButton"), CEGUI::PushButton::EventClicked, &SettingsWindow::onCancelSettings);
    subscribe(mSettingsWindow, CEGUI::FrameWindow::EventCloseClicked, &SettingsWindow::onCancelSettings);
    subscribe(getWidget("ApplyButton"), CEGUI::PushButton::EventClicked, &SettingsWindow::onApplySettings);
    subscribe(getWidget(MusicSlider), CEGUI::Slider::EventValueChanged, &SettingsWindow::onMusicSliderChanged);
    subscribe(getWidget(LightSlider), CEGUI::Slider::EventValueChanged, &SettingsWindow::onLightSliderChanged);
    subscribe(findChild(mApplyWindow, "CancelButton"), CEGUI::PushButton::EventClicked,
        &SettingsWindow::onApplyChangesCancelled);
    subscribe(mApplyWindow, CEGUI::FrameWindow::EventCloseClicked, &SettingsWindow::onApplyChangesCancelled);
    subscribe(findChild(mApplyWindow, "ApplyButton"), CEGUI::PushButton::EventClicked,
        &SettingsWindow::onApplyChangesAccepted);
    subscribe(getWidget(DynamicShadowsBox), CEGUI::ToggleButton::EventSelectStateChanged,
        &SettingsWindow::onDynamicShadowsToggled);
    // This layout is optional: if it fails to load, the two subscriptions below do nothing and
    // applySettings() skips the notice.
    mNoticeWindow = loadHiddenLayout(mRootWindow, "WindowNotice.layout", "Couldn't load the video notice layout!!");
    subscribe(findChild(mNoticeWindow, "OkButton"), CEGUI::PushButton::EventClicked, &SettingsWindow::onNoticeClosed);
    subscribe(mNoticeWindow, CEGUI::FrameWindow::EventCloseClicked, &SettingsWindow::onNoticeClosed);

    // Runs after the subscriptions, so filling the widgets already triggers the slider and shadow
    // handlers. loadSettings() is written to cope with that.
    loadSettings();
}

SettingsWindow::~SettingsWindow()
{
    // The subscriptions hold a plain pointer to this object, so they are cut before the windows
    // are hidden and destroyed; otherwise an event raised on the way could call into a
    // half-destroyed object.
    for (CEGUI::Event::Connection& connection : mEventConnections)
        connection->disconnect();
    mEventConnections.clear();

    CEGUI::WindowManager* windowManager = CEGUI::WindowManager::getSingletonPtr();
    for (CEGUI::Window* window : { mSettingsWindow, mApplyWindow, mNoticeWindow })
    {
        if (window == nullptr)
            continue;
        hide(window);
        if (windowManager != nullptr)
            windowManager->destroyWindow(window);
    }
    mSettingsWindow = nullptr;
    mApplyWindow = nullptr;
    mNoticeWindow = nullptr;
    // The option widgets are children of the Video pane and go with the settings window, so only
    // the pointers are dropped here.
    mCustomVideoComboBoxes.clear();
    mCustomVideoTexts.clear();
}

void SettingsWindow::subscribe(CEGUI::Window* window, const CEGUI::String& event,
    bool (SettingsWindow::*handler)(const CEGUI::EventArgs&))
{
    if (window == nullptr)
        return;
    // The connection is kept so that the destructor can disconnect it. A subscription made without
    // this method would outlive the object.
    mEventConnections.push_back(window->subscribeEvent(event, CEGUI::Event::Subscriber(handler, this)));
}

CEGUI::Window* SettingsWindow::getWidget(const std::string& path) const
{
    return findChild(mSettingsWindow, path);
}

void SettingsWindow::show()
{
    // Shows the widgets as they stand; values are read again only by loadSettings().
    if (mSettingsWindow == nullptr)
        return;
    mSettingsWindow->show();
    mSettingsWindow->activate();
    mSettingsWindow->setModalState(true);
}

bool SettingsWindow::isVisible() const
{
    return mSettingsWindow != nullptr && mSettingsWindow->isVisible();
}

void SettingsWindow::hideWindows()
{
    // The notice is deliberately not hidden here: onApplySettings() calls this right after
    // applySettings(), which may just have shown it.
    hide(mSettingsWindow);
    hide(mApplyWindow);
}

void SettingsWindow::loadSettings()
{
    if (mSettingsWindow == nullptr)
        return;
    ConfigManager* config = ConfigManager::getSingletonPtr();
    // Without a configuration manager each setting takes its fallback, so the dialog can still be
    // filled.
    auto setting = [config](std::size_t category, const std::string& name, const std::string& fallBack) {
        return config == nullptr ? fallBack : config->getUserSetting(category, name, fallBack, false);
    };

    const std::string nickname = setting(UserConfig::game, UserConfig::NICKNAME, "");
    if (!nickname.empty())
    {
        // The cast makes CEGUI decode the bytes as UTF-8. Passed as plain chars, each byte would
        // become its own character, so a two-byte letter such as "é" would show as two.
        if (CEGUI::Window* edit = getWidget(NicknameEdit))
            edit->setText(reinterpret_cast<const CEGUI::utf8*>(nickname.c_str()));
    }

    static const std::vector<std::string> noVoices;
    fillCombo(as<CEGUI::Combobox>(getWidget(KeeperVoiceCombo)), config == nullptr ? noVoices : config->getKeeperVoices(),
        setting(UserConfig::game, UserConfig::KEEPER_VOICE, "Default"));
    fillCombo(as<CEGUI::Combobox>(getWidget(MiniMapTypeCombo)), getMiniMapTypes(),
        setting(UserConfig::game, UserConfig::MINIMAP_TYPE, "MiniMapCamera"), getMiniMapTypeNames());

    setAmbientLightValue(Helper::toFloat(setting(UserConfig::game, UserConfig::LIGHT_FACTOR, "")));

    setTicked(getWidget(KeyboardGrabBox), setting(UserConfig::input, UserConfig::KEYBOARD_GRAB, "No") == "Yes");
    setTicked(getWidget(MouseGrabBox), setting(UserConfig::input, UserConfig::MOUSE_GRAB, "No") == "Yes");
    setTicked(getWidget(AutoscrollBox), setting(UserConfig::input, UserConfig::AUTOSCROLL, "No") == "Yes");

    const std::string volume = setting(UserConfig::audio, UserConfig::MUSIC_VOLUME, "");
    // With no stored volume, the slider takes over the listener's present volume instead of
    // changing it.
    setMusicVolumeValue(volume.empty() ? sf::Listener::getGlobalVolume() : Helper::toFloat(volume));

    // The render systems that Ogre offers; the one in use is selected.
    CEGUI::Combobox* renderers = as<CEGUI::Combobox>(getWidget(RendererCombo));
    if (renderers != nullptr)
    {
        renderers->setReadOnly(true);
        renderers->setSortingEnabled(true);
        std::vector<std::string> names;
        if (Ogre::Root* root = Ogre::Root::getSingletonPtr())
        {
            for (Ogre::RenderSystem* rs : root->getAvailableRenderers())
                names.push_back(rs->getName());
        }
        fillCombo(renderers, names, currentRendererName());
    }

    setTicked(getWidget(DynamicShadowsBox), setting(UserConfig::audio, UserConfig::DYNAMIC_SHADOWS, "") == "Yes");
    // Ticking the box above may have fired onDynamicShadowsToggled(), so the flag is cleared only
    // afterwards. In the other order, merely loading a stored "Yes" could make the next Apply end
    // the program.
    mDynamicShadowsChanged = false;

    // The Video tab shows the values in use: the game window's size and whether it is full
    // screen, the render system's other options.
    clearCustomVideoOptions();
    mShownVideoChoices.clear();
    Ogre::RenderSystem* rs = currentRenderSystem();
    if (rs == nullptr)
        return;
    const Ogre::RenderWindow* window = renderWindowInUse();
    const Ogre::ConfigOptionMap& options = rs->getConfigOptions();
    auto option = options.find(UserConfig::VIDEO_MODE);
    if (option != options.end())
    {
        if (CEGUI::Combobox* resolutions = as<CEGUI::Combobox>(getWidget(ResolutionCombo)))
        {
            resolutions->setReadOnly(true);
            resolutions->setSortingEnabled(true);
            // A copy, because modeInUse() may append the window's own size and the render system's
            // list must stay as it is.
            std::vector<std::string> modes = option->second.possibleValues;
            const std::string inUse
                = window == nullptr ? option->second.currentValue : modeInUse(modes, window->getWidth(), window->getHeight());
            fillCombo(resolutions, modes, inUse);
        }
    }
    option = options.find(UserConfig::FULL_SCREEN);
    // The window's real state comes first; the render system's option may differ from it and is
    // used only when there is no window.
    if (window != nullptr)
        setTicked(getWidget(FullscreenBox), window->isFullScreen());
    else if (option != options.end())
        setTicked(getWidget(FullscreenBox), option->second.currentValue == "Yes");
    option = options.find(UserConfig::VSYNC);
    if (option != options.end())
        setTicked(getWidget(VSyncBox), option->second.currentValue == "Yes");

    CEGUI::Window* pane = getWidget(VideoPane);
    if (pane == nullptr)
    {
        // Both ways out of the tab's filling take the snapshot, since applySettings() compares
        // against it.
        mShownVideoChoices = videoChoices();
        return;
    }
    CEGUI::WindowManager& windowManager = CEGUI::WindowManager::getSingleton();
    float y = 0.0f;
    for (const Ogre::ConfigOptionMap::value_type& entry : options)
    {
        const std::string& name = entry.first;
        const std::vector<std::string> values = offeredValues(entry.second);
        // These three have their own widgets in the layout; a second set here would offer the same
        // option twice.
        if (name == UserConfig::VSYNC || name == UserConfig::FULL_SCREEN || name == UserConfig::VIDEO_MODE
            || values.empty())
            continue;
        // A widget name cannot hold the path separator.
        if (name.find('/') != std::string::npos)
        {
            BD_LOG_WRN("Render option not shown (its name holds a '/'): " + name);
            continue;
        }

        // The suffix keeps the label's name apart from the combo's, as sibling windows need
        // distinct names.
        CEGUI::Window* text = windowManager.createWindow("BD/StaticText", name + "_Text");
        text->setArea(CEGUI::UDim(0, 20), CEGUI::UDim(0, 155 + y), CEGUI::UDim(0.4f, 0), CEGUI::UDim(0, 30));
        text->setText(name + ": ");
        text->setProperty("FrameEnabled", "False");
        text->setProperty("BackgroundEnabled", "False");
        pane->addChild(text);
        mCustomVideoTexts.push_back(text);

        // The combo bears the exact option name: applySettings() and videoChoices() read it back
        // as the key. The static cast relies on "BD/Combobox" being a Combobox type in the scheme.
        auto* combo = static_cast<CEGUI::Combobox*>(windowManager.createWindow("BD/Combobox", name));
        // The height includes the drop-down list, not just the edit line: 17 pixels per value plus
        // 30, so 4 values give 98.
        const float listHeight = 17.0f * static_cast<float>(values.size()) + 30.0f;
        combo->setArea(CEGUI::UDim(0.5f, 0), CEGUI::UDim(0, 160 + y), CEGUI::UDim(0.5f, -20), CEGUI::UDim(0, listHeight));
        combo->setReadOnly(true);
        combo->setSortingEnabled(true);
        pane->addChild(combo);
        fillCombo(combo, values, entry.second.currentValue);
        mCustomVideoComboBoxes.push_back(combo);

        // Advances only for options that got widgets, so skipped ones leave no gap: combos sit at
        // 160, 190, 220 and so on.
        y += 30.0f;
    }
    // Taken last, once the custom combos exist and show their current values.
    mShownVideoChoices = videoChoices();
}

std::string SettingsWindow::videoChoices() const
{
    // One line per choice, for example "1280 x 720", "No", "Yes", "FSAA=4". The text is only
    // compared with another result of this method, so the format may change freely as long as
    // differing choices give differing texts.
    std::string choices = selectedText(getWidget(ResolutionCombo)) + "\n" + yesNo(isTicked(getWidget(FullscreenBox)))
        + "\n" + yesNo(isTicked(getWidget(VSyncBox)));
    for (const CEGUI::Window* combo : mCustomVideoComboBoxes)
        choices += "\n" + toStd(combo->getName()) + "=" + toStd(combo->getText());
    return choices;
}

void SettingsWindow::clearCustomVideoOptions()
{
    CEGUI::Window* pane = getWidget(VideoPane);
    CEGUI::WindowManager& windowManager = CEGUI::WindowManager::getSingleton();
    for (std::vector<CEGUI::Window*>* list : { &mCustomVideoComboBoxes, &mCustomVideoTexts })
    {
        for (CEGUI::Window* window : *list)
        {
            // Detached before being destroyed, so that loadSettings() can at once add new widgets
            // of the same names to the pane.
            if (pane != nullptr)
                pane->removeChild(window);
            windowManager.destroyWindow(window);
        }
        list->clear();
    }
}

std::string SettingsWindow::selectedRenderer() const
{
    return selectedText(getWidget(RendererCombo));
}

void SettingsWindow::applySettings()
{
    // Without the dialog or a configuration manager nothing is stored, applied or ended.
    ConfigManager* config = ConfigManager::getSingletonPtr();
    if (mSettingsWindow == nullptr || config == nullptr)
        return;

    CEGUI::Window* nickname = getWidget(NicknameEdit);
    // The settings from here to the renderer check are stored on both paths, with or without a
    // restart.
    config->setUserSetting(UserConfig::game, UserConfig::NICKNAME, nickname == nullptr ? "" : toStd(nickname->getText()));
    config->setUserSetting(UserConfig::game, UserConfig::KEEPER_VOICE, selectedText(getWidget(KeeperVoiceCombo)));
    // The combo shows labels, so the type behind the selected one is stored; loadSettings() looks
    // it up by that value.
    config->setUserSetting(UserConfig::game, UserConfig::MINIMAP_TYPE, selectedValue(getWidget(MiniMapTypeCombo), getMiniMapTypes()));
    config->setUserSetting(UserConfig::game, UserConfig::LIGHT_FACTOR, Helper::toString(sliderValue(getWidget(LightSlider))));

    config->setUserSetting(UserConfig::input, UserConfig::KEYBOARD_GRAB, yesNo(isTicked(getWidget(KeyboardGrabBox))));
    config->setUserSetting(UserConfig::input, UserConfig::MOUSE_GRAB, yesNo(isTicked(getWidget(MouseGrabBox))));
    config->setUserSetting(UserConfig::input, UserConfig::AUTOSCROLL, yesNo(isTicked(getWidget(AutoscrollBox))));

    config->setUserSetting(UserConfig::audio, UserConfig::MUSIC_VOLUME, Helper::toString(sliderValue(getWidget(MusicSlider))));
    config->setUserSetting(UserConfig::audio, UserConfig::DYNAMIC_SHADOWS, yesNo(isTicked(getWidget(DynamicShadowsBox))));

    const std::string wanted = selectedRenderer();
    const std::string current = currentRendererName();
    // Both conditions are needed: a shadow change with the same renderer also takes the restart
    // path below.
    if (wanted == current && !mDynamicShadowsChanged)
    {
        config->setUserSetting(UserConfig::video, UserConfig::RENDERER, current);
        const bool fullScreen = isTicked(getWidget(FullscreenBox));
        storeVideoOption(*config, UserConfig::FULL_SCREEN, yesNo(fullScreen));
        const std::string videoMode = selectedText(getWidget(ResolutionCombo));
        storeVideoOption(*config, UserConfig::VIDEO_MODE, videoMode);
        storeVideoOption(*config, UserConfig::VSYNC, yesNo(isTicked(getWidget(VSyncBox))));
        // The custom combos are read-only, so their text is one of the offered values.
        for (CEGUI::Window* combo : mCustomVideoComboBoxes)
            storeVideoOption(*config, toStd(combo->getName()), toStd(combo->getText()));
        config->saveUserConfig();

        Ogre::Root* root = Ogre::Root::getSingletonPtr();
        // Ogre returns a window here only if it created one itself during initialisation. With a
        // window made by the application it is null, and the new video options wait for the next
        // start.
        Ogre::RenderWindow* window = root == nullptr ? nullptr : root->getAutoCreatedWindow();
        if (window == nullptr)
        {
            BD_LOG_WRN("Changing window options when using sfml is not implemented yet! Please restart for the changes to have an effect.");
            // The window stays as it is until the next start: say so on screen.
            if (videoChoices() != mShownVideoChoices && mNoticeWindow != nullptr)
            {
                mNoticeWindow->show();
                mNoticeWindow->activate();
            }
            return;
        }
        uint32_t width = 0;
        uint32_t height = 0;
        // If the mode cannot be parsed the window stays as it is; the settings have already been
        // saved.
        if (!ConfigManager::parseVideoMode(videoMode, width, height))
            return;
        window->setFullscreen(fullScreen, width, height);
        if (!fullScreen)
            window->resize(width, height);
        return;
    }

    // Another renderer or another shadow setting: stored, and the next start uses it.
    Ogre::RenderSystem* renderer = renderSystemNamed(wanted);
    // onApplySettings() checks a changed renderer before coming here, so this fallback mainly
    // serves direct callers of applySettings().
    if (renderer == nullptr)
    {
        Ogre::Root* root = Ogre::Root::getSingletonPtr();
        if (root == nullptr || root->getAvailableRenderers().empty())
        {
            BD_LOG_ERR("No valid renderer found while searching for " + logText(wanted));
            return;
        }
        renderer = root->getAvailableRenderers().front();
        BD_LOG_WRN("Wanted renderer : " + logText(wanted) + " not found. Using the first available: "
            + renderer->getName());
    }
    // Stores the name of the renderer actually found, which after the fallback is not the wanted
    // one.
    config->setUserSetting(UserConfig::video, UserConfig::RENDERER, renderer->getName());
    config->saveUserConfig();
    if (renderer->getName() != current)
        BD_LOG_INF("Changed Ogre renderer to " + logText(wanted) + ". We need to restart");
    else
        BD_LOG_INF("Changed Ogre dynamic shadows. We need to restart.");
    // The program ends after this frame through its ordinary shut-down, so that a running
    // game's server, client and replay file close properly.
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        frameListener->requestExit();
}

bool SettingsWindow::onCancelSettings(const CEGUI::EventArgs&)
{
    // The sliders act while they are dragged, so reloading also puts the scene's light and the
    // music volume back to the stored values.
    loadSettings();
    hideWindows();
    return true;
}

bool SettingsWindow::onApplySettings(const CEGUI::EventArgs&)
{
    const std::string wanted = selectedRenderer();
    const std::string current = currentRendererName();
    if (wanted == current)
    {
        // Applied before hiding, and without the prompt. If the dynamic shadows box was changed,
        // this call ends the program without asking.
        applySettings();
        hideWindows();
        return true;
    }
    if (renderSystemNamed(wanted) != nullptr)
    {
        if (mApplyWindow != nullptr)
        {
            mApplyWindow->show();
            mApplyWindow->activate();
            // The prompt takes over modality from the dialog, which stays visible behind it.
            // Nothing is stored until the prompt is accepted.
            mApplyWindow->setModalState(true);
        }
        return true;
    }

    BD_LOG_ERR("No valid renderer found while searching for: " + logText(wanted) + ". Restoring the previous value: "
        + logText(current));
    if (CEGUI::Combobox* renderers = as<CEGUI::Combobox>(getWidget(RendererCombo)))
    {
        // The combo is sorted, so the current renderer is searched by its text; its position is
        // not known. The dialog stays open for another choice.
        for (std::size_t i = 0; i < renderers->getItemCount(); ++i)
        {
            CEGUI::ListboxItem* item = renderers->getListboxItemFromIndex(i);
            if (toStd(item->getText()) == current)
            {
                renderers->setItemSelectState(item, true);
                renderers->setText(item->getText());
                break;
            }
        }
    }
    return true;
}

bool SettingsWindow::onApplyChangesAccepted(const CEGUI::EventArgs&)
{
    // Hiding does not alter the widgets, so applySettings() can still read the choices afterwards.
    hideWindows();
    applySettings();
    return true;
}

bool SettingsWindow::onApplyChangesCancelled(const CEGUI::EventArgs&)
{
    hide(mApplyWindow);
    // Hiding the prompt left no modal window, so the dialog, still open with the player's choices,
    // takes modality back.
    if (mSettingsWindow != nullptr)
        mSettingsWindow->setModalState(true);
    return true;
}

bool SettingsWindow::onLightSliderChanged(const CEGUI::EventArgs&)
{
    // The setter writes the same value back to the slider. CEGUI raises the event only when the
    // value changes, so this does not loop.
    setAmbientLightValue(sliderValue(getWidget(LightSlider)));
    return true;
}

bool SettingsWindow::onMusicSliderChanged(const CEGUI::EventArgs&)
{
    setMusicVolumeValue(sliderValue(getWidget(MusicSlider)));
    return true;
}

bool SettingsWindow::onNoticeClosed(const CEGUI::EventArgs&)
{
    // Only the notice closes; the settings were saved before it appeared.
    hide(mNoticeWindow);
    return true;
}

bool SettingsWindow::onDynamicShadowsToggled(const CEGUI::EventArgs&)
{
    // Flips on every change, so ticking and unticking the box cancels out and needs no restart.
    // This holds only if the flag is false when the loaded state is shown, which loadSettings()
    // ensures.
    mDynamicShadowsChanged = !mDynamicShadowsChanged;
    return true;
}

void SettingsWindow::setAmbientLightValue(float value)
{
    // A slider value of 25 gives a light factor of 1.25, and 0 leaves the light at 1.
    if (RenderManager* renderManager = RenderManager::getSingletonPtr())
        renderManager->setLightFactor(value * 0.01f + 1.0f);
    // When the value comes from loadSettings(), moving the slider calls this method once more
    // through onLightSliderChanged(); that inner call finds the slider in place and ends there.
    if (CEGUI::Slider* slider = as<CEGUI::Slider>(getWidget(LightSlider)))
        slider->setCurrentValue(value);
    // The cast cuts off decimals for display only: 37.8 shows as "+37%", while applySettings()
    // stores the slider's full value.
    if (CEGUI::Window* text = getWidget(LightText))
        text->setText("Ambient Light: +" + Helper::toString(static_cast<int32_t>(value)) + "%");
}

void SettingsWindow::setMusicVolumeValue(float value)
{
    // This is the listener's global volume, so it scales every SFML sound and not just the music.
    sf::Listener::setGlobalVolume(value);
    if (CEGUI::Slider* slider = as<CEGUI::Slider>(getWidget(MusicSlider)))
        slider->setCurrentValue(value);
    if (CEGUI::Window* text = getWidget(MusicText))
        text->setText("Music: " + Helper::toString(static_cast<int32_t>(value)) + "%");
}
