#include "core/utils/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvel::ecs::regularfile {

Opened open(const char* path, int64_t limit, bool larger, bool followLinks)
{
    Opened opened;
    struct stat status
    {
    };
    // Looked at before it is opened: no writer at a pipe's other end takes us for a reader.
    if ((followLinks ? ::stat(path, &status) : ::lstat(path, &status)) != 0) {
        const int error = errno;
        struct stat link
        {
        };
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
        opened.found = error == ELOOP    ? (followLinks ? Opened::Found::LoopingLink : Opened::Found::Link)
                       : error == ENOENT ? Opened::Found::Missing
                                         : Opened::Found::Unreadable;
        opened.error = error;
        return opened;
    }
    if (::fstat(fd, &status) != 0 || !judge(status)) {
        ::close(fd);
        if (opened.found == Opened::Found::Open)
            opened.found = Opened::Found::Unreadable;
        return opened;
    }
    opened.fd = fd;
    return opened;
}

std::optional<std::string> readSmall(const std::string& path, size_t limit)
{
    const Opened opened = open(path.c_str(), static_cast<int64_t>(limit));
    if (opened.found != Opened::Found::Open)
        return std::nullopt;
    std::string content;
    bool whole = true;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(opened.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        content.append(chunk, size_t(got));
        // A file that grew since it was looked at.
        if (content.size() > limit) {
            whole = false;
            break;
        }
    }
    ::close(opened.fd);
    return whole ? std::optional<std::string>(std::move(content)) : std::nullopt;
}

}  // namespace korvel::ecs::regularfile
