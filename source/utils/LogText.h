#ifndef BD_LOGTEXT_H
#define BD_LOGTEXT_H

// Text that came from a peer, a server or a file, made fit for a log line: one line of
// printable UTF-8 of bounded length, so that it can neither start a line of its own (a forged
// "[CRITICAL]" line), reorder what follows it (direction overrides) nor make one line huge.

#include <cstddef>
#include <string>

//! The longest outside text a log line takes whole, in characters.
constexpr std::size_t LOG_TEXT_MAX_CHARACTERS = 96;

//! The text as it goes into a log line: control, format and direction characters are written
//! as "\u{XXXX}", bytes that are not UTF-8 as "\x{XX}", a backslash as "\\"; past
//! maxCharacters the rest is left out and "... (N bytes)" says how long the text was.
std::string logText(const std::string& text, std::size_t maxCharacters = LOG_TEXT_MAX_CHARACTERS);

#endif // BD_LOGTEXT_H
