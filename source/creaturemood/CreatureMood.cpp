/*
 * Supplies what mood modifiers share: a comparison by kind, the names of the levels and the
 * joining of column headers.
 */
#include "creaturemood/CreatureMood.h"

#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

// Compares the dynamic types, so a subclass that calls this first may cast other to its own type
// when it returns true.
bool CreatureMood::isEqual(const CreatureMood& other) const
{
    return typeid(*this) == typeid(other);
}

std::string CreatureMood::toString(CreatureMoodLevel moodLevel)
{
    switch (moodLevel)
    {
        case CreatureMoodLevel::Happy:
            return "Happy";
        case CreatureMoodLevel::Neutral:
            return "Neutral";
        case CreatureMoodLevel::Upset:
            return "Upset";
        case CreatureMoodLevel::Angry:
            return "Angry";
        case CreatureMoodLevel::Furious:
            return "Furious";
    }
    // Reached only for values outside the enum, as each case above returns.
    BD_LOG_ERR("moodLevel=" + Helper::toString(static_cast<int32_t>(moodLevel)));
    return std::string();
}

void CreatureMood::appendColumns(std::string& format, const char* columns)
{
    if (!format.empty())
        format += "\t";
    format += columns;
}
