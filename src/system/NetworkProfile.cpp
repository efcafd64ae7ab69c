/*
 * Reads and builds NetworkManager connection profiles held as nested maps, without a call to the
 * daemon. The small readers go through one lookup in the connection setting, where whatever is
 * missing comes out as an empty string. IPv4 data is converted between network-order numbers and
 * "address/netmask" text, in one direction for reading and in the other for writing. Values that
 * arrive still wrapped as D-Bus arguments are unwrapped by their signature, and the IPv4 reader
 * does this itself, so it takes raw and unwrapped profiles alike. The only shared state is the
 * one-time type registration, needed before such maps are sent over D-Bus.
 */
#include "system/NetworkProfile.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QNetworkAddressEntry>
#include <QUuid>
#include <QtEndian>

namespace korvel::ecs::profile {

namespace {

// NetworkManager's IPv4 numbers are in network byte order.
QHostAddress fromNetworkOrder(uint value)
{
    return QHostAddress(qFromBigEndian<quint32>(value));
}

uint toNetworkOrder(const QHostAddress& address)
{
    return qToBigEndian<quint32>(address.toIPv4Address());
}

QString addressWithNetmask(const QHostAddress& address, int prefix)
{
    QNetworkAddressEntry entry;
    entry.setIp(address);
    entry.setPrefixLength(prefix);
    return address.toString() + '/' + entry.netmask().toString();
}

}  // namespace

QVariant connectionValue(const ProfileMap& profile, const char* key)
{
    return profile.value(QLatin1String(kConnection)).value(QLatin1String(key));
}

QString type(const ProfileMap& profile)
{
    return connectionValue(profile, "type").toString();
}

QString id(const ProfileMap& profile)
{
    return connectionValue(profile, "id").toString();
}

QString uuid(const ProfileMap& profile)
{
    return connectionValue(profile, "uuid").toString();
}

QString interfaceName(const ProfileMap& profile)
{
    return connectionValue(profile, "interface-name").toString();
}

QString master(const ProfileMap& profile)
{
    return connectionValue(profile, "master").toString();
}

// Both keys must be filled: a master without the kind of it does not make a member.
bool isMember(const ProfileMap& profile)
{
    return !master(profile).isEmpty() && !connectionValue(profile, "slave-type").toString().isEmpty();
}

// The position in the list is the result, so an entry put in or moved changes the number of those
// after it. The empty string holds place 0, which an empty or unlisted type also gets.
int typeOrder(const QString& type)
{
    static const QStringList kinds = {QString(),   "adsl",           "bluetooth",        "bond",  "bridge",  "cdma",
                                      "gsm",       "infiniband",     "802-11-olpc-mesh", "pppoe", "vlan",    "vpn",
                                      "wimax",     "802-3-ethernet", "802-11-wireless",  "team",  "generic", "tun",
                                      "ip-tunnel", "wireguard"};
    const int at = type.isEmpty() ? -1 : int(kinds.indexOf(type));
    return at < 0 ? 0 : at;
}

QByteArray ssid(const ProfileMap& profile)
{
    QByteArray raw = profile.value(QLatin1String(kWireless)).value(QStringLiteral("ssid")).toByteArray();
    if (const int zero = raw.indexOf('\0'); zero >= 0)
        raw.truncate(zero);
    return raw;
}

Ip4 ip4(const ProfileMap& profile)
{
    const QVariantMap setting = profile.value(QLatin1String(kIpv4));
    Ip4 result;
    result.method = setting.value(QStringLiteral("method")).toString();
    // The older form first, as NetworkManager reads it when both are there.
    for (const QList<uint>& entry : plain(setting.value(QStringLiteral("addresses"))).value<QList<QList<uint>>>()) {
        // An entry is address, prefix, then gateway; one with fewer than two numbers is skipped,
        // which keeps both reads below in range.
        if (entry.size() >= 2)
            result.addresses << addressWithNetmask(fromNetworkOrder(entry.at(0)), int(entry.at(1)));
    }
    // Read only when the older form gave nothing, so an address present in both forms is not
    // listed twice.
    if (result.addresses.isEmpty()) {
        for (const QVariantMap& entry :
             plain(setting.value(QStringLiteral("address-data"))).value<QList<QVariantMap>>())
            result.addresses << addressWithNetmask(QHostAddress(entry.value(QStringLiteral("address")).toString()),
                                                   entry.value(QStringLiteral("prefix")).toInt());
    }
    result.gateway = setting.value(QStringLiteral("gateway")).toString();
    for (uint server : plain(setting.value(QStringLiteral("dns"))).value<QList<uint>>())
        result.dns << fromNetworkOrder(server);
    return result;
}

// Changes the method alone: addresses, gateway and name servers already in the profile stay. The
// setting is created if it is missing.
void setIp4(ProfileMap& profile, const QString& method)
{
    profile[QLatin1String(kIpv4)][QStringLiteral("method")] = method;
}

void setIp4(ProfileMap& profile, const QStringList& addresses, const QString& gateway, const QStringList& dns)
{
    // A reference into the profile, so the writes below land there directly; keys of the setting
    // not named here keep their values.
    QVariantMap& setting = profile[QLatin1String(kIpv4)];
    setting[QStringLiteral("method")] = QStringLiteral("manual");
    const QHostAddress gate(gateway);
    QList<QList<uint>> numbers;
    QList<QVariantMap> data;
    for (const QString& entry : addresses) {
        const QStringList parts = entry.split('/');
        // An entry without a slash has no netmask part to read and is left out of both forms.
        if (parts.size() < 2)
            continue;
        const QHostAddress address(parts.at(0).trimmed());
        const QHostAddress netmask(parts.at(1).trimmed());
        // The netmask's count of leading ones.
        int prefix = 0;
        for (quint32 mask = netmask.toIPv4Address(); mask & 0x80000000u; mask <<= 1)
            ++prefix;
        numbers << QList<uint>{toNetworkOrder(address), uint(prefix), gateway.isEmpty() ? 0u : toNetworkOrder(gate)};
        // The prefix is stored as uint, which goes out as D-Bus type u; an int would go out as i.
        data << QVariantMap{{QStringLiteral("address"), address.toString()}, {QStringLiteral("prefix"), uint(prefix)}};
    }
    setting[QStringLiteral("addresses")] = QVariant::fromValue(numbers);
    setting[QStringLiteral("address-data")] = QVariant::fromValue(data);
    // A gateway left from earlier content of the profile would otherwise outlive the change.
    if (gateway.isEmpty())
        setting.remove(QStringLiteral("gateway"));
    else
        setting[QStringLiteral("gateway")] = gate.toString();
    QList<uint> servers;
    for (const QString& server : dns)
        servers << toNetworkOrder(QHostAddress(server));
    setting[QStringLiteral("dns")] = QVariant::fromValue(servers);
}

QString createUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QVariant plain(const QVariant& value)
{
    // A value already in a plain type passes through, so unwrapping twice does no harm.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The signature picks the exact C++ type. Callers take the value out by that same type and
    // would get an empty list from another.
    const QString signature = argument.currentSignature();
    if (signature == QLatin1String("aau"))
        return QVariant::fromValue(qdbus_cast<QList<QList<uint>>>(argument));
    if (signature == QLatin1String("au"))
        return QVariant::fromValue(qdbus_cast<QList<uint>>(argument));
    if (signature == QLatin1String("aa{sv}"))
        return QVariant::fromValue(qdbus_cast<QList<QVariantMap>>(argument));
    if (signature == QLatin1String("a{ss}"))
        return QVariant::fromValue(qdbus_cast<QMap<QString, QString>>(argument));
    if (signature == QLatin1String("a{sv}"))
        return qdbus_cast<QVariantMap>(argument);
    if (signature == QLatin1String("as"))
        return qdbus_cast<QStringList>(argument);
    if (signature == QLatin1String("aay"))
        return QVariant::fromValue(qdbus_cast<QList<QByteArray>>(argument));
    if (signature == QLatin1String("ao"))
        return QVariant::fromValue(qdbus_cast<QList<QDBusObjectPath>>(argument));
    // Any other (IPv6 address lists, routes): sent back as it came.
    return value;
}

ProfileMap plainProfile(const ProfileMap& profile)
{
    // A new map is filled, and the profile passed in keeps its wrapped values.
    ProfileMap result;
    for (auto setting = profile.begin(); setting != profile.end(); ++setting) {
        QVariantMap values;
        for (auto value = setting->begin(); value != setting->end(); ++value)
            values.insert(value.key(), plain(value.value()));
        result.insert(setting.key(), values);
    }
    return result;
}

void registerTypes()
{
    // The initializer of a local static runs once, even with several threads calling, so repeated
    // calls cost nothing. Qt can send these types inside a variant only once they are registered.
    static const bool done = [] {
        qDBusRegisterMetaType<ProfileMap>();
        qDBusRegisterMetaType<QList<QList<uint>>>();
        qDBusRegisterMetaType<QList<uint>>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QByteArray>>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    Q_UNUSED(done)
}

}  // namespace korvel::ecs::profile
