/*
 * Ends the process through a replaceable handler, falling back to std::exit when none is set or it
 * returns.
 */
#include "utils/Fatal.h"

#include <cstdlib>
#include <utility>

namespace
{
std::function<void(int)>& handler()
{
    static std::function<void(int)> h;
    return h;
}
}

namespace Fatal
{
void exitProcess(int status)
{
    if (handler())
        handler()(status);
    std::exit(status);
}

void setHandler(std::function<void(int)> h)
{
    handler() = std::move(h);
}
}
