#include "modes/GameEditorModeConsole.h"

#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "modes/ConsoleCommands.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "modes/PythonConsole.h"
#include "network/BDServer.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "utils/Event.h"
#include "utils/LogManager.h"

#include <CEGUI/CEGUI.h>
#include <OgreRoot.h>

#include <iterator>

namespace
{
const float CONSOLE_ALPHA = 0.4f;
}

const std::string GameEditorModeConsole::BusyText
    = "The console's Python is busy with an earlier text; it starts when that ends. What you send meanwhile runs then.";

GameEditorModeConsole::GameEditorModeConsole(ModeManager* modeManager) :
    mModeManager(modeManager),
    mMainThread(std::this_thread::get_id()),
    mConsoleInterface([this](const std::string& text) { print(text); })
{
    registerConsoleCommands(mConsoleInterface);

    Gui* gui = mModeManager != nullptr ? mModeManager->getGui() : nullptr;
    CEGUI::Window* sheet = gui != nullptr ? gui->getGuiSheet(GuiSheet::windowConsole) : nullptr;
    if (sheet != nullptr)
    {
        mConsoleWindow = dynamic_cast<CEGUI::FrameWindow*>(sheet);
        mHistoryList = dynamic_cast<CEGUI::Listbox*>(sheet->getChild("ConsoleHistoryWindow"));
        mEditbox = dynamic_cast<CEGUI::MultiLineEditbox*>(sheet->getChild("Editbox"));
        sheet->setAlpha(CONSOLE_ALPHA);
        mHistoryList->setAlpha(CONSOLE_ALPHA);
        mHistoryList->getVertScrollbar()->setEndLockEnabled(true);
        // Items of an earlier screen's console go with it.
        mHistoryList->resetList();
        mEditbox->setText("");
    }

    PythonConsole::Callbacks callbacks;
    callbacks.mPrint = [this](const std::string& text) { post(PendingKind::print, text); };
    callbacks.mRanText = [this](const std::string& text) { post(PendingKind::history, text); };
    callbacks.mCommand = [this](const std::string& text) { post(PendingKind::command, text); };
    mPython = std::make_unique<PythonConsole>(std::move(callbacks));
    // The screen does not wait for an interpreter that a text of an earlier console holds;
    // the welcome text follows once it is free.
    if (!mPython->isReady())
        addItem(BusyText);

    if (mEditbox != nullptr)
    {
        // Tab inserts blanks (handleKey): the box never takes a tab character.
        CEGUI::Event::Connection tab = mEditbox->subscribeEvent(CEGUI::Window::EventCharacterKey,
            [](const CEGUI::EventArgs& e) {
                return static_cast<const CEGUI::KeyEventArgs&>(e).codepoint == 9;
            });
        mDisconnects.emplace_back([tab]() mutable { tab->disconnect(); });
    }
    if (mConsoleWindow != nullptr)
    {
        CEGUI::Event::Connection close = mConsoleWindow->subscribeEvent(CEGUI::FrameWindow::EventCloseClicked,
            CEGUI::Event::Subscriber(&GameEditorModeConsole::onCloseClicked, this));
        mDisconnects.emplace_back([close]() mutable { close->disconnect(); });
    }

    bindEventScripts();
    if (BDFrameListener* listener = BDFrameListener::getSingletonPtr())
    {
        listener->addObserver(this);
        mObservingFrameListener = true;
    }
    if (Ogre::Root* root = Ogre::Root::getSingletonPtr())
    {
        root->addFrameListener(this);
        mListeningToFrames = true;
    }
    Creature::setClientMapObserver(this);
}

GameEditorModeConsole::~GameEditorModeConsole()
{
    // The workers end first (a text or script that never ends is interrupted, or left behind
    // after a bounded wait), then nothing reaches this console any more.
    mPython.reset();
    // The game or the editor ends with its console: its level's scripts go with it, so that
    // no later game runs them.
    unbindLevelScripts();

    Creature::setClientMapObserver(nullptr);
    BDFrameListener* listener = BDFrameListener::getSingletonPtr();
    if (listener != nullptr)
    {
        if (mObservingFrameListener)
            listener->removeObserver(this);
        if (GameMap* gameMap = listener->getClientGameMap())
        {
            for (Creature* creature : gameMap->getCreatures())
                creature->removeObserver(this);
        }
    }
    if (mListeningToFrames && Ogre::Root::getSingletonPtr() != nullptr)
        Ogre::Root::getSingleton().removeFrameListener(this);
    for (auto& disconnect : mDisconnects)
        disconnect();
}

void GameEditorModeConsole::show()
{
    if (mConsoleWindow == nullptr || mModeManager == nullptr || mModeManager->getGui() == nullptr)
        return;
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    if (context.getRootWindow() != mConsoleWindow)
        mPreviousRoot = context.getRootWindow();
    mModeManager->getGui()->loadGuiSheet(GuiSheet::windowConsole);
    mEditbox->activate();
    mSwallowNextCharacter = true;
}

void GameEditorModeConsole::leaveConsole()
{
    if (mLeave)
    {
        mLeave();
        return;
    }
    if (mPreviousRoot != nullptr)
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(mPreviousRoot);
}

bool GameEditorModeConsole::onCloseClicked(const CEGUI::EventArgs&)
{
    leaveConsole();
    return true;
}

bool GameEditorModeConsole::handleKey(const OIS::KeyEvent& arg)
{
    mSwallowNextCharacter = false;
    if (mEditbox == nullptr)
        return true;

    switch (arg.key)
    {
        case OIS::KC_ESCAPE:
        case OIS::KC_GRAVE:
        case OIS::KC_F12:
        {
            const ModeType mode = mModeManager != nullptr ? mModeManager->getCurrentModeType() : ModeType::none;
            if (mode == ModeType::game || mode == ModeType::editor)
                leaveConsole();
            break;
        }
        case OIS::KC_TAB:
        {
            CEGUI::String text = mEditbox->getText();
            const size_t caret = std::min(mEditbox->getCaretIndex(), text.length());
            text.insert(caret, "    ");
            mEditbox->setText(text);
            mEditbox->setCaretIndex(caret + 4);
            break;
        }
        case OIS::KC_RETURN:
        case OIS::KC_NUMPADENTER:
        {
            if (InputManager::isModifierDown(nullptr, OIS::Keyboard::Shift))
            {
                mEditbox->setText(mEditbox->getText() + "\n");
                mEditbox->setCaretIndex(mEditbox->getText().length());
                // The box grows upwards by one line and stays so.
                const CEGUI::Font* font = mEditbox->getFont();
                const float lineHeight = font != nullptr ? font->getFontHeight() : 0.0f;
                CEGUI::USize size = mEditbox->getSize();
                size.d_height.d_offset += lineHeight;
                mEditbox->setSize(size);
                CEGUI::UVector2 position = mEditbox->getPosition();
                position.d_y.d_offset -= lineHeight;
                mEditbox->setPosition(position);
                CEGUI::USize windowSize = mConsoleWindow->getSize();
                windowSize.d_height.d_offset += lineHeight;
                mConsoleWindow->setSize(windowSize);
                break;
            }
            // The box's text is UTF-8 here: what the player typed, line breaks included.
            const std::string text = mEditbox->getText().c_str();
            mPython->sendText(text);
            mEditbox->setText("");
            break;
        }
        case OIS::KC_UP:
        {
            std::optional<std::string> line = mConsoleInterface.historyPrevious(mEditbox->getText().c_str());
            if (line)
            {
                mEditbox->setText(reinterpret_cast<const CEGUI::utf8*>(line->c_str()));
                mEditbox->setCaretIndex(mEditbox->getText().empty() ? 0 : mEditbox->getText().length() - 1);
            }
            break;
        }
        case OIS::KC_DOWN:
        {
            std::optional<std::string> line = mConsoleInterface.historyNext();
            if (line)
            {
                mEditbox->setText(reinterpret_cast<const CEGUI::utf8*>(line->c_str()));
                mEditbox->setCaretIndex(mEditbox->getText().empty() ? 0 : mEditbox->getText().length() - 1);
            }
            break;
        }
        default:
            break;
    }
    return true;
}

void GameEditorModeConsole::print(const std::string& text)
{
    post(PendingKind::print, text);
}

void GameEditorModeConsole::post(PendingKind kind, const std::string& text)
{
    if (!isMainThread())
    {
        std::lock_guard<std::mutex> lock(mMailboxMutex);
        mMailbox.push_back({kind, text});
        return;
    }
    // On the main thread the worker's earlier items come first.
    update();
    handle({kind, text});
}

void GameEditorModeConsole::update()
{
    std::vector<Pending> pending;
    {
        std::lock_guard<std::mutex> lock(mMailboxMutex);
        pending.swap(mMailbox);
    }
    for (const Pending& entry : pending)
        handle(entry);
}

bool GameEditorModeConsole::frameStarted(const Ogre::FrameEvent&)
{
    update();
    return true;
}

void GameEditorModeConsole::handle(const Pending& pending)
{
    switch (pending.mKind)
    {
        case PendingKind::print:
            addItem(pending.mText);
            break;
        case PendingKind::history:
            mConsoleInterface.getHistory().push_back(pending.mText);
            break;
        case PendingKind::command:
            runCommand(pending.mText);
            break;
    }
}

void GameEditorModeConsole::runCommand(const std::string& line)
{
    if (mModeManager == nullptr)
        return;
    mConsoleInterface.dispatchClientCommand(line, mModeManager->getCurrentModeType(), *mModeManager);
}

void GameEditorModeConsole::addItem(const std::string& text)
{
    std::string item = text;
    if (!item.empty() && item.back() == '\n')
        item.pop_back();
    mItems.push_back(item);
    if (mHistoryList == nullptr)
        return;
    // One character per byte; formatting tags show as typed.
    auto* listItem = new CEGUI::ListboxTextItem("", 0, nullptr, false, true);
    listItem->setTextParsingEnabled(false);
    listItem->setText(CEGUI::String(item.c_str(), item.size()));
    mHistoryList->addItem(listItem);
}

std::vector<std::string> GameEditorModeConsole::getOutputItems() const
{
    return mItems;
}

namespace
{
//! The script of an entry of the level's table, or null when the table no longer holds it
//! (the game that read the level has ended).
const std::string* levelScript(const std::string& eventName, const EventHandler::Keys& key, size_t index)
{
    const LevelScriptTable& scripts = MapHandler::getLevelScripts();
    auto event = scripts.find(eventName);
    if (event == scripts.end())
        return nullptr;
    auto range = event->second.equal_range(key);
    for (auto it = range.first; it != range.second; ++it, --index)
    {
        if (index == 0)
            return &it->second;
    }
    return nullptr;
}

//! Calls bind(keys, index) for each script of the event in the level's table; index counts
//! the scripts before it under the same keys, as levelScript takes it.
template <typename Bind>
void forEachLevelScript(const std::string& eventName, Bind bind)
{
    const LevelScriptTable& scripts = MapHandler::getLevelScripts();
    auto event = scripts.find(eventName);
    if (event == scripts.end())
        return;
    size_t index = 0;
    for (auto it = event->second.begin(); it != event->second.end(); ++it)
    {
        index = (it != event->second.begin() && std::prev(it)->first == it->first) ? index + 1 : 0;
        bind(it->first, index);
    }
}
} // namespace

void GameEditorModeConsole::unbindLevelScripts()
{
    MapHandler::getLevelScripts().clear();
    MapHandler::getLevelScriptTileFired() = LevelScriptTileFired();
}

void GameEditorModeConsole::bindEventScripts()
{
    // The scripts belong to the level that this program's own server read: a game on
    // another server, or a replay, runs none of them.
    const BDServer* server = BDServer::getSingletonPtr();
    if (server == nullptr || !server->isConnected())
        return;

    // Each handler finds its script in the table when it fires; one whose level is gone
    // runs nothing. Scripts run on the console's script worker: the frame never waits on
    // them.
    forEachLevelScript("CreatureMoved", [this](const Keys& keys, size_t index) {
        addHandler<CreatureMoved>(keys, [this, index](Subject& subject, const Event&, Keys key) {
            auto* creature = dynamic_cast<Creature*>(&subject);
            if (creature == nullptr || key.size() < 2)
                return;
            const Tile* tile = creature->getPositionTile();
            if (tile == nullptr || tile->getX() != key[0] || tile->getY() != key[1])
                return;
            const std::string* script = levelScript("CreatureMoved", key, index);
            if (script == nullptr)
                return;
            LevelScriptTileFired& fired = MapHandler::getLevelScriptTileFired();
            if (fired.isFired(key[0], key[1]))
                return;
            // The flag is set first: a script that moves a creature onto its own tile
            // does not run itself again.
            fired.setFired(key[0], key[1]);
            mPython->queueEventScript(*script);
        });
    });
    forEachLevelScript("ClockTick", [this](const Keys& keys, size_t index) {
        addHandler<ClockTick>(keys, [this, index](Subject&, const Event&, Keys key) {
            BDFrameListener* listener = BDFrameListener::getSingletonPtr();
            if (key.size() < 2)
                return;
            if (listener != nullptr
                && (key[0] != listener->getGameTimeMinutes() || key[1] != listener->getGameTimeSeconds()))
                return;
            if (const std::string* script = levelScript("ClockTick", key, index))
                mPython->queueEventScript(*script);
        });
    });
}
