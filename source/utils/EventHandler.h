#ifndef BD_EVENTHANDLER_H
#define BD_EVENTHANDLER_H

#include "utils/Observer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

//! An observer that routes each event to the handlers registered for its exact class
//! and exactly its keys. The deriving class fills mHandlers; several handlers may share
//! one key and run in the order they were registered.
class EventHandler : public Observer
{
public:
    using Keys = std::vector<int32_t>;
    using Handler = std::function<void(Subject&, const Event&, Keys)>;
    using HandlerMap = std::multimap<Keys, Handler>;

    ~EventHandler() override = default;

    //! Calls every matching handler with a copy of its key; always 0 (never leaves).
    int32_t onNotify(Subject& subject, const Event& event) override;

protected:
    template <typename EventKind>
    void addHandler(Keys keys, Handler handler)
    {
        mHandlers[std::type_index(typeid(EventKind))].emplace(std::move(keys), std::move(handler));
    }

    std::unordered_map<std::type_index, HandlerMap> mHandlers;
};

#endif // BD_EVENTHANDLER_H
