#pragma once
// Where a bus is: the sockets of a D-Bus address, and the relay's own endpoints (abstract sockets
// of unguessable names). Plain C++, no Qt.
#include <sys/socket.h>
#include <sys/un.h>

#include <string>
#include <vector>

namespace korvel::ecs {

// One socket of a bus address.
struct BusSocket
{
    bool abstract = false;
    std::string name;
};

// The sockets of a D-Bus address ("unix:path=…" and "unix:abstract=…", ";" between several),
// in order; their other keys (guid=…) are skipped. Another transport, or a unix address with
// neither, is refused with the reason in `why`; false when no socket is left.
bool parseBusAddress(const std::string& address, std::vector<BusSocket>* sockets, std::string* why);

namespace busaddress {

// The kernel's address of `socket`, and its length.
socklen_t socketAddress(const BusSocket& socket, sockaddr_un* address);
// A name nobody can guess: "<prefix>" and 32 hexadecimal digits of the kernel's randomness.
std::string randomName(const std::string& prefix);
// An abstract socket of a new unguessable name, listening (non-blocking) with room for `backlog`
// waiting connections; -1 with the reason in `why`. Its D-Bus address in `address`.
int listenAbstract(int backlog, std::string* address, std::string* why);
// What a line of the other side says, fit for a reason: printable, and short.
std::string shownLine(const std::string& line);

}  // namespace busaddress

}  // namespace korvel::ecs
