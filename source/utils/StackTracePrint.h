#ifndef BD_STACKTRACEPRINT_H
#define BD_STACKTRACEPRINT_H

#include <string>

//! Installs the crash report: when the process dies of a fatal signal (SIGSEGV, SIGBUS,
//! SIGFPE, SIGILL, SIGABRT), the stack of the failing thread is written to the crash file
//! and to the standard error stream, then the process ends by the same signal.
//! At most one instance may exist; the destructor puts the previous handlers back.
class StackTracePrint
{
public:
    explicit StackTracePrint(const std::string& crashFileName);
    virtual ~StackTracePrint();

    StackTracePrint(const StackTracePrint&) = delete;
    StackTracePrint& operator=(const StackTracePrint&) = delete;
};

#endif // BD_STACKTRACEPRINT_H
