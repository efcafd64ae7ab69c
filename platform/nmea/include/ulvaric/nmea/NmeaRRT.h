#pragma once
// The route transfer sentence RRT exchanged between stations: an information sentence that
// announces a route file sent to a station, and an answer telling the sender what became of it.
//
//   <address>RRT,<name>,<version>,<waypoint>,<route status>,<report>,<intended status>,<extra>*hh\r\n
//
// The address is "$" and at most two talker characters. Texts are sent as printable ASCII: a
// reserved character (, * $ ! \ ^ ~), a control or a non-ASCII byte goes as "^" and its two hex
// digits, which `parse` decodes. An unset letter is an empty field.
#include <string>

namespace ulvaric::nmea::data {

class NmeaRRT
{
public:
    // What the receiving station did with the route, as the letter's character code.
    enum IntendedAppStatus : char {
        NoStatus = 0,
        WaitingForUser = 'P',  // file and information sentence arrived
        Accepted = 'A',  // received and imported
        Rejected = 'V',
        NotImported = 'N',  // received, import failed
    };

    static constexpr size_t kMaxLength = 82;  // "$" to the line end, both included

    void setAddress(const std::string& address) { m_address = address; }
    void setRouteName(const std::string& name) { m_routeName = name; }
    void setRouteVersion(const std::string& version) { m_routeVersion = version; }
    void setWaypoint(const std::string& waypoint) { m_waypoint = waypoint; }
    void setRouteStatus(char status) { m_routeStatus = status; }
    void setReport(char report) { m_report = report; }
    void setIntendedAppStatus(IntendedAppStatus status) { m_intended = status; }
    void setExtraText(const std::string& text) { m_extra = text; }

    const std::string& address() const { return m_address; }
    const std::string& routeName() const { return m_routeName; }
    const std::string& routeVersion() const { return m_routeVersion; }
    const std::string& waypoint() const { return m_waypoint; }
    char routeStatus() const { return m_routeStatus; }
    char report() const { return m_report; }
    char intendedAppStatus() const { return m_intended; }
    const std::string& extraText() const { return m_extra; }

    // The sentence with checksum and "\r\n"; empty when the address is not "$" and at most two
    // letters or digits, or the sentence would exceed kMaxLength.
    std::string serialize() const;
    // Reads one sentence (the line end may be missing). False, leaving `out` as it was, for a
    // missing "$", a missing or malformed "*hh", a wrong checksum, another formatter, a wrong
    // field count, a bad escape, a letter field of more than one character or a talker of more
    // than two.
    static bool parse(const std::string& text, NmeaRRT& out);

private:
    std::string m_address;
    std::string m_routeName;
    std::string m_routeVersion;
    std::string m_waypoint;
    char m_routeStatus = 0;
    char m_report = 0;
    char m_intended = NoStatus;
    std::string m_extra;
};

}  // namespace ulvaric::nmea::data
