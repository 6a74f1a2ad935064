/*
 * Turns a difficulty value into a plain name for logs or a label for display, handing out
 * references to function-local statics so that callers get a string they neither own nor copy.
 */
#include "ai/KeeperAIType.h"

#include "utils/Helper.h"
#include "utils/LogManager.h"

namespace KeeperAITypes
{
const std::string& toString(KeeperAIType type)
{
    static const std::string easy = "easy";
    static const std::string normal = "normal";
    static const std::string wrong = "Wrong value";
    switch (type)
    {
        case KeeperAIType::easy:
            return easy;
        case KeeperAIType::normal:
            return normal;
    }
    // Reached by a number cast to the enum without a matching enumerator.
    BD_LOG_ERR("Wrong enum value=" + Helper::toString(static_cast<int32_t>(type)));
    return wrong;
}

const std::string& toDisplayableString(KeeperAIType type)
{
    static const std::string easy = "AI Easy";
    static const std::string normal = "AI Normal";
    static const std::string wrong = "AI Wrong value";
    switch (type)
    {
        case KeeperAIType::easy:
            return easy;
        case KeeperAIType::normal:
            return normal;
    }
    BD_LOG_ERR("Wrong enum value=" + toString(type));
    return wrong;
}
}
