// The scene script: the fifteen registered step kinds, the step-line grammar as a table of
// good and bad lines, and whole scripts with groups, loop marks, comments and faults.
#include "../network/LogCapture.h"
#include "TestSupport.h"

#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneGroup.h"
#include "renderscene/RenderSceneManager.h"
#include "renderscene/RenderSceneMenu.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using networktest::LogCapture;

namespace
{
// Picks out the captured messages of exactly one level, in the order they were logged. Comparing
// the result with a complete list therefore also fails on an extra message of that level or on a
// changed order.
std::vector<std::string> messagesAt(const LogCapture& log, LogLevel level)
{
    std::vector<std::string> out;
    for (const LogCapture::Line& line : log.lines())
        if (line.level == static_cast<int32_t>(level))
            out.push_back(line.message);
    return out;
}

// Turns one step line into its step, or null when the line gives none. The stream dies on return,
// so a step must have read all its parameters by then and cannot go back to the text later.
std::unique_ptr<RenderScene> parse(const std::string& line)
{
    std::istringstream is(line);
    return RenderSceneManager::getRenderSceneFromStream(is);
}

//! A kind that was never registered.
class StandIn : public RenderScene
{
public:
    // This name reappears in the message expected when the unknown factory is unregistered, so the
    // two must change together.
    static constexpr const char* Keyword = "StandIn";
    // The test only makes a factory for this kind and never activates a step, so the bodies can
    // stay inert.
    bool activate(CameraManager*, RenderManager*) override { return true; }
    void freeResources(CameraManager*, RenderManager*) override {}
    std::string getModifierName() const override { return Keyword; }
};
} // namespace

// Walks the registered factories and compares their names with a fixed set, so both a missing and
// an additional kind fail. Adding a kind means changing the set and both counts of 15.
TEST(RenderSceneScriptTest, FifteenKindsAreRegisteredEachUnderTheNameOfItsSteps)
{
    const std::set<std::string> expected = {"AddEntity", "AddParticleEffect", "AddParticleEffectBone",
        "AddPointLight", "CameraMove", "AnimationOnce", "AnimationTime", "MoveEntity", "PosEntity", "ResizeEntity",
        "SyncWait", "SyncWaitAnimation", "SyncPost", "TurnEntity", "Wait"};
    std::set<std::string> names;
    for (const RenderSceneFactory* factory : RenderSceneManager::getFactories())
    {
        ASSERT_NE(factory, nullptr);
        // The set would silently swallow a duplicate, so the result of the insertion is checked:
        // it is false when the name was there before.
        EXPECT_TRUE(names.insert(factory->getName()).second) << "twice: " << factory->getName();
        // The factory hands out a raw pointer that the caller owns; the unique_ptr deletes the
        // step at the end of each round.
        std::unique_ptr<RenderScene> step(factory->createRenderScene());
        ASSERT_NE(step, nullptr);
        // The name a kind is registered under and the one its steps report come from two different
        // objects, so they are held against each other here.
        EXPECT_EQ(step->getModifierName(), factory->getName());
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(RenderSceneManager::getFactories().size(), 15u);

    LogCapture log;
    RenderSceneFactoryOf<StandIn> stranger;
    // Unregistering a factory that is not in the list must leave the registered ones alone and
    // report the mistake once, as CRITICAL.
    RenderSceneManager::unregisterFactory(&stranger);
    EXPECT_EQ(RenderSceneManager::getFactories().size(), 15u);
    EXPECT_EQ(log.critical(), std::vector<std::string>{"Trying to unregister unknown factory=StandIn"});
}

TEST(RenderSceneScriptTest, StepLinesGoodAndBad)
{
    // In each row exactly one of keyword and critical is null: a line either makes a step without
    // a CRITICAL message, or makes none and logs one.
    struct Case
    {
        const char* line;
        const char* keyword; // of the step made; null: no step
        const char* critical; // the one CRITICAL line, or null
    };
    // The two messages tell the failures apart: "Unknown scene modifier" means the first word
    // matched no kind, "Couldn't load" that the kind was found but its parameters did not read.
    // Parameters fail by being the wrong type ("Wait soon") or too few: the good AddPointLight row
    // has 13 numbers after the name, the bad one stops after 6. The mesh and animation names are
    // only read as words here, nothing is loaded.
    const Case cases[] = {
        {"AddEntity Imp Kobold.mesh 1 2 0", "AddEntity", nullptr},
        {"AddParticleEffect Imp Flame", "AddParticleEffect", nullptr},
        {"AddParticleEffectBone Imp Flame Head", "AddParticleEffectBone", nullptr},
        {"AddPointLight Torch 0 0 3 1 0.8 0.6 1 1 1 20 1 0.1 0.01", "AddPointLight", nullptr},
        {"CameraMove 0 -8 6 60 0 -5.5", "CameraMove", nullptr},
        {"AnimationOnce Imp Attack1", "AnimationOnce", nullptr},
        {"AnimationTime Imp Idle -1", "AnimationTime", nullptr},
        {"MoveEntity Imp Walk 1.5 3 4 0", "MoveEntity", nullptr},
        {"MoveEntity Imp none 1 0 0 0", "MoveEntity", nullptr},
        {"PosEntity Imp 1 2 0 0 -1 0", "PosEntity", nullptr},
        {"ResizeEntity Imp 2 0.5", "ResizeEntity", nullptr},
        {"SyncWait go", "SyncWait", nullptr},
        {"SyncWaitAnimation Imp Idle go", "SyncWaitAnimation", nullptr},
        {"SyncPost go", "SyncPost", nullptr},
        {"TurnEntity Imp Walk 1 0 0 0.5", "TurnEntity", nullptr},
        {"Wait 1.5", "Wait", nullptr},
        {"Wait 1e-1", "Wait", nullptr},
        // Whatever follows the last parameter is ignored.
        {"Wait 2 and then some", "Wait", nullptr},
        {"SyncPost go now", "SyncPost", nullptr},
        // Blanks and tabs between words.
        {"PosEntity\tImp   1 2 0\t0 -1 0", "PosEntity", nullptr},
        // Keywords match exactly.
        {"wait 1", nullptr, "Unknown scene modifier=wait"},
        {"Waiting 1", nullptr, "Unknown scene modifier=Waiting"},
        {"SyncWaitAnim Imp Idle go", nullptr, "Unknown scene modifier=SyncWaitAnim"},
        {"*repeat", nullptr, "Unknown scene modifier=*repeat"},
        // Parameters that cannot be read.
        {"Wait", nullptr, "Couldn't load creature scene modifier=Wait"},
        {"Wait soon", nullptr, "Couldn't load creature scene modifier=Wait"},
        {"SyncWait", nullptr, "Couldn't load creature scene modifier=SyncWait"},
        {"MoveEntity Imp Walk fast 1 2 3", nullptr, "Couldn't load creature scene modifier=MoveEntity"},
        {"AddPointLight Torch 0 0 3 1 0.8 0.6", nullptr, "Couldn't load creature scene modifier=AddPointLight"},
        {"CameraMove 0 -8 6 sixty 0 0", nullptr, "Couldn't load creature scene modifier=CameraMove"},
        {"AddEntity Imp Kobold.mesh 1 2", nullptr, "Couldn't load creature scene modifier=AddEntity"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each row keeps the messages of one line out of the check of the
        // next.
        LogCapture log;
        std::unique_ptr<RenderScene> step = parse(c.line);
        if (c.keyword != nullptr)
        {
            // Must be an ASSERT, as the next check dereferences the step; a failure here also ends
            // the remaining rows.
            ASSERT_NE(step, nullptr) << c.line;
            EXPECT_EQ(step->getModifierName(), c.keyword) << c.line;
        }
        else
            EXPECT_EQ(step, nullptr) << c.line;
        // The whole list is compared, so a good line that makes its step but still logs a CRITICAL
        // message fails too.
        EXPECT_EQ(log.critical(), c.critical == nullptr ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.critical})
            << c.line;
    }

    // The text itself is a good line, but a stream that has already failed yields no word, so the
    // result must be null and not a half-read step.
    std::istringstream spent("Wait 1");
    spent.setstate(std::ios::failbit);
    EXPECT_EQ(RenderSceneManager::getRenderSceneFromStream(spent), nullptr);
}

namespace
{
// Each test gets its own log, folder and menu. A menu accepts only one script, so read() can fill
// mMenu once per test; further scripts need a menu of their own.
class RenderSceneScriptFileTest : public ::testing::Test
{
protected:
    //! Reads the text as a scene file into mMenu.
    void read(const std::string& text)
    {
        TestSupport::writeFile(mTemp.path() + "scene.cfg", text);
        mMenu.readSceneMenu(mTemp.path() + "scene.cfg");
    }

    //! (steps, repeat flag, repeat index) of each group.
    std::vector<std::tuple<uint32_t, bool, uint32_t>> shape() const
    {
        std::vector<std::tuple<uint32_t, bool, uint32_t>> out;
        for (const std::unique_ptr<RenderSceneGroup>& group : mMenu.getGroups())
            out.emplace_back(group->getNumSteps(), group->isRepeat(), group->getRepeatIndex());
        return out;
    }

    // Declared first, so the capture is there before the menu is built and is destroyed after it.
    LogCapture mLog;
    TestSupport::TempDir mTemp;
    RenderSceneMenu mMenu;
};

using Shape = std::vector<std::tuple<uint32_t, bool, uint32_t>>;
} // namespace

TEST_F(RenderSceneScriptFileTest, GroupsLoopMarksCommentsAndBlankLines)
{
    // Windows and Unix line ends are mixed on purpose. In the first group the mark follows one
    // step and two more come after it, giving 3 steps and index 1. In the second, the mark at 0 is
    // replaced by the one after "Wait 1", giving index 1 again. In the third the index equals the
    // number of steps.
    read("# The lair\r\n"
         "\r\n"
         "  [RenderSceneGroup]   # first\r\n"
         "\tWait 1 # a comment after a step\r\n"
         "*Repeat\r\n"
         "   SyncPost go\r\n"
         "Wait 2\r\n"
         "[/RenderSceneGroup]\r\n"
         "[RenderSceneGroup]\n"
         "*Repeat\n"
         "Wait 1\n"
         "*Repeat\n"
         "Wait 2\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "Wait 1\n"
         "*Repeat\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "[/RenderSceneGroup]\n"
         "[RenderSceneGroup]\n"
         "#Wait 3\n"
         "SyncWait go\n"
         "[/RenderSceneGroup]\n");
    // A loop mark counts the steps read before it; the last of several counts; one after
    // the last step loops over nothing; an empty group is kept.
    EXPECT_EQ(shape(), (Shape{{3, true, 1}, {2, true, 1}, {1, true, 1}, {0, false, 0}, {1, false, 0}}));
    for (const LogCapture::Line& line : mLog.lines())
        EXPECT_LT(line.level, static_cast<int32_t>(LogLevel::warning)) << line.message;
}

TEST_F(RenderSceneScriptFileTest, ABadStepLineIsDroppedAndTheGroupGoesOn)
{
    // The two bad lines fail in different ways: a known kind with an unreadable number, and an
    // unknown kind. Both are reported twice, as CRITICAL with the keyword and as a WARNING with
    // the whole line, and only the two good steps are counted.
    read("[RenderSceneGroup]\n"
         "Wait 1\n"
         "Wait soon\n"
         "Dance 3\n"
         "Wait 2\n"
         "[/RenderSceneGroup]\n");
    EXPECT_EQ(shape(), (Shape{{2, false, 0}}));
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"Couldn't load creature scene modifier=Wait",
                                                          "Unknown scene modifier=Dance"}));
    EXPECT_EQ(messagesAt(mLog, LogLevel::warning),
              (std::vector<std::string>{"Unexpected null scene for line=Wait soon",
                                        "Unexpected null scene for line=Dance 3"}));
}

TEST_F(RenderSceneScriptFileTest, AnUnclosedGroupIsKeptAndTextOutsideAGroupEndsTheReading)
{
    read("[RenderSceneGroup]\n"
         "Wait 1\n"
         "[/RenderSceneGroup]\n"
         "Wait 5\n"
         "[RenderSceneGroup]\n"
         "Wait 2\n"
         "[/RenderSceneGroup]\n");
    // "Wait 5" stands where a group tag is expected. The group before it is kept, but the
    // well-formed group after it is never read.
    EXPECT_EQ(shape(), (Shape{{1, false, 0}}));
    EXPECT_EQ(messagesAt(mLog, LogLevel::warning),
              std::vector<std::string>{"Expected [RenderSceneGroup] but got line=Wait 5"});

    RenderSceneMenu unclosed;
    // Drops the warning of the first script, which would otherwise be in the list compared below.
    mLog.clear();
    TestSupport::writeFile(mTemp.path() + "unclosed.cfg", "[RenderSceneGroup]\nWait 1\nSyncPost go\n");
    unclosed.readSceneMenu(mTemp.path() + "unclosed.cfg");
    ASSERT_EQ(unclosed.getGroups().size(), 1u);
    EXPECT_EQ(unclosed.getGroups()[0]->getNumSteps(), 2u);
    // The file ending inside a group is a warning only; the two steps read until then stay usable.
    EXPECT_EQ(messagesAt(mLog, LogLevel::warning), std::vector<std::string>{"Couldn't read new line"});

    // The tags are whole lines: a tag with more on its line opens nothing.
    RenderSceneMenu glued;
    // The first line is not exactly the opening tag, so reading ends there and no group is made.
    TestSupport::writeFile(mTemp.path() + "glued.cfg", "[RenderSceneGroup] Wait 1\n[/RenderSceneGroup]\n");
    glued.readSceneMenu(mTemp.path() + "glued.cfg");
    EXPECT_TRUE(glued.getGroups().empty());
}

TEST_F(RenderSceneScriptFileTest, AScriptIsReadOnceAndAMissingOneLeavesTheMenuEmpty)
{
    read("[RenderSceneGroup]\nWait 1\n[/RenderSceneGroup]\n");
    mLog.clear();
    // The second read is refused as a whole: the shape still has one group, neither doubled nor
    // emptied.
    mMenu.readSceneMenu(mTemp.path() + "scene.cfg");
    EXPECT_EQ(shape(), (Shape{{1, false, 0}}));
    EXPECT_EQ(mLog.critical(), std::vector<std::string>{"Scene already loaded. Cannot read " + mTemp.path()
                                                         + "scene.cfg"});

    RenderSceneMenu missing;
    mLog.clear();
    missing.readSceneMenu(mTemp.path() + "nothing.cfg");
    EXPECT_TRUE(missing.getGroups().empty());
    EXPECT_EQ(mLog.critical(), std::vector<std::string>{"Couldn't read " + mTemp.path() + "nothing.cfg"});
    // An empty menu starts, runs and stops without doing anything.
    missing.resetMenu(nullptr, nullptr);
    // Null managers will do because a menu without groups has no step to pass them to.
    missing.updateMenu(nullptr, nullptr, 0.1f);
    missing.freeMenu(nullptr, nullptr);

    // Unlike a missing file, a script with nothing but comments and blank lines is no CRITICAL
    // error, though both leave the menu empty.
    RenderSceneMenu empty;
    TestSupport::writeFile(mTemp.path() + "empty.cfg", "# nothing here\n\n");
    mLog.clear();
    empty.readSceneMenu(mTemp.path() + "empty.cfg");
    EXPECT_TRUE(empty.getGroups().empty());
    EXPECT_TRUE(mLog.critical().empty());
}
