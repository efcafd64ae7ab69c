/*
 * Reads and builds D-Bus messages held in byte strings, with no input or output of its own. On the
 * reading side headerFrame works out the lengths from the fixed header; frame, parseHeader and
 * firstMessage build on it, and firstString needs the Header that parseHeader made from the same
 * message. WireReader checks each step against its bounds and keeps the byte order the first byte
 * names. On the writing side the calls and replies fill a Header, marshal a body where they have
 * one, and pass both to message, which writes little-endian.
 */
#include "system/relay/BusWire.h"

namespace korvel::ecs::buswire {

namespace {

enum FieldCode : uint8_t {
    PathField = 1,
    InterfaceField = 2,
    MemberField = 3,
    ErrorNameField = 4,
    ReplySerialField = 5,
    DestinationField = 6,
    SenderField = 7,
    SignatureField = 8,
};

constexpr size_t kFixedHeaderBytes = 16;

// Rounds up to a multiple of `to`, which must not be zero: 13 to 8 gives 20 / 8 * 8 = 16, and 16
// stays 16.
size_t alignedTo(size_t offset, size_t to)
{
    return (offset + to - 1) / to * to;
}

// Values at their alignment from the message's start, in the message's byte order.
class WireReader
{
public:
    // The bytes are viewed, not copied, so they must outlive the reader. `at` counts from the
    // message's start, since alignment does too.
    WireReader(std::string_view bytes, bool bigEndian, size_t at) : m_bytes(bytes), m_big(bigEndian), m_at(at) {}

    size_t at() const { return m_at; }

    // Padding is nul bytes.
    bool align(size_t to)
    {
        const size_t next = alignedTo(m_at, to);
        if (next > m_bytes.size())
            return false;
        for (size_t i = m_at; i < next; ++i) {
            if (m_bytes[i] != '\0')
                return false;
        }
        m_at = next;
        return true;
    }
    bool byte(uint8_t* value)
    {
        if (m_at >= m_bytes.size())
            return false;
        *value = uint8_t(m_bytes[m_at++]);
        return true;
    }
    bool number(size_t size, uint64_t* value)
    {
        // The align comes first: it leaves m_at no greater than the size, so the subtraction
        // cannot wrap.
        if (!align(size) || m_bytes.size() - m_at < size)
            return false;
        uint64_t read = 0;
        for (size_t i = 0; i < size; ++i) {
            // Picks the most significant byte first in either order. For a little-endian 2a 00 00
            // 00 the indexes run 3, 2, 1, 0, and the shifts end at 42.
            const uint64_t part = uint8_t(m_bytes[m_at + (m_big ? i : size - 1 - i)]);
            read = (read << 8) | part;
        }
        m_at += size;
        *value = read;
        return true;
    }
    bool u32(uint32_t* value)
    {
        uint64_t read = 0;
        if (!number(4, &read))
            return false;
        *value = uint32_t(read);
        return true;
    }
    // A string or an object path: its length, its bytes (no nul among them) and a nul.
    bool string(std::string* value)
    {
        uint32_t length = 0;
        // Equality fails too, because the closing nul needs a byte of its own: a string of length
        // 3 needs 4 bytes left.
        if (!u32(&length) || m_bytes.size() - m_at <= length)
            return false;
        return take(length, value);
    }
    bool signature(std::string* value)
    {
        uint8_t length = 0;
        // A signature's length is a single byte, so no alignment comes before it, unlike a
        // string's.
        if (!byte(&length) || m_bytes.size() - m_at <= length)
            return false;
        return take(length, value);
    }

private:
    bool take(size_t length, std::string* value)
    {
        const std::string_view text = m_bytes.substr(m_at, length);
        // Indexing at the nul is in range only because both callers have checked that more than
        // `length` bytes remain.
        if (m_bytes[m_at + length] != '\0' || text.find('\0') != std::string_view::npos)
            return false;
        value->assign(text);
        m_at += length + 1;
        return true;
    }

    std::string_view m_bytes;
    bool m_big;
    size_t m_at;
};

// Little-endian, aligned from the message's start.
class WireWriter
{
public:
    std::string& bytes() { return m_out; }

    void pad(size_t to) { m_out.resize(alignedTo(m_out.size(), to), '\0'); }
    void byte(uint8_t value) { m_out.push_back(char(value)); }
    void u32(uint32_t value)
    {
        pad(4);
        for (int i = 0; i < 4; ++i)
            m_out.push_back(char((value >> (8 * i)) & 0xff));
    }
    // Overwrites four bytes already written and does not grow the output, so `at + 3` must lie
    // inside it.
    void setU32(size_t at, uint32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            m_out[at + i] = char((value >> (8 * i)) & 0xff);
    }
    void string(const std::string& value)
    {
        u32(uint32_t(value.size()));
        m_out += value;
        m_out.push_back('\0');
    }
    void signature(const std::string& value)
    {
        byte(uint8_t(value.size()));
        m_out += value;
        m_out.push_back('\0');
    }
    // One header field: a struct of its code and a variant.
    void field(uint8_t code, const char* type)
    {
        // A header field is a struct, which D-Bus aligns to 8. Only the code and the variant's
        // signature are written here; the caller must write a value of that type next.
        pad(8);
        byte(code);
        signature(type);
    }

private:
    std::string m_out;
};

bool nameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

// Each check runs as soon as its bytes are there, so a stream that cannot be a message is refused
// before sixteen bytes have come. The two lengths are left untouched on Invalid and while the
// fixed header is incomplete.
Frame headerFrame(std::string_view bytes, size_t* headerLength, size_t* messageLength)
{
    if (bytes.empty())
        return Frame::Partial;
    if (bytes[0] != 'l' && bytes[0] != 'B')
        return Frame::Invalid;
    if (bytes.size() >= 4 && bytes[3] != 1)
        return Frame::Invalid;
    if (bytes.size() < kFixedHeaderBytes)
        return Frame::Partial;
    WireReader reader(bytes, bytes[0] == 'B', 4);
    uint32_t bodyLength = 0;
    uint32_t fieldsLength = 0;
    uint32_t serial = 0;
    // The results need no check: sixteen bytes are present, and the three numbers lie at 4, 8 and
    // 12, already aligned.
    reader.u32(&bodyLength);
    reader.u32(&serial);
    reader.u32(&fieldsLength);
    // The padding after the fields counts as header. With 61 bytes of fields, 16 + 61 = 77 is
    // rounded up to 80, and a body of 10 makes the whole message 90 bytes.
    const uint64_t header = alignedTo(kFixedHeaderBytes + uint64_t(fieldsLength), 8);
    const uint64_t whole = header + uint64_t(bodyLength);
    if (whole > kMaxMessageBytes)
        return Frame::Invalid;
    *headerLength = size_t(header);
    *messageLength = size_t(whole);
    // Partial here still comes with both lengths set, as the fixed header was enough to know them.
    return bytes.size() < header ? Frame::Partial : Frame::Whole;
}

Frame frame(std::string_view bytes, size_t* length)
{
    size_t header = 0;
    size_t whole = 0;
    const Frame found = headerFrame(bytes, &header, &whole);
    if (found != Frame::Whole)
        return found;
    if (bytes.size() < whole)
        return Frame::Partial;
    *length = whole;
    return Frame::Whole;
}

Frame firstMessage(std::string_view bytes, size_t* length, std::optional<Header>* header)
{
    const Frame found = frame(bytes, length);
    *header = found == Frame::Whole ? parseHeader(bytes) : std::nullopt;
    // Past Partial the header alone decides: it is empty both for bytes that are no message and
    // for a whole message whose header does not parse. In the second case `length` has been set
    // all the same.
    return found == Frame::Partial ? found : *header ? Frame::Whole : Frame::Invalid;
}

std::optional<Header> parseHeader(std::string_view message)
{
    size_t length = 0;
    size_t whole = 0;
    if (headerFrame(message, &length, &whole) != Frame::Whole)
        return std::nullopt;
    // Cutting to the header keeps a field with a false length from being read out of the body.
    message = message.substr(0, length);
    Header header;
    header.bigEndian = message[0] == 'B';
    header.type = uint8_t(message[1]);
    header.flags = uint8_t(message[2]);
    WireReader reader(message, header.bigEndian, 4);
    uint32_t fieldsLength = 0;
    reader.u32(&header.bodyLength);
    reader.u32(&header.serial);
    reader.u32(&fieldsLength);
    // D-Bus does not allow a serial of zero, and a type outside the four known ones is refused.
    if (header.serial == 0 || header.type < MethodCall || header.type > Signal)
        return std::nullopt;
    // Where the fields end, without the padding that follows them.
    const size_t end = kFixedHeaderBytes + fieldsLength;
    while (reader.at() < end) {
        uint8_t code = 0;
        std::string type;
        // The variant must hold a single one-letter type, so an array such as "as" is refused
        // here.
        if (!reader.align(8) || !reader.byte(&code) || !reader.signature(&type) || type.size() != 1)
            return std::nullopt;
        std::string text;
        uint64_t number = 0;
        bool read = false;
        // The type, not the code, decides how much is read, so that a field with an unknown code
        // is still stepped over and the next one is found.
        switch (type[0]) {
        case 's':
        case 'o': read = reader.string(&text); break;
        case 'g': read = reader.signature(&text); break;
        case 'y': {
            uint8_t value = 0;
            read = reader.byte(&value);
            number = value;
            break;
        }
        case 'n':
        case 'q': read = reader.number(2, &number); break;
        case 'b':
        case 'i':
        case 'u': read = reader.number(4, &number); break;
        case 'x':
        case 't':
        case 'd': read = reader.number(8, &number); break;
        default: return std::nullopt;
        }
        if (!read)
            return std::nullopt;
        // A known field must have its own type; unknown ones are skipped.
        const auto expect = [&](char wanted) { return type[0] == wanted; };
        // Missing fields keep their defaults, and a field that comes twice keeps its last value.
        switch (code) {
        case PathField:
            if (!expect('o'))
                return std::nullopt;
            header.path = text;
            break;
        case InterfaceField:
        case MemberField:
        case ErrorNameField:
        case DestinationField:
        case SenderField: {
            if (!expect('s'))
                return std::nullopt;
            std::string* into = code == InterfaceField     ? &header.interface
                                : code == MemberField      ? &header.member
                                : code == ErrorNameField   ? &header.errorName
                                : code == DestinationField ? &header.destination
                                                           : &header.sender;
            *into = text;
            break;
        }
        case ReplySerialField:
            if (!expect('u'))
                return std::nullopt;
            header.replySerial = uint32_t(number);
            break;
        case SignatureField:
            if (!expect('g'))
                return std::nullopt;
            header.signature = text;
            break;
        default: break;
        }
    }
    // The last value must end exactly where the fields do. With a fields length of 20 the end is
    // 36; a value running to 38 would still fit in the header padded to 40, and is caught only
    // here.
    if (reader.at() != end)
        return std::nullopt;
    header.bodyOffset = alignedTo(end, 8);
    return header;
}

std::optional<std::string> firstString(std::string_view message, const Header& header)
{
    // More values may follow the string. The size check makes sure the whole body has come, and
    // the cut below leaves out whatever follows this message.
    if (header.signature.empty() || header.signature[0] != 's' ||
        message.size() < header.bodyOffset + header.bodyLength)
        return std::nullopt;
    // The body's alignment counts from the message's start, which the body's 8-aligned offset keeps.
    WireReader reader(message.substr(0, header.bodyOffset + header.bodyLength), header.bigEndian, header.bodyOffset);
    std::string value;
    if (!reader.string(&value))
        return std::nullopt;
    return value;
}

// Of `fields` only the texts and the reply serial are used; its byte order, type, flags, serial
// and body length are ignored in favour of the arguments and the body itself.
std::string message(uint8_t type, uint8_t flags, uint32_t serial, const Header& fields, const std::string& body)
{
    WireWriter writer;
    writer.byte('l');
    writer.byte(type);
    writer.byte(flags);
    writer.byte(1);
    writer.u32(uint32_t(body.size()));
    writer.u32(serial);
    // Holds bytes 12 to 15 for the length of the fields, which is known only after they are
    // written.
    writer.u32(0);
    // An empty value leaves its field out altogether, so callers set only what their kind of
    // message needs.
    const auto text = [&writer](uint8_t code, const char* kind, const std::string& value) {
        if (value.empty())
            return;
        writer.field(code, kind);
        if (kind[0] == 'g')
            writer.signature(value);
        else
            writer.string(value);
    };
    text(PathField, "o", fields.path);
    text(InterfaceField, "s", fields.interface);
    text(MemberField, "s", fields.member);
    text(ErrorNameField, "s", fields.errorName);
    if (fields.replySerial) {
        writer.field(ReplySerialField, "u");
        writer.u32(*fields.replySerial);
    }
    text(DestinationField, "s", fields.destination);
    text(SenderField, "s", fields.sender);
    text(SignatureField, "g", fields.signature);
    // Must come before the padding, which the length does not count: at 77 bytes written it is 61,
    // and the body then starts at 80.
    writer.setU32(12, uint32_t(writer.bytes().size() - kFixedHeaderBytes));
    writer.pad(8);
    writer.bytes() += body;
    return writer.bytes();
}

// The text is marshalled in a writer of its own, starting at offset 0; this holds inside the
// message because the body begins on a multiple of 8.
std::string errorReply(uint32_t serial, uint32_t replySerial, const std::string& destination, const std::string& sender,
                       const std::string& errorName, const std::string& text)
{
    Header fields;
    fields.errorName = errorName;
    fields.replySerial = replySerial;
    fields.destination = destination;
    fields.sender = sender;
    fields.signature = "s";
    WireWriter body;
    body.string(text);
    return message(Error, kNoReplyExpected, serial, fields, body.bytes());
}

// The answer is little-endian whatever order `reply` came in. Its signature and body are replaced,
// and without a reply serial in it that field is left out.
std::string stringReply(const Header& reply, const std::string& value)
{
    Header fields;
    fields.replySerial = reply.replySerial;
    fields.destination = reply.destination;
    fields.sender = reply.sender;
    fields.signature = "s";
    WireWriter body;
    body.string(value);
    return message(MethodReturn, reply.flags, reply.serial, fields, body.bytes());
}

// The flags are zero because the answer is wanted: it carries the connection's unique name.
std::string helloCall(uint32_t serial)
{
    Header fields;
    fields.path = kBusPath;
    fields.interface = kBusName;
    fields.member = "Hello";
    fields.destination = kBusName;
    return message(MethodCall, 0, serial, fields, {});
}

// The name appears twice, as the destination and as the body's one string.
std::string helloReply(uint32_t serial, uint32_t replySerial, const std::string& uniqueName)
{
    Header fields;
    fields.replySerial = replySerial;
    fields.destination = uniqueName;
    fields.sender = kBusName;
    fields.signature = "s";
    WireWriter body;
    body.string(uniqueName);
    // A reply expects none.
    return message(MethodReturn, 1, serial, fields, body.bytes());
}

// Takes a colon, then at least two parts joined by dots, none of them empty. ":1.42" passes;
// ":142" has no dot, and ":1..2" has an empty part.
bool isUniqueName(std::string_view name)
{
    if (name.size() < 4 || name.size() > 255 || name[0] != ':')
        return false;
    bool dot = false;
    // Starting as if after a dot refuses a dot right behind the colon, as in ":.42".
    char last = '.';
    for (const char c : name.substr(1)) {
        if (c == '.') {
            if (last == '.')
                return false;
            dot = true;
        } else if (!nameCharacter(c)) {
            return false;
        }
        last = c;
    }
    return dot && last != '.';
}

bool isGuid(std::string_view guid)
{
    if (guid.size() != 32)
        return false;
    for (const char c : guid) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

std::string hexOf(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // The cast keeps a byte of 0x80 or more from being shifted as a negative char. The text
        // "1000" becomes "31303030".
        hex.push_back(kDigits[(uint8_t(c) >> 4) & 0xf]);
        hex.push_back(kDigits[uint8_t(c) & 0xf]);
    }
    return hex;
}

}  // namespace korvel::ecs::buswire
