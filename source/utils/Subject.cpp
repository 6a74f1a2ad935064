#include "utils/Subject.h"

#include "utils/Observer.h"

#include <algorithm>
#include <stdexcept>

void Subject::addObserver(Observer* observer)
{
    if (std::find(mObservers.begin(), mObservers.end(), observer) != mObservers.end())
        throw std::runtime_error("Observer already registered");
    mObservers.push_back(observer);
}

void Subject::removeObserver(Observer* observer)
{
    auto it = std::find(mObservers.begin(), mObservers.end(), observer);
    if (it != mObservers.end())
        mObservers.erase(it);
}

void Subject::notify(const Event& event)
{
    if (mObservers.empty())
        return;

    // Walk a copy: an observer may change the list from inside onNotify. One that is
    // no longer registered when its turn comes may already be gone, so it is skipped.
    const std::vector<Observer*> observers = mObservers;
    std::vector<Observer*> leaving;
    for (Observer* observer : observers)
    {
        if (std::find(mObservers.begin(), mObservers.end(), observer) == mObservers.end())
            continue;
        if (observer->onNotify(*this, event) == 1)
            leaving.push_back(observer);
    }
    for (Observer* observer : leaving)
        removeObserver(observer);
}
