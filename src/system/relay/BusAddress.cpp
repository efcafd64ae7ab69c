/*
 * Turns D-Bus addresses into socket names, socket names into kernel addresses, and opens listening
 * abstract sockets. `parseBusAddress` splits the text into entries and their keys, undoes the
 * escapes and refuses names that are too long, so `socketAddress` can copy a parsed name without
 * checking its size. `listenAbstract` takes a name from `randomName`, binds it through
 * `socketAddress` and hands back an address that `parseBusAddress` can read.
 */
#include "system/relay/BusAddress.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

#include "system/relay/BusWire.h"

namespace korvel::ecs {

namespace {

int addressHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value of a D-Bus address, its %XX escapes undone.
std::optional<std::string> unescapedValue(const std::string& value)
{
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            plain.push_back(value[i]);
            continue;
        }
        // An escape cut short is refused before its digits are read: in "%4", i + 2 equals the
        // size.
        if (i + 2 >= value.size() || addressHexValue(value[i + 1]) < 0 || addressHexValue(value[i + 2]) < 0)
            return std::nullopt;
        // "%2f" gives 2 * 16 + 15 = 47, the character "/".
        plain.push_back(char(addressHexValue(value[i + 1]) * 16 + addressHexValue(value[i + 2])));
        i += 2;
    }
    return plain;
}

// Empty parts are kept, so "a;;b" gives "a", "" and "b", and an empty text gives one empty part;
// callers skip these themselves.
std::vector<std::string> splitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

}  // namespace

bool parseBusAddress(const std::string& address, std::vector<BusSocket>* sockets, std::string* why)
{
    using busaddress::shownLine;
    sockets->clear();
    std::vector<std::string> refused;
    for (const std::string& entry : splitOn(address, ';')) {
        if (entry.empty())
            continue;
        const size_t colon = entry.find(':');
        // With no colon, `substr` takes the whole entry, which then appears in the reason.
        const std::string transport = entry.substr(0, colon);
        if (colon == std::string::npos || transport != "unix") {
            refused.push_back("the transport \"" + shownLine(transport) + "\" is not supported");
            continue;
        }
        std::optional<BusSocket> found;
        bool broken = false;
        for (const std::string& pair : splitOn(entry.substr(colon + 1), ',')) {
            const size_t equals = pair.find('=');
            if (equals == std::string::npos) {
                broken = !pair.empty();
                continue;
            }
            const std::string key = pair.substr(0, equals);
            if (key != "path" && key != "abstract")
                continue;
            const std::optional<std::string> value = unescapedValue(pair.substr(equals + 1));
            // An escape such as %00 can bring in a nul, which would end a path early for the
            // kernel.
            if (!value || value->empty() || value->find('\0') != std::string::npos) {
                broken = true;
                continue;
            }
            found = BusSocket{key == "abstract", *value};
        }
        if (broken || !found) {
            refused.push_back("\"" + shownLine(entry) + "\" names no socket");
            continue;
        }
        // The name and, for a path, its nul must fit the socket address.
        if (found->name.size() + 1 > sizeof(sockaddr_un::sun_path)) {
            refused.push_back("the socket name of \"" + shownLine(entry) + "\" is too long");
            continue;
        }
        sockets->push_back(*found);
    }
    // One usable socket is enough: the reasons for refused entries are then dropped and `why` is
    // left untouched.
    if (!sockets->empty())
        return true;
    if (why) {
        std::string text = refused.empty() ? std::string("the address is empty") : std::string();
        for (const std::string& reason : refused)
            text += (text.empty() ? "" : "; ") + reason;
        *why = text;
    }
    return false;
}

namespace busaddress {

// The name must leave one byte of `sun_path` free, for the leading nul of an abstract name or the
// closing nul of a path; nothing here checks it. Both nuls come from the zeroed structure.
socklen_t socketAddress(const BusSocket& socket, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    const size_t offset = socket.abstract ? 1 : 0;
    std::memcpy(address->sun_path + offset, socket.name.data(), socket.name.size());
    // The length must be exact, since each byte it covers belongs to an abstract name. With
    // `sun_path` at offset 2, the abstract name "abc" gives 2 + 1 + 3 = 6, and the path "/bus"
    // gives 2 + 4 + 1 = 7.
    return socklen_t(offsetof(sockaddr_un, sun_path) + offset + socket.name.size() + (socket.abstract ? 0 : 1));
}

std::string randomName(const std::string& prefix)
{
    unsigned char random[16] = {};
    // GRND_NONBLOCK makes the call fail at once, not wait, while the kernel's randomness is not
    // ready yet; /dev/urandom is read instead.
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        const int source = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (source >= 0) {
            [[maybe_unused]] const ssize_t read = ::read(source, random, sizeof random);
            ::close(source);
        }
    }
    return prefix + buswire::hexOf(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
}

// The caller owns the returned descriptor and closes it. `why` may be null, `address` may not, and
// `address` is written only on success. The name needs no escapes in the address, being letters,
// digits and hyphens, and its 14 + 32 = 46 characters fit `sun_path`.
int listenAbstract(int backlog, std::string* address, std::string* why)
{
    const std::string name = randomName("ecs-bus-relay-");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un endpoint;
    const socklen_t length = socketAddress({true, name}, &endpoint);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&endpoint), length) != 0 ||
        ::listen(listener, backlog) != 0) {
        // The reason is taken before `close`, which may change `errno`.
        if (why)
            *why = std::string("no local endpoint: ") + std::strerror(errno);
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    *address = "unix:abstract=" + name;
    return listener;
}

std::string shownLine(const std::string& line)
{
    std::string shown;
    for (const char c : line.substr(0, 80))
        shown.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    return shown;
}

}  // namespace busaddress

}  // namespace korvel::ecs
