#ifndef BD_CONFIGMANAGERTESTSUPPORT_H
#define BD_CONFIGMANAGERTESTSUPPORT_H

// Shared by the configuration tests: a log that keeps its lines, a fatal-error handler that
// throws instead of ending the process, and a configuration folder copied from the fixtures.

#include "TestSupport.h"

#include "utils/Fatal.h"
#include "utils/LogManager.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ConfigTest
{
struct LogLine
{
    int32_t level;
    std::string module;
    std::string message;
};

class CaptureSink : public LogSink
{
public:
    explicit CaptureSink(std::vector<LogLine>& lines) : mLines(lines) {}
    void write(int32_t level, const std::string& module, const std::string&, const std::string&, int32_t,
        const std::string& message) override
    {
        mLines.push_back({ level, module, message });
    }

private:
    std::vector<LogLine>& mLines;
};

//! A LogManager for the test's lifetime that keeps every line, all levels included.
class ScopedLog
{
public:
    ScopedLog()
    {
        mManager = std::make_unique<LogManager>();
        mManager->addSink(std::make_unique<CaptureSink>(mLines));
        mManager->setLevel(LogLevel::trivial);
    }

    const std::vector<LogLine>& lines() const { return mLines; }
    void clear() { mLines.clear(); }

    std::vector<std::string> messages(LogLevel level) const
    {
        std::vector<std::string> out;
        for (const LogLine& line : mLines)
        {
            if (line.level == static_cast<int32_t>(level))
                out.push_back(line.message);
        }
        return out;
    }

    bool contains(LogLevel level, const std::string& message) const
    {
        const std::vector<std::string> all = messages(level);
        return std::find(all.begin(), all.end(), message) != all.end();
    }

    //! Every WARNING and CRITICAL line, "LEVEL module: message".
    std::vector<std::string> problems() const
    {
        std::vector<std::string> out;
        for (const LogLine& line : mLines)
        {
            if (line.level >= static_cast<int32_t>(LogLevel::warning))
                out.push_back(std::string(logLevelName(line.level)) + " " + line.module + ": " + line.message);
        }
        return out;
    }

private:
    std::vector<LogLine> mLines;
    std::unique_ptr<LogManager> mManager;
};

//! What the replaced fatal-error handler throws.
struct FatalExit
{
    int status;
};

class ScopedFatalHandler
{
public:
    ScopedFatalHandler()
    {
        Fatal::setHandler([](int status) { throw FatalExit{ status }; });
    }
    ~ScopedFatalHandler() { Fatal::setHandler(nullptr); }
};

//! A temporary copy of the smallest complete configuration of the fixtures, with an empty
//! "Default" keeper voice folder under its sounds folder.
class ConfigFolder
{
public:
    ConfigFolder()
    {
        namespace fs = boost::filesystem;
        mConfigPath = mDir.path() + "config/";
        mSoundsPath = mDir.path() + "sounds/";
        fs::create_directories(mConfigPath);
        fs::create_directories(mSoundsPath + "Relative/Default");
        const fs::path base(std::string(BD_TEST_FIXTURES) + "config/base");
        for (const fs::directory_entry& entry : fs::directory_iterator(base))
            fs::copy_file(entry.path(), fs::path(mConfigPath) / entry.path().filename());
    }

    const std::string& configPath() const { return mConfigPath; }
    const std::string& soundsPath() const { return mSoundsPath; }
    std::string userPath() const { return mDir.path(); }

    std::string read(const std::string& fileName) const { return TestSupport::readFile(mConfigPath + fileName); }
    void write(const std::string& fileName, const std::string& content) const
    {
        TestSupport::writeFile(mConfigPath + fileName, content);
    }
    void remove(const std::string& fileName) const { boost::filesystem::remove(mConfigPath + fileName); }
    //! Replaces the first occurrence of from by to in a file; false when from is not there.
    bool replace(const std::string& fileName, const std::string& from, const std::string& to) const
    {
        std::string content = read(fileName);
        const std::size_t pos = content.find(from);
        if (pos == std::string::npos)
            return false;
        content.replace(pos, from.size(), to);
        write(fileName, content);
        return true;
    }

private:
    TestSupport::TempDir mDir;
    std::string mConfigPath;
    std::string mSoundsPath;
};
}

#endif // BD_CONFIGMANAGERTESTSUPPORT_H
