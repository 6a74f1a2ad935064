#ifndef BD_TESTS_FORGEDLOGTEXT_H
#define BD_TESTS_FORGEDLOGTEXT_H

// Texts a peer or a file can use to forge lines of the log, and the check that a logged line
// stayed one line: a line end followed by what a line of the program's own looks like, then a
// direction override that would reverse what the log writes after it. Each text holds
// "FORGED", so that a test finds the lines that quote it.

#include "utils/Helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ForgedLogText
{
//! For a text read up to the end of its line: a carriage return, which a terminal shows as
//! a new line over the old one.
inline const std::string IN_LINE = "x\r(00:00:00) (Server) [CRITICAL] (BDServer.cpp:1) FORGED\xE2\x80\xAE" "gg";
//! For a text read word by word: the line breaks that no stream takes for a blank (U+2028,
//! U+0085).
inline const std::string IN_WORD = "x\xE2\x80\xA8[CRITICAL]\xC2\x85" "FORGED\xE2\x80\xAE" "gg";
//! For a text of a message, which may hold anything: a line feed.
inline const std::string IN_MESSAGE = "x\n(00:00:00) (Server) [CRITICAL] (BDServer.cpp:1) FORGED\xE2\x80\xAE" "gg";

//! Whether the logged text breaks its line (a control character, a line or paragraph
//! separator) or turns the direction of what follows (embeddings, overrides, isolates, marks).
inline bool breaksItsLine(const std::string& message)
{
    std::size_t i = 0;
    while (i < message.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = Helper::decodeUtf8(message, i, codePoint);
        if (length == 0)
            return true;
        if (Helper::isControlCharacter(codePoint) || codePoint == 0x061Cu || codePoint == 0x200Eu
            || codePoint == 0x200Fu || (codePoint >= 0x202Au && codePoint <= 0x202Eu)
            || (codePoint >= 0x2066u && codePoint <= 0x2069u))
            return true;
        i += length;
    }
    return false;
}

//! Success when some logged text quotes a forged text and none of those breaks its line.
inline ::testing::AssertionResult quotedOnOneLine(const std::vector<std::string>& messages)
{
    bool quoted = false;
    for (const std::string& message : messages)
    {
        if (message.find("FORGED") == std::string::npos)
            continue;
        quoted = true;
        if (breaksItsLine(message))
            return ::testing::AssertionFailure() << "a logged line breaks: " << ::testing::PrintToString(message);
    }
    if (!quoted)
        return ::testing::AssertionFailure() << "no logged line quotes the forged text";
    return ::testing::AssertionSuccess();
}
}

#endif // BD_TESTS_FORGEDLOGTEXT_H
