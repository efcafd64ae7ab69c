#pragma once
// AIS six-bit codes: the text alphabet (ITU-R M.1371 six-bit ASCII) and the armouring of a bit
// payload into the characters of an encapsulated sentence (IEC 61162-1).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ulvaric::nmea {

// Text character to its six-bit code: '@'..'_' are 0..31, ' '..'?' are 32..63, lower case is
// folded to upper case; -1 for a character outside the set.
int textToSixBit(char c);
// Six-bit code (0..63) to its text character.
char sixBitToText(uint8_t code);
// Bytes of the UTF-8 character that starts at `at`: a text's character outside the set is one
// '?', however many bytes it takes. A byte that starts no character counts as one.
size_t textCharacterLength(std::string_view text, size_t at);

// Six-bit value (0..63) to its armoured payload character, and back (-1 for a character that is
// no payload character).
char armour(uint8_t value);
int dearmour(char c);

// A bit string, most significant bit first, as AIS messages are laid out.
class Bits
{
public:
    void append(uint32_t value, unsigned width);
    // Each character (UTF-8) as its six-bit code; characters outside the set become '?'.
    // Returns how many were replaced.
    size_t appendText(std::string_view text);
    size_t size() const { return m_bits.size(); }
    uint32_t read(size_t offset, unsigned width) const;
    // Text of `count` six-bit characters from `offset`.
    std::string readText(size_t offset, size_t count) const;

    // The armoured payload; `fillBits` gets the zero bits added to reach a six-bit boundary.
    std::string armoured(unsigned& fillBits) const;
    // The bits of an armoured payload less its fill bits; false on a bad character.
    static bool fromArmoured(std::string_view payload, unsigned fillBits, Bits& out);

private:
    std::vector<bool> m_bits;
};

}  // namespace ulvaric::nmea
