/*
 * Writes the whole text to a temporary file in the target's folder, flushes it to disk, renames an
 * existing target to the backup path if one is given, then renames the temporary file over the
 * target. The target is untouched until those renames, so a failure while creating or writing
 * needs no restoring. The process id and a shared atomic counter in the temporary name keep
 * concurrent writers apart.
 */
#include "utils/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplace
{
namespace
{
std::atomic<unsigned> gCounter{0};

std::string folderOf(const std::string& path)
{
    // The slash stays on the folder so that a name can be appended directly: "levels/a.txt" gives
    // "levels/", and a bare "a.txt" gives an empty folder, which means the current directory.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reason(const std::string& what, int code)
{
    return what + ": " + std::strerror(code);
}

bool writeAll(int fd, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0)
    {
        // One call may take only part of the text, so the pointer and the remaining count advance
        // by what was written.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}
} // namespace

bool write(const std::string& path, const std::string& text, const std::string& backupPath, std::string& error)
{
    error.clear();
    if (path.empty() || path.back() == '/')
    {
        error = "no file name: " + path;
        return false;
    }

    // A hidden name of our own in the same folder (so that the rename stays on one file
    // system), made exclusively: nothing that already lies there is opened or followed.
    const std::string folder = folderOf(path);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = folder + "." + nameOf(path) + "." + std::to_string(::getpid()) + "." + std::to_string(gCounter++)
            + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try with the next counter value; another
        // error, such as a missing folder, ends the loop at once.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        error = reason("cannot create " + temp, errno);
        return false;
    }

    const bool written = writeAll(fd, text);
    // errno is copied after the step that failed, because the later close and unlink may overwrite
    // it.
    int code = errno;
    const bool synced = written && ::fsync(fd) == 0;
    if (written && !synced)
        code = errno;
    const bool closed = ::close(fd) == 0;
    if (written && synced && !closed)
        code = errno;
    if (!written || !synced || !closed)
    {
        ::unlink(temp.c_str());
        error = reason("cannot write " + temp, code);
        return false;
    }

    bool movedAside = false;
    if (!backupPath.empty())
    {
        struct stat status;
        // lstat sees a link itself, so even a dangling one is moved aside; when nothing is there,
        // no backup is made.
        if (::lstat(path.c_str(), &status) == 0)
        {
            if (std::rename(path.c_str(), backupPath.c_str()) != 0)
            {
                code = errno;
                ::unlink(temp.c_str());
                error = reason("cannot move " + path + " aside to " + backupPath, code);
                return false;
            }
            movedAside = true;
        }
    }

    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        code = errno;
        ::unlink(temp.c_str());
        if (movedAside)
            std::rename(backupPath.c_str(), path.c_str());
        error = reason("cannot put the new file in place of " + path, code);
        return false;
    }
    return true;
}
} // namespace FileReplace
