#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// The status-bar indicators: whether the alerts are silenced.
// LATER(status indicators): the other indicators.
class SystemStatusModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAlertsSilenced READ isAlertsSilenced NOTIFY isAlertsSilencedChanged)
public:
    explicit SystemStatusModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();
    // Re-reads the silence state from the host alert manager.
    void alertsChanged();
    bool isAlertsSilenced() const { return m_silenced; }

signals:
    void isAlertsSilencedChanged();

private:
    bool m_silenced = false;
};

}  // namespace korvel::ecs::gui
