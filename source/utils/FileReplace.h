#ifndef BD_FILEREPLACE_H
#define BD_FILEREPLACE_H

// Writing a file that must never be seen half written (levels, saved games): the text goes
// into a new file beside the target, which then takes the target's place in one rename. A
// link at the target's place is replaced, never followed, and a crash leaves either the old
// file or the new one.

#include <string>

namespace FileReplace
{
//! Writes the text to path as above. With a backup path, a file already at path is first
//! moved there (a rename: a link at the backup path is replaced, not followed). False when a
//! step failed, with the reason in error; the file at path is then as it was (the backup
//! moved back when it had been moved).
bool write(const std::string& path, const std::string& text, const std::string& backupPath, std::string& error);
} // namespace FileReplace

#endif // BD_FILEREPLACE_H
