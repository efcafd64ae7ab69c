#pragma once
// The D-Bus wire as the bus relay needs it: where a message ends (from its fixed header), the
// header fields of the few messages it reads (the daemon's answer to Hello, the local peer's
// Hello), the messages it writes itself, and the checks of what it copies from the daemon into
// them. Plain C++: the relay's thread runs no Qt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::ecs::buswire {

enum MessageType : uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };
// The flag of a call whose sender waits for no answer.
constexpr uint8_t kNoReplyExpected = 0x1;

// The longest message the protocol allows.
constexpr size_t kMaxMessageBytes = size_t(128) * 1024 * 1024;

const std::string kBusName = "org.freedesktop.DBus";
const std::string kBusPath = "/org/freedesktop/DBus";

struct Header
{
    bool bigEndian = false;
    uint8_t type = 0;
    uint8_t flags = 0;
    uint32_t serial = 0;
    uint32_t bodyLength = 0;
    // Where the body begins, from the start of the message.
    size_t bodyOffset = 0;
    std::string path;
    std::string interface;
    std::string member;
    std::string errorName;
    std::string destination;
    std::string sender;
    std::string signature;
    std::optional<uint32_t> replySerial;
};

enum class Frame { Partial, Whole, Invalid };

// Whether `bytes` begin with a whole message (its length in `length`), only part of one, or
// something no message begins with.
Frame frame(std::string_view bytes, size_t* length);
// The same for the message's header alone: Whole once the header is there (its length, padding
// included, in `headerLength`), whatever of the body has come; the whole message's length in
// `messageLength`.
Frame headerFrame(std::string_view bytes, size_t* headerLength, size_t* messageLength);

// The first message of `bytes` once it has come whole: Whole with its header and length, Partial
// while more is to come, Invalid (no header) for one that is broken or whose header does not parse.
Frame firstMessage(std::string_view bytes, size_t* length, std::optional<Header>* header);

// The header of a message whose header has come whole (the body need not have); nothing when it
// is malformed or has a field of a type the header never carries.
std::optional<Header> parseHeader(std::string_view message);

// The body's first value when the body begins with a string ("s…").
std::optional<std::string> firstString(std::string_view message, const Header& header);

// Hello to the bus, little-endian.
std::string helloCall(uint32_t serial);
// The bus's answer to a Hello of `replySerial`: the unique name, from the bus to that name.
std::string helloReply(uint32_t serial, uint32_t replySerial, const std::string& uniqueName);
// Any message, little-endian (`body` already marshalled, 8-aligned from its start).
std::string message(uint8_t type, uint8_t flags, uint32_t serial, const Header& fields, const std::string& body);
// An error answering the call of `replySerial`, to `destination` from `sender`, with a text.
std::string errorReply(uint32_t serial, uint32_t replySerial, const std::string& destination, const std::string& sender,
                       const std::string& errorName, const std::string& text);
// A method return like `reply` (its serial, flags, reply serial, destination and sender) whose
// body is the one string `value`.
std::string stringReply(const Header& reply, const std::string& value);

// ":1.42": what a bus gives a connection as its name.
bool isUniqueName(std::string_view name);
// The server's guid of the authentication's OK: 32 hexadecimal digits.
bool isGuid(std::string_view guid);
// Lower-case hexadecimal of each byte, as the authentication spells the user id.
std::string hexOf(std::string_view bytes);

}  // namespace korvel::ecs::buswire
