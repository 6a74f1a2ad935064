#include "game/SkillManager.h"

#include "game/Skill.h"
#include "utils/LogManager.h"

// Early skeleton: the tree is built once SkillType's names are in.
#define NOT_IMPLEMENTED() BD_LOG_ERR("not implemented")

SkillDef::SkillDef(const std::string& categoryPath, const std::string& buttonName, const Skill* skill,
    int32_t unlockedType) :
    mCategoryPath(categoryPath), mButtonName(buttonName), mSkill(skill), mUnlockedType(unlockedType)
{
}

void SkillDef::registerSkillType(std::array<std::vector<SkillType>, 3>&) const { NOT_IMPLEMENTED(); }

const std::string& SkillDefRoom::getWidgetPath() const { static const std::string path = "MainTabControl/Rooms/"; return path; }
const std::string& SkillDefTrap::getWidgetPath() const { static const std::string path = "MainTabControl/Traps/"; return path; }
const std::string& SkillDefSpell::getWidgetPath() const { static const std::string path = "MainTabControl/Spells/"; return path; }

SkillManager::SkillManager() {}
SkillManager::~SkillManager() {}
SkillManager& SkillManager::getSingleton() { static SkillManager manager; return manager; }
const Skill* SkillManager::getSkill(SkillType) { NOT_IMPLEMENTED(); return nullptr; }
const SkillDef* SkillManager::getSkillDef(SkillType) { NOT_IMPLEMENTED(); return nullptr; }
bool SkillManager::isRoomAvailable(RoomType, const Seat*) { NOT_IMPLEMENTED(); return false; }
bool SkillManager::isTrapAvailable(TrapType, const Seat*) { NOT_IMPLEMENTED(); return false; }
bool SkillManager::isSpellAvailable(SpellType, const Seat*) { NOT_IMPLEMENTED(); return false; }
void SkillManager::buildPendingSkillsForSeat(std::vector<SkillType>&, const Seat*) { NOT_IMPLEMENTED(); }
bool SkillManager::isAvailable(uint32_t, uint32_t, const Seat*) const { NOT_IMPLEMENTED(); return false; }
