// Every button label of every sheet fits its button at 1280 x 720 and at 800 x 600: each
// word fits the label's width (the GUI breaks a word that does not, "Dormitor / y"), and the
// lines that word wrapping makes fit its height (else the last one is cut, "Wooden Door T"),
// and nothing else the button draws (a state icon, a corner number) lies over its lines.
// Measured with the button's own font and label area, as the GUI draws them.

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

#include <memory>
#include <sstream>
#include <string>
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
