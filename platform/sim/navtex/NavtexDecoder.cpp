/*
 * Turns NAVTEX receiver text into numbered messages and finds date-time groups and positions in
 * such text. Decoding runs in two passes: the first splits the input into lines and collects
 * cleaned text between a header and "NNNN", the second numbers the results and fills in time,
 * frequency and unread mark. Damaged input raises no error; it shows in the result's counters and
 * in the header's valid flag. The file variant adds size limits and then hands over to the same
 * decoder.
 */
#include "navtex/NavtexDecoder.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace sim::navtex {

namespace {

bool isContinuation(unsigned char byte)
{
    // The byte has the form 10xxxxxx, which UTF-8 uses just for the second and later bytes of a
    // character.
    return (byte & 0xC0u) == 0x80u;
}

// The length of the valid UTF-8 sequence at `at`, 0 when the byte starts none.
std::size_t utf8Length(const std::string& s, std::size_t at)
{
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80u)
        return 1;
    std::size_t length = 0;
    // `code` gathers the payload bits, and `least` is the smallest code point that needs this
    // length. A result below it was written longer than necessary.
    uint32_t code = 0;
    uint32_t least = 0;
    if ((b0 & 0xE0u) == 0xC0u) {
        length = 2, code = b0 & 0x1Fu, least = 0x80;
    } else if ((b0 & 0xF0u) == 0xE0u) {
        length = 3, code = b0 & 0x0Fu, least = 0x800;
    } else if ((b0 & 0xF8u) == 0xF0u) {
        length = 4, code = b0 & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if (!isContinuation(b))
            return 0;
        // Six payload bits per byte: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9. C1 81 would give
        // 0x41, which is below 0x80 and is refused after the loop.
        code = (code << 6) | (b & 0x3Fu);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no text.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// One line as text: invalid UTF-8 bytes and control characters (but tabs) become the error mark.
// Adds the line's characters and marks to the counts.
std::string cleanLine(const std::string& raw, std::size_t& characters, std::size_t& marks)
{
    std::string line;
    line.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        const std::size_t length = utf8Length(raw, i);
        const auto b = static_cast<unsigned char>(raw[i]);
        if (length == 0 || (length == 1 && ((b < 0x20u && b != '\t') || b == 0x7Fu))) {
            line += kErrorMark;
            // Skipping one byte, not a whole sequence, lets decoding pick up again at the next
            // valid character. Two bad bytes in a row therefore give two marks.
            ++i;
        } else {
            line.append(raw, i, length);
            i += length;
        }
        ++characters;
        // Looks at the output, so an asterisk the receiver printed itself counts the same as one
        // put in above.
        if (line.back() == kErrorMark)
            ++marks;
    }
    return line;
}

std::string trimmedRight(std::string line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

bool startsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// "ZCZC B1B2B3B4" and nothing after it but blanks; the code, or empty when the header is bad.
std::string headerCode(const std::string& line)
{
    // Nine characters are "ZCZC", a blank and the four of the code: "ZCZC AB12" gives "AB12". The
    // length test comes first because the indexing below relies on it.
    if (line.size() != 9 || line[4] != ' ')
        return {};
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!upper(line[5]) || !upper(line[6]) || !digit(line[7]) || !digit(line[8]))
        return {};
    return line.substr(5);
}

// A message being collected, with the counts that decide at its end whether it is valid.
struct Pending
{
    korvel::NavtexMessage message;
    std::string text;
    std::size_t characters = 0;
    std::size_t marks = 0;
    bool full = false;  // cut at kMaxTextBytes

    // Cleans a line and appends it, keeping the text within kMaxTextBytes. Once the text is full,
    // later lines are dropped. Blank lines before the first text vanish, because the separator is
    // added just when there is text already.
    void addLine(const std::string& raw)
    {
        if (full)
            return;
        std::size_t characters = 0;
        std::size_t marks = 0;
        std::string line = cleanLine(trimmedRight(raw), characters, marks);
        const std::size_t separator = text.empty() ? 0 : 1;
        if (text.size() + separator + line.size() > kMaxTextBytes) {
            full = true;
            if (text.size() + separator >= kMaxTextBytes)
                return;
            std::size_t keep = kMaxTextBytes - text.size() - separator;
            // A cut inside a multi-byte character would leave invalid UTF-8, so the cut moves back
            // to where that character starts. `keep` is below the line's size here, which makes
            // the index valid.
            while (keep > 0 && isContinuation(static_cast<unsigned char>(line[keep])))
                --keep;
            line.resize(keep);
            // The counts from cleanLine cover the uncut line, so they are taken again for the part
            // that stays. Bytes that continue a character do not count as characters.
            characters = 0;
            marks = 0;
            for (unsigned char c : line) {
                characters += isContinuation(c) ? 0 : 1;
                marks += c == static_cast<unsigned char>(kErrorMark) ? 1 : 0;
            }
        }
        if (separator)
            text += '\n';
        text += line;
        // The line break counts as a character too, so it weighs in the error rate.
        this->characters += characters + separator;
        this->marks += marks;
    }
};

}  // namespace

bool dateTimeGroup(const std::string& text, int64_t& time)
{
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Digits directly before or after the group rule it out, so it is not picked out of a longer
    // number. "101530 UTC FEB 24" reads as 10 February 2024, 15:30.
    thread_local const QRegularExpression group(
        QStringLiteral("(?<![0-9])([0-9]{2})([0-9]{2})([0-9]{2}) UTC ([A-Z]{3}) ([0-9]{2})(?![0-9])"));
    auto it = group.globalMatch(QString::fromUtf8(text.data(), int(text.size())));
    while (it.hasNext()) {
        const auto m = it.next();
        const auto month = std::find_if(std::begin(kMonths), std::end(kMonths),
                                        [&](const char* name) { return m.captured(4) == QLatin1String(name); });
        if (month == std::end(kMonths))
            continue;
        const QDate date(2000 + m.captured(5).toInt(), int(month - std::begin(kMonths)) + 1, m.captured(1).toInt());
        const QTime clock(m.captured(2).toInt(), m.captured(3).toInt());
        // A group that looks right but names no real date, such as 31 February, is passed over and
        // the search goes on. `time` stays untouched until a group holds.
        if (!date.isValid() || !clock.isValid())
            continue;
        time = QDateTime(date, clock, Qt::UTC).toSecsSinceEpoch();
        return true;
    }
    return false;
}

DecodeResult decode(const std::string& input, const DecodeOptions& options)
{
    DecodeResult result;
    std::vector<Pending> done;
    Pending current;
    bool inMessage = false;

    // Closes the current message and makes room for the next. `cut` means that no "NNNN" was seen.
    // At 100 characters, 4 marks still leave the message valid and 5 do not; an empty text passes
    // the rate test.
    const auto finish = [&](bool cut) {
        if (cut)
            ++result.cutMessages;
        if (current.full)
            ++result.longMessages;
        current.message.header.valid = !cut && !current.full && current.marks * 100 <= current.characters * 4;
        done.push_back(std::move(current));
        // A moved-from object has no promised content, so the next message starts from a fresh
        // one.
        current = Pending();
        inMessage = false;
    };

    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = trimmedRight(input.substr(start, end - start));
        // CR LF, a lone CR and a lone LF each end one line.
        start = end + ((end + 1 < input.size() && input[end] == '\r' && input[end + 1] == '\n') ? 2 : 1);

        if (startsWith(line, "ZCZC")) {
            // Even a header with a bad code ends the open message. The lines after such a header
            // belong to no message until a good header comes.
            if (inMessage)
                finish(true);
            const std::string code = headerCode(line);
            if (code.empty()) {
                ++result.skippedHeaders;
                continue;
            }
            current.message.header.code = code;
            inMessage = true;
        } else if (inMessage && line == "NNNN") {
            finish(false);
        } else if (inMessage) {
            current.addLine(line);
        }
    }
    if (inMessage)
        finish(true);

    // Numbers follow the order of the input, and cut or invalid messages take one as well.
    int number = options.firstNumber;
    for (Pending& pending : done) {
        while (!pending.text.empty() && pending.text.back() == '\n')
            pending.text.pop_back();
        auto& header = pending.message.header;
        header.number = number++;
        header.frequency = options.frequency;
        header.unread = true;
        if (!dateTimeGroup(pending.text, header.time))
            header.time = options.loadTime;
        // The text moves out last, since the search for the date-time group still reads it.
        pending.message.text = std::move(pending.text);
        result.messages.push_back(std::move(pending.message));
    }
    return result;
}

bool decodeFile(const QString& path, const DecodeOptions& options, DecodeResult& result, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.size() > qint64(kMaxInputBytes)) {
        if (error)
            *error = QStringLiteral("larger than %1 bytes").arg(kMaxInputBytes);
        return false;
    }
    const QByteArray bytes = file.read(qint64(kMaxInputBytes) + 1);
    // The file may have grown since its size was checked. Asking for one byte beyond the limit
    // makes that visible without reading the rest.
    if (bytes.size() > int(kMaxInputBytes)) {
        if (error)
            *error = QStringLiteral("larger than %1 bytes").arg(kMaxInputBytes);
        return false;
    }
    result = decode(bytes.toStdString(), options);
    return true;
}

std::vector<QGeoCoordinate> findPositions(const std::string& textUtf8)
{
    // Letters, digits, a dot or a hyphen right before the latitude rule a match out, so the tail
    // of a longer number is not taken for a position.
    thread_local const QRegularExpression position(
        QStringLiteral("(?<![A-Za-z0-9.\\-])([0-9]{2})-?([0-9]{2}(?:\\.[0-9]+)?)([NS])(?:[ \\t]+|[ \\t]*,[ \\t]*)"
                       "([0-9]{3})-?([0-9]{2}(?:\\.[0-9]+)?)([EW])(?![A-Za-z0-9])"));
    std::vector<QGeoCoordinate> found;
    auto it = position.globalMatch(QString::fromUtf8(textUtf8.data(), int(textUtf8.size())));
    while (it.hasNext()) {
        const auto m = it.next();
        const double latMinutes = m.captured(2).toDouble();
        const double lonMinutes = m.captured(5).toDouble();
        if (latMinutes >= 60 || lonMinutes >= 60)
            continue;
        // "54-30.0N 010-15.0E" gives 54 + 30/60 = 54.5 and 10 + 15/60 = 10.25. The range is tested
        // on the sum, so 90-00 passes and 90-01 does not.
        double lat = m.captured(1).toDouble() + latMinutes / 60.0;
        double lon = m.captured(4).toDouble() + lonMinutes / 60.0;
        if (lat > 90 || lon > 180)
            continue;
        if (m.captured(3) == QLatin1String("S"))
            lat = -lat;
        if (m.captured(6) == QLatin1String("W"))
            lon = -lon;
        found.emplace_back(lat, lon);
    }
    return found;
}

}  // namespace sim::navtex
