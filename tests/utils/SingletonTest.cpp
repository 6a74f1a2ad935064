// The singleton base registers the object while it is being built, before the derived part
// exists: the registered instance must still be the whole object (also when the base is not
// the first one, so that the pointer moves), a second instance is refused without taking the
// place of the first, and the place is free again once the object goes. The sanitizer build
// runs these with the undefined-behaviour checks, which catch a cast to the derived type
// made during construction.
#include "utils/Singleton.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
class Base
{
public:
    virtual ~Base() = default;
    virtual int value() const { return 1; }
    int mPadding = 0;
};

class Service : public Base, public Singleton<Service>
{
public:
    int value() const override { return 2; }
};
}

TEST(SingletonTest, RegistersTheWholeObjectAndFreesItsPlace)
{
    EXPECT_EQ(Service::getSingletonPtr(), nullptr);
    {
        Service service;
        ASSERT_EQ(Service::getSingletonPtr(), &service);
        EXPECT_EQ(Service::getSingleton().value(), 2);

        EXPECT_THROW(Service second, std::runtime_error);
        EXPECT_EQ(Service::getSingletonPtr(), &service);
    }
    EXPECT_EQ(Service::getSingletonPtr(), nullptr);

    Service again;
    EXPECT_EQ(Service::getSingletonPtr(), &again);
}
