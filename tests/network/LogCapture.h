/*
 * Records log output in memory so that a test can check what was logged. The object owns a
 * LogManager and hands it a private sink, which appends each line to a vector in this object; the
 * accessors read that same vector.
 */
#ifndef BD_TEST_NETWORK_LOGCAPTURE_H
#define BD_TEST_NETWORK_LOGCAPTURE_H

#include "utils/LogManager.h"

#include <memory>
#include <string>
#include <vector>

namespace networktest
{
//! A LogManager for one test that keeps every line (level, module, message).
class LogCapture
{
public:
    struct Line
    {
        int32_t level;
        std::string module;
        std::string message;
    };

    LogCapture()
    {
        auto sink = std::make_unique<Sink>(mLines);
        mLogManager.addSink(std::move(sink));
        // Set to trivial so that lines of lesser weight than critical are kept too.
        mLogManager.setLevel(LogLevel::trivial);
    }

    const std::vector<Line>& lines() const { return mLines; }
    void clear() { mLines.clear(); }
    //! Whether a line holds the text (anywhere in it).
    bool has(const std::string& text) const
    {
        for (const Line& line : mLines)
            if (line.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> critical() const
    {
        std::vector<std::string> out;
        for (const Line& line : mLines)
            if (line.level == static_cast<int32_t>(LogLevel::critical))
                out.push_back(line.message);
        return out;
    }

private:
    class Sink : public LogSink
    {
    public:
        explicit Sink(std::vector<Line>& lines) : mLines(lines) {}
        void write(int32_t level, const std::string& module, const std::string&, const std::string&, int32_t,
                   const std::string& message) override
        {
            mLines.push_back({level, module, message});
        }

    private:
        std::vector<Line>& mLines;
    };

    // Declared before mLogManager, so it is built first and destroyed last: the sink handed to the
    // manager keeps a reference to this vector and must not outlive it.
    std::vector<Line> mLines;
    LogManager mLogManager;
};
}

#endif // BD_TEST_NETWORK_LOGCAPTURE_H
