#include "utils/EventHandler.h"

#include "utils/Event.h"

int32_t EventHandler::onNotify(Subject& subject, const Event& event)
{
    auto entry = mHandlers.find(std::type_index(typeid(event)));
    if (entry == mHandlers.end())
        return 0;

    // Copies of the matching handlers: a handler may change the table while it runs.
    std::vector<std::pair<Keys, Handler>> matching;
    auto range = entry->second.equal_range(event.getKeys());
    for (auto it = range.first; it != range.second; ++it)
        matching.emplace_back(it->first, it->second);

    for (auto& match : matching)
        match.second(subject, event, match.first);
    return 0;
}
