#pragma once
// Numbering shared by every sensor record and by the sensor manager.
#include <any>
#include <cstdint>
#include <map>

namespace korvel::sensors {

// Which record class a SensorDataEvent carries (11 and 32 are unnamed).
enum class SensorDatatype : int32_t {
    GnssLatLon = 0,  // GnssLatLon: position
    GnssDatetime = 1,  // GnssDatetime: UTC date and time
    GnssDatum = 2,  // GnssDatumData: geodetic datum
    GnssCogSog = 3,  // GnssCogSog: course and speed over ground
    GnssHdop = 4,  // GnssHdop: horizontal dilution of precision
    GnssDeviation = 5,  // GnssDeviation
    GnssMagneticVariation = 6,  // magnetic variation
    CompassHeading = 7,  // CompassHeading
    AisOwnShipData = 8,  // AisOwnShipSentence: a VDO sentence
    AisTargetData = 9,  // AisTargetSentence: a VDM sentence
    EchoDepth = 10,  // EchoDepth: DPT or DBT
    EchoWaterTemperature = 12,  // EchoWaterTemperature
    ArpaRsd = 13,  // radar system data (RSD)
    ArpaTtm = 14,  // ARPASentenceTTM
    ArpaTtd = 15,  // ARPASentenceTTD
    ArpaTlb = 16,  // ARPASentenceTLB
    ArpaTll = 17,  // ARPASentenceTLL
    BamHbt = 18,  // alert-management heartbeat
    BamAcn = 19,  // alert command
    Stw = 20,  // SpeedTroughWater
    Rot = 21,  // RateOfTurn
    Rrt = 22,  // RouteSentenceRRT: route transfer between stations
    DistressInfo = 23,  // DistressInfo: first half of a DSC distress call
    DistressAdditionalInfo = 24,  // DistressAdditionalInfo: its second half
    UswRadioTargetInfo = 25,  // UswRadioTargetInfo: a radio station's position report
    BnwasEvent = 26,  // watch alarm event
    AisTextMessage = 27,  // AisTextMessage
    AisTextMessageAck = 28,  // AisTextMessageAck
    NavtexMessage = 29,  // NAVTEX message
    Anemometer = 30,  // AnemometerData: wind
    NavigationStatus = 31,  // navigation status
    None = 33,  // no type: a default-made event
};

// Sensor kinds; 9, 10 and 16 are unnamed.
enum class SensorType : int32_t {
    Position = 0,
    Heading = 1,
    Ais = 2,
    Echo = 3,
    Arpa = 4,
    Bam = 5,
    SpeedLog = 6,
    Bnwas = 7,
    Pelorus = 8,
    Vdr = 11,
    Routes = 12,
    DscRadio = 13,
    Navtex = 14,
    Weather = 15,
    SfiTransmitter = 17,
    None = 18,
};

// The NMEA 0183 mode indicator; values are the character codes.
enum class GnssModeIndicator : int32_t {
    Autonomous = 'A',
    Differential = 'D',
    Estimated = 'E',
    FloatRtk = 'F',
    Manual = 'M',
    NoData = 'N',
    Precise = 'P',
    Rtk = 'R',
    Simulator = 'S',
    NotValid = 'V',
};

// Interface kinds of SensorConfig::portType.
enum PortType : int {
    PortTcpClient = 0,
    PortCom = 1,
    PortIec61162_450 = 2,
    PortTcpServer = 3,
    PortUdpReceive = 4,
    PortUdpSend = 5,
    PortNone = 100,
};

// Keys of the transfer property maps of records, binary data and write reports.
enum class MEIProperty : int32_t {
    SenderSfi = 0,  // text
    BlockId = 3,  // text
    MimeType = 8,  // text
    BlockNumber = 10,  // uint32_t
};

// Keys of the option map of ISensorManager::writeWithOptions.
enum class WriteOption : int32_t {
    IsFile = 0,  // bool: data is a file path
    Destinations = 2,  // std::vector<std::string>: receiving SFIs
    BlockId = 3,  // std::string: "N" + block number in lower-case hex
    MimeType = 6,  // std::string
    Headers = 7,  // std::vector<std::string>: header lines
};

enum class WindType : int32_t {
    True = 0,
    TrueReferenced = 1,
    Relative = 2,
    Theoretical = 3,
};

using PropertyMap = std::map<MEIProperty, std::any>;

// The value under `key` when present and of type T, otherwise `defaultValue`.
template<class T> T getMEIProperty(const PropertyMap& properties, MEIProperty key, T defaultValue)
{
    const auto it = properties.find(key);
    if (it == properties.end())
        return defaultValue;
    if (const T* value = std::any_cast<T>(&it->second))
        return *value;
    return defaultValue;
}

}  // namespace korvel::sensors
