#ifndef BD_FATALGUARD_H
#define BD_FATALGUARD_H

#include "utils/Fatal.h"

#include <stdexcept>
#include <string>

namespace TestSupport
{
//! Thrown in place of ending the process.
struct FatalExit : std::runtime_error
{
    explicit FatalExit(int s) :
        std::runtime_error("fatal exit " + std::to_string(s)),
        status(s)
    {
    }
    int status;
};

//! While it lives, a fatal error throws FatalExit instead of ending the test process.
class FatalGuard
{
public:
    FatalGuard() { Fatal::setHandler([](int status) { throw FatalExit(status); }); }
    ~FatalGuard() { Fatal::setHandler(nullptr); }
};
}

#endif // BD_FATALGUARD_H
