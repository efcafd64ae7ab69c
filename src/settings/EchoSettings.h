#pragma once
// Echo-sounder settings ("echo.json"). Changes are stored only when the value differs.
// Keeps one parameter map per echo sounder in step with the host's sensor list and tells
// the host logbook (event 58) which depth sentence the current echo sounder uses.
#include <QObject>
#include <QVariant>

#include "settings/SettingsStore.h"

namespace korvel::ecs::settings {

class EchoSettings : public QObject, public SettingsFile
{
    Q_OBJECT
public:
    enum E_EchoSettings {
        ALARMS_DEPTH_CLEARENCE,
        ALARMS_DEPTH_CLEARENCE_APPROACH,
        ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH,
        ALARMS_DEPTH_SAFETY_DEPTH,
        ALARMS_DEPTH_INTERSECTION_CONTROL_DEPTH,
        ALARMS_DEPTH_CONTROL_DEPTH,
        CURRENT_ECHOSOUNDER,
        ECHOSOUNDERS_PARAMS,
        CURRENT_SCALE,
        LENGTH
    };
    Q_ENUM(E_EchoSettings)

    explicit EchoSettings(const QString& directory = QString(), QObject* parent = nullptr);

    // The type and limits of a stored value, as the pages apply them (SettingRules).
    Q_INVOKABLE QVariantMap limits(int key) const { return m_store.limits(key); }
    // The officer took the value in force as it is (a member of it, when named): a refusal of it
    // no longer stands.
    Q_INVOKABLE bool confirm(int key, const QStringList& members = {})
    {
        return confirmPath(QStringList{keyName(keysOf<E_EchoSettings>(), key)} + members);
    }

    Q_INVOKABLE QVariant getSetting(E_EchoSettings key);
    Q_INVOKABLE void setSetting(E_EchoSettings key, const QVariant& value);

    bool loadSettings();

    // Called once by the application core when the chart scenes are ready.
    void initialize();

    static constexpr int kSelectedSentenceEvent = 58;
    // An echo sounder's parameters until they are first written.
    static QVariantMap defaultParameters();

signals:
    void settingChanged(E_EchoSettings key, const QVariant& value);
    void showInfo(const QString& text);

public slots:
    QString getCurrentEchoName();
    QVariantMap getParameters(const QString& id);
    void modifyParameters(const QString& id, const QVariantMap& params);
    void checkZeZk(double ze, double zk);

private slots:
    void rewriteSensors();
    void sendSelectedEchoSentenceToLogbook(E_EchoSettings key, const QVariant& value);

private:
    QMetaObject::Connection m_sensorsListConnection;
};

}  // namespace korvel::ecs::settings
