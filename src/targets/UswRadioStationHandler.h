#pragma once
#include <QObject>
#include <QString>

// Distress targets reported by the radio station.
// LATER(distress targets): the targets, their store and alarms; so far the store's directory.
class UswRadioStationHandler : public QObject
{
    Q_OBJECT
public:
    // Directory under the application data path that holds the stored targets.
    static constexpr const char* kDirName = "usw_radiostation";

    explicit UswRadioStationHandler(QObject* parent = nullptr);

    void initialize();
    QString storageDir() const { return m_dir; }

private:
    QString m_dir;
};
