#ifndef BD_SETTINGSWINDOW_H
#define BD_SETTINGSWINDOW_H

#include <CEGUI/Event.h>

#include <string>
#include <vector>

namespace CEGUI
{
class Combobox;
class EventArgs;
class Window;
}

namespace Ogre
{
struct ConfigOption;
}

//! The per-user settings dialog (config.cfg): Game, Input, Audio and Video tabs, plus the
//! restart prompt. Not a screen: the main menu, the game and the editor each own one on
//! their sheet's root window and show it on demand. The light and music sliders preview
//! at once; Apply stores and writes everything; another renderer or a change of dynamic
//! shadows needs a restart, so the program saves and ends. Other video changes are saved
//! for the next start, which a notice tells the player. Main thread only.
class SettingsWindow
{
public:
    //! Loads both layouts under the parent (hidden), subscribes the buttons and sliders and
    //! fills every widget from the user settings. A null parent or a missing layout leaves
    //! a window without widgets (logged).
    explicit SettingsWindow(CEGUI::Window* rootWindow);
    ~SettingsWindow();

    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    //! Shows the dialog, modal.
    void show();
    //! True while the dialog is shown.
    bool isVisible() const;

    //! Fills every widget from the user settings and the render system in use.
    void loadSettings();
    //! Stores the widgets' values in the user settings, writes the file and applies what
    //! can be applied while running; ends the program when a restart is needed.
    void applySettings();

    //! Reloads the stored values and hides the dialog and the prompt.
    bool onCancelSettings(const CEGUI::EventArgs& e);
    //! The dialog's Apply: applies, or asks for a restart when another renderer is chosen.
    bool onApplySettings(const CEGUI::EventArgs& e);
    bool onApplyChangesAccepted(const CEGUI::EventArgs& e);
    bool onApplyChangesCancelled(const CEGUI::EventArgs& e);
    bool onLightSliderChanged(const CEGUI::EventArgs& e);
    bool onMusicSliderChanged(const CEGUI::EventArgs& e);
    bool onDynamicShadowsToggled(const CEGUI::EventArgs& e);
    bool onNoticeClosed(const CEGUI::EventArgs& e);

    //! Light factor 1 + x / 100 on the scene, the slider and its label.
    void setAmbientLightValue(float value);
    //! Global sound volume (0 to 100) on the audio listener, the slider and its label.
    void setMusicVolumeValue(float value);

    CEGUI::Window* getSettingsWindow() const { return mSettingsWindow; }
    CEGUI::Window* getApplyWindow() const { return mApplyWindow; }
    //! The notice that video changes take effect at the next start.
    CEGUI::Window* getNoticeWindow() const { return mNoticeWindow; }
    bool getDynamicShadowsChanged() const { return mDynamicShadowsChanged; }

    //! The dialog's widget at a path below the dialog's root ("MainTabControl/...").
    CEGUI::Window* getWidget(const std::string& path) const;

    //! The minimap kinds offered on the Game tab, in this order, as stored in the settings.
    static const std::vector<std::string>& getMiniMapTypes();
    //! What the Game tab shows for each of them, in the same order.
    static const std::vector<std::string>& getMiniMapTypeNames();

    //! The values of a render-system option that the Video tab offers: its possible values
    //! without "N/A" (what a driver lists when it cannot tell, as the display frequency
    //! under a virtual display); none for an immutable option. An option with none offered
    //! gets no widgets.
    static std::vector<std::string> offeredValues(const Ogre::ConfigOption& option);

private:
    void subscribe(CEGUI::Window* window, const CEGUI::String& event, bool (SettingsWindow::*handler)(const CEGUI::EventArgs&));
    void hideWindows();
    void clearCustomVideoOptions();
    //! The renderer combo's selected text ("" when none).
    std::string selectedRenderer() const;
    //! What the Video tab's widgets hold that needs the next start to take effect.
    std::string videoChoices() const;

    std::vector<CEGUI::Event::Connection> mEventConnections;
    CEGUI::Window* mSettingsWindow = nullptr;
    CEGUI::Window* mApplyWindow = nullptr;
    CEGUI::Window* mNoticeWindow = nullptr;
    CEGUI::Window* mRootWindow = nullptr;
    std::vector<CEGUI::Window*> mCustomVideoComboBoxes;
    std::vector<CEGUI::Window*> mCustomVideoTexts;
    bool mDynamicShadowsChanged = false;
    //! videoChoices() as the tab was filled.
    std::string mShownVideoChoices;
};

#endif // BD_SETTINGSWINDOW_H
