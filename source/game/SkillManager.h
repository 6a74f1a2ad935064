#ifndef BD_SKILLMANAGER_H
#define BD_SKILLMANAGER_H

#include "rooms/RoomType.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CEGUI
{
class Window;
}

class AbstractApplicationMode;
class PlayerSelection;
class Seat;
class Skill;

enum class SkillType : int32_t;
enum class SpellType : uint32_t;
enum class TrapType : uint32_t;

//! A skill as the GUI and the availability tables see it: where its buttons are, the node,
//! and the room, trap or spell kind it unlocks.
class SkillDef
{
public:
    SkillDef(const std::string& categoryPath, const std::string& buttonName, const Skill* skill,
        int32_t unlockedType);
    virtual ~SkillDef() = default;

    //! 0 rooms, 1 traps, 2 spells.
    virtual uint32_t getKindIndex() const = 0;
    //! The main tab of the kind's HUD buttons.
    virtual const std::string& getWidgetPath() const = 0;
    //! Writes the skill's type into the kind's table at the unlocked type.
    void registerSkillType(std::array<std::vector<SkillType>, 3>& tables) const;
    //! Subscribes the kind's selector (room, trap or spell, with the unlocked type) to the
    //! click of the HUD button under the root window; the mode keeps the connection. A
    //! missing button (the editor has no spell tab) is skipped.
    virtual void connectGuiButton(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
        PlayerSelection& selection) const = 0;

    // Widget paths of the skill's buttons and bars.
    //! The HUD button, under the root window: "MainTabControl/Rooms/TrainingHallButton".
    std::string getMainTabButtonPath() const;
    //! The HUD button's progress bar, under the root window (spells show their cool-down).
    std::string getMainTabProgressBarPath() const;
    //! The skill-tree button, under the root window:
    //! "SkillTreeWindow/Skills/AttackSkills/TrainingHallButton".
    std::string getSkillTreeButtonPath() const;
    //! The skill-tree button's progress bar, under "SkillTreeWindow/Skills":
    //! "AttackSkills/TrainingHallButton/TrainingHallButtonProgressBar".
    std::string getSkillTreeProgressBarPath() const;

    const std::string& getCategoryPath() const { return mCategoryPath; }
    const std::string& getButtonName() const { return mButtonName; }
    const Skill* getSkill() const { return mSkill; }
    int32_t getUnlockedType() const { return mUnlockedType; }

private:
    std::string mCategoryPath;
    std::string mButtonName;
    const Skill* mSkill;
    int32_t mUnlockedType;
};

class SkillDefRoom : public SkillDef
{
public:
    using SkillDef::SkillDef;
    void connectGuiButton(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
        PlayerSelection& selection) const override;
    uint32_t getKindIndex() const override { return 0; }
    const std::string& getWidgetPath() const override;
};

class SkillDefTrap : public SkillDef
{
public:
    using SkillDef::SkillDef;
    void connectGuiButton(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
        PlayerSelection& selection) const override;
    uint32_t getKindIndex() const override { return 1; }
    const std::string& getWidgetPath() const override;
};

class SkillDefSpell : public SkillDef
{
public:
    using SkillDef::SkillDef;
    void connectGuiButton(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
        PlayerSelection& selection) const override;
    uint32_t getKindIndex() const override { return 2; }
    const std::string& getWidgetPath() const override;
};

//! The research tree: 27 skills, built once on first use (after the configuration is read)
//! and read-only afterwards, so both threads may query it.
class SkillManager
{
public:
    static constexpr uint32_t NB_SKILL_TYPES = 28;

    virtual ~SkillManager();
    SkillManager(const SkillManager&) = delete;
    SkillManager& operator=(const SkillManager&) = delete;

    static SkillManager& getSingleton();
    //! The tree is built once, from the configuration present at its first use: this reads
    //! each skill's research points again from the configuration present now.
    static void readSkillPointsFromConfig();

    //! The node of a research item; null (after a log) for 0 or a number outside the tree.
    static const Skill* getSkill(SkillType type);
    static const SkillDef* getSkillDef(SkillType type);

    static bool isRoomAvailable(RoomType type, const Seat* seat);
    static bool isTrapAvailable(TrapType type, const Seat* seat);
    static bool isSpellAvailable(SpellType type, const Seat* seat);

    //! Appends, in a random order that keeps prerequisites first, every skill the seat may
    //! still research and that is neither known to it nor queued.
    static void buildPendingSkillsForSeat(std::vector<SkillType>& queue, const Seat* seat);

    //! The skill-tree window's toggle of a skill in the research queue being composed for
    //! the seat. A skill done or not allowed, or needing a skill not allowed: false, nothing
    //! changed. A queued skill leaves the queue with every queued skill that needs it; any
    //! other joins it after its prerequisites not done yet (those not queued already). True
    //! when the queue changed hands.
    static bool toggleSkillInQueue(std::vector<SkillType>& queue, SkillType type, const Seat* seat);

    //! (skill-tree button path, HUD button path, skill-tree progress-bar path, skill type);
    //! the paths are those of SkillDef.
    using SkillTreeEntryFunction = std::function<void(const std::string& skillTreeButton,
        const std::string& mainTabButton, const std::string& skillTreeProgressBar, SkillType type)>;
    //! (spell type, path of the spell's HUD progress bar under the root window).
    using SpellProgressBarFunction = std::function<void(SpellType type, const std::string& progressBar)>;

    //! Calls the function once per skill, in skill-type order (1 to 27).
    static void resetSkillTreeWindow(const SkillTreeEntryFunction& function);
    //! Calls the function for every spell kind that a skill unlocks, in spell-type order.
    static void updateSkillProgressBar(const SpellProgressBarFunction& function);

    //! Every skill's HUD button selects its room, trap or spell kind in the selection (the
    //! game and editor screens).
    static void connectGuiButtons(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
        PlayerSelection& selection);
    //! The game screen's part in the skill-tree window: toggles a skill in the research
    //! queue being composed (true when that changed it), then redraws the window.
    using SkillToggleFunction = std::function<bool(SkillType type)>;
    using SkillTreeRefreshFunction = std::function<void()>;
    //! Every skill-tree button (under the root window) toggles its skill and, when that
    //! changed the queue, refreshes the window; the mode keeps the connections.
    static void connectSkillTreeWindow(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
        const SkillToggleFunction& toggle, const SkillTreeRefreshFunction& refresh);

private:
    SkillManager();
    bool isAvailable(uint32_t kindIndex, uint32_t type, const Seat* seat) const;

    std::vector<const SkillDef*> mSkillDefs;
    //! The skills of the tree by type (the defs hand them out read-only); owned through the defs.
    std::vector<Skill*> mSkills;
    std::array<std::vector<SkillType>, 3> mSkillTypeByKind;
};

#endif // BD_SKILLMANAGER_H
