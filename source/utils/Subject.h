#ifndef BD_SUBJECT_H
#define BD_SUBJECT_H

#include <vector>

class Event;
class Observer;

//! An object that others observe. It does not own its observers: an observer must be
//! removed from every living subject before it is destroyed.
class Subject
{
public:
    Subject() = default;
    virtual ~Subject() = default;

    //! Appends the observer; throws std::runtime_error "Observer already registered"
    //! when it is already there (the list is then unchanged).
    void addObserver(Observer* observer);
    //! Removes the observer, keeping the others' order; nothing when it is not there.
    void removeObserver(Observer* observer);
    //! Calls every observer registered when the call began, in registration order, and
    //! afterwards removes those that answered 1. An observer removed (or removing
    //! itself) during the notification is not called any more in it; one added during
    //! it is first called by the next notification.
    void notify(const Event& event);

    const std::vector<Observer*>& getObservers() const { return mObservers; }

private:
    std::vector<Observer*> mObservers;
};

#endif // BD_SUBJECT_H
