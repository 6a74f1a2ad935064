/*
 * Exercises the notification list of Subject and the routing of EventHandler. Observers that write
 * their names to a shared log show who was called and in what order, and a second notification
 * shows who is still registered. The list is changed both by the answers observers return and by
 * calls they make while a notification is running. For EventHandler, tagged callbacks show that an
 * event reaches only those registered for its exact class and its exact key sequence.
 */
#include "utils/Event.h"
#include "utils/EventHandler.h"
#include "utils/Observer.h"
#include "utils/Subject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
//! Records its calls in a shared log and answers what it is told to.
class RecordingObserver : public Observer
{
public:
    // The log is held by reference, so it must outlive the observer; sharing one log is what makes
    // the order between observers visible.
    RecordingObserver(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}

    int32_t onNotify(Subject& subject, const Event&) override
    {
        // Recorded before the action runs, so an observer that removes itself still shows up for
        // this call.
        mLog.push_back(mName);
        // An empty std::function throws when called, and most observers here have no action.
        if (mAction)
            mAction(subject);
        return mAnswer;
    }

    std::string mName;
    std::vector<std::string>& mLog;
    int32_t mAnswer = 0;
    std::function<void(Subject&)> mAction;
};

class TestHandler : public EventHandler
{
public:
    template <typename Kind>
    void subscribe(Keys keys, std::string tag)
    {
        // The callback captures this, so it is valid only as long as the handler that stores it;
        // the tag is copied into it.
        addHandler<Kind>(std::move(keys), [this, tag](Subject&, const Event&, Keys key) {
            std::string entry = tag;
            // Built from the keys handed to the callback, not from those subscribed, so a wrong
            // key argument would show, for example in "first 10 12".
            for (int32_t k : key)
                entry += " " + std::to_string(k);
            mCalls.push_back(entry);
        });
    }

    std::vector<std::string> mCalls;
};
}

TEST(Subject, NotifiesInOrderAndDropsThoseThatLeave)
{
    struct Case
    {
        std::vector<int32_t> answers; // of A, B, C
        std::vector<std::string> remaining;
    };
    // Only the answer 1 makes an observer leave. In the last row A answers 2 and B answers -1 and
    // both stay, while C answers 1 and goes.
    const Case cases[] = {
        {{0, 1, 0}, {"A", "C"}},
        {{1, 1, 1}, {}},
        {{0, 0, 0}, {"A", "B", "C"}},
        {{2, -1, 1}, {"A", "B"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        Subject subject;
        std::vector<std::unique_ptr<RecordingObserver>> observers;
        for (const char* name : {"A", "B", "C"})
        {
            observers.push_back(std::make_unique<RecordingObserver>(name, log));
            // The new observer is already in the vector, so its index is size() - 1.
            observers.back()->mAnswer = c.answers[observers.size() - 1];
            subject.addObserver(observers.back().get());
        }
        // All three are called here even if some answer 1: leaving takes effect without skipping
        // the next observer. With {0, 1, 0} the log is A, B, C now and A, C after the second call.
        subject.notify(ClockTick(0, 1));
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), log);

        log.clear();
        subject.notify(ClockTick(0, 2));
        EXPECT_EQ(c.remaining, log);
    }
}

TEST(Subject, RegisteringTwiceRaisesAndKeepsOneEntry)
{
    std::vector<std::string> log;
    RecordingObserver a("A", log);
    Subject subject;
    subject.addObserver(&a);
    try
    {
        subject.addObserver(&a);
        FAIL() << "no error raised";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ("Observer already registered", e.what());
    }
    // The refused second registration must leave the first one in place.
    EXPECT_EQ(1u, subject.getObservers().size());

    subject.removeObserver(&a);
    subject.removeObserver(&a); // not registered any more: no effect
    EXPECT_TRUE(subject.getObservers().empty());
}

TEST(Subject, ObserversChangingTheListDuringANotification)
{
    std::vector<std::string> log;
    Subject subject;
    auto a = std::make_unique<RecordingObserver>("A", log);
    auto b = std::make_unique<RecordingObserver>("B", log);
    auto c = std::make_unique<RecordingObserver>("C", log);
    RecordingObserver late("late", log);

    // A removes itself; B removes and destroys C (which must not be called any more)
    // and adds a late observer (first called by the next notification).
    a->mAction = [&a](Subject& s) { s.removeObserver(a.get()); };
    b->mAction = [&c, &late](Subject& s) {
        // B runs again in the second notification, when C is gone. Without this check it would add
        // the late observer twice, which raises an error.
        if (c)
        {
            // Unregister first, then destroy, or the subject would be left with a pointer to a
            // dead object.
            s.removeObserver(c.get());
            c.reset();
            s.addObserver(&late);
        }
    };
    subject.addObserver(a.get());
    subject.addObserver(b.get());
    subject.addObserver(c.get());

    subject.notify(CreatureMoved(1, 2));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), log);

    log.clear();
    subject.notify(CreatureMoved(1, 2));
    EXPECT_EQ((std::vector<std::string>{"B", "late"}), log);
}

TEST(EventHandler, RoutesByExactClassAndExactKeys)
{
    TestHandler handler;
    // "first" and "second" share class and keys and must both run, in this order. "prefix" has
    // only the first key, and "base" has the same keys under the base class.
    handler.subscribe<CreatureMoved>({10, 12}, "first");
    handler.subscribe<CreatureMoved>({10, 12}, "second");
    handler.subscribe<CreatureMoved>({10}, "prefix");
    handler.subscribe<ClockTick>({1, 30}, "clock");
    handler.subscribe<Event>({10, 12}, "base");

    Subject subject;
    subject.addObserver(&handler);

    struct Case
    {
        std::unique_ptr<Event> event;
        std::vector<std::string> calls;
    };
    // Filled with push_back because Case holds a unique_ptr and an initializer list would have to
    // copy it.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<CreatureMoved>(10, 12), {"first 10 12", "second 10 12"}});
    cases.push_back({std::make_unique<CreatureMoved>(12, 10), {}});
    // One key more than "base" subscribed to, so nothing matches; a shared beginning is not
    // enough.
    cases.push_back({std::make_unique<Event>(std::vector<int32_t>{10, 12, 0}), {}});
    cases.push_back({std::make_unique<ClockTick>(1, 30), {"clock 1 30"}});
    // The keys of "first" with another class reach nobody.
    cases.push_back({std::make_unique<ClockTick>(10, 12), {}});
    cases.push_back({std::make_unique<Event>(std::vector<int32_t>{10, 12}), {"base 10 12"}});

    for (Case& c : cases)
    {
        handler.mCalls.clear();
        subject.notify(*c.event);
        EXPECT_EQ(c.calls, handler.mCalls);
    }
    EXPECT_EQ(1u, subject.getObservers().size()) << "an event handler never leaves";
}
