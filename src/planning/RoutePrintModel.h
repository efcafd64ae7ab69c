#pragma once
#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/utils/AtomicWriter.h"
#include "korvel/routes/Route.h"
#include "core/utils/BoundedThread.h"

namespace korvel::ecs::gui {

// Texts of a route's summary and its waypoints. Without settings the summary has no columns.
QString secondsToString(int seconds);
QString waypointName(const Waypoint& waypoint, int index);
QStringList routeColumns();
QStringList routeInfo(const Route& route);

// The unit settings a document is written in, read on the GUI thread at the request.
struct PrintUnits
{
    int distance = 0;  // non-zero: km, else NM
    int smallDistance = 0;  // non-zero: metres, else cables
    int vesselSpeed = 0;  // non-zero: knots, else km/h
    static PrintUnits current();
};

// What a route document is made of: copies taken on the GUI thread when it is asked for.
struct RouteDocumentInput
{
    Route route;
    std::vector<WaypointSchedule> schedule;
    std::array<bool, 14> columns{};
    bool onlyNamed = false;
    PrintUnits units;
};

// The pages, for the preview and the benchmark. Every route text is escaped; the rest is markup.
QString routeListDocument(const std::vector<std::shared_ptr<Route>>& routes, const PrintUnits& units);
QString routeDocument(const RouteDocumentInput& input);
QStringList routeColumnList(const PrintUnits& units);

// A printer the officer can choose, and how a painted PDF is handed to it (on the print support
// thread): empty when it took the job, else the reason.
struct PrinterEntry
{
    using Print = std::function<QString(const QByteArray& pdf, const QString& title)>;
    QString name;
    Print print;
};
using PrinterSource = std::function<QVector<PrinterEntry>()>;

// The printable documents of the route list and of the route under edit, their preview text and
// their output: a PDF painted whole in memory, handed to a system printer's print server or
// written onto removable media through the atomic writer.
// Documents are built on the global pool from copies; only the latest request's document is
// kept. A PDF is painted on "Print to PDF" before the print server or the medium is reached;
// every call to the print server (the printer list through Qt's print support, a printer's job)
// runs on the one thread "Print support", a write to the medium on "PDF to medium". The model's
// end waits for a PDF being painted until it is done (painting uses the application's fonts, so
// it must not outlive the application), and for the print server and the medium no longer than
// BoundedThread's bound. What a job reports reaches the model on the GUI thread.
class RoutePrintModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString document READ document NOTIFY documentChanged)
    Q_PROPERTY(int prevMode READ prevMode WRITE setPrevMode NOTIFY prevModeChanged)
    Q_PROPERTY(int mediaIndex READ mediaIndex WRITE setMediaIndex NOTIFY mediaIndexChanged)
    Q_PROPERTY(bool isPrinting READ isPrinting WRITE setIsPrinting NOTIFY isPrintingChanged)
public:
    static constexpr int kColumns = 14;

    explicit RoutePrintModel(QObject* parent = nullptr);
    ~RoutePrintModel() override;

    bool initialize();

    QString document() const;
    void setDocument(const QString& document);
    int prevMode() const { return m_prevMode; }
    void setPrevMode(int mode);
    int mediaIndex() const { return m_mediaIndex; }
    void setMediaIndex(int index);
    bool isPrinting() const { return m_isPrinting; }
    void setIsPrinting(bool printing);

    Q_INVOKABLE int printerIndex() const { return m_printerIndex; }
    QString documentName() const { return m_documentName; }
    int orientation() const { return m_orientation; }
    quint64 generation() const { return m_generation.load(); }

    // The system's printers unless replaced (before the list is first asked for). Asked on the
    // print support thread, never at the start: the first time the page asks for the list, and at
    // each update.
    void setPrinterSource(PrinterSource source) { m_printerSource = std::move(source); }
    static QVector<PrinterEntry> systemPrinters();
    // The print server's printer of that name: a job is one PDF document.
    static PrinterEntry systemPrinter(const QString& name);
    // "Now" of the PDF file name.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Writes the PDF onto the medium; tests make it fail (before a print is started).
    AtomicWriter& writer() { return m_writer; }

public slots:
    // "Save to PDF" and the printers found so far; the first question starts a lookup, whose end
    // tells printerListChanged.
    QStringList getPrinterList();
    void updatePrinterLists();
    void onPrinterChanged(int index) { m_printerIndex = index; }
    QStringList getRouteColumnList() const;
    bool getColumnInclude(int index) const;
    void setColumnInclude(int index, bool flag);
    bool getIsOnlyNamed() const { return m_onlyNamed; }
    void setIsOnlyNamed(bool flag) { m_onlyNamed = flag; }
    bool getIsRoutePrint() const { return m_isRoutePrint; }
    void prepareRouteListToPrint();
    void prepareRouteToPrint();
    void onPrintClicked();
    void cleanup();

signals:
    void showInfo(const QString& info);
    void printerListChanged();
    void documentChanged();
    void prevModeChanged();
    void mediaIndexChanged();
    void isPrintingChanged();

private:
    struct Result
    {
        QString html;
        QString name;
        bool landscape = false;
    };
    void watch(quint64 generation, const QFuture<Result>& future);
    void printFailure(const QString& why, const char* log);
    // Runs the job: the PDF to `printer`, or into `file` when there is none.
    void startJob(PrinterEntry::Print printer, const QString& title, const QString& file);
    void printersFound(const QVector<PrinterEntry>& found);

    mutable std::mutex m_mutex;  // the document text
    std::atomic<quint64> m_generation{0};
    int m_printerIndex = 0;
    QVector<PrinterEntry> m_printers;
    QString m_documentName;
    QStringList m_printerNames;
    int m_orientation = 0;
    bool m_isRoutePrint = false;
    std::array<bool, kColumns> m_columns;
    bool m_onlyNamed = false;
    QString m_document;
    int m_prevMode = -1;
    int m_mediaIndex = -1;
    bool m_isPrinting = false;
    PrinterSource m_printerSource;
    bool m_lookingUp = false;
    bool m_printersAsked = false;
    bool m_lookAgain = false;
    std::function<QDateTime()> m_clock;
    // Media may hold links at any name: one there is replaced, never written through.
    AtomicWriter m_writer{AtomicWriter::Links::Replace};
    // Declared last: they stop first, while the rest is still there.
    BoundedThread m_printSupport{this, QStringLiteral("Print support")};
    BoundedThread m_medium{this, QStringLiteral("PDF to medium")};
    BoundedThread m_pdf{this, QStringLiteral("Print to PDF"), -1};
};

}  // namespace korvel::ecs::gui
