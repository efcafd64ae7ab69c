/*
 * Turns the removable-media service's device map into list rows and sends mount requests back to
 * it. The constructor registers the D-Bus types, then watches the service's presence and its
 * "changed" signal; both lead to refresh(). That reads "devices" asynchronously, decodes the value
 * and replaces all rows through show(). Mount and unmount calls leave the rows alone, so a row
 * shows its new state after the next read.
 */
#include "system/MediaDevicesModel.h"

#include <QDBusMetaType>

#include "system/SystemBusInterface.h"
#include "system/SystemBusService.h"
#include "system/SystemBusSignal.h"

namespace velmora {

void MediaDeviceInfo::registerMetaType()
{
    qRegisterMetaType<MediaDeviceInfo>("MediaDevice");
    qRegisterMetaType<MediaDeviceInfo>("velmora::MediaDeviceInfo");
    qRegisterMetaType<MediaDevices>("MediaDevices");
    qRegisterMetaType<MediaDevices>("velmora::MediaDevices");
    qDBusRegisterMetaType<MediaDeviceInfo>();
    qDBusRegisterMetaType<MediaDevices>();
}

// The order of the fields is the wire format "(bbssssi)": two flags, four strings, one integer. It
// must match the reading operator below, or values end up in the wrong fields.
QDBusArgument& operator<<(QDBusArgument& argument, const MediaDeviceInfo& info)
{
    argument.beginStructure();
    argument << info.mounted << info.flag << info.mountPoint << info.manufacturer << info.product << info.serial
             << info.capacity;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MediaDeviceInfo& info)
{
    argument.beginStructure();
    // The unused flag is read too, since it holds the second position and the strings come after
    // it.
    argument >> info.mounted >> info.flag >> info.mountPoint >> info.manufacturer >> info.product >> info.serial >>
        info.capacity;
    argument.endStructure();
    return argument;
}

}  // namespace velmora

namespace korvel::ecs::gui {

MediaDevicesModel::MediaDevicesModel(QObject* parent) : QAbstractListModel(parent)
{
    // Comes before any call or signal, as decodeDevices() can unpack the map only when its types
    // have D-Bus marshalling registered.
    velmora::MediaDeviceInfo::registerMetaType();
    m_manager = new SystemBusInterface(velmora::kService, velmora::kPath, velmora::kInterface,
                                       SystemBusInterface::kDefaultTimeoutMs, this);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &MediaDevicesModel::refresh);
    m_watcher = new SystemBusService(velmora::kService, this);
    // Read once the service is found on the bus (at once when it is there already); a service
    // that is away has no media to offer.
    connect(m_watcher, &SystemBusService::registered, this, &MediaDevicesModel::refresh);
    connect(m_watcher, &SystemBusService::unregistered, this, [this] {
        // A pending retry is pointless now: the registered signal starts the next read when the
        // service returns.
        m_retry.stop();
        setAvailable(false);
        show({});
    });
    // It holds whether or not the service was there.
    new SystemBusSignal(
        velmora::kService, velmora::kPath, velmora::kInterface, QStringLiteral("changed"),
        [this](const QDBusMessage&) { refresh(); }, this);
}

velmora::MediaDevices MediaDevicesModel::decodeDevices(const QVariant& value)
{
    velmora::MediaDevices devices;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        // The signature is compared before unpacking, since reading an argument as a type it does
        // not hold gives no usable map. Another signature leaves the result empty.
        if (argument.currentSignature() == QLatin1String("a{s(bbssssi)}"))
            argument >> devices;
    } else if (value.userType() == qMetaTypeId<velmora::MediaDevices>()) {
        devices = value.value<velmora::MediaDevices>();
    } else if (value.canConvert<velmora::MediaDevices>()) {
        devices = value.value<velmora::MediaDevices>();
    }
    return devices;
}

void MediaDevicesModel::refresh()
{
    // Not there (yet): nothing to ask; it is read when it comes.
    if (!m_watcher->isPresent())
        return;
    m_manager->readLatest({QStringLiteral("devices")}, [this](const QVariantMap& values, const QString& error) {
        if (!error.isEmpty()) {
            // What it offered last is not known any more. One that hangs or is still starting
            // is asked again, so that the list fills once it answers.
            setAvailable(false);
            show({});
            // Only a missing answer is retried by the timer. After another error the next read
            // comes from "changed", from the service registering again or from a caller of
            // refresh().
            if (SystemBusInterface::isNoAnswer(error))
                m_retry.start();
            return;
        }
        m_retry.stop();
        // Listeners to availableChanged run before the rows are replaced, so during that signal
        // they still find the old list.
        setAvailable(true);
        show(decodeDevices(values.value(QStringLiteral("devices"))));
    });
}

void MediaDevicesModel::setCallTimeout(int ms)
{
    m_manager->setTimeout(ms);
}

void MediaDevicesModel::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    emit availableChanged();
}

void MediaDevicesModel::show(const velmora::MediaDevices& devices)
{
    // A full reset, so views lose their selection and position even when nothing differs. The map
    // iterates by key, which leaves the rows sorted by device identifier.
    beginResetModel();
    m_rows.clear();
    for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
        const velmora::MediaDeviceInfo& info = it.value();
        m_rows.push_back(
            {it.key(), info.mounted, info.mountPoint, info.capacity, info.manufacturer, info.product, info.serial});
    }
    endResetModel();
}

int MediaDevicesModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QString MediaDevicesModel::capacityText(int megabytes)
{
    // The limit itself still counts as MB: 1024 gives "1024 MB", 1025 gives "1.00 GB" and 1536
    // gives 1536 / 1024 = "1.50 GB".
    if (megabytes <= 1024)
        return QString::number(megabytes) + QLatin1Char(' ') + tr("MB");
    return QString::number(static_cast<float>(megabytes) / 1024.0f, 'f', 2) + QLatin1Char(' ') + tr("GB");
}

QVariant MediaDevicesModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current size, because a view may ask with an index from
    // before a reset.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const MediaDevice& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case NameRole: return row.name;
    case CapacityRole: return capacityText(row.capacity);
    case MountedRole: return row.mounted;
    case PointRole: return row.point;
    case ManufacturerRole: return row.manufacturer;
    case ProductRole: return row.product;
    case SerialRole: return row.serial;
    default: return {};
    }
}

QHash<int, QByteArray> MediaDevicesModel::roleNames() const
{
    return {{NameRole, "NameRole"},    {CapacityRole, "CapacityRole"},         {MountedRole, "MountedRole"},
            {PointRole, "PointRole"},  {ManufacturerRole, "ManufacturerRole"}, {ProductRole, "ProductRole"},
            {SerialRole, "SerialRole"}};
}

void MediaDevicesModel::switchMountDevice(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    // Copied, so the values used for the call do not depend on m_rows staying unchanged. The
    // mounted state is the one last read and may lag behind the service.
    const MediaDevice row = m_rows[static_cast<size_t>(index)];
    if (row.mounted)
        m_manager->call(QStringLiteral("umount"), {row.name});
    else
        m_manager->call(QStringLiteral("mount"), {row.name, QString()});
}

void MediaDevicesModel::mountAll() const
{
    // Sent without a callback, so the outcome is not reported to the caller here.
    m_manager->call(QStringLiteral("mountAll"));
}

void MediaDevicesModel::umountAll() const
{
    m_manager->call(QStringLiteral("unmountTempory"));
}

}  // namespace korvel::ecs::gui
