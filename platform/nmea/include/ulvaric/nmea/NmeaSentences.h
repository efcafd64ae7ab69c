#pragma once
// Outbound IEC 61162-1 sentences: construct, fill, serialize. Each serialised sentence starts
// with its address (the start character and the talker, e.g. "$EI"), carries its checksum and
// ends with "\r\n". Text fields are sent as printable ASCII: a reserved character (, * $ ! \ ^ ~),
// a control or a non-ASCII byte is sent as "^" and its two hex digits. An address that is not
// "$" or "!" followed by two letters or digits gives an empty serialisation.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ulvaric::nmea::data {

class NmeaSentence
{
public:
    virtual ~NmeaSentence() = default;

    void setAddress(const std::string& address) { m_address = address; }
    const std::string& address() const { return m_address; }
    // The sentence (or sentences) with checksum and "\r\n"; empty when it cannot be built.
    virtual std::string serialize() const = 0;

protected:
    // One sentence of `formatter` with these fields, or empty when the address is unusable.
    std::string frame(const char* formatter, const std::vector<std::string>& fields) const;
    bool addressUsable() const;

private:
    std::string m_address;
};

// Voyage static data for the AIS.
class NmeaVSD : public NmeaSentence
{
public:
    void setShipType(int type) { m_shipType = type; }
    void setMaxDraught(double metres) { m_draught = metres; }
    void setPersonsOnBoard(int persons) { m_persons = persons; }
    void setDestination(const std::string& destination) { m_destination = destination; }
    // "hhmmss.zz", UTC; empty when there is no arrival time.
    void setEtaTime(const std::string& time) { m_etaTime = time; }
    void setEtaDay(int day) { m_etaDay = day; }
    void setEtaMonth(int month) { m_etaMonth = month; }
    void setNavigationalStatus(int status) { m_navStatus = status; }
    void setRegionalFlags(int flags) { m_regional = flags; }

    std::string serialize() const override;

private:
    std::optional<int> m_shipType;
    std::optional<double> m_draught;
    std::optional<int> m_persons;
    std::optional<std::string> m_destination;
    std::string m_etaTime;
    std::optional<int> m_etaDay;
    std::optional<int> m_etaMonth;
    std::optional<int> m_navStatus;
    std::optional<int> m_regional;
};

// Ship static data for the AIS.
class NmeaSSD : public NmeaSentence
{
public:
    void setCallSign(const std::string& callSign) { m_callSign = callSign; }
    void setShipName(const std::string& name) { m_shipName = name; }
    // Reference point distances in metres: A from bow, B from stern, C from port, D from starboard.
    void setRefA(int metres) { m_refA = metres; }
    void setRefB(int metres) { m_refB = metres; }
    void setRefC(int metres) { m_refC = metres; }
    void setRefD(int metres) { m_refD = metres; }
    void setDte(char dte) { m_dte = dte; }
    void setSourceId(const std::string& source) { m_source = source; }

    std::string serialize() const override;

private:
    std::optional<std::string> m_callSign;
    std::optional<std::string> m_shipName;
    std::optional<int> m_refA, m_refB, m_refC, m_refD;
    std::optional<char> m_dte;
    std::string m_source;
};

// An AIS text message handed to the AIS unit: ABM (addressed) and BBM (broadcast). The text is
// put in six-bit characters (a character outside the set is sent as '?', see
// `replacedCharacters`), armoured and split over as many sentences as it needs, at most nine;
// a text that needs more, or an empty text, gives an empty serialisation. Messages 6 and 8
// carry a text telegram (DAC 1, FI 0: the acknowledgement-required bit and an 11-bit text
// sequence number before the text); 12 and 14 carry the text alone.
class NmeaAisText : public NmeaSentence
{
public:
    static constexpr int kMaxSentences = 9;

    // Sequential message identifier 0-3, taken in turn by every ABM and BBM of the process.
    uint8_t sequentialId() const { return m_sequentialId; }
    void setChannel(int channel) { m_channel = channel; }
    void setMessageId(int id) { m_messageId = id; }
    void setText(const std::string& text) { m_text = text; }
    // Characters of the text outside the six-bit set (sent as '?').
    size_t replacedCharacters() const;

protected:
    NmeaAisText();
    // The sentences of `formatter`, `head` being the fields between the sentence number and the
    // payload (sequential id, MMSI, channel, message id).
    std::string serializeAs(const char* formatter, const std::vector<std::string>& head, bool ackRequired) const;

    int m_channel = 0;
    int m_messageId = 0;
    std::string m_text;

private:
    uint8_t m_sequentialId;
    uint16_t m_textSequence;
};

class NmeaABM : public NmeaAisText
{
public:
    void setDestinationMmsi(uint32_t mmsi) { m_mmsi = mmsi; }
    void setAckRequired(bool required) { m_ackRequired = required; }
    std::string serialize() const override;

private:
    uint32_t m_mmsi = 0;
    bool m_ackRequired = false;
};

class NmeaBBM : public NmeaAisText
{
public:
    std::string serialize() const override;
};

// An event, e.g. an operator action for the watch alarm.
class NmeaEVE : public NmeaSentence
{
public:
    void setTime(std::chrono::system_clock::time_point time) { m_time = time; }
    void setSourceTag(const std::string& tag) { m_tag = tag; }
    void setDescription(const std::string& description) { m_description = description; }
    std::string serialize() const override;

private:
    std::optional<std::chrono::system_clock::time_point> m_time;
    std::string m_tag;
    std::string m_description;
};

}  // namespace ulvaric::nmea::data
