/*
 * Reads, writes and scores the conditions under which a creature class may come through a portal,
 * and picks the next class from a seat's pool. Each condition compares one figure of the seat with
 * a minimum and, when it is met, turns the surplus into points. The loader builds at most one
 * condition per call, and the exporters write keyword and values in the order it reads them. The
 * choice adds up the points of a class's conditions and either takes a first arrival at once or
 * draws by weight, using the flags in the pool to remember which classes had that first arrival.
 */
#include "spawnconditions/SpawnCondition.h"

#include "entities/CreatureDefinition.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>

namespace
{
//! (count - minimum) x points, or false when the count is below the minimum.
bool pointsAboveMinimum(int32_t count, int32_t minimum, int32_t pointsPerUnit, int32_t& points)
{
    if (count < minimum)
        return false;
    // The subtraction is done in 64 bits, so a large count with a negative minimum cannot
    // overflow. A count of 7 with minimum 3 and 5 points per unit gives 20; a count equal to the
    // minimum gives 0 points and still meets the condition.
    points = Helper::saturateToInt32((static_cast<int64_t>(count) - minimum) * pointsPerUnit);
    return true;
}

// Fails only when the stream has no further word; what the word is worth is left to Helper::toInt.
bool readNumber(std::istream& is, int32_t& value)
{
    std::string text;
    if (!(is >> text))
        return false;
    value = Helper::toInt(text);
    return true;
}

const CreatureDefinition* findConfigClass(const std::string& className)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    // Without a ConfigManager each class counts as unknown, so a "Creature" condition is refused
    // by the loader.
    return config != nullptr ? config->getCreatureDefinition(className) : nullptr;
}
}

bool SpawnConditionRoom::computePointsForSeat(const SpawnSeatView& seat, int32_t& points) const
{
    return pointsAboveMinimum(seat.countActiveSpots(mRoomType), mNbActiveSpotsMin, mPointsPerAdditionalActiveSpot,
        points);
}

void SpawnConditionRoom::exportToStream(std::ostream& os) const
{
    os << "Room\t" << RoomTypeNames::name(mRoomType) << "\t" << std::to_string(mNbActiveSpotsMin) << "\t"
       << std::to_string(mPointsPerAdditionalActiveSpot);
}

bool SpawnConditionCreature::computePointsForSeat(const SpawnSeatView& seat, int32_t& points) const
{
    // A condition without a class is never met, which keeps the class that carries it from
    // qualifying.
    if (mCreatureDefinition == nullptr)
        return false;
    return pointsAboveMinimum(seat.countCreaturesOfClass(mCreatureDefinition->getClassName()), mNbCreatureMin,
        mPointsPerAdditionalCreature, points);
}

void SpawnConditionCreature::exportToStream(std::ostream& os) const
{
    os << "Creature\t" << (mCreatureDefinition != nullptr ? mCreatureDefinition->getClassName() : std::string())
       << "\t" << std::to_string(mNbCreatureMin) << "\t" << std::to_string(mPointsPerAdditionalCreature);
}

bool SpawnConditionGold::computePointsForSeat(const SpawnSeatView& seat, int32_t& points) const
{
    int32_t gold = seat.getGold();
    if (gold < mGoldMin)
        return false;
    // Integer division counts full hundreds only: 1250 gold with a minimum of 1000 leaves 250, so
    // 2 hundreds, and at 3 points each the result is 6.
    int64_t hundreds = (static_cast<int64_t>(gold) - mGoldMin) / 100;
    points = Helper::saturateToInt32(hundreds * mPointsPerAdditional100Gold);
    return true;
}

void SpawnConditionGold::exportToStream(std::ostream& os) const
{
    os << "Gold\t" << std::to_string(mGoldMin) << "\t" << std::to_string(mPointsPerAdditional100Gold);
}

SpawnCondition* SpawnCondition::load(std::istream& is)
{
    return load(is, findConfigClass);
}

// Works word by word, so tabs and line breaks are alike to it. For "Gold 1000 3 [/Condition]" the
// first pass builds the condition and the second meets the tag and returns it. The caller owns the
// returned pointer.
SpawnCondition* SpawnCondition::load(std::istream& is, const SpawnClassLookup& findClass)
{
    // Holds the condition until release() hands it over, so no return path has to delete it.
    std::unique_ptr<SpawnCondition> condition;
    std::string token;
    while (is >> token)
    {
        if (token == "[/Condition]" || token == "[/SpawnCondition]" || token == "[/SpawnConditions]")
            return condition.release();

        if (condition != nullptr)
        {
            // Only the closing tag may follow a complete condition.
            BD_LOG_ERR("nextParam=" + logText(token));
            return condition.release();
        }

        if (token == "Room")
        {
            std::string roomName;
            int32_t minimum = 0;
            int32_t points = 0;
            if (!(is >> roomName))
                break;
            RoomType roomType = RoomTypeNames::fromName(roomName);
            if (roomType == RoomType::nullRoomType)
            {
                BD_LOG_ERR("nextParam=" + logText(roomName));
                // Leaves the loop with no condition built, so the general error line at the end is
                // logged as well.
                break;
            }
            if (!readNumber(is, minimum) || !readNumber(is, points))
                break;
            condition = std::make_unique<SpawnConditionRoom>(roomType, minimum, points);
        }
        else if (token == "Creature")
        {
            std::string className;
            int32_t minimum = 0;
            int32_t points = 0;
            if (!(is >> className))
                break;
            const CreatureDefinition* def = findClass ? findClass(className) : nullptr;
            if (def == nullptr)
            {
                BD_LOG_ERR("nextParam=" + logText(className));
                return nullptr;
            }
            if (!readNumber(is, minimum) || !readNumber(is, points))
                break;
            condition = std::make_unique<SpawnConditionCreature>(def, minimum, points);
        }
        else if (token == "Gold")
        {
            int32_t minimum = 0;
            int32_t points = 0;
            if (!readNumber(is, minimum) || !readNumber(is, points))
                break;
            condition = std::make_unique<SpawnConditionGold>(minimum, points);
        }
        // Any other word before a condition is passed over.
    }

    // Reached with a condition when the stream ends before a closing tag; the complete condition
    // is kept.
    if (condition != nullptr)
        return condition.release();

    BD_LOG_ERR("Couldn't read spawn condition");
    return nullptr;
}

namespace SpawnChoice
{
// Works in two stages: the walk over the pool returns early at the first class due for its first
// arrival, dropping the candidates gathered so far, and only a walk without one leads to the draw.
Result chooseNextFighterClass(SpawnPool& pool, const SpawnSeatView& seat, const ConditionsLookup& conditions,
    uint32_t baseSpawnPoint, int32_t seatId, const DrawInt& drawInt)
{
    Result result;
    std::vector<std::pair<const CreatureDefinition*, int32_t>> candidates;
    int64_t total = 0;
    const int64_t maxTotal = std::numeric_limits<int32_t>::max();
    for (std::pair<const CreatureDefinition*, bool>& entry : pool)
    {
        const CreatureDefinition* def = entry.first;
        if (def == nullptr || def->isWorker())
            continue;

        const std::vector<const SpawnCondition*>& defConditions = conditions(*def);
        bool qualifies = true;
        int64_t sum = 0;
        for (const SpawnCondition* condition : defConditions)
        {
            int32_t points = 0;
            // One unmet condition rules the class out, whatever points the others gave.
            if (condition == nullptr || !condition->computePointsForSeat(seat, points))
            {
                qualifies = false;
                break;
            }
            sum += points;
        }
        // Tested before the base spawn point is added: a sum of -5 with a base of 10 is skipped,
        // not weighted 5.
        if (!qualifies || sum < 0)
            continue;

        // A class without conditions never gets here, so it can only come by the draw and its flag
        // stays as it was.
        if (!defConditions.empty() && !entry.second)
        {
            entry.second = true;
            result.mDefinition = def;
            result.mAnnounce = true;
            return result;
        }

        // A weight of 0 or less is never drawn; the total stays within what a draw can take.
        int64_t weight = std::min(sum + static_cast<int64_t>(baseSpawnPoint), maxTotal - total);
        // Also true once earlier candidates have used up the 32-bit range, as the room left for
        // this class is then 0.
        if (weight <= 0)
            continue;
        candidates.emplace_back(def, static_cast<int32_t>(weight));
        total += weight;
    }

    if (candidates.empty())
        return result;

    // The draw picks a point on the weights laid end to end. With weights 10 and 30 the range is 0
    // to 39; a draw of 25 is not below 10, becomes 15, and 15 is below 30, so the second class is
    // taken.
    int32_t draw = drawInt(0, static_cast<int32_t>(total - 1));
    for (const std::pair<const CreatureDefinition*, int32_t>& candidate : candidates)
    {
        if (draw < candidate.second)
        {
            result.mDefinition = candidate.first;
            return result;
        }
        draw -= candidate.second;
    }

    // Reached only when drawInt returns more than its upper bound.
    BD_LOG_ERR("seatId=" + std::to_string(seatId));
    return result;
}

Result chooseNextFighterClass(SpawnPool& pool, const SpawnSeatView& seat, int32_t seatId)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    if (!BD_ASSERT_TRUE(config != nullptr))
        return Result();

    // The return type must be spelled out: a deduced one would be a copy, and the look-up would
    // hand out a reference to a destroyed vector.
    auto conditions = [config](const CreatureDefinition& def) -> const std::vector<const SpawnCondition*>& {
        return config->getCreatureSpawnConditions(&def);
    };
    return chooseNextFighterClass(pool, seat, conditions, config->getBaseSpawnPoint(), seatId, Random::uniformInt);
}
}
