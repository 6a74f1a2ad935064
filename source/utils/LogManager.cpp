/*
 * Filters log lines, stamps them with the local time and hands them to the sinks. logMessage first
 * asks the calling thread's gate, then takes mLogLock, checks the level against the global and
 * module levels, and calls the sinks in the order they were added. Both sinks build their text
 * with formatLine. The gate pointer is thread-local and needs no lock; sinks, module levels and
 * the timestamp stream are used under mLogLock.
 */
#include "utils/LogManager.h"

#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>

const char* logLevelName(int32_t level)
{
    switch (level)
    {
        case 0: return "TRIVIAL";
        case 1: return "NORMAL";
        case 2: return "WARNING";
        case 3: return "CRITICAL";
        default: return "<Invalid>";
    }
}

bool bdAssertFailed(const char* sourcePath, int32_t line, const char* conditionText)
{
    if (LogManager* logMgr = LogManager::getSingletonPtr())
        logMgr->logMessage(LogLevel::critical, sourcePath, line, conditionText);
    return false;
}

std::string LogSink::formatLine(int32_t level, const std::string& module, const std::string& timestamp,
    const std::string& fileName, int32_t line, const std::string& message)
{
    std::string out;
    out.reserve(message.size() + module.size() + fileName.size() + 48);
    out += "(";
    out += timestamp;
    out += ") (";
    out += module;
    out += ") [";
    out += logLevelName(level);
    out += "] ";
    if (level >= 2)
    {
        out += "(";
        out += fileName;
        out += ":";
        out += std::to_string(line);
        out += ") ";
    }
    out += message;
    out += "\n";
    return out;
}

void LogSinkConsole::write(int32_t level, const std::string& module, const std::string& timestamp,
    const std::string& fileName, int32_t line, const std::string& message)
{
    const std::string text = formatLine(level, module, timestamp, fileName, line, message);
    if (level < 2)
        std::cout << text;
    else
        std::cerr << text;
}

// The header only declares Impl, so the destructor of LogSinkFile must stay in this file, where
// unique_ptr sees the complete type.
struct LogSinkFile::Impl
{
    std::ofstream mFileStream;
};

LogSinkFile::LogSinkFile(const std::string& path) :
    mImpl(new Impl)
{
    mImpl->mFileStream.open(path, std::ios::out | std::ios::trunc);
    if (!mImpl->mFileStream.is_open())
        std::cerr << "Could not open the log file " << path << ": nothing is logged to a file" << std::endl;
}

LogSinkFile::~LogSinkFile()
{
    if (mImpl->mFileStream.is_open())
        mImpl->mFileStream.close();
}

void LogSinkFile::write(int32_t level, const std::string& module, const std::string& timestamp,
    const std::string& fileName, int32_t line, const std::string& message)
{
    if (!mImpl->mFileStream.is_open())
        return;
    mImpl->mFileStream << formatLine(level, module, timestamp, fileName, line, message);
    // Flushed per line, so that a crash of the process does not take lines still held in the
    // stream's buffer with it.
    mImpl->mFileStream.flush();
}

LogManager::LogManager() :
    mGlobalLevel(static_cast<int32_t>(LogLevel::normal))
{
}

LogManager::~LogManager()
{
    std::lock_guard<std::mutex> lock(mLogLock);
    mSinks.clear();
}

void LogManager::addSink(std::unique_ptr<LogSink> sink)
{
    if (!sink)
        return;
    std::lock_guard<std::mutex> lock(mLogLock);
    mSinks.push_back(std::move(sink));
}

void LogManager::setLevel(int32_t level)
{
    std::lock_guard<std::mutex> lock(mLogLock);
    mGlobalLevel = level;
}

void LogManager::setModuleLevel(const char* module, int32_t level)
{
    if (module == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mLogLock);
    mModuleLevels[module] = level;
    // Set after the entry is in the map and inside the lock. passes() reads the flag without the
    // lock, but passesModule locks before it searches the map.
    mHasModuleLevels = true;
}

bool LogManager::passesModule(int32_t level, const char* sourcePath) const
{
    std::lock_guard<std::mutex> lock(mLogLock);
    auto it = mModuleLevels.find(moduleName(sourcePath != nullptr ? sourcePath : ""));
    return it != mModuleLevels.end() && level >= it->second;
}

int32_t LogManager::getLevel() const
{
    std::lock_guard<std::mutex> lock(mLogLock);
    return mGlobalLevel;
}

std::string LogManager::fileName(const std::string& sourcePath)
{
    const std::size_t sep = sourcePath.find_last_of("/\\");
    return sep == std::string::npos ? sourcePath : sourcePath.substr(sep + 1);
}

std::string LogManager::moduleName(const std::string& sourcePath)
{
    std::string name = fileName(sourcePath);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

namespace
{
thread_local LogGate* tThreadGate = nullptr;
}

LogGate* LogManager::setThreadGate(LogGate* gate)
{
    LogGate* previous = tThreadGate;
    tThreadGate = gate;
    return previous;
}

ScopedLogGate::ScopedLogGate(LogGate* gate) : mPrevious(LogManager::setThreadGate(gate))
{
}

ScopedLogGate::~ScopedLogGate()
{
    LogManager::setThreadGate(mPrevious);
}

void LogManager::logMessage(int32_t level, const char* sourcePath, int32_t line, const std::string& message)
{
    if (tThreadGate != nullptr)
    {
        // What the gate logs itself passes.
        LogGate* gate = tThreadGate;
        bool admitted = true;
        {
            // Without this, a line logged inside admit would come back here and call admit again.
            // The inner block ends the scope, so the gate is set again before the result is looked
            // at.
            ScopedLogGate ungated(nullptr);
            // The line as the sinks write it: the time, the module, the level and (for warnings
            // and worse) the file and line number go before the text.
            const std::string path = sourcePath != nullptr ? sourcePath : "";
            // 18 is the fixed part of formatLine: 8 characters of time, 9 of brackets and blanks,
            // 1 line end. Module "Foo", NORMAL and "hi" give 2 + 3 + 6 + 18 = 29 bytes.
            std::size_t bytes = message.size() + moduleName(path).size() + std::char_traits<char>::length(logLevelName(level)) + 18;
            if (level >= 2)
                bytes += fileName(path).size() + std::to_string(line).size() + 4;
            admitted = gate->admit(level, bytes);
        }
        if (!admitted)
            return;
    }

    // Taken only after the gate has answered, since the mutex is not recursive and the gate may
    // log. For the same reason a sink must not log from its write.
    std::lock_guard<std::mutex> lock(mLogLock);
    const std::string path = sourcePath != nullptr ? sourcePath : "";
    const std::string module = moduleName(path);

    // Either level is enough, so a module level can let more through but cannot silence a module:
    // with global 1 and Foo at 0, a level 0 line from Foo.cpp passes; with Foo at 3, its level 1
    // lines still pass.
    bool passes = level >= mGlobalLevel;
    if (!passes && !mModuleLevels.empty())
    {
        auto it = mModuleLevels.find(module);
        passes = it != mModuleLevels.end() && level >= it->second;
    }
    if (!passes)
        return;

    const std::string file = fileName(path);

    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // The stream is reused: str empties it and clear resets its state. setw holds for one
    // insertion and is repeated, while setfill stays, so 9:05:07 becomes "09:05:07".
    mTimestampStream.str(std::string());
    mTimestampStream.clear();
    mTimestampStream << std::setfill('0') << std::setw(2) << local.tm_hour << ":" << std::setw(2)
                     << local.tm_min << ":" << std::setw(2) << local.tm_sec;
    const std::string timestamp = mTimestampStream.str();

    for (const std::unique_ptr<LogSink>& sink : mSinks)
        sink->write(level, module, timestamp, file, line, message);
}
