#pragma once
// A NetworkManager connection profile as D-Bus carries it: setting name → key → value. Read and
// built here as plain maps: NetworkManagerQt's setting classes ask the daemon for its version,
// with calls that wait for it, as soon as some of them are made (a wired profile among them).
// The keys are NetworkManager's; the values are the plain Qt types of their D-Bus types.
#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace korvel::ecs {

using ProfileMap = QMap<QString, QVariantMap>;

namespace profile {

inline constexpr char kConnection[] = "connection";
inline constexpr char kIpv4[] = "ipv4";
inline constexpr char kIpv6[] = "ipv6";
inline constexpr char kWired[] = "802-3-ethernet";
inline constexpr char kWireless[] = "802-11-wireless";
inline constexpr char kWirelessSecurity[] = "802-11-wireless-security";
inline constexpr char kBond[] = "bond";
inline constexpr char kVpn[] = "vpn";

// A value of the "connection" setting.
QVariant connectionValue(const ProfileMap& profile, const char* key);
QString type(const ProfileMap& profile);
QString id(const ProfileMap& profile);
QString uuid(const ProfileMap& profile);
QString interfaceName(const ProfileMap& profile);
// A member of another profile (a bond's): it names its master and the kind of it.
bool isMember(const ProfileMap& profile);
QString master(const ProfileMap& profile);
// The place of a kind among the kinds, as NetworkManagerQt numbers them (bond 3, VPN 11, wired
// 13, Wi-Fi 14); 0 for a kind it does not know.
int typeOrder(const QString& type);
// The SSID of a Wi-Fi profile up to its first zero byte.
QByteArray ssid(const ProfileMap& profile);

struct Ip4
{
    QString method;
    // Each "address/netmask".
    QStringList addresses;
    QString gateway;
    QList<QHostAddress> dns;
};
Ip4 ip4(const ProfileMap& profile);
// Writes the method, and with `addresses` ("address/netmask" each) the addresses, the gateway
// and the name servers, in both of the forms NetworkManager reads.
void setIp4(ProfileMap& profile, const QString& method);
void setIp4(ProfileMap& profile, const QStringList& addresses, const QString& gateway, const QStringList& dns);

// A new profile's identifier.
QString createUuid();

// A value read from D-Bus in its plain Qt type (the lists and maps of a profile), or as it came.
QVariant plain(const QVariant& value);
// Every value of a profile read from D-Bus in its plain Qt type.
ProfileMap plainProfile(const ProfileMap& profile);
// The D-Bus types of the maps above, registered once.
void registerTypes();

}  // namespace profile

}  // namespace korvel::ecs
