/*
 * Builds HTML documents of the route list or of one route, and sends them to a printer or, as a
 * PDF, to a medium. A prepare call copies its input, builds the page on the thread pool and
 * publishes it through a watcher, which drops results overtaken by a later request. Printing takes
 * the document last published, paints it on one thread and passes the bytes to a second one for
 * the printer or a third for the medium. The finished job hands back a step that clears the
 * printing flag and shows the outcome.
 */
#include "planning/RoutePrintModel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTextDocument>
#include <QThreadPool>

#include <cups/cups.h>

#include <cstdio>
#include <ctime>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/DirectionText.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "planning/HTMLFormatter.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesListModel.h"
#include "planning/SafeFileName.h"
#include "routes/Routes.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

namespace {

using settings::EcsSettings;

// Has the same 16 characters as a real time in the format below, so the columns keep their width.
const QString kNoTime = QStringLiteral("--.--.---- --:--");
const QString kTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm");

// "dd.MM.yyyy hh:mm" in local time. A document holds thousands of them: the C library's
// conversion with the zone read once, not QDateTime's, which reads it again for each.
QString localTime(int64_t seconds)
{
    const time_t at = static_cast<time_t>(seconds);
    tm parts{};
    // Null when the year does not fit the tm structure; Qt then formats the time instead.
    if (!localtime_r(&at, &parts))
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(kTimeFormat);
    char text[40];
    // The month counts from 0 and the year from 1900: tm_mon 2 with tm_year 124 prints as
    // "03.2024".
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900,
                  parts.tm_hour, parts.tm_min);
    return QString::fromLatin1(text);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString text(const std::wstring& value)
{
    // Escaped here because HTMLFormatter inserts texts as they are; a "<" in a description would
    // otherwise become markup.
    return QString::fromStdWString(value).toHtmlEscaped();
}

QStringList escaped(QStringList texts)
{
    for (QString& t : texts)
        t = t.toHtmlEscaped();
    return texts;
}

QStringList summaryColumns(const PrintUnits& units)
{
    // The order and number of these titles must match the cells of summary(), which are paired
    // with them by position.
    return {QObject::tr("Name"),
            QObject::tr("Author"),
            QObject::tr("Modified"),
            QObject::tr("Version"),
            QObject::tr("ETD"),
            QObject::tr("Length") + "(" + (units.distance ? QObject::tr("km") : QObject::tr("NM")) + ")"};
}

QStringList summary(const Route& route, const PrintUnits& units)
{
    // The cells are returned unescaped, because routeInfo() gives them out as plain text; the
    // document builders escape them.
    double metres = 0.0;
    // Starts at the second waypoint and looks back, so an empty or one-point route has length 0.
    // Three waypoints add the legs 0–1 and 1–2.
    for (size_t i = 1; i < route.waypoints.size(); ++i)
        metres += route.waypoints[i - 1].position.distanceTo(route.waypoints[i].position);
    double length = ecsUtils::convertMetersToNm(metres);
    if (units.distance)
        length = ecsUtils::convertNmToKm(length);
    return {QString::fromStdWString(route.name),
            QString::fromStdWString(route.author),
            route.changedTime == 0 ? QObject::tr("N/D") : localTime(route.changedTime),
            QString::number(route.version),
            route.etd == 0 ? kNoTime : localTime(route.etd),
            fixed(length, 3)};
}

// A turn radius or cross-track limit held in NM.
QString smallDistance(double nm, const PrintUnits& units)
{
    // One nautical mile is ten cables: 0.25 NM prints as "2.50" in cables, with the metre setting
    // off.
    return units.smallDistance ? fixed(ecsUtils::convertNmToM(nm), 1) : fixed(nm * 10.0, 2);
}

QStringList waypointCells(const RouteDocumentInput& in, size_t n)
{
    const auto& wps = in.route.waypoints;
    const Waypoint& wp = wps[n];
    // The last waypoint has no outgoing leg: its distance and direction stay 0, and there is no
    // next waypoint to read.
    const bool last = n + 1 == wps.size();
    double legDistance = 0.0, legDirection = 0.0;
    if (!last) {
        legDistance = ecsUtils::convertMetersToNm(wp.position.distanceTo(wps[n + 1].position));
        if (in.units.distance)
            legDistance = ecsUtils::convertNmToKm(legDistance);
        legDirection = wp.position.azimuthTo(wps[n + 1].position);
    }
    // The schedule may be shorter than the route, or empty when the editor had none, so it is
    // checked before each use.
    const bool scheduled = n < in.schedule.size();
    const double speed = in.units.vesselSpeed ? wp.plannedSpeed : ecsUtils::convertKnToKmH(wp.plannedSpeed);
    // Cells must stay in the order of routeColumnList(), since the chosen columns are picked from
    // both by the same index. Only the name is free text and needs escaping. The first waypoint
    // has no arrival and the last no departure, so those times are dashes, and neither of the two
    // shows a stay time.
    return {waypointName(wp, int(n)).toHtmlEscaped(),
            ecsUtils::latToStr(wp.position.latitude()),
            ecsUtils::lonToStr(wp.position.longitude()),
            smallDistance(wp.turnRadius, in.units),
            smallDistance(wp.xtdPort, in.units),
            smallDistance(wp.xtdStarboard, in.units),
            fixed(speed, 2),
            wp.legGeometry == 0   ? QStringLiteral("RL")
            : wp.legGeometry == 1 ? QStringLiteral("GC")
                                  : QString(),
            fixed(legDistance, 2),
            direction::text(legDirection, 1),
            wp.isStreamUp ? QStringLiteral("↓") : QStringLiteral("↑"),
            secondsToString(n == 0 || last ? -1 : wp.stayTime),
            n == 0 || !scheduled ? kNoTime : localTime(in.schedule[n].eta),
            last || !scheduled ? kNoTime : localTime(in.schedule[n].etd)};
}

// One job of one PDF document for the print server's printer `name`, whose filters fit its pages
// to the printer's paper; empty when the server took it, else the reason.
QString printOnServer(const QString& name, const QString& title, const QByteArray& pdf)
{
    // Kept in variables, since the calls below take pointers into these bytes.
    const QByteArray printer = name.toUtf8();
    const QByteArray job = title.toUtf8();
    // A job id is positive; 0 means the server refused the job, and there is nothing to cancel
    // yet.
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), job.constData(), 0, nullptr);
    if (id <= 0)
        return QString::fromUtf8(cupsLastErrorString());
    // The closing 1 marks this as the job's last document, so the server need not wait for more.
    // HTTP "continue" means it is ready for the data.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.constData(), id, job.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        // Read before the cancel, which is a request of its own and would replace the last error.
        const QString why = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), id, 0);
        return why;
    }
    const bool written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) == HTTP_STATUS_CONTINUE;
    // The request is ended whatever became of the write; a job not taken whole is cancelled.
    const bool taken = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    // Both are needed: the data may go out whole and still be refused when the document is
    // finished.
    if (written && taken)
        return QString();
    const QString why = QString::fromUtf8(cupsLastErrorString());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), id, 0);
    return why;
}

}  // namespace

// Days, hours and whole minutes; leftover seconds are dropped. 93784 s gives 1 day, 2 hours and 3
// minutes, with 4 s lost. A negative value means unknown and shows underscores in place of the
// numbers.
QString secondsToString(int seconds)
{
    const QString none = QStringLiteral("__");
    const bool known = seconds >= 0;
    return (known ? QString::number(seconds / 86400) : none) + QObject::tr("d ") +
           (known ? QString::number(seconds % 86400 / 3600) : none) + QObject::tr("h ") +
           (known ? QString::number(seconds % 3600 / 60) : none) + QObject::tr("m");
}

QString waypointName(const Waypoint& waypoint, int index)
{
    // The index counts from 0 and the label from 1, so an unnamed waypoint at index 0 is "WP 1".
    // The name is returned unescaped.
    return waypoint.name.empty() ? QStringLiteral("WP ") + QString::number(index + 1)
                                 : QString::fromStdWString(waypoint.name);
}

PrintUnits PrintUnits::current()
{
    // Without settings the structure's defaults stand. The prepare calls read the units on their
    // own thread and pass them on, so the pool tasks do not touch the settings.
    PrintUnits units;
    if (auto* all = lookup::settings(lookup::quiet); all && all->ecsSettings()) {
        EcsSettings* ecs = all->ecsSettings();
        // A value that does not convert to a number reads as 0, which selects NM here, cables for
        // small distances and km/h for speed.
        units.distance = ecs->getSetting(EcsSettings::UNITS_DISTANCE).toInt();
        units.smallDistance = ecs->getSetting(EcsSettings::UNITS_SMALL_DISTANCE).toInt();
        units.vesselSpeed = ecs->getSetting(EcsSettings::UNITS_VESSEL_SPEED).toInt();
    }
    return units;
}

QStringList routeColumns()
{
    auto* all = lookup::settings(lookup::quiet);
    // Empty without settings, while routeInfo() still gives cells then, with the default units.
    return all && all->ecsSettings() ? summaryColumns(PrintUnits::current()) : QStringList();
}

QStringList routeInfo(const Route& route)
{
    return summary(route, PrintUnits::current());
}

QStringList routeColumnList(const PrintUnits& units)
{
    // The position in this list is a column's number: the include flags and waypointCells() use
    // the same one.
    const QString small = units.smallDistance ? QObject::tr("(m)") : QObject::tr("(cbl)");
    return {RoutePrintModel::tr("Name"),
            RoutePrintModel::tr("Latitude"),
            RoutePrintModel::tr("Longitude"),
            RoutePrintModel::tr("Turn radius") + small,
            RoutePrintModel::tr("XTD PORT") + small,
            RoutePrintModel::tr("XTD STB") + small,
            RoutePrintModel::tr("Speed") +
                (units.vesselSpeed ? RoutePrintModel::tr("(kn)") : RoutePrintModel::tr("(km/h)")),
            RoutePrintModel::tr("Leg geometry"),
            RoutePrintModel::tr("Leg distance") +
                (units.distance ? RoutePrintModel::tr("(km)") : RoutePrintModel::tr("(NM)")),
            RoutePrintModel::tr("Leg direction (°)"),
            RoutePrintModel::tr("Stream"),
            RoutePrintModel::tr("Stay time"),
            RoutePrintModel::tr("ETA"),
            RoutePrintModel::tr("ETD")};
}

QString routeListDocument(const std::vector<std::shared_ptr<Route>>& routes, const PrintUnits& units)
{
    TableData table;
    table.columnCount = 6;
    // An upper bound only: missing routes are skipped below, and the table then ends with its last
    // row.
    table.rowCount = static_cast<int64_t>(routes.size());
    table.columnTitles = summaryColumns(units);
    // Rows print in key order, so counting up keeps the order of the given list.
    quint64 key = 0;
    for (const auto& route : routes) {
        if (route)
            table.rows.insert(key++, escaped(summary(*route, units)));
    }
    HTMLFormatter page(HTMLFormatter::Styled);
    page.addHeader(RoutePrintModel::tr("ROUTE LIST"));
    page.addLineBreak();
    page.addTable(table);
    return page.document();
}

QString routeDocument(const RouteDocumentInput& in)
{
    TableData description;
    description.title = RoutePrintModel::tr("Description");
    description.columnCount = 6;
    description.rowCount = 1;
    description.columnTitles = summaryColumns(in.units);
    description.rows.insert(0, escaped(summary(in.route, in.units)));

    TableData waypoints;
    waypoints.title = RoutePrintModel::tr("Route waypoints");
    const QStringList titles = routeColumnList(in.units);
    // Titles and cells pass the same filter in the same order, which keeps each title above its
    // own cells.
    for (int i = 0; i < RoutePrintModel::kColumns; ++i) {
        if (in.columns[size_t(i)])
            waypoints.columnTitles << titles[i];
    }
    // With no column chosen this is 0, and the formatter prints the heading without any rows.
    waypoints.columnCount = waypoints.columnTitles.size();

    TableData events;
    events.title = RoutePrintModel::tr("Events");
    events.columnCount = 5;
    events.columnTitles = QStringList{
        RoutePrintModel::tr("Latitude"), RoutePrintModel::tr("Longitude"), RoutePrintModel::tr("Description"),
        RoutePrintModel::tr("Warning distance") +
            (in.units.distance ? RoutePrintModel::tr("(km)") : RoutePrintModel::tr("(NM)")),
        RoutePrintModel::tr("Warning time")};

    const auto& wps = in.route.waypoints;
    for (size_t n = 0; n < wps.size(); ++n) {
        // Skips the waypoint's event marks together with its row.
        if (in.onlyNamed && wps[n].name.empty())
            continue;
        // Worked out from the position in the full route, so the leg still leads to the real next
        // waypoint even if that one is not printed.
        const QStringList all = waypointCells(in, n);
        QStringList row;
        for (int i = 0; i < RoutePrintModel::kColumns; ++i) {
            if (in.columns[size_t(i)])
                row << all[i];
        }
        // The first chosen column labels the waypoint's events: its name, or the latitude if the
        // name column is off. It is already escaped.
        const QString rowTitle = row.isEmpty() ? QString() : row.first();
        // The waypoint's index is the key; gaps do no harm. Waypoints 0 and 3 print as two rows in
        // that order.
        waypoints.rows.insert(n, row);
        for (const RouteEventMark& mark : wps[n].eventMarks) {
            const double distance =
                in.units.distance ? ecsUtils::convertNmToKm(mark.warningDistance) : mark.warningDistance;
            // The size before the insert is the next free key: 0, 1, 2 and so on, which keeps the
            // events in route order.
            events.rows.insert(quint64(events.rows.size()),
                               {ecsUtils::latToStr(mark.position.latitude()),
                                ecsUtils::lonToStr(mark.position.longitude()), text(mark.description),
                                fixed(distance, 2), QString::number(mark.warningTime)});
            // Added once for each event row, even when empty, because the formatter pairs titles
            // with rows by position.
            events.rowTitles << rowTitle;
        }
    }
    // Set after the loop, once the filter has decided how many rows there are. Without events the
    // last table still shows its heading and column titles.
    waypoints.rowCount = waypoints.rows.size();
    events.rowCount = events.rows.size();

    HTMLFormatter page(HTMLFormatter::Styled);
    page.addHeader(RoutePrintModel::tr("ROUTE INFORMATION"));
    page.addLineBreak();
    for (const TableData* table : {&description, &waypoints, &events}) {
        page.addTable(*table);
        page.addLineBreak();
    }
    return page.document();
}

RoutePrintModel::RoutePrintModel(QObject* parent)
    : QObject(parent), m_printerSource(&RoutePrintModel::systemPrinters),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    // All columns are included until the page turns some off.
    m_columns.fill(true);
}

RoutePrintModel::~RoutePrintModel()
{
    // Painting ends by itself, and hands its PDF to the printer's or the medium's thread first.
    m_pdf.stop();
    // Waits without a bound because the painting job holds plain pointers to the other two
    // threads; they must not be stopped before it has handed over its PDF.
    m_pdf.wait(QDeadlineTimer(QDeadlineTimer::Forever));
    // One bound for both: a print server or a medium that never answers holds neither this end
    // nor the application's.
    m_printSupport.stop();
    // Both are told to stop before either is waited for, so they wind down side by side.
    m_medium.stop();
    const QDeadlineTimer deadline(BoundedThread::kStopMs);
    // The second wait gets only what the first has left of the shared time.
    m_printSupport.wait(deadline);
    m_medium.wait(deadline);
}

bool RoutePrintModel::initialize()
{
    // The printers are asked for when the page first shows the list: the start reaches no print
    // server.
    m_printerNames = QStringList{tr("Save to PDF")};
    return true;
}

QVector<PrinterEntry> RoutePrintModel::systemPrinters()
{
    // Runs as the default printer source inside the lookup job, not on the window's thread, so it
    // may block.
    QVector<PrinterEntry> entries;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        entries.append(systemPrinter(info.printerName()));
    return entries;
}

PrinterEntry RoutePrintModel::systemPrinter(const QString& name)
{
    // The name is copied into the function, so a job holding it still works after the printer list
    // was replaced.
    return {name, [name](const QByteArray& pdf, const QString& title) { return printOnServer(name, title, pdf); }};
}

QStringList RoutePrintModel::getPrinterList()
{
    // The first call only starts the lookup and returns the names known so far; the page reads the
    // list again on printerListChanged.
    if (!m_printersAsked)
        updatePrinterLists();
    return m_printerNames;
}

void RoutePrintModel::updatePrinterLists()
{
    m_printersAsked = true;
    // One lookup at a time; one asked for meanwhile follows it.
    if (m_lookingUp) {
        // A flag, not a count: three requests during one lookup lead to a single further one.
        m_lookAgain = true;
        return;
    }
    m_lookAgain = false;
    m_lookingUp = true;
    // Off the window's thread: the print server may take minutes to answer, or never.
    const PrinterSource source = m_printerSource;
    // The job uses its own copy of the source and returns the step that delivers the list, so the
    // model's fields are changed in printersFound() and not in the lookup.
    m_printSupport.run([this, source]() -> BoundedThread::Step {
        QVector<PrinterEntry> found = source ? source() : QVector<PrinterEntry>();
        return [this, found = std::move(found)] { printersFound(found); };
    });
}

void RoutePrintModel::printersFound(const QVector<PrinterEntry>& found)
{
    // Cleared first: the repeat at the end would otherwise find a lookup running and only raise
    // the flag again.
    m_lookingUp = false;
    m_printers = found;
    // "Save to PDF" takes place 0, so the name at place i belongs to m_printers[i - 1].
    // onPrintClicked() counts on this shift.
    m_printerNames = QStringList{tr("Save to PDF")};
    for (const PrinterEntry& entry : m_printers)
        m_printerNames << entry.name;
    emit printerListChanged();
    emit showInfo(tr("List of print devices has updated"));
    if (m_lookAgain)
        updatePrinterLists();
}

QString RoutePrintModel::document() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_document;
}

void RoutePrintModel::setDocument(const QString& document)
{
    {
        // The lock ends before the signal: a slot that reads document() at once would otherwise
        // block on the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_document = document;
    }
    emit documentChanged();
}

void RoutePrintModel::setPrevMode(int mode)
{
    // An unchanged value sends no signal, which keeps two-way bindings from answering each other.
    if (m_prevMode == mode)
        return;
    m_prevMode = mode;
    emit prevModeChanged();
}

void RoutePrintModel::setMediaIndex(int index)
{
    if (m_mediaIndex == index)
        return;
    m_mediaIndex = index;
    emit mediaIndexChanged();
}

void RoutePrintModel::setIsPrinting(bool printing)
{
    if (m_isPrinting == printing)
        return;
    m_isPrinting = printing;
    emit isPrintingChanged();
}

QStringList RoutePrintModel::getRouteColumnList() const
{
    return routeColumnList(PrintUnits::current());
}

bool RoutePrintModel::getColumnInclude(int index) const
{
    return index >= 0 && index < kColumns && m_columns[size_t(index)];
}

void RoutePrintModel::setColumnInclude(int index, bool flag)
{
    // Takes effect with the next prepareRouteToPrint(), which copies the flags; a document already
    // built stays as it is. An index out of range is ignored.
    if (index >= 0 && index < kColumns)
        m_columns[size_t(index)] = flag;
}

void RoutePrintModel::watch(quint64 generation, const QFuture<Result>& future)
{
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, generation] {
        // Scheduled before the early return, so the watcher of a dropped result is freed too.
        watcher->deleteLater();
        handOverAcquire(watcher->future());
        // A later request wins; an older result is dropped.
        if (generation != m_generation.load() || watcher->future().resultCount() == 0)
            return;
        const Result result = watcher->result();
        // A result only turns the page to landscape; cleanup() brings portrait back.
        if (result.landscape)
            m_orientation = QPageLayout::Landscape;
        // The name and orientation are set before the document, so whoever reacts to
        // documentChanged and prints finds them in place.
        m_documentName = result.name;
        setDocument(result.html);
    });
    // Set after the connection, so a task that has already finished is still reported.
    watcher->setFuture(future);
}

void RoutePrintModel::prepareRouteListToPrint()
{
    // Raised before the checks, so even a request that fails below discards the results of earlier
    // ones.
    const quint64 generation = ++m_generation;
    Routes* routes = lookup::routes("routes is nullptr");
    if (!routes)
        return;
    const std::vector<std::shared_ptr<Route>>* collection = routes->getRoutes();
    if (!collection || collection->empty()) {
        LOG_E << "collection is nullptr";
        return;
    }
    // The store may change while the task runs: it reads a copy of the list.
    watch(generation, runOnPool(*QThreadPool::globalInstance(), [list = *collection, units = PrintUnits::current()] {
              return Result{routeListDocument(list, units), tr("Route_list_"), false};
          }));
}

void RoutePrintModel::prepareRouteToPrint()
{
    const quint64 generation = ++m_generation;
    IGuiRoot* gui = lookup::guiRoot("GUI is nullptr");
    if (!gui) {
        emit showInfo(tr("User interface not available"));
        return;
    }
    RoutesEditModel* editor = gui->routesEditModel();
    if (!editor) {
        LOG_E << "routesEditModel is nullptr";
        emit showInfo(tr("Data model not available"));
        return;
    }
    const std::shared_ptr<Route> route = editor->editableRoute();
    if (!route)
        return;
    m_isRoutePrint = true;
    // The editor keeps changing its route on this thread: the task gets copies.
    auto input = std::make_shared<RouteDocumentInput>();
    input->route = *route;
    // With no schedule the copy stays empty, and the document shows dashes for each arrival and
    // departure.
    if (const auto* schedule = editor->routeWaypointSchedule())
        input->schedule = *schedule;
    input->columns = m_columns;
    input->onlyNamed = m_onlyNamed;
    input->units = PrintUnits::current();
    watch(generation, runOnPool(*QThreadPool::globalInstance(), [input] {
              // Version 3 makes a name ending in "_3_", to which printing adds the time. The
              // route's name becomes part of a file name, so it goes through safeFileName() first.
              const QString name = safeFileName(QString::fromStdWString(input->route.name)) + QLatin1Char('_') +
                                   QString::number(input->route.version) + QLatin1Char('_');
              return Result{routeDocument(*input), name, true};
          }));
}

void RoutePrintModel::printFailure(const QString& why, const char* log)
{
    // The log gets its own untranslated text, while the operator sees the translated reason.
    LOG_E << log;
    emit showInfo(tr("Print failure: ") + why);
}

void RoutePrintModel::onPrintClicked()
{
    if (m_isPrinting) {
        LOG_W << "print job already in progress";
        return;
    }
    PrinterEntry::Print printer;
    QString file;
    // One title serves as both the print job's name and the file name on a medium. The time is
    // written with hyphens, as in "Route_list_05.03.24_14-07-09", since some file systems refuse
    // colons.
    const QString title = m_documentName + m_clock().toLocalTime().toString(QStringLiteral("dd.MM.yy_hh-mm-ss"));
    if (m_printerIndex >= 1) {
        // The list may have become shorter since the printer was chosen, and an entry may lack its
        // print function; both end here without a job.
        if (m_printerIndex > m_printers.size() || !m_printers[m_printerIndex - 1].print)
            return;
        printer = m_printers[m_printerIndex - 1].print;
    } else {
        IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
        if (!gui)
            return printFailure(tr("user interface not available"), "GUI is nullptr");
        RoutesListModel* list = gui->routesListModel();
        if (!list)
            return printFailure(tr("data model not available"), "routesListModel is nullptr");
        // The media are listed anew at each print, so the chosen index is checked against what is
        // there now. The -1 left by cleanup() is refused here as well.
        const QStringList media = list->mediaDirs();
        if (m_mediaIndex < 0 || m_mediaIndex >= media.size())
            return printFailure(tr("incorrect media index"), "bad index");
        file = media[m_mediaIndex] + QDir::separator() + title;
    }
    // Set before the job starts, since the job's report is what clears it; until then further
    // clicks are turned away.
    setIsPrinting(true);
    startJob(std::move(printer), title, file);
}

namespace {

// A whole PDF: its header at the start and the end-of-file trailer at the end.
bool completePdf(const QByteArray& data)
{
    // The trailer is sought in the last 64 bytes, with trailing line breaks trimmed off first.
    return data.startsWith("%PDF-") && data.right(64).trimmed().endsWith("%%EOF");
}

// The document laid out on A4 pages and painted whole into a PDF in memory; empty when it is not
// whole.
QByteArray paintPdf(const QString& html, const QPageLayout& layout, int dpi)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before the buffer is checked, so everything it writes on
        // closing is in the data.
        QPdfWriter device(&pdf);
        device.setResolution(dpi);
        device.setPageLayout(layout);
        QTextDocument text;
        // Taken after the resolution and the layout are set: the text must wrap at the printable
        // area in the device's own pixels.
        text.setPageSize(device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
        text.setHtml(html);
        text.print(&device);
    }
    return completePdf(pdf.data()) ? pdf.data() : QByteArray();
}

}  // namespace

void RoutePrintModel::startJob(PrinterEntry::Print printer, const QString& title, const QString& file)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Orientation(m_orientation), QMarginsF(8, 10, 8, 12),
                             QPageLayout::Millimeter);
    // At the screen's resolution, as a printer's; no printer object, which would ask the print
    // server for its default printer.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 96 dpi stands in when there is no screen.
    const int dpi = screen ? qRound(screen->logicalDotsPerInchX()) : 96;
    // The job works on copies: a job left behind by the model's end touches nothing of it.
    const QString html = document();
    // Every ending of a job goes through this: the returned step clears the printing flag and
    // shows the message, so a new ending must use it too or printing stays locked.
    const auto reported = [this](const QString& message) -> BoundedThread::Step {
        return [this, message] {
            setIsPrinting(false);
            emit showInfo(message);
        };
    };
    // Painted whole before the print server or the medium is reached: either may answer after
    // the application's end, and painting uses the application's fonts, which go with it.
    m_pdf.run([printer, title, file, layout, dpi, html, reported, printSupport = &m_printSupport, medium = &m_medium,
               writer = m_writer]() -> BoundedThread::Step {
        const QByteArray data = paintPdf(html, layout, dpi);
        // Nothing has reached the printer or the medium yet, so a failed painting leaves no
        // partial job or file behind.
        if (data.isEmpty()) {
            LOG_E << "PDF not made: " << title << ": the document is not whole";
            return reported(tr("Print failure: ") + (printer ? tr("printer not available") : tr("cannot write file")));
        }
        if (printer) {
            printSupport->run([printer, data, title, reported] {
                const QString refused = printer(data, title);
                if (refused.isEmpty())
                    return reported(tr("Print job has formed"));
                LOG_E << "print job " << title << " not taken: " << refused;
                return reported(tr("Print failure: ") + tr("printer not available"));
            });
            // An empty step reports nothing: the job is still under way on the other thread, whose
            // own step will report the outcome.
            return {};
        }
        // A PDF lands in a fresh hidden file beside its place, which then takes the name. Neither
        // step goes through a link a medium holds at either name. A write cut by the process's
        // end leaves the old file or none, and reports nothing.
        medium->run([file, data, reported, writer] {
            // Works with the writer copied when the job was made, not with the model's member.
            const AtomicWriter::Result written = writer.write(file, data);
            if (written)
                return reported(tr("Document sent to media"));
            LOG_E << "PDF not written: " << file << ": " << written.error;
            return reported(tr("Print failure: ") + tr("cannot write file"));
        });
        return {};
    });
}

void RoutePrintModel::cleanup()
{
    // For the mode and the medium, -1 means none chosen. A job already started is not affected,
    // since it works on its own copies.
    setPrevMode(-1);
    setMediaIndex(-1);
    m_isRoutePrint = false;
    m_documentName.clear();
    m_onlyNamed = false;
    m_orientation = QPageLayout::Portrait;
    m_columns.fill(true);
    // Publishes an empty styled page rather than an empty string, so the preview still gets a
    // valid document.
    setDocument(HTMLFormatter(HTMLFormatter::Styled).document());
}

}  // namespace korvel::ecs::gui
