#pragma once
// Follows one activation of a NetworkManager connection to its end without waiting for it:
// `finished(true)` once it is activated, `finished(false)` once it is deactivated or gone. It
// deletes itself after telling, or when no end came within the time limit.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace korvel::ecs {
class SystemBusInterface;
}

namespace korvel::ecs::gui {

class ActivationWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLimitMs = 120000;

    ActivationWatch(const QString& activePath, QObject* parent);

signals:
    void finished(bool activated);

private:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed);

    // NetworkManager's active-connection state: 2 activated, 3 deactivating, 4 deactivated.
    void judge(uint state);

    korvel::ecs::SystemBusInterface* m_active = nullptr;
    QString m_path;
    QTimer m_limit;
    bool m_told = false;
};

}  // namespace korvel::ecs::gui
