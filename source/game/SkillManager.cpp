/*
 * Builds the research tree from a fixed table, then answers which rooms, traps and spells a seat
 * may use and which skills go into its research queue. The first call to getSingleton turns each
 * row into a Skill and a definition, stored by skill number, and enters the skill in a table for
 * its kind, indexed by what it unlocks. Availability checks go through those kind tables to the
 * seat's finished skills. Queue building and toggling follow the prerequisite links in Skill,
 * while the window functions hand widget paths to a callback.
 */
#include "game/SkillManager.h"

#include "game/Seat.h"
#include "game/Skill.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/Random.h"

#include <algorithm>
#include <utility>

namespace
{
// The kind numbers index both KIND_TABLE_SIZES and mSkillTypeByKind, so their values and the order
// of the sizes must agree.
constexpr uint32_t KIND_ROOM = 0;
constexpr uint32_t KIND_TRAP = 1;
constexpr uint32_t KIND_SPELL = 2;
// Each size must be above the highest unlocked type of its kind: spells go up to 10, so their
// table has 11 slots.
const uint32_t KIND_TABLE_SIZES[3] = {17, 5, 11};

//! One row of the research tree. Points: -1 reads the skills file under the key name; any
//! other value is fixed.
struct TreeRow
{
    // Ends in a slash because the button name is joined straight onto it.
    const char* mCategory;
    // Also the slot in mSkills and mSkillDefs, so two rows must not share a number.
    int32_t mType;
    const char* mKeyName;
    std::vector<int32_t> mDependencies;
    int32_t mFixedPoints;
    uint32_t mKind;
    // Index within the table of the row's own kind, so a number may return in another kind: 2 is
    // used by roomDormitory, trapSpike and spellCallToWar.
    int32_t mUnlockedType;
    const char* mButton;
};

// The tree in construction order: category by category, tier by tier.
const std::vector<TreeRow>& treeRows()
{
    // A row must stand below the rows it depends on, because the constructor expects them to be
    // built already. Skill 2 needs 18, 20 and 9, which all come before it.
    static const std::vector<TreeRow> rows = {
        {"AttackSkills/", 10, "roomTrainingHall", {}, -1, KIND_ROOM, 6, "TrainingHallButton"},
        {"AttackSkills/", 3, "roomBridgeWooden", {}, -1, KIND_ROOM, 12, "WoodenBridgeButton"},
        {"AttackSkills/", 18, "spellCallToWar", {10, 3}, -1, KIND_SPELL, 2, "CallToWarButton"},
        {"AttackSkills/", 20, "spellCreatureExplosion", {10, 3}, -1, KIND_SPELL, 4, "CreatureExplosionButton"},
        {"AttackSkills/", 9, "roomPrison", {10, 3}, -1, KIND_ROOM, 11, "PrisonButton"},
        {"AttackSkills/", 2, "roomBridgeStone", {18, 20, 9}, -1, KIND_ROOM, 13, "StoneBridgeButton"},
        {"AttackSkills/", 1, "roomArena", {18, 20, 9}, -1, KIND_ROOM, 14, "ArenaButton"},
        {"AttackSkills/", 4, "roomCasino", {18, 20, 9}, -1, KIND_ROOM, 15, "CasinoButton"},
        {"AttackSkills/", 12, "roomTorture", {2, 1, 4}, -1, KIND_ROOM, 16, "TortureButton"},
        {"TacticSkills/", 11, "roomTreasury", {}, 0, KIND_ROOM, 3, "TreasuryButton"},
        {"TacticSkills/", 7, "roomHatchery", {}, 0, KIND_ROOM, 8, "HatcheryButton"},
        {"TacticSkills/", 6, "roomDormitory", {}, 0, KIND_ROOM, 2, "DormitoryButton"},
        {"TacticSkills/", 13, "roomWorkshop", {11, 7, 6}, -1, KIND_ROOM, 5, "WorkshopButton"},
        {"TacticSkills/", 16, "trapDoorWooden", {11, 7, 6}, -1, KIND_TRAP, 4, "WoodenDoorTrapButton"},
        {"TacticSkills/", 15, "trapCannon", {13, 16}, -1, KIND_TRAP, 1, "CannonButton"},
        {"TacticSkills/", 17, "trapSpike", {13, 16}, -1, KIND_TRAP, 2, "SpikeTrapButton"},
        {"TacticSkills/", 14, "trapBoulder", {15, 17}, -1, KIND_TRAP, 3, "BoulderTrapButton"},
        {"MagicSkills/", 8, "roomLibrary", {}, 0, KIND_ROOM, 7, "LibraryButton"},
        {"MagicSkills/", 26, "spellSummonWorker", {}, 0, KIND_SPELL, 1, "SummonWorkerButton"},
        {"MagicSkills/", 5, "roomCrypt", {8, 26}, -1, KIND_ROOM, 9, "CryptButton"},
        {"MagicSkills/", 22, "spellCreatureHeal", {8, 26}, -1, KIND_SPELL, 3, "CreatureHealButton"},
        {"MagicSkills/", 27, "spellEyeEvil", {8, 26}, -1, KIND_SPELL, 10, "SpellEyeEvilButton"},
        {"MagicSkills/", 21, "spellCreatureHaste", {5, 22, 27}, -1, KIND_SPELL, 5, "CreatureHasteButton"},
        {"MagicSkills/", 19, "spellCreatureDefense", {5, 22, 27}, -1, KIND_SPELL, 6, "CreatureDefenseButton"},
        {"MagicSkills/", 23, "spellCreatureSlow", {5, 22, 27}, -1, KIND_SPELL, 7, "CreatureSlowButton"},
        {"MagicSkills/", 24, "spellCreatureStrength", {21, 19, 23}, -1, KIND_SPELL, 8, "CreatureStrengthButton"},
        {"MagicSkills/", 25, "spellCreatureWeak", {21, 19, 23}, -1, KIND_SPELL, 9, "CreatureWeakButton"},
    };
    return rows;
}

int32_t skillPointsFromConfig(const std::string& keyName)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    // Without a configuration the cost becomes 0, and it stays so until readSkillPointsFromConfig
    // runs with one present.
    if (config == nullptr)
    {
        BD_LOG_ERR("No configuration for the research points of " + keyName);
        return 0;
    }
    return config->getSkillPoints(keyName);
}

bool contains(const std::vector<SkillType>& list, SkillType type)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}
}

SkillDef::SkillDef(const std::string& categoryPath, const std::string& buttonName, const Skill* skill,
    int32_t unlockedType) :
    mCategoryPath(categoryPath), mButtonName(buttonName), mSkill(skill), mUnlockedType(unlockedType)
{
}

void SkillDef::registerSkillType(std::array<std::vector<SkillType>, 3>& tables) const
{
    // The unlocked type is the index and the skill number the value. The row of skill 18 has kind
    // 2 and unlocked type 2, so slot 2 of the spell table receives 18.
    std::vector<SkillType>& table = tables[getKindIndex()];
    if (mUnlockedType < 0 || static_cast<uint32_t>(mUnlockedType) >= table.size())
    {
        BD_LOG_ERR("wrong index=" + Helper::toString(mUnlockedType) + ", size="
            + Helper::toString(static_cast<uint32_t>(table.size())));
        return;
    }
    table[static_cast<uint32_t>(mUnlockedType)] = mSkill->getType();
}

std::string SkillDef::getMainTabButtonPath() const
{
    return getWidgetPath() + mButtonName;
}

std::string SkillDef::getMainTabProgressBarPath() const
{
    // The bar is a child of the button and repeats its name:
    // "MainTabControl/Rooms/CryptButton/CryptButtonProgressBar".
    return getMainTabButtonPath() + "/" + mButtonName + "ProgressBar";
}

std::string SkillDef::getSkillTreeButtonPath() const
{
    return "SkillTreeWindow/Skills/" + mCategoryPath + mButtonName;
}

std::string SkillDef::getSkillTreeProgressBarPath() const
{
    // Starts at the category, without the "SkillTreeWindow/Skills/" prefix that the button path
    // carries, as in "MagicSkills/CryptButton/CryptButtonProgressBar".
    return mCategoryPath + mButtonName + "/" + mButtonName + "ProgressBar";
}

const std::string& SkillDefRoom::getWidgetPath() const
{
    // Static, so the returned reference stays valid after the call.
    static const std::string path = "MainTabControl/Rooms/";
    return path;
}

const std::string& SkillDefTrap::getWidgetPath() const
{
    static const std::string path = "MainTabControl/Traps/";
    return path;
}

const std::string& SkillDefSpell::getWidgetPath() const
{
    static const std::string path = "MainTabControl/Spells/";
    return path;
}

SkillManager::SkillManager() : mSkillDefs(NB_SKILL_TYPES, nullptr), mSkills(NB_SKILL_TYPES, nullptr)
{
    // The tables need their size before the first row is registered, since registerSkillType
    // refuses an index past the end. Slots that no row fills keep 0, which isAvailable takes as
    // "no skill unlocks this".
    for (uint32_t kind = 0; kind < 3; ++kind)
        mSkillTypeByKind[kind].assign(KIND_TABLE_SIZES[kind], static_cast<SkillType>(0));

    for (const TreeRow& row : treeRows())
    {
        // A fixed cost of 0 is a real value and must not fall through to the file, hence >= 0 and
        // not > 0.
        int32_t points = row.mFixedPoints >= 0 ? row.mFixedPoints : skillPointsFromConfig(row.mKeyName);
        std::vector<const Skill*> dependencies;
        // The slot of a prerequisite is null until its own row is built and is used here without a
        // test, so this depends on the order of the table.
        for (int32_t dep : row.mDependencies)
            dependencies.push_back(mSkillDefs[static_cast<uint32_t>(dep)]->getSkill());
        Skill* skill = new Skill(static_cast<SkillType>(row.mType), points, dependencies);
        // Keeps a pointer through which the cost can still be changed; the definition holds the
        // same object as const.
        mSkills[static_cast<uint32_t>(row.mType)] = skill;
        SkillDef* def = nullptr;
        switch (row.mKind)
        {
            case KIND_ROOM:
                def = new SkillDefRoom(row.mCategory, row.mButton, skill, row.mUnlockedType);
                break;
            case KIND_TRAP:
                def = new SkillDefTrap(row.mCategory, row.mButton, skill, row.mUnlockedType);
                break;
            default:
                def = new SkillDefSpell(row.mCategory, row.mButton, skill, row.mUnlockedType);
                break;
        }
        def->registerSkillType(mSkillTypeByKind);
        mSkillDefs[static_cast<uint32_t>(row.mType)] = def;
    }
}

SkillManager::~SkillManager()
{
    for (const SkillDef* def : mSkillDefs)
    {
        if (def == nullptr)
            continue;
        // The skill is reached through its definition, so it must go first. mSkills points to the
        // same objects and must not be deleted as well.
        delete def->getSkill();
        delete def;
    }
}

SkillManager& SkillManager::getSingleton()
{
    // Built on first use, which is also when the costs are first read, so the configuration should
    // exist before any call that gets here.
    static SkillManager manager;
    return manager;
}

void SkillManager::readSkillPointsFromConfig()
{
    SkillManager& manager = getSingleton();
    for (const TreeRow& row : treeRows())
    {
        // Costs are changed in place, so pointers held by definitions and dependent skills stay
        // valid. Rows with a fixed cost keep it.
        if (row.mFixedPoints < 0)
            manager.mSkills[static_cast<uint32_t>(row.mType)]->setNeededSkillPoints(skillPointsFromConfig(row.mKeyName));
    }
}

const SkillDef* SkillManager::getSkillDef(SkillType type)
{
    const SkillManager& manager = getSingleton();
    int32_t value = static_cast<int32_t>(type);
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    if (value < 0 || static_cast<uint32_t>(value) >= manager.mSkillDefs.size())
    {
        BD_LOG_ERR("wrong index=" + Helper::toString(value) + ", size="
            + Helper::toString(static_cast<uint32_t>(manager.mSkillDefs.size())));
        return nullptr;
    }
    const SkillDef* def = manager.mSkillDefs[static_cast<uint32_t>(value)];
    // No row has number 0, so asking for the empty skill ends here with a log and null. Callers
    // must test the result.
    if (def == nullptr)
    {
        BD_LOG_ERR("null skill index=" + Helper::toString(value));
        return nullptr;
    }
    return def;
}

const Skill* SkillManager::getSkill(SkillType type)
{
    const SkillDef* def = getSkillDef(type);
    return def == nullptr ? nullptr : def->getSkill();
}

bool SkillManager::isAvailable(uint32_t kindIndex, uint32_t type, const Seat* seat) const
{
    // kindIndex is not checked, so it must be one of the three KIND_ constants, as the wrappers
    // below pass.
    const std::vector<SkillType>& table = mSkillTypeByKind[kindIndex];
    if (type >= table.size())
    {
        BD_LOG_ERR("wrong index=" + Helper::toString(type) + ", size=" + Helper::toString(
            static_cast<uint32_t>(table.size())));
        return false;
    }
    SkillType skill = table[type];
    // Slots without a skill give false with no log: trap 0, for example, is unlocked by no row.
    if (static_cast<int32_t>(skill) == 0 || seat == nullptr)
        return false;
    return seat->isSkillDone(skill);
}

bool SkillManager::isRoomAvailable(RoomType type, const Seat* seat)
{
    return getSingleton().isAvailable(KIND_ROOM, static_cast<uint32_t>(type), seat);
}

bool SkillManager::isTrapAvailable(TrapType type, const Seat* seat)
{
    return getSingleton().isAvailable(KIND_TRAP, static_cast<uint32_t>(type), seat);
}

bool SkillManager::isSpellAvailable(SpellType type, const Seat* seat)
{
    return getSingleton().isAvailable(KIND_SPELL, static_cast<uint32_t>(type), seat);
}

void SkillManager::buildPendingSkillsForSeat(std::vector<SkillType>& queue, const Seat* seat)
{
    if (seat == nullptr)
        return;
    const SkillManager& manager = getSingleton();
    // Finished and already queued skills are both skipped as candidates; the entries already in
    // the queue keep their place at the front.
    std::vector<SkillType> known = seat->getSkillDone();
    known.insert(known.end(), queue.begin(), queue.end());

    std::vector<const Skill*> candidates;
    for (const SkillDef* def : manager.mSkillDefs)
    {
        if (def == nullptr)
            continue;
        const Skill* skill = def->getSkill();
        if (contains(known, skill->getType()))
            continue;
        // The test goes down through all prerequisites, so the build step at the end cannot pull
        // in a forbidden skill.
        if (skill->dependsOnAny(seat->getSkillNotAllowed()))
            continue;
        candidates.push_back(skill);
        known.push_back(skill->getType());
    }

    // Fisher-Yates with the game's generator.
    for (uint32_t i = static_cast<uint32_t>(candidates.size()); i > 1; --i)
    {
        uint32_t j = Random::uniformUInt(0, i - 1);
        std::swap(candidates[i - 1], candidates[j]);
    }

    // The shuffle ignores prerequisites, and this step restores them. If skill 2 is drawn first
    // with nothing done and an empty queue, the queue becomes 10, 3, 18, 20, 9, 2; when 10 is
    // drawn later it is already there and adds nothing.
    for (const Skill* skill : candidates)
        skill->buildPendingSkillsList(seat->getSkillDone(), queue);
}

bool SkillManager::toggleSkillInQueue(std::vector<SkillType>& queue, SkillType type, const Seat* seat)
{
    const Skill* skill = getSkill(type);
    if (skill == nullptr || seat == nullptr)
        return false;
    const std::vector<SkillType>& notAllowed = seat->getSkillNotAllowed();
    if (seat->isSkillDone(type) || contains(notAllowed, type))
        return false;

    const SkillManager& manager = getSingleton();
    // A queued skill is taken out together with those that need it. Removing 18 from 10, 3, 18,
    // 20, 9, 2 also drops 2 and leaves 10, 3, 20, 9.
    if (contains(queue, type))
    {
        std::vector<SkillType> kept;
        for (SkillType queued : queue)
        {
            const int32_t value = static_cast<int32_t>(queued);
            const SkillDef* def = value >= 0 && static_cast<uint32_t>(value) < manager.mSkillDefs.size()
                ? manager.mSkillDefs[static_cast<uint32_t>(value)] : nullptr;
            // An entry without a definition has no known prerequisites, so it is logged and kept.
            if (def == nullptr)
            {
                BD_LOG_ERR("null skill pendingType=" + Helper::toString(value));
                kept.push_back(queued);
                continue;
            }
            // The skill itself depends on its own type, so it goes too.
            if (!def->getSkill()->dependsOn(type))
                kept.push_back(queued);
        }
        queue.swap(kept);
        return true;
    }

    // Collected in a separate list so that a forbidden prerequisite can refuse the request before
    // the queue is changed.
    std::vector<SkillType> needed;
    skill->buildPendingSkillsList(seat->getSkillDone(), needed);
    for (SkillType neededType : needed)
    {
        if (contains(notAllowed, neededType))
            return false;
    }
    // Only missing entries are appended, in prerequisite order. With 10 queued and nothing done,
    // adding 9 needs 10, 3, 9 and gives the queue 10, 3, 9.
    for (SkillType neededType : needed)
    {
        if (!contains(queue, neededType))
            queue.push_back(neededType);
    }
    return true;
}

void SkillManager::resetSkillTreeWindow(const SkillTreeEntryFunction& function)
{
    // Goes by rising skill number, not in the order of the tree table.
    for (const SkillDef* def : getSingleton().mSkillDefs)
    {
        if (def == nullptr)
            continue;
        function(def->getSkillTreeButtonPath(), def->getMainTabButtonPath(), def->getSkillTreeProgressBarPath(),
            def->getSkill()->getType());
    }
}

void SkillManager::updateSkillProgressBar(const SpellProgressBarFunction& function)
{
    const std::vector<SkillType>& spells = getSingleton().mSkillTypeByKind[KIND_SPELL];
    // The index is the spell number handed to the callback, while the value is the skill that
    // unlocks it. Slot 0 has no skill and is skipped.
    for (uint32_t spell = 0; spell < spells.size(); ++spell)
    {
        if (static_cast<int32_t>(spells[spell]) == 0)
            continue;
        // getSkillDef logs a table entry outside the definitions or without one.
        const SkillDef* def = getSkillDef(spells[spell]);
        if (def == nullptr)
            continue;
        function(static_cast<SpellType>(spell), def->getMainTabProgressBarPath());
    }
}
