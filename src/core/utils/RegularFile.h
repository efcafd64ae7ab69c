#pragma once
// The checks under every whole-file read of the process, without Qt, so that the bus relay's
// few small reads and the module's bounded reader (FileReader.h) are one: a file is opened only
// when it is a regular file within its bound, looked at before it is opened (a named pipe is never
// opened, so nothing waits on it) and again once open, without waiting.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::ecs::regularfile {

struct Opened
{
    enum class Found {
        Open,  // `fd` is open on a regular file of `size` bytes
        Missing,
        DanglingLink,
        LoopingLink,
        Link,  // a link, where none is followed
        NotRegular,  // `mode` says what it is
        TooLarge,  // `size` bytes, more than the bound
        Unreadable  // `error` says why
    };
    Found found = Found::Missing;
    int fd = -1;
    int64_t size = 0;
    mode_t mode = 0;
    int error = 0;
};

// Opens `path` to read, non-blocking, when it is a regular file of at most `limit` bytes; a
// larger one is opened too when `larger` is true (its beginning is read). Unless `followLinks`,
// a link at `path` is refused, and the entry opened is the one looked at (O_NOFOLLOW, then fstat),
// so that no link put there in between is followed. The caller closes `fd`.
Opened open(const char* path, int64_t limit, bool larger = false, bool followLinks = true);

// `path` whole into `content` when it is a regular file of at most `limit` bytes (opened as above,
// links followed): `found` is Open once every byte is read; one that grew past `limit` as it was
// read is TooLarge, a failed read Unreadable. `fd` is closed.
Opened readWhole(const char* path, int64_t limit, std::string& content);

// What was found, for a message: "no such file", "a named pipe", "larger than 1024 bytes", ...
std::string describe(const Opened& opened, int64_t limit);

// A small regular file whole; nothing when it is missing, no regular file, larger than `limit`
// or cannot be read.
std::optional<std::string> readSmall(const std::string& path, size_t limit);

}  // namespace korvel::ecs::regularfile
