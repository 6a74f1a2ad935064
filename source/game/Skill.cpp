/*
 * Answers questions about the research tree by following prerequisite pointers, which must not
 * form a loop or the recursion would not end. The done and queued lists belong to the caller.
 */
#include "game/Skill.h"

#include <algorithm>

namespace
{
bool contains(const std::vector<SkillType>& list, SkillType type)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}
}

Skill::Skill(SkillType type, int32_t neededSkillPoints, const std::vector<const Skill*>& skillDependencies) :
    mType(type), mNeededSkillPoints(neededSkillPoints), mSkillDependencies(skillDependencies)
{
}

bool Skill::canBeResearched(const std::vector<SkillType>& skillsDone) const
{
    // A skill without prerequisites skips the loop and can be researched at once.
    for (const Skill* dependency : mSkillDependencies)
    {
        if (!contains(skillsDone, dependency->getType()))
            return false;
    }
    return true;
}

// Prerequisites enter the queue before the skill that needs them. If skill 9 needs 10 and 3, and 3
// is done, an empty queue becomes 10, 9.
void Skill::buildPendingSkillsList(const std::vector<SkillType>& skillsDone, std::vector<SkillType>& queue) const
{
    if (contains(queue, mType))
        return;
    for (const Skill* dependency : mSkillDependencies)
    {
        if (contains(skillsDone, dependency->getType()) || contains(queue, dependency->getType()))
            continue;
        dependency->buildPendingSkillsList(skillsDone, queue);
    }
    if (!contains(queue, mType))
        queue.push_back(mType);
}

bool Skill::dependsOn(SkillType type) const
{
    if (mType == type)
        return true;
    for (const Skill* dependency : mSkillDependencies)
    {
        if (dependency->dependsOn(type))
            return true;
    }
    return false;
}

bool Skill::dependsOnAny(const std::vector<SkillType>& types) const
{
    for (SkillType type : types)
    {
        if (dependsOn(type))
            return true;
    }
    return false;
}
