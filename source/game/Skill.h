#ifndef BD_SKILL_H
#define BD_SKILL_H

#include <cstdint>
#include <vector>

enum class SkillType : int32_t;

//! A node of the research tree: a skill, its cost and its prerequisites. Made once by
//! SkillManager and never changed.
class Skill
{
public:
    Skill(SkillType type, int32_t neededSkillPoints, const std::vector<const Skill*>& skillDependencies);
    virtual ~Skill() = default;

    SkillType getType() const { return mType; }
    int32_t getNeededSkillPoints() const { return mNeededSkillPoints; }
    void setNeededSkillPoints(int32_t points) { mNeededSkillPoints = points; }
    const std::vector<const Skill*>& getSkillDependencies() const { return mSkillDependencies; }

    //! Every prerequisite is in the done list.
    bool canBeResearched(const std::vector<SkillType>& skillsDone) const;
    //! Appends the skill and its missing prerequisites (depth first, in dependency order)
    //! to the queue.
    void buildPendingSkillsList(const std::vector<SkillType>& skillsDone, std::vector<SkillType>& queue) const;
    //! The skill is that type or needs it, at any depth.
    bool dependsOn(SkillType type) const;
    bool dependsOnAny(const std::vector<SkillType>& types) const;

private:
    SkillType mType;
    int32_t mNeededSkillPoints;
    std::vector<const Skill*> mSkillDependencies;
};

#endif // BD_SKILL_H
