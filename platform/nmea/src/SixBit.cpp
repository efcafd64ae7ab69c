/*
 * Packs numbers and text into a string of bits, highest bit first, and turns that string into
 * printable payload characters and back. Text passes through textToSixBit() into six-bit codes,
 * while armour() and dearmour() are a separate mapping for whole payloads. Payload characters
 * carry six bits apiece, so the count of fill bits has to travel with the payload for the exact
 * length to come back.
 */
#include "ulvaric/nmea/SixBit.h"

namespace ulvaric::nmea {

int textToSixBit(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c >= '@' && c <= '_')
        return c - '@';
    if (c >= ' ' && c <= '?')
        return c;
    return -1;
}

char sixBitToText(uint8_t code)
{
    code &= 0x3f;
    return static_cast<char>(code < 32 ? code + '@' : code);
}

// Values up to 39 map to '0'..'W' and higher ones skip eight characters: 39 gives 'W', 40 gives
// '`' and 63 gives 'w'.
char armour(uint8_t value)
{
    value &= 0x3f;
    return static_cast<char>(value + 48 + (value > 39 ? 8 : 0));
}

int dearmour(char c)
{
    if (c < '0' || c > 'w' || (c > 'W' && c < '`'))
        return -1;
    int value = c - 48;
    if (value > 39)
        value -= 8;
    return value;
}

void Bits::append(uint32_t value, unsigned width)
{
    for (unsigned i = width; i-- > 0;)
        m_bits.push_back((value >> i) & 1u);
}

size_t textCharacterLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4;
    // A sequence cut short, or bytes that are no continuation, end the character early.
    size_t taken = 1;
    while (taken < length && at + taken < text.size() && (static_cast<unsigned char>(text[at + taken]) & 0xc0) == 0x80)
        ++taken;
    return taken;
}

size_t Bits::appendText(std::string_view text)
{
    size_t replaced = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = textCharacterLength(text, at);
        // A character of several bytes has no code, so it becomes one '?' and not one per byte.
        int code = length == 1 ? textToSixBit(text[at]) : -1;
        if (code < 0) {
            code = '?';
            ++replaced;
        }
        append(static_cast<uint32_t>(code), 6);
        at += length;
    }
    return replaced;
}

uint32_t Bits::read(size_t offset, unsigned width) const
{
    uint32_t value = 0;
    // Bits past the end read as zero, which is how armoured() pads its last group.
    for (unsigned i = 0; i < width; ++i)
        value = (value << 1) | (offset + i < m_bits.size() && m_bits[offset + i] ? 1u : 0u);
    return value;
}

std::string Bits::readText(size_t offset, size_t count) const
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += sixBitToText(static_cast<uint8_t>(read(offset + 6 * i, 6)));
    return text;
}

std::string Bits::armoured(unsigned& fillBits) const
{
    // With 8 bits, 8 % 6 leaves 2, so 4 fill bits make 12 bits or two characters; a multiple of
    // six needs none.
    fillBits = static_cast<unsigned>((6 - m_bits.size() % 6) % 6);
    std::string out;
    out.reserve((m_bits.size() + fillBits) / 6);
    for (size_t offset = 0; offset < m_bits.size(); offset += 6)
        out += armour(static_cast<uint8_t>(read(offset, 6)));
    return out;
}

bool Bits::fromArmoured(std::string_view payload, unsigned fillBits, Bits& out)
{
    out.m_bits.clear();
    out.m_bits.reserve(payload.size() * 6);
    for (char c : payload) {
        const int value = dearmour(c);
        if (value < 0)
            return false;
        out.append(static_cast<uint32_t>(value), 6);
    }
    // Fill is always less than one character. On failure out keeps what was decoded so far.
    if (fillBits > 5 || fillBits > out.m_bits.size())
        return false;
    out.m_bits.resize(out.m_bits.size() - fillBits);
    return true;
}

}  // namespace ulvaric::nmea
