#pragma once
#include <QObject>
#include <QString>

#include <memory>

class ITarget;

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

    // Marks a radio-station target as selected or not.
    void setTargetSelection(std::shared_ptr<ITarget> target, bool selected);
    // The radio-station target of an MMSI; false when there is none (as yet, never).
    bool getTarget(unsigned long mmsi, std::shared_ptr<ITarget>& target) const;

private:
    QString m_dir;
};
