#ifndef BD_STACKTRACEPRINT_H
#define BD_STACKTRACEPRINT_H

#include <string>

//! Installs the crash report: when the process dies of a fatal signal (SIGSEGV, SIGBUS,
//! SIGFPE, SIGILL, SIGABRT), the stack of the failing thread (at most 128 frames, one line
//! each: address, module, source file, function, line) is written to the crash file, to
//! the log file when one is set and to the standard error stream; then the process ends
//! by the same signal. At most one instance may exist (a second one throws); the
//! destructor puts the previous handlers back.
class StackTracePrint
{
public:
    explicit StackTracePrint(const std::string& crashFileName);
    virtual ~StackTracePrint();

    //! Moves the report to another file (the user folder, once it is known).
    static void setCrashFile(const std::string& crashFileName);
    //! Also appends the report to this log file, as CRITICAL lines; empty: no log file.
    static void setLogFile(const std::string& logFileName);

    StackTracePrint(const StackTracePrint&) = delete;
    StackTracePrint& operator=(const StackTracePrint&) = delete;
};

#endif // BD_STACKTRACEPRINT_H
