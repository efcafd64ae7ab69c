#pragma once
// Removable media as the platform's removable-media service ("com.korvel.Velmora" on the system
// bus) reports them, and the page's mount and unmount requests. Until the service answers, and
// while it leaves a read unanswered, it is not available (asked again until it answers).
#include <QAbstractListModel>
#include <QDBusArgument>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QTimer>
#include <vector>

namespace velmora {

// One medium, the D-Bus structure "(bbssssi)".
struct MediaDeviceInfo
{
    bool mounted = false;
    bool flag = false;  // sent by the service, not used here
    QString mountPoint;
    QString manufacturer;
    QString product;
    QString serial;
    int capacity = 0;  // MB

    // "MediaDevice"/"velmora::MediaDeviceInfo" and "MediaDevices"/"velmora::MediaDevices", with
    // their D-Bus marshalling.
    static void registerMetaType();
};

// By device identifier, "a{s(bbssssi)}".
using MediaDevices = QMap<QString, MediaDeviceInfo>;

QDBusArgument& operator<<(QDBusArgument& argument, const MediaDeviceInfo& info);
const QDBusArgument& operator>>(const QDBusArgument& argument, MediaDeviceInfo& info);

inline constexpr char kService[] = "com.korvel.Velmora";
inline constexpr char kPath[] = "/";
inline constexpr char kInterface[] = "com.korvel.Velmora.Manager";

}  // namespace velmora

Q_DECLARE_METATYPE(velmora::MediaDeviceInfo)
Q_DECLARE_METATYPE(velmora::MediaDevices)

namespace korvel::ecs {
class SystemBusInterface;
class SystemBusService;
}  // namespace korvel::ecs

namespace korvel::ecs::gui {

struct MediaDevice
{
    QString name;
    bool mounted = false;
    QString point;
    int capacity = 0;
    QString manufacturer;
    QString product;
    QString serial;
};

class MediaDevicesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
public:
    // A read left unanswered is made again after this.
    static constexpr int kRetryMs = 3000;

    enum Roles {
        NameRole = Qt::UserRole + 1,
        CapacityRole,
        MountedRole,
        PointRole,
        ManufacturerRole,
        ProductRole,
        SerialRole
    };

    explicit MediaDevicesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Asks the service for the list again; the answer replaces the whole list (empty while the
    // service is away or does not answer). Nothing waits for it.
    Q_INVOKABLE void refresh();
    // The service answered the last read.
    bool available() const { return m_available; }
    // Test seams: the bound of each call and the wait before a read left unanswered is made again.
    void setCallTimeout(int ms);
    void setRetryInterval(int ms) { m_retry.setInterval(ms); }
    // Unmounts a mounted medium, mounts the others; the list follows the service's "changed".
    Q_INVOKABLE void switchMountDevice(int index);
    void mountAll() const;
    void umountAll() const;

    // "512 MB", or above 1024 MB "1.50 GB".
    static QString capacityText(int megabytes);
    // A "devices" value as it comes from the bus: a raw argument, the map, or anything else
    // (empty).
    static velmora::MediaDevices decodeDevices(const QVariant& value);

signals:
    void availableChanged();

private:
    void show(const velmora::MediaDevices& devices);
    void setAvailable(bool available);

    std::vector<MediaDevice> m_rows;
    bool m_available = false;
    QTimer m_retry;
    SystemBusService* m_watcher = nullptr;
    SystemBusInterface* m_manager = nullptr;
};

}  // namespace korvel::ecs::gui
