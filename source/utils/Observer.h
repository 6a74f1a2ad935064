#ifndef BD_OBSERVER_H
#define BD_OBSERVER_H

#include <cstdint>

class Event;
class Subject;

//! The receiving side of an event.
class Observer
{
public:
    virtual ~Observer() = default;

    //! The observer's reaction; returning 1 asks the subject to remove this observer
    //! once the current notification is over, any other value keeps it.
    virtual int32_t onNotify(Subject& subject, const Event& event) = 0;
};

#endif // BD_OBSERVER_H
