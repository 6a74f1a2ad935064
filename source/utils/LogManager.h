#ifndef BD_LOGMANAGER_H
#define BD_LOGMANAGER_H

#include "utils/Singleton.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

enum class LogLevel : int32_t
{
    trivial = 0,
    normal = 1,
    warning = 2,
    critical = 3
};

//! Name printed for a level; "<Invalid>" for any value outside 0..3.
const char* logLevelName(int32_t level);

class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void write(int32_t level, const std::string& module, const std::string& timestamp,
        const std::string& fileName, int32_t line, const std::string& message) = 0;

protected:
    //! The whole line as both sinks write it, line end included.
    static std::string formatLine(int32_t level, const std::string& module, const std::string& timestamp,
        const std::string& fileName, int32_t line, const std::string& message);
};

class LogSinkConsole : public LogSink
{
public:
    void write(int32_t level, const std::string& module, const std::string& timestamp,
        const std::string& fileName, int32_t line, const std::string& message) override;
};

class LogSinkFile : public LogSink
{
public:
    explicit LogSinkFile(const std::string& path);
    ~LogSinkFile() override;
    void write(int32_t level, const std::string& module, const std::string& timestamp,
        const std::string& fileName, int32_t line, const std::string& message) override;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

//! Decides, on the thread that set it, whether a line that passed the level filter is
//! written: the server holds back what one peer makes it log beyond a bounded rate, wherever
//! in the game the line comes from.
class LogGate
{
public:
    virtual ~LogGate() = default;
    //! True writes the line (about `bytes` long as written). Lines the gate logs itself are
    //! not gated.
    virtual bool admit(int32_t level, std::size_t bytes) = 0;
};

//! Sets the calling thread's gate for a scope, and gives the previous one back at its end
//! (also when the scope is left by an exception).
class ScopedLogGate
{
public:
    explicit ScopedLogGate(LogGate* gate);
    ~ScopedLogGate();
    ScopedLogGate(const ScopedLogGate&) = delete;
    ScopedLogGate& operator=(const ScopedLogGate&) = delete;

private:
    LogGate* mPrevious;
};

//! The one logger of the process. Lines from every thread pass through logMessage,
//! which holds mLogLock while it filters, stamps and hands the line to the sinks.
class LogManager : public Singleton<LogManager>
{
public:
    LogManager();
    ~LogManager();

    void addSink(std::unique_ptr<LogSink> sink);
    void setLevel(int32_t level);
    void setLevel(LogLevel level) { setLevel(static_cast<int32_t>(level)); }
    void setModuleLevel(const char* module, int32_t level);
    void setModuleLevel(const char* module, LogLevel level) { setModuleLevel(module, static_cast<int32_t>(level)); }
    int32_t getLevel() const;

    //! Whether a line of that level from sourcePath would pass the filter: callers check it
    //! before they build the text of a line that is mostly filtered out.
    bool passes(int32_t level, const char* sourcePath) const
    {
        if (level >= mGlobalLevel.load(std::memory_order_relaxed))
            return true;
        return mHasModuleLevels.load(std::memory_order_relaxed) && passesModule(level, sourcePath);
    }
    bool passes(LogLevel level, const char* sourcePath) const
    {
        return passes(static_cast<int32_t>(level), sourcePath);
    }

    void logMessage(int32_t level, const char* sourcePath, int32_t line, const std::string& message);
    void logMessage(LogLevel level, const char* sourcePath, int32_t line, const std::string& message)
    {
        logMessage(static_cast<int32_t>(level), sourcePath, line, message);
    }

    //! Sets the gate of the calling thread (null: every line is written); returns the one
    //! it replaces.
    static LogGate* setThreadGate(LogGate* gate);

    //! Stem of a source path: last component (after "/" or "\"), without its extension.
    static std::string moduleName(const std::string& sourcePath);
    //! Last component of a source path, extension kept.
    static std::string fileName(const std::string& sourcePath);

private:
    bool passesModule(int32_t level, const char* sourcePath) const;

    std::atomic<int32_t> mGlobalLevel;
    //! Set once a module level is given (they are never taken back).
    std::atomic<bool> mHasModuleLevels{false};
    std::map<std::string, int32_t> mModuleLevels;
    mutable std::mutex mLogLock;
    std::vector<std::unique_ptr<LogSink>> mSinks;
    std::ostringstream mTimestampStream;
};

//! Logs as if from sourcePath (its stem is the module), with the caller's line. Lets a class
//! split over several files keep one module name. Nothing is written while no LogManager exists;
//! the message is only built when the line passes the filter.
#define BD_LOG_AS(sourcePath, level, message)                                                      \
    do                                                                                             \
    {                                                                                              \
        LogManager* bdLogMgr_ = LogManager::getSingletonPtr();                                     \
        if (bdLogMgr_ != nullptr && bdLogMgr_->passes(level, sourcePath))                          \
            bdLogMgr_->logMessage(level, sourcePath, __LINE__, message);                           \
    } while (0)

//! Log calls: the caller's file and line go with the text. Nothing is written while no
//! LogManager exists (unit tests that do not create one).
#define BD_LOG(level, message) BD_LOG_AS(__FILE__, level, message)

#define BD_LOG_TRIVIAL(message) BD_LOG(LogLevel::trivial, message)
#define BD_LOG_INF(message) BD_LOG(LogLevel::normal, message)
#define BD_LOG_WRN(message) BD_LOG(LogLevel::warning, message)
#define BD_LOG_ERR(message) BD_LOG(LogLevel::critical, message)

//! A failed assertion logs the text of its condition as CRITICAL and execution goes on.
bool bdAssertFailed(const char* sourcePath, int32_t line, const char* conditionText);

#define BD_ASSERT(condition)                                                                       \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
            bdAssertFailed(__FILE__, __LINE__, #condition);                                        \
    } while (0)

//! Same, but an expression: true when the condition holds, so the caller can return on failure.
#define BD_ASSERT_TRUE(condition) ((condition) ? true : bdAssertFailed(__FILE__, __LINE__, #condition))

#endif // BD_LOGMANAGER_H
