#pragma once
// The logbook hub: makes the logbook tables and publishes them, keeps whether the logbook widget
// is shown, and exports chosen tables to a removable medium through the host logbook, one
// export at a time on a worker of its own, with one outcome message each. It watches the data
// disk: while it is full the officer is told once that the logbook records nothing, and the
// logbook page says why records may be out of view.
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "core/GuiRoot.h"
#include "korvel/logbook/LogRecords.h"
#include "logbook/LogbookBaseModel.h"
#include "logbook/Workers.h"

class QQmlContext;

namespace korvel::ecs::gui {

class StandartPositionModel;
class ENCModel;
class EventModel;
class LogBookAlertModel;
class LogbookSettingsModel;
class ObservationsModel;
class SentencesModel;
class DataDisk;

class LogbookModel : public QObject, public ILogbookHighlight
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool diskFull READ diskFull NOTIFY diskFullChanged)
public:
    // The standing message while the data disk is full.
    static constexpr const char* kDiskFullMessageKey = "logbookDiskFull";
    // The standing message while the host's logbook says it cannot keep records.
    static constexpr const char* kNotKeptMessageKey = "logbookNotKept";
    // Status of an export that has not been answered, and of one whose tables were all refused.
    static constexpr int kStatusRunning = 99;
    static constexpr int kStatusRefused = 100;

    explicit LogbookModel(QObject* parent = nullptr);
    ~LogbookModel() override;

    // Makes the tables (once) and publishes them and the hub; refreshes nothing.
    bool initialize(QQmlContext* context);

    StandartPositionModel* logbookStandartPosModel() const { return m_track; }
    // The records tables.
    ENCModel* logbookENCModel() const { return m_records.enc; }
    LogbookSettingsModel* logbookSettingsModel() const { return m_records.settings; }
    ObservationsModel* logbookObservationsModel() const { return m_records.observations; }
    SentencesModel* logbookSentencesModel() const { return m_records.sentences; }
    LogBookAlertModel* logbookAlertModel() const { return m_records.alerts; }
    // The event marks, whose addEventMark the event buttons and the shortcut call.
    EventModel* logbookEventModel() const { return m_records.events; }
    // The model published under that name.
    QAbstractItemModel* table(const QString& contextName) const;

    bool widgetVisible() const override { return m_widgetVisible; }
    // A picked logbook mark on the chart selects its row in the shown table.
    void highlightAlert(unsigned long row) override;
    void highlightTrackPoint(unsigned long number) override;
    bool isBusy() const { return m_busy; }
    void setIsBusy(bool busy);
    bool diskFull() const { return m_diskFull; }
    // The host's logbook answered that it keeps no records (its database cannot be used).
    bool notKept() const { return m_notKept; }
    // The data disk the hub and the event marks ask; tests give it a probe of their own.
    const std::shared_ptr<DataDisk>& dataDisk() const { return m_disk; }
    // How often the data disk and the host's logbook are looked at (10 s).
    void setDiskWatchInterval(std::chrono::milliseconds interval) { m_diskWatch.setInterval(interval); }

    // Who the export comes from; false without the application core.
    bool getExportHeader(ExportHeader& header) const;
    // The outcome text of an export status.
    static QString outcomeText(int status);
    // Where the export media come from (tests: temporary directories, not mounted volumes).
    void setMediaSource(std::function<QStringList()> source) { m_media = std::move(source); }

public slots:
    // Exports the named tables ("track", "alerts", "events", "settings", "enc", "observations",
    // "sentences") into "zintra_export" on the medium `path`, one of getExportMedia().
    bool processExport(QString path, QStringList tables, bool export_db, bool export_text, bool erase);
    void onWidgetVisibilityChanged(bool visible);
    QStringList getExportMedia();

signals:
    void isBusyChanged();
    void diskFullChanged();
    void showInfo(QString s);

private:
    LogbookBaseModel* modelOfKind(int kind) const;
    // The published tables in their order (null where a table is missing).
    std::vector<std::pair<const char*, QAbstractItemModel*>> tables() const;
    void showOutcome(int status);
    void watchDisk();
    // Asks the host's logbook off the GUI thread whether it keeps records.
    void watchLogbook();
    void noteKept(bool kept);

    StandartPositionModel* m_track = nullptr;
    struct RecordsTables
    {
        ENCModel* enc = nullptr;
        LogbookSettingsModel* settings = nullptr;
        ObservationsModel* observations = nullptr;
        SentencesModel* sentences = nullptr;
        LogBookAlertModel* alerts = nullptr;
        EventModel* events = nullptr;
    } m_records;
    bool m_widgetVisible = false;
    bool m_busy = false;
    bool m_exporting = false;  // the export marker
    std::function<QStringList()> m_media;
    std::shared_ptr<DataDisk> m_disk;
    QTimer m_diskWatch;
    bool m_diskFull = false;
    bool m_notKept = false;
    bool m_asking = false;  // the logbook is being asked
    Workers m_workers{this};
};

}  // namespace korvel::ecs::gui
