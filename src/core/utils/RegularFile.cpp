/*
 * Opens a file only if it is a regular one within a size limit, and reads it whole or not at all.
 * open() checks the name first and the descriptor again afterwards, since the entry may change in
 * between. readWhole() builds on it and counts the bytes as they arrive, and readSmall() reduces
 * the outcome to content or nothing. describe() words the outcome that an Opened carries.
 */
#include "core/utils/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::ecs::regularfile {

Opened open(const char* path, int64_t limit, bool larger, bool followLinks)
{
    Opened opened;
    struct stat status
    {
    };
    // Looked at before it is opened: no writer at a pipe's other end takes us for a reader.
    if ((followLinks ? ::stat(path, &status) : ::lstat(path, &status)) != 0) {
        // Kept at once, because the lstat below may overwrite errno.
        const int error = errno;
        struct stat link
        {
        };
        // A followed link whose target is gone gives ENOENT just as an absent name does; lstat
        // still finds the link itself and tells the two apart.
        if (error == ENOENT && ::lstat(path, &link) == 0)
            opened.found = Opened::Found::DanglingLink;
        else if (error == ENOENT || error == ENOTDIR)
            opened.found = Opened::Found::Missing;
        else if (error == ELOOP)
            opened.found = Opened::Found::LoopingLink;
        else {
            opened.found = Opened::Found::Unreadable;
            opened.error = error;
        }
        return opened;
    }
    // Used on the name and again on the descriptor, so mode and size describe the entry last
    // looked at. The limit is inclusive: with 100, a file of 100 bytes passes and one of 101 is
    // TooLarge, unless `larger` is set.
    const auto judge = [&](const struct stat& s) {
        opened.mode = s.st_mode;
        opened.size = s.st_size;
        if (!S_ISREG(s.st_mode))
            opened.found = Opened::Found::NotRegular;
        else if (s.st_size > limit && !larger)
            opened.found = Opened::Found::TooLarge;
        else
            opened.found = Opened::Found::Open;
        return opened.found == Opened::Found::Open;
    };
    // Comes before judge(), which would report the link as NotRegular.
    if (!followLinks && S_ISLNK(status.st_mode)) {
        opened.found = Opened::Found::Link;
        return opened;
    }
    if (!judge(status))
        return opened;
    // Non-blocking, in case a pipe took its place since.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW, ELOOP can mean that a link took the name after the lstat above.
        opened.found = error == ELOOP    ? (followLinks ? Opened::Found::LoopingLink : Opened::Found::Link)
                       : error == ENOENT ? Opened::Found::Missing
                                         : Opened::Found::Unreadable;
        opened.error = error;
        return opened;
    }
    if (::fstat(fd, &status) != 0) {
        opened.found = Opened::Found::Unreadable;
        opened.error = errno;
        ::close(fd);
        return opened;
    }
    // The descriptor can no longer be swapped, so this second verdict is the one that holds.
    if (!judge(status)) {
        ::close(fd);
        return opened;
    }
    // From here the caller owns the descriptor and closes it.
    opened.fd = fd;
    return opened;
}

Opened readWhole(const char* path, int64_t limit, std::string& content)
{
    Opened opened = open(path, limit);
    content.clear();
    if (opened.found != Opened::Found::Open)
        return opened;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(opened.fd, chunk, sizeof chunk);
        // A signal came before any data; nothing is lost by reading again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            opened.found = Opened::Found::Unreadable;
            opened.error = errno;
            break;
        }
        if (got == 0)
            break;
        content.append(chunk, size_t(got));
        // A file that grew since it was looked at.
        if (int64_t(content.size()) > limit) {
            // With a limit of 5000 and a file grown to 9000, the second chunk brings the content
            // to 8192 and reading stops; size then holds those 8192 bytes, not the file's full
            // length.
            opened.found = Opened::Found::TooLarge;
            opened.size = int64_t(content.size());
            break;
        }
    }
    ::close(opened.fd);
    // Already closed, so the result must not carry a descriptor that a caller could close again.
    opened.fd = -1;
    // A failure halfway leaves no partial content behind.
    if (opened.found != Opened::Found::Open)
        content.clear();
    return opened;
}

std::string describe(const Opened& opened, int64_t limit)
{
    using Found = Opened::Found;
    switch (opened.found) {
    case Found::Open: return "a regular file";
    case Found::Missing: return "no such file";
    case Found::DanglingLink: return "a link to nothing";
    case Found::LoopingLink: return "a looping link";
    case Found::Link: return "a link";
    case Found::TooLarge: return "larger than " + std::to_string(limit) + " bytes";
    case Found::Unreadable: return std::strerror(opened.error);
    // Only this outcome goes on to the mode checks below.
    case Found::NotRegular: break;
    }
    if (S_ISDIR(opened.mode))
        return "a directory";
    if (S_ISFIFO(opened.mode))
        return "a named pipe";
    if (S_ISCHR(opened.mode) || S_ISBLK(opened.mode))
        return "a device";
    if (S_ISSOCK(opened.mode))
        return "a socket";
    return "no regular file";
}

std::optional<std::string> readSmall(const std::string& path, size_t limit)
{
    std::string content;
    // An empty file gives an empty string, not nullopt; the reason for a failure is dropped here.
    if (readWhole(path.c_str(), static_cast<int64_t>(limit), content).found != Opened::Found::Open)
        return std::nullopt;
    return content;
}

}  // namespace korvel::ecs::regularfile
