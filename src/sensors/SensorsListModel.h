#pragma once
#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Interfaces.h"
#include "korvel/sensors/ISensorManager.h"
#include "korvel/sensors/SensorEvents.h"

namespace korvel::ecs::gui {

class SensorsListModel;

// The host's trace of the sensor being edited, from any host thread into the model's monitors.
// The model detaches it before it goes, so a host call that comes late finds no model.
class SensorCallback : public korvel::sensors::ISensorTraceCallback
{
public:
    explicit SensorCallback(SensorsListModel* model) : m_model(model) {}

    void sortedTrace(const SortedTrace& trace) override;
    void formatedTrace(const std::string& trace) override;
    void rawTrace(const std::vector<char>& trace) override;

    // Waits for a call under way, then ignores every later one.
    void detach();

    // Printable ASCII as it is, every other byte as "\xHH".
    static QString escape(const char* data, size_t size);

private:
    std::mutex m_lock;
    SensorsListModel* m_model;
};

// The sensors settings page: the host's sensor configurations sorted by type and priority, the
// editor of one sensor with its sentence and talker lists, the sentence monitors of the edited
// sensor and the misclosures the host reports between standby sources and the active one.
class SensorsListModel : public QAbstractListModel, public ISensorsList
{
    Q_OBJECT
    Q_PROPERTY(QString settingsPage READ settingsPage WRITE setSettingsPage NOTIFY settingsPageChanged)
    Q_PROPERTY(QStringList editSensorSentences READ editSensorSentences WRITE setEditSensorSentences NOTIFY
                   editSensorSentencesChanged)
    Q_PROPERTY(
        QStringList editSensorTalkers READ editSensorTalkers WRITE setEditSensorTalkers NOTIFY editSensorTalkersChanged)
    Q_PROPERTY(QString showDiscrepancySensorId READ showDiscrepancySensorId WRITE setShowDiscrepancySensorId NOTIFY
                   showDiscrepancySensorIdChanged)
public:
    enum Roles {
        TypeRole = Qt::UserRole + 1,
        NameRole,
        PriorityRole,
        InfoRole,
        EnabledRole,
        IdRole,
    };

    static constexpr int kMonitorLines = 128;
    static constexpr const char* kPagesRoot = "qrc:/common/qml/Settings/DeviceSettingsPage/";
    static constexpr const char* kListPage = "qrc:/common/qml/Settings/DeviceSettingsPage/DevicesList.qml";
    // The navigation status report of an INS, listed under its starred name.
    static constexpr const char* kStatusReport = "NSR";

    explicit SensorsListModel(QObject* parent = nullptr);
    ~SensorsListModel() override;

    void initialize();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // --- The list
    std::vector<korvel::sensors::SensorConfig> getSensors() const override { return m_sensors; }
    std::vector<korvel::sensors::SensorConfig> getSpecificSensors(korvel::sensors::SensorType type) const override;
    QMetaObject::Connection followSensorsList(QObject* receiver, std::function<void()> slot) override
    {
        return connect(this, &SensorsListModel::sensorsListChanged, receiver, std::move(slot));
    }
    QMetaObject::Connection followSensorSwitched(QObject* receiver, std::function<void()> slot) override
    {
        return connect(this, &SensorsListModel::sensorSwithed, receiver, std::move(slot));
    }
    QMetaObject::Connection followSensorParameters(QObject* receiver, std::function<void()> slot) override
    {
        return connect(this, &SensorsListModel::sensorParametersChanged, receiver, std::move(slot));
    }

    Q_INVOKABLE void readSensors();
    Q_INVOKABLE QString getSensorTypeText(int type) const;
    Q_INVOKABLE QStringList getTransmissionGroups() const;
    Q_INVOKABLE QStringList getAvailableDevices();
    Q_INVOKABLE bool canAddSpecificDevice(int index) const;
    Q_INVOKABLE void addDevice(int index);
    Q_INVOKABLE void deleteSensor(int row);
    Q_INVOKABLE void switchSensor(int row);
    Q_INVOKABLE void setSensorActive(int row, bool active);
    Q_INVOKABLE void setSensorPriority(const QString& id, int priority);
    Q_INVOKABLE QStringList getRegularTalkers() const { return {}; }
    Q_INVOKABLE void addTalker(const QString&) {}
    Q_INVOKABLE bool deleteTalker(int) { return false; }
    // Host event 19: the page shows the port state from `isPortConnected` when it draws a row.
    void portConnectionStatusChanged(const std::string&) {}

    // --- The editor
    Q_INVOKABLE void editDevice(int row);
    Q_INVOKABLE void editCancel();
    Q_INVOKABLE QVariantMap getEditableSensorParameters();
    Q_INVOKABLE bool setEditableSensorParameters(const QVariantMap& params);
    // Why the last setEditableSensorParameters failed; empty after a success.
    Q_INVOKABLE QString editError() const { return m_editError; }
    // The row of a number the editor takes (kind, from, to, decimals), as the model checks it.
    Q_INVOKABLE QVariantMap limits(const QString& name) const;
    void readEditSensorSentences();
    Q_INVOKABLE void setSentenceEnabled(const QString& sentence, bool enabled, bool crc, bool notify);
    Q_INVOKABLE void setInsEnabled(bool enabled);
    Q_INVOKABLE void setTalkerEnabled(const QString& talker, bool enabled);
    Q_INVOKABLE int changeTalkerPriority(int index, bool increase);
    Q_INVOKABLE QVariantMap getSpecifiedIpAndPort(const QString& group);
    int editIndex() const { return m_editIndex; }
    bool insEnabled() const { return m_insEnabled; }

    QString settingsPage() const { return m_settingsPage; }
    void setSettingsPage(const QString& page);
    QStringList editSensorSentences() const { return m_editSentences; }
    void setEditSensorSentences(const QStringList& sentences);
    QStringList editSensorTalkers() const { return m_editTalkers; }
    void setEditSensorTalkers(const QStringList& talkers);

    // --- Monitors (any thread)
    void appendToFormatedMonitor(const QString& line);
    void appendToRawMonitor(const QString& line);
    void setToSortMonitor(const QStringList& lines);
    Q_INVOKABLE QStringList getFormatedMonitor() const;
    Q_INVOKABLE QStringList getRawMonitor() const;
    Q_INVOKABLE QStringList getSortMonitor() const;
    std::shared_ptr<SensorCallback> traceCallback() const { return m_callback; }

    // --- Misclosures (main thread)
    void setDiscrepansy(const korvel::sensors::SensorDataDifferenceEvent& event);
    QString showDiscrepancySensorId() const { return m_showDiscrepancySensorId; }
    void setShowDiscrepancySensorId(const QString& id);
    Q_INVOKABLE void processShowDiscrepancy();

signals:
    void settingsPageChanged();
    void editSensorSentencesChanged();
    void editSensorTalkersChanged();
    void sensorsListChanged();
    void sensorSwithed();
    void sensorParametersChanged();
    void sensorDiscrepancyChanged(const QString& id, const QVariantList& value);
    void monitorFormatedChanged();
    void monitorRawChanged();
    void monitorSortChanged();
    void showDiscrepancySensorIdChanged(const QString& id);

private:
    bool validRow(int row) const { return row >= 0 && row < static_cast<int>(m_sensors.size()); }
    QString infoText(const korvel::sensors::SensorConfig& sensor) const;
    QString groupNameOf(const korvel::sensors::SensorConfig& sensor,
                        const std::shared_ptr<korvel::sensors::ISensorManager>& manager) const;
    // The edited sensor's row after a re-read; leaves the editor when it is gone.
    void followEditedSensor();
    // Ends the host's trace (through the manager that holds the callback, not the core, which
    // may be going too) and empties the monitors, without their signals.
    void stopEditTrace();
    // Switches the row's sensor at the host; a refusal leaves the row as it was.
    void changeActive(int row, bool active, bool toSystemLog);
    void appendLine(QStringList& monitor, const QString& line);

    std::vector<korvel::sensors::SensorConfig> m_sensors;
    std::vector<korvel::sensors::SensorType> m_availableTypes;
    QString m_settingsPage = QString::fromLatin1(kListPage);

    int m_editIndex = -1;
    std::string m_editId;  // of the sensor being edited, which a re-read may move
    std::weak_ptr<korvel::sensors::ISensorManager> m_tracing;  // holds our callback
    QStringList m_editSentences;
    QStringList m_savedSentences;
    bool m_insEnabled = false;
    QStringList m_editTalkers;
    QString m_editError;

    mutable std::mutex m_monitorLock;
    QStringList m_formatedMonitor;
    QStringList m_rawMonitor;
    QStringList m_sortMonitor;
    std::shared_ptr<SensorCallback> m_callback;

    std::map<std::string, korvel::sensors::SensorDataDifferenceEvent> m_misclosures;
    QString m_showDiscrepancySensorId;
};

}  // namespace korvel::ecs::gui
