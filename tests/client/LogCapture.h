/*
 * Collects each message that reaches its log manager, in order of arrival, so that a test can read
 * the lines or count those equal to a text.
 */
#ifndef BD_TESTS_LOGCAPTURE_H
#define BD_TESTS_LOGCAPTURE_H

#include "utils/LogManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

//! A LogManager whose lines (texts only) are kept for the test to read.
class LogCapture
{
public:
    LogCapture()
    {
        auto sink = std::make_unique<Sink>(mLines);
        mLog.addSink(std::move(sink));
    }

    const std::vector<std::string>& lines() const { return mLines; }
    long count(const std::string& text) const { return std::count(mLines.begin(), mLines.end(), text); }

private:
    class Sink : public LogSink
    {
    public:
        explicit Sink(std::vector<std::string>& lines) : mLines(lines) {}
        void write(int32_t, const std::string&, const std::string&, const std::string&, int32_t,
                   const std::string& message) override
        {
            mLines.push_back(message);
        }

    private:
        std::vector<std::string>& mLines;
    };

    // Must stay declared before mLog, which owns the sink: the sink writes into this list by
    // reference, so the list has to outlive it.
    std::vector<std::string> mLines;
    LogManager mLog;
};

#endif // BD_TESTS_LOGCAPTURE_H
