#pragma once
// The system information and interface pages: application name and version, the chart
// engine's presentation library, the station's SFI (the data server's talker and the
// four-digit number the host's sensor manager keeps, neither copied here) with the file the
// platform's IEC 61162-450 node reads, the audio volume and the removable media for exports.
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/Interfaces.h"
#include "core/utils/AtomicWriter.h"

namespace korvel::ecs::gui {

class SystemInfoModel : public QObject, public IStationSfi
{
    Q_OBJECT
    Q_PROPERTY(QString applicationName READ applicationName WRITE setApplicationName NOTIFY applicationNameChanged)
    Q_PROPERTY(bool isExporting READ isExporting WRITE setIsExporting NOTIFY isExportingChanged)
    Q_PROPERTY(QString sfiTalker READ sfiTalker WRITE setSfiTalker NOTIFY sfiTalkerChanged)
public:
    // How long a volume call waits for the tool.
    static constexpr int kVolumeTimeLimitMs = 30000;

    explicit SystemInfoModel(QObject* parent = nullptr) : QObject(parent) {}
    // Names the application, tells the talker again, follows it and writes the SFI file.
    void initialize();

    QString applicationName() const { return m_name; }
    bool isExporting() const { return m_exporting; }
    // The data server's talker, "EI" without a data server.
    QString sfiTalker() const override;
    // The last four characters of the sensor manager's SFI; empty without a sensor manager.
    Q_INVOKABLE QString getSfiNumber() const override;
    void followSfi(QObject* receiver, std::function<void()> slot) override;

    // The mount roots of the removable media.
    Q_INVOKABLE QStringList getMedia() const;
    // The chart engine's presentation-library edition; "" without the engine.
    Q_INVOKABLE QString getPresLib() const;
    // The file URL of the manuals' start page.
    Q_INVOKABLE QString getHelpJsURL() const;
    // The audio volume through the volume tool, each call waiting for it up to the limit; the
    // level read is 0 when the tool prints no number.
    Q_INVOKABLE void setVolumeLevel(int volumeLevel);
    Q_INVOKABLE int getVolumeLevel();

    // Rewrites the SFI file: the talker and the number, nothing else.
    void updateSfi();

    const AtomicWriter& writer() const { return m_writer; }
    AtomicWriter& writer() { return m_writer; }
    void setVolumeTimeLimit(int ms) { m_volumeTimeLimitMs = ms; }

public slots:
    void setApplicationName(const QString& name);
    void setIsExporting(bool exporting);
    // Four ASCII digits; anything else (a partial entry) changes nothing.
    void setSfiNumber(const QString& sfi);
    // Two ASCII capital letters; anything else is refused with an error line.
    void setSfiTalker(const QString& talker);

signals:
    void applicationNameChanged(const QString& applicationName);
    void isExportingChanged(bool isExporting);
    void sfiTalkerChanged(const QString& sfiTalker);
    void sfiChanged();

private:
    void onTalkerChanged();
    // Runs the volume tool with these arguments; its standard output.
    QByteArray runVolumeTool(const QStringList& arguments) const;

    QString m_name;
    bool m_exporting = false;
    AtomicWriter m_writer;
    int m_volumeTimeLimitMs = kVolumeTimeLimitMs;
};

}  // namespace korvel::ecs::gui
