/*
 * Drains a socket into a string and a string into a socket without blocking, looping until the
 * socket has nothing more, takes nothing more or the limit is reached; the bool result tells a
 * live connection from an ended one.
 */
#include "system/relay/RelaySocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvel::ecs::relay {

namespace {

constexpr size_t kSocketReadBytes = 64 * 1024;

}  // namespace

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // At -1 a second call closes nothing, not even a descriptor that reused the number.
    fd = -1;
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

bool readInto(int fd, std::string& into, size_t room)
{
    char chunk[kSocketReadBytes];
    while (room > 0) {
        const ssize_t got = ::recv(fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
        if (got > 0) {
            into.append(chunk, size_t(got));
            room -= size_t(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // An empty socket is still open; a recv of 0 is the other side's close. Bytes read before
        // it stay in `into`.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

bool sendFrom(int fd, std::string& from, bool* moved)
{
    while (!from.empty() && fd >= 0) {
        const ssize_t sent = ::send(fd, from.data(), from.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            from.erase(0, size_t(sent));
            if (moved)
                *moved = true;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
    return true;
}

}  // namespace korvel::ecs::relay
