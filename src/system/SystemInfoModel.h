#pragma once
#include <QObject>
#include <QString>

#include "core/Interfaces.h"

namespace korvel::ecs::gui {

// Application name, version and the station's SFI: the talker of the data server and the
// four-character number the host's sensor manager keeps. Neither is copied here.
class SystemInfoModel : public QObject, public IStationSfi
{
    Q_OBJECT
    Q_PROPERTY(QString applicationName READ applicationName NOTIFY infoChanged)
    Q_PROPERTY(QString applicationVersion READ applicationVersion NOTIFY infoChanged)
    Q_PROPERTY(QString sfi READ sfi NOTIFY infoChanged)
    Q_PROPERTY(QString sfiTalker READ sfiTalker WRITE setSfiTalker NOTIFY sfiTalkerChanged)
public:
    explicit SystemInfoModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();

    QString applicationName() const { return m_name; }
    QString applicationVersion() const { return m_version; }
    QString sfi() const { return m_sfi; }

    // The data server's talker, "EI" without a data server.
    QString sfiTalker() const override;
    // The last four characters of the sensor manager's SFI; empty without a sensor manager.
    Q_INVOKABLE QString getSfiNumber() const override;
    void followSfi(QObject* receiver, std::function<void()> slot) override;

public slots:
    // Two ASCII capital letters; anything else is refused with an error line.
    void setSfiTalker(const QString& talker);

signals:
    void infoChanged();
    void sfiTalkerChanged(const QString& sfiTalker);
    void sfiChanged();

private:
    void onTalkerChanged();

    QString m_name;
    QString m_version;
    QString m_sfi;
};

}  // namespace korvel::ecs::gui
