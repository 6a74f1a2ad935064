// Every button label of every sheet fits its button at 1280 x 720 and at 800 x 600: each
// word fits the label's width (the GUI breaks a word that does not, "Dormitor / y"), and the
// lines that word wrapping makes fit its height (else the last one is cut, "Wooden Door T"),
// and nothing else the button draws (a state icon, a corner number) lies over its lines.
// Measured with the button's own font and label area, as the GUI draws them. And every
// button of every layout stands where a click reaches it: none under another shown with it.

#include "ClientStack.h"

#include "render/BDFrameListener.h"
#include "render/Gui.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/falagard/ImageryComponent.h>
#include <CEGUI/falagard/ImagerySection.h>
#include <CEGUI/falagard/TextComponent.h>
#include <CEGUI/falagard/WidgetLookFeel.h>
#include <CEGUI/falagard/WidgetLookManager.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Label
{
    std::string path;
    std::string text;
    std::string font;
    float width = 0.0f;     //!< of the label's area
    float height = 0.0f;
    float widestWord = 0.0f;
    std::string widestWordText;
    int lines = 0;          //!< after word wrapping
    float lineSpacing = 0.0f;
    bool wraps = false;
    //! What else the look draws on the button (an icon, a corner text) that the lines of
    //! the label would cross: the name of the first such part, empty when none.
    std::string coveredBy;
};

bool intersects(const CEGUI::Rectf& a, const CEGUI::Rectf& b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

//! The label as the button's look draws it: its "label" section's first text, area and font.
bool measure(const CEGUI::Window& button, Label& label)
{
    const CEGUI::String look = button.getLookNFeel();
    if (look.empty())
        return false;
    const CEGUI::WidgetLookFeel& feel = CEGUI::WidgetLookManager::getSingleton().getWidgetLook(look);
    const CEGUI::WidgetLookFeel::StringSet sections = feel.getImagerySectionNames(true);
    if (sections.count("label") == 0)
        return false;
    CEGUI::ImagerySection::TextComponentIterator texts = feel.getImagerySection("label").getTextComponentIterator();
    if (texts.isAtEnd())
        return false;
    const CEGUI::TextComponent& component = texts.getCurrentValue();
    const CEGUI::String text = component.getEffectiveText(button);
    if (text.empty())
        return false;
    const CEGUI::String fontName = component.getEffectiveFont(button);
    const CEGUI::Font* font = fontName.empty() ? button.getFont() : &CEGUI::FontManager::getSingleton().get(fontName);
    if (font == nullptr)
        return false;
    const CEGUI::Rectf area = component.getComponentArea().getPixelRect(button);
    const CEGUI::HorizontalTextFormatting formatting = component.getHorizontalFormatting(button);

    label.path = button.getNamePath().c_str();
    label.text = text.c_str();
    label.font = font->getName().c_str();
    label.width = area.getWidth();
    label.height = area.getHeight();
    label.lineSpacing = font->getLineSpacing();
    label.wraps = formatting == CEGUI::HTF_WORDWRAP_LEFT_ALIGNED || formatting == CEGUI::HTF_WORDWRAP_RIGHT_ALIGNED
        || formatting == CEGUI::HTF_WORDWRAP_CENTRE_ALIGNED || formatting == CEGUI::HTF_WORDWRAP_JUSTIFIED;

    // The label's other texts (after the first) and the images of its look.
    for (texts++; !texts.isAtEnd(); texts++)
    {
        if (intersects(area, texts.getCurrentValue().getComponentArea().getPixelRect(button)))
            label.coveredBy = "a corner text";
    }
    for (const CEGUI::String& name : sections)
    {
        CEGUI::ImagerySection::ImageryComponentIterator images = feel.getImagerySection(name).getImageryComponentIterator();
        for (; !images.isAtEnd(); images++)
        {
            const CEGUI::ImageryComponent& image = images.getCurrentValue();
            if (!image.isImageFetchedFromProperty() || image.getImagePropertySource() == "Image")
                continue;
            if (intersects(area, image.getComponentArea().getPixelRect(button)))
                label.coveredBy = std::string("the image of \"") + image.getImagePropertySource().c_str() + "\"";
        }
    }

    std::vector<std::string> words;
    std::istringstream in(label.text);
    for (std::string word; in >> word;)
        words.push_back(word);
    if (!label.wraps)
        words = { label.text };
    // Greedy wrapping, as the GUI does: a word goes on the line while the line still fits.
    std::string line;
    label.lines = 0;
    for (const std::string& word : words)
    {
        const float extent = font->getTextExtent(word);
        if (extent > label.widestWord)
        {
            label.widestWord = extent;
            label.widestWordText = word;
        }
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && font->getTextExtent(longer) > label.width)
        {
            ++label.lines;
            line = word;
        }
        else
            line = longer;
    }
    if (!line.empty())
        ++label.lines;
    return true;
}

void collect(const CEGUI::Window& window, std::vector<Label>& labels)
{
    Label label;
    if (dynamic_cast<const CEGUI::PushButton*>(&window) != nullptr && measure(window, label))
        labels.push_back(label);
    for (size_t i = 0; i < window.getChildCount(); ++i)
        collect(*window.getChildAtIdx(i), labels);
}

class ButtonLabelsTest : public ::testing::Test
{
protected:
    ButtonLabelsTest() : mGui(std::make_unique<Gui>(nullptr, mStack.tempPath() + "CEGUI.log", mStack.window())) {}

    ClientStack mStack;
    std::unique_ptr<Gui> mGui;
};

TEST_F(ButtonLabelsTest, EveryButtonLabelFitsAtBothWindowSizes)
{
    const std::vector<std::pair<GuiSheet, const char*>> sheets = {
        { GuiSheet::modeGame, "game" }, { GuiSheet::modeEditor, "editor" }, { GuiSheet::menuMain, "main menu" },
        { GuiSheet::menuSkirmish, "skirmish" }, { GuiSheet::menuConfigureSeats, "lobby" },
        { GuiSheet::menuLoad, "load" }, { GuiSheet::menuReplay, "replay" },
        { GuiSheet::menuMultiplayerClient, "join" }, { GuiSheet::menuMultiplayerServer, "host" },
        { GuiSheet::menuMasterServerJoin, "game list" }, { GuiSheet::menuEditorNew, "new level" },
        { GuiSheet::menuEditorLoad, "open level" },
    };
    const std::vector<std::pair<float, float>> sizes = { { 1280.0f, 720.0f }, { 800.0f, 600.0f } };
    int checked = 0;
    for (const std::pair<float, float>& size : sizes)
    {
        CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(size.first, size.second));
        for (const auto& sheet : sheets)
        {
            mGui->loadGuiSheet(sheet.first);
            std::vector<Label> labels;
            collect(*mGui->getGuiSheet(sheet.first), labels);
            EXPECT_FALSE(labels.empty()) << sheet.second;
            for (const Label& label : labels)
            {
                SCOPED_TRACE(std::string(sheet.second) + " at " + std::to_string(static_cast<int>(size.first)) + " x "
                    + std::to_string(static_cast<int>(size.second)) + ": " + label.path + " \"" + label.text + "\" in "
                    + label.font);
                ++checked;
                EXPECT_LE(label.widestWord, label.width)
                    << "\"" << label.widestWordText << "\" is " << label.widestWord << " pixels wide, the label "
                    << label.width;
                EXPECT_LE(label.lines * label.lineSpacing, label.height + 1.0f)
                    << label.lines << " lines of " << label.lineSpacing << " pixels, the label " << label.height
                    << " high";
                EXPECT_EQ(label.coveredBy, "") << "the label is drawn under " << label.coveredBy;
            }
        }
    }
    // The action tabs alone hold dozens of buttons.
    EXPECT_GT(checked, 100);
}
} // namespace

namespace
{
// For the eye: the action tabs with every button shown (a game shows only the researched
// ones) and the research window, at both sizes, in test-output/labels_*.png.
TEST_F(ButtonLabelsTest, PicturesOfTheActionTabsAndTheResearchWindow)
{
    BDFrameListener frameListener("mainmenuscene.cfg", mStack.window(), mGui.get());
    mStack.root().addFrameListener(&frameListener);
    ASSERT_TRUE(mStack.root().renderOneFrame());
    mGui->loadGuiSheet(GuiSheet::modeGame);
    CEGUI::Window* sheet = mGui->getGuiSheet(GuiSheet::modeGame);
    auto* tabs = static_cast<CEGUI::TabControl*>(sheet->getChild("MainTabControl"));
    for (const char* tab : { "Rooms", "Traps", "Spells" })
    {
        CEGUI::Window* pane = tabs->getTabContents(tab);
        for (size_t i = 0; i < pane->getChildCount(); ++i)
            pane->getChildAtIdx(i)->show();
    }
    // The cooldown and research bars show only while one runs.
    std::vector<CEGUI::Window*> windows { sheet };
    for (std::size_t i = 0; i < windows.size(); ++i)
    {
        const std::string name = windows[i]->getName().c_str();
        if (name.size() > 11 && name.compare(name.size() - 11, 11, "ProgressBar") == 0)
            windows[i]->hide();
        for (size_t child = 0; child < windows[i]->getChildCount(); ++child)
            windows.push_back(windows[i]->getChildAtIdx(child));
    }
    for (const std::pair<unsigned, unsigned>& size : { std::make_pair(1280u, 720u), std::make_pair(800u, 600u) })
    {
        const std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
        CEGUI::System::getSingleton().notifyDisplaySizeChanged(
            CEGUI::Sizef(static_cast<float>(size.first), static_cast<float>(size.second)));
        sheet->getChild("SkillTreeWindow")->hide();
        for (const char* tab : { "Rooms", "Traps", "Spells" })
        {
            tabs->setSelectedTab(tab);
            for (int frame = 0; frame < 2; ++frame)
                ASSERT_TRUE(mStack.root().renderOneFrame());
            mStack.screenshot(std::string("labels_") + tab + "_" + name);
        }
        sheet->getChild("SkillTreeWindow")->show();
        for (int frame = 0; frame < 2; ++frame)
            ASSERT_TRUE(mStack.root().renderOneFrame());
        mStack.screenshot("labels_research_" + name);
    }
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1280.0f, 720.0f));
    mStack.root().removeFrameListener(&frameListener);
}
} // namespace

namespace
{
//! A push button, check box or radio button that a layout places itself (the parts that a
//! widget's look places, a combo box's arrow or a scroll bar's ends, are left to the look).
bool isPlacedButton(const CEGUI::Window& window)
{
    return dynamic_cast<const CEGUI::ButtonBase*>(&window) != nullptr && !window.isAutoWindow();
}

//! A page of a tab control: shown while its tab is chosen, in place of the other pages.
bool isTabPage(const CEGUI::Window& window)
{
    const CEGUI::Window* pane = window.getParent();
    return pane != nullptr && pane->getName() == CEGUI::TabControl::ContentPaneName && pane->getParent() != nullptr
        && dynamic_cast<const CEGUI::TabControl*>(pane->getParent()) != nullptr;
}

//! A window that its layout hides and the screen brings up when it is wanted: a dialog, a
//! sub-menu, a window of its own, drawn over what stands there. (A tab page that its
//! control hides is not one.)
bool isShownOnDemand(const CEGUI::Window& window)
{
    return !window.isVisible() && !isTabPage(window);
}

bool isScrolled(const CEGUI::Window& window)
{
    for (const CEGUI::Window* w = window.getParent(); w != nullptr; w = w->getParent())
        if (dynamic_cast<const CEGUI::ScrollablePane*>(w) != nullptr)
            return true;
    return false;
}

const CEGUI::Window* commonAncestor(const CEGUI::Window& a, const CEGUI::Window& b)
{
    for (const CEGUI::Window* w = &a; w != nullptr; w = w->getParent())
        if (w == &b || b.isAncestor(w))
            return w;
    return nullptr;
}

//! Whether a window between the ancestor and the button (both left out) comes up on demand.
bool onDemandBelow(const CEGUI::Window& button, const CEGUI::Window* ancestor)
{
    for (const CEGUI::Window* w = button.getParent(); w != nullptr && w != ancestor; w = w->getParent())
        if (isShownOnDemand(*w))
            return true;
    return false;
}

//! Whether the player sees both buttons at one time in the same window: neither stands in a
//! window that comes up on its own over the other (a dialog covers what lies under it), nor
//! do they stand on two pages of one tab control. A button that its own layout hides (one
//! shown once its skill is researched) counts as shown.
bool shownTogether(const CEGUI::Window& a, const CEGUI::Window& b)
{
    const CEGUI::Window* common = commonAncestor(a, b);
    if (common == nullptr || onDemandBelow(a, common) || onDemandBelow(b, common))
        return false;
    return common->getName() != CEGUI::TabControl::ContentPaneName || dynamic_cast<const CEGUI::TabControl*>(
        common->getParent()) == nullptr;
}

std::string describe(const CEGUI::Window& window)
{
    const CEGUI::Rectf r = window.getUnclippedOuterRect().get();
    std::ostringstream out;
    out << window.getNamePath() << " \"" << window.getText() << "\" (" << r.left() << ", " << r.top() << ")-("
        << r.right() << ", " << r.bottom() << ")";
    return out.str();
}

void collectButtons(CEGUI::Window& window, std::vector<CEGUI::Window*>& buttons)
{
    if (isPlacedButton(window))
        buttons.push_back(&window);
    for (size_t i = 0; i < window.getChildCount(); ++i)
        collectButtons(*window.getChildAtIdx(i), buttons);
}

//! Brings the button up as the screen does: its tab chosen, the windows that hold it
//! shown; undone by the destructor.
class Revealed
{
public:
    explicit Revealed(CEGUI::Window& button)
    {
        for (CEGUI::Window* w = &button; w != nullptr; w = w->getParent())
        {
            if (isTabPage(*w))
            {
                auto* tabs = static_cast<CEGUI::TabControl*>(w->getParent()->getParent());
                mTabs.emplace_back(tabs, tabs->getSelectedTabIndex());
                tabs->setSelectedTab(w->getName());
            }
            else if (!w->isVisible())
            {
                w->show();
                mShown.push_back(w);
            }
        }
    }
    ~Revealed()
    {
        for (CEGUI::Window* w : mShown)
            w->hide();
        for (auto it = mTabs.rbegin(); it != mTabs.rend(); ++it)
            it->first->setSelectedTabAtIndex(it->second);
    }
    Revealed(const Revealed&) = delete;
    Revealed& operator=(const Revealed&) = delete;

private:
    std::vector<CEGUI::Window*> mShown;
    std::vector<std::pair<CEGUI::TabControl*, size_t>> mTabs;
};

// Every button of every layout stands where the player can click it, at the sizes a player
// plays at (1024 x 768 is what a fresh install asks for): no two buttons shown together
// overlap (the one drawn on top would take the other's clicks), each shows whole on the
// screen and inside the windows that hold it, and a click on its middle or near its corners
// reaches it and nothing drawn over it. The layouts are read from their files as the game
// loads them, each on its own.
TEST_F(ButtonLabelsTest, EveryButtonOfEveryLayoutStandsWhereItCanBeClicked)
{
    std::vector<std::string> layouts;
    const boost::filesystem::path folder = boost::filesystem::path(BD_DATA_DIR) / "gui";
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it)
        if (it->path().extension() == ".layout")
            layouts.push_back(it->path().filename().string());
    std::sort(layouts.begin(), layouts.end());
    ASSERT_GE(layouts.size(), 17u);

    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    const std::vector<std::pair<float, float>> sizes = { { 1280.0f, 720.0f }, { 1024.0f, 768.0f }, { 800.0f, 600.0f } };
    int pairs = 0;
    int clicks = 0;
    for (const std::string& layout : layouts)
    {
        CEGUI::Window* root = windows.loadLayoutFromFile(layout, "");
        ASSERT_NE(root, nullptr) << layout;
        std::vector<CEGUI::Window*> buttons;
        collectButtons(*root, buttons);
        for (const std::pair<float, float>& size : sizes)
        {
            CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(size.first, size.second));
            context.setRootWindow(root);
            root->notifyScreenAreaChanged(true);
            const CEGUI::Rectf screen(0.0f, 0.0f, size.first, size.second);
            SCOPED_TRACE(layout + " at " + std::to_string(static_cast<int>(size.first)) + " x "
                + std::to_string(static_cast<int>(size.second)));
            for (size_t i = 0; i < buttons.size(); ++i)
            {
                const CEGUI::Rectf a = buttons[i]->getUnclippedOuterRect().get();
                for (size_t j = i + 1; j < buttons.size(); ++j)
                {
                    if (!shownTogether(*buttons[i], *buttons[j]))
                        continue;
                    ++pairs;
                    EXPECT_FALSE(intersects(a, buttons[j]->getUnclippedOuterRect().get()))
                        << describe(*buttons[i]) << " overlaps " << describe(*buttons[j]);
                }
            }
            for (CEGUI::Window* button : buttons)
            {
                // A button in a scrolled pane shows once the player scrolls to it.
                if (isScrolled(*button))
                    continue;
                Revealed revealed(*button);
                const CEGUI::Rectf r = button->getUnclippedOuterRect().get();
                const CEGUI::Rectf shown = button->getOuterRectClipper();
                EXPECT_TRUE(screen.getIntersection(r) == r && shown == r)
                    << describe(*button) << " shows only (" << shown.left() << ", " << shown.top() << ")-("
                    << shown.right() << ", " << shown.bottom() << ")";
                const float inset = std::min(4.0f, std::min(r.getWidth(), r.getHeight()) / 4.0f);
                const CEGUI::Vector2f points[] = { { (r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2 },
                    { r.left() + inset, r.top() + inset }, { r.right() - inset, r.top() + inset },
                    { r.left() + inset, r.bottom() - inset }, { r.right() - inset, r.bottom() - inset } };
                for (const CEGUI::Vector2f& point : points)
                {
                    ++clicks;
                    const CEGUI::Window* hit = root->getTargetChildAtPosition(point, true);
                    EXPECT_EQ(hit, button) << "a click at (" << point.d_x << ", " << point.d_y << ") on "
                                           << describe(*button) << " reaches "
                                           << (hit != nullptr ? describe(*hit) : std::string("nothing"));
                }
            }
        }
        context.setRootWindow(nullptr);
        windows.destroyWindow(root);
    }
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1280.0f, 720.0f));
    // The editor's and the game's tabs alone hold dozens of buttons side by side.
    EXPECT_GT(pairs, 1000);
    EXPECT_GT(clicks, 1000);
}
} // namespace
