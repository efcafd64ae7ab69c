#pragma once
#include <QObject>
#include <QString>

namespace korvel::ecs::gui {

// Application name, version and the station's SFI for the about page.
class SystemInfoModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString applicationName READ applicationName NOTIFY infoChanged)
    Q_PROPERTY(QString applicationVersion READ applicationVersion NOTIFY infoChanged)
    Q_PROPERTY(QString sfi READ sfi NOTIFY infoChanged)
public:
    explicit SystemInfoModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();

    QString applicationName() const { return m_name; }
    QString applicationVersion() const { return m_version; }
    QString sfi() const { return m_sfi; }

signals:
    void infoChanged();

private:
    QString m_name;
    QString m_version;
    QString m_sfi;
};

}  // namespace korvel::ecs::gui
