/*
 * Pages the settings snapshots of one query and words each cell for the view. refreshWork queries
 * the logbook and returns a step that calls repage, which stores the list in m_all, works out the
 * page count and has fillPage copy one page into m_page. data then takes the snapshot from the
 * role, the setting from the row and the wording from settingRows. Both lists are guarded by
 * m_mutex, which is not held while signals go out, because views and slots may call straight back
 * into methods that lock it.
 */
#include "logbook/LogbookSettingsModel.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <cmath>

#include "core/Lookup.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "logbook/LogbookTexts.h"
#include "settings/Settings.h"
#include "shell/TooltipController.h"

namespace korvel::ecs::gui {

namespace {

using Abbrev = TooltipController::Abbreviation;
using Field = std::optional<double> LogRecordSettings::*;

// How a row shows its field.
enum class Shown {
    Reason,
    Metres,
    Kilometres,
    Minutes,
    Groups,
    Scale,
    Orientation,
    Motion,
    Text,
    Palette,
    OnOff,
    Conditional,
    Sea,
    Rms,
    CatzocMode,
    Catzoc
};

// Ties a row's title to the way value() words it, so a plain metre or kilometre setting needs only
// a table entry and no code of its own.
struct SettingRow
{
    // Held untranslated; data() passes it through tr at each call, so the static table is not tied
    // to one language.
    const char* title;
    Shown shown;
    // value() dereferences this without a check for Metres and Kilometres, so such rows must name
    // a field; the other kinds leave it null.
    Field number = nullptr;  // the field of the metre and kilometre rows
    std::vector<Abbrev> tooltip = {};
};

// The context must equal the class name, because tr() of the class looks the titles up there.
#define ROW_TITLE(text) QT_TRANSLATE_NOOP("LogbookSettingsModel", text)

// The position in this table is the row number. value() tells rows 11, 18, 19 and 20 apart by
// number, and data() indexes up to kRows without asking the table's size, so inserting or moving
// an entry means changing those too.
const std::vector<SettingRow>& settingRows()
{
    using S = LogRecordSettings;
    using T = TooltipController;
    static const std::vector<SettingRow> rows = {
        {ROW_TITLE("Reason for recording"), Shown::Reason},
        {ROW_TITLE("Current draught"), Shown::Metres, &S::currentDraught},
        {ROW_TITLE("Drought by CWL"), Shown::Metres, &S::draughtByCwl},
        {ROW_TITLE("Under keel allowance"), Shown::Metres, &S::underKeelAllowance},
        {ROW_TITLE("Water level correction"), Shown::Metres, &S::waterLevelCorrection},
        {ROW_TITLE("Safety contour"), Shown::Metres, &S::safetyContour},
        {ROW_TITLE("Safety depth"), Shown::Metres, &S::safetyDepth},
        {ROW_TITLE("Permissible distance to prohibited areas"), Shown::Metres, &S::permissibleDistance},
        {ROW_TITLE("Hazard Detection Distance"), Shown::Kilometres, &S::hazardDetectionDistance},
        {ROW_TITLE("Hazard Detection Time"), Shown::Minutes},
        {ROW_TITLE("RADAR and/or AIS target activation distance"),
         Shown::Kilometres,
         &S::targetActivationDistance,
         {T::RADAR, T::AIS}},
        {ROW_TITLE("List of object display groups excluded from the \"Standard\" category"), Shown::Groups},
        {ROW_TITLE("List of object display groups added to the \"Standard\" category"), Shown::Groups},
        {ROW_TITLE("Scale"), Shown::Scale},
        {ROW_TITLE("Orientation"), Shown::Orientation},
        {ROW_TITLE("Motion mode"), Shown::Motion},
        {ROW_TITLE("Activated route"), Shown::Text},
        {ROW_TITLE("Palette"), Shown::Palette},
        {ROW_TITLE("Sound"), Shown::OnOff},
        {ROW_TITLE("Radar image"), Shown::OnOff, nullptr, {T::RADAR_INFO}},
        {ROW_TITLE("AIS"), Shown::OnOff, nullptr, {T::AIS}},
        {ROW_TITLE("Conditional time"), Shown::Conditional},
        {ROW_TITLE("River mode"), Shown::Sea},
        {ROW_TITLE("Chart generalization using SCAMIN"), Shown::OnOff, nullptr, {T::SCAMIN}},
        {ROW_TITLE("Distance from the CCRP to the bow"), Shown::Metres, &S::ccrpToBow},
        {ROW_TITLE("Distance from the CCRP to the stern"), Shown::Metres, &S::ccrpToStern},
        {ROW_TITLE("Distance from the CCRP to port"), Shown::Metres, &S::ccrpToPort},
        {ROW_TITLE("Distance from the CCRP to STB"), Shown::Metres, &S::ccrpToStarboard},
        {ROW_TITLE("Dist. CCRP to GPS1 along Center plane"), Shown::Metres, &S::gps1Along, {T::GNSS}},
        {ROW_TITLE("Dist. CCRP to GPS1 across Center plane"), Shown::Metres, &S::gps1Across, {T::GNSS}},
        {ROW_TITLE("Dist. CCRP to GPS2 along Center plane"), Shown::Metres, &S::gps2Along, {T::GNSS}},
        {ROW_TITLE("Dist. CCRP to GPS2 across Center plane"), Shown::Metres, &S::gps2Across, {T::GNSS}},
        {ROW_TITLE("Dist. CCRP to RADAR1 along Center plane"), Shown::Metres, &S::radar1Along, {T::RADAR}},
        {ROW_TITLE("Dist. CCRP to RADAR1 across Center plane"), Shown::Metres, &S::radar1Across, {T::RADAR}},
        {ROW_TITLE("Dist. CCRP to RADAR2 along Center plane"), Shown::Metres, &S::radar2Along, {T::RADAR}},
        {ROW_TITLE("Dist. CCRP to RADAR2 across Center plane"), Shown::Metres, &S::radar2Across, {T::RADAR}},
        {ROW_TITLE("Dist. CCRP to transducer along Center plane"), Shown::Metres, &S::transducerAlong},
        {ROW_TITLE("Dist. CCRP to transducer across Center plane"), Shown::Metres, &S::transducerAcross},
        {ROW_TITLE("Offset of the transducer relative to the CWL"), Shown::Metres, &S::transducerOffset},
        {ROW_TITLE("Vertical dimension relative to the CWL"), Shown::Metres, &S::verticalDimension},
        {ROW_TITLE("RMS Input mode"), Shown::Rms, nullptr, {T::RMS}},
        {ROW_TITLE("CATZOC Input Mode"), Shown::CatzocMode, nullptr, {T::CATZOC}},
        {ROW_TITLE("CATZOC"), Shown::Catzoc, nullptr, {T::RMS, T::CATZOC}},
    };
    return rows;
}

#undef ROW_TITLE

// Lets the free helpers here translate in the context of the class.
QString settingText(const char* text)
{
    return LogbookSettingsModel::tr(text);
}

const QString kSettingAbsent = QStringLiteral("--");

// One decimal and the translated unit: 7.26 with "m" gives "7.3 m". A recorded zero gives "0.0 m",
// so it stays distinct from an absent value.
QString metric(const std::optional<double>& value, const char* unit)
{
    return value ? QString::number(*value, 'f', 1) + QLatin1Char(' ') + settingText(unit) : kSettingAbsent;
}

// Three outcomes: a recorded false gives the `off` text, while a value that was not recorded gives
// "--".
QString switchText(const std::optional<bool>& value, const char* on, const char* off)
{
    return value ? settingText(*value ? on : off) : kSettingAbsent;
}

// The display groups, or "--" without them or without a chart-settings object.
QVariant displayGroups(const std::optional<std::vector<std::string>>& names)
{
    // The settings object is only tested for presence; the names come from the record. A recorded
    // but empty list comes back as an empty list, not as "--", so the caller gets either a string
    // or a string list.
    auto* settings = lookup::settings(lookup::quiet);
    if (!names || !settings || !settings->chartSettings())
        return kSettingAbsent;
    QStringList list;
    for (const std::string& name : *names)
        list << QString::fromStdString(name);
    return list;
}

// Looked up at each call instead of being kept. The result is null without an engine, without the
// context property, or when the property holds an object of another type.
TooltipController* tooltipController()
{
    QQmlApplicationEngine* engine = lookup::engine(lookup::quiet);
    if (!engine)
        return nullptr;
    return qobject_cast<TooltipController*>(
        engine->rootContext()->contextProperty(QStringLiteral("TooltipControllerObj")).value<QObject*>());
}

}  // namespace

LogbookSettingsModel::LogbookSettingsModel(QObject* parent) : LogbookBaseModel(parent)
{
    // The view rebuilds its columns once more when the refresh has ended.
    connect(this, &LogbookBaseModel::busyChanged, this, [this](bool busy) {
        if (!busy)
            emit resetTable();
    });
}

// Constant even with no snapshot loaded, so the title column keeps its rows. A valid parent has no
// children, as the table is flat.
int LogbookSettingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kRows;
}

// The extra column holds the titles: a full page of 20 gives 21 columns, an empty one gives 1.
int LogbookSettingsModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_page.size()) + 1;
}

// One role per column, so the set follows the page: three snapshots give value0 to value3 on roles
// 256 to 259.
QHash<int, QByteArray> LogbookSettingsModel::roleNames() const
{
    QHash<int, QByteArray> names{{kTitleRole, "value0"}};
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int k = 1; k <= static_cast<int>(m_page.size()); ++k)
        names.insert(kTitleRole + k, "value" + QByteArray::number(k));
    return names;
}

// Counts the whole list, not the page shown. m_all starts as an empty list and is replaced only by
// a non-null one, so it needs no null test.
int LogbookSettingsModel::snapshotCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_all->size());
}

// Words one setting of one snapshot. It runs while data() holds m_mutex, so it must not lock that
// mutex itself. `row` must already be within the table.
QVariant LogbookSettingsModel::value(const LogRecordSettings& s, int row) const
{
    const SettingRow& r = settingRows()[static_cast<size_t>(row)];
    switch (r.shown) {
    case Shown::Reason: return s.type == LogRecordType::SettingsActual ? tr("At startup") : tr("Changed");
    case Shown::Metres: return metric(s.*r.number, "m");
    case Shown::Kilometres: return metric(s.*r.number, "km");
    case Shown::Minutes:
        // Recorded in seconds. The 'g' format drops trailing zeros: 720 gives "12 min" and 90
        // gives "1.5 min".
        return s.hazardDetectionTime
                   ? QString::number(*s.hazardDetectionTime / 60.0, 'g', 6) + QLatin1Char(' ') + tr("min")
                   : kSettingAbsent;
    // Two rows share this kind: 11 is the excluded list, the other one the added list.
    case Shown::Groups: return displayGroups(row == 11 ? s.excludedDisplayGroups : s.addedDisplayGroups);
    case Shown::Scale: return s.scale ? QString::number(static_cast<uint32_t>(*s.scale)) : kSettingAbsent;
    case Shown::Orientation: {
        static const char* const names[] = {QT_TR_NOOP("North"), QT_TR_NOOP("CRSstb"), QT_TR_NOOP("Course"),
                                            QT_TR_NOOP("Route")};
        return s.orientation && *s.orientation < 4 ? tr(names[*s.orientation]) : kSettingAbsent;
    }
    case Shown::Motion: return switchText(s.trueMotion, "True", "Relative");
    case Shown::Text: return s.activatedRoute ? QString::fromStdString(*s.activatedRoute) : kSettingAbsent;
    case Shown::Palette: {
        static const char* const names[] = {QT_TR_NOOP("Day"), QT_TR_NOOP("Dusk"), QT_TR_NOOP("Night")};
        // The code indexes the names, so a value outside 0 to 2 shows as "--" instead of reading
        // past the array.
        return s.palette && *s.palette >= 0 && *s.palette < 3 ? tr(names[*s.palette]) : kSettingAbsent;
    }
    case Shown::OnOff: {
        // The last branch takes what is left of the on/off rows, which is the SCAMIN row 23; a new
        // on/off row needs its own branch before it.
        const std::optional<bool>& on = row == 18   ? s.sound
                                        : row == 19 ? s.radarImage
                                        : row == 20 ? s.ais
                                                    : s.scaminEnabled;
        return switchText(on, "On", "Off");
    }
    case Shown::Conditional: return switchText(s.conditionalTime, "Conditional", "System");
    case Shown::Sea: return s.riverMode ? (*s.riverMode != 0 ? tr("Sea") : tr("River")) : kSettingAbsent;
    case Shown::Rms: return s.rmsInputMode ? (*s.rmsInputMode == 'm' ? tr("Manual") : tr("Auto")) : kSettingAbsent;
    case Shown::CatzocMode:
        return s.catzocInputMode ? (*s.catzocInputMode == 'm' ? tr("Manual Input") : tr("Auto")) : kSettingAbsent;
    // Shown only when the input mode was recorded too; a value without its mode reads "--".
    case Shown::Catzoc: return s.catzocInputMode ? metric(s.catzoc, "m") : kSettingAbsent;
    }
    return {};
}

QVariant LogbookSettingsModel::data(const QModelIndex& index, int role) const
{
    // Roles below 256, Qt's own display role among them, get nothing.
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= kRows || role < kTitleRole)
        return {};
    if (role == kTitleRole)
        return tr(settingRows()[static_cast<size_t>(index.row())].title);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Role 256 is the title column, so role 257 is snapshot 0 of the page. A role left over from a
    // longer page fails the size test below.
    const size_t snapshot = static_cast<size_t>(role - kTitleRole - 1);
    if (snapshot >= m_page.size())
        return {};
    return value(m_page[snapshot], index.row());
}

// Here `index` is a column: 0 is the title column and n is snapshot n - 1 of the page, which is
// why an index equal to the page size is still valid.
QString LogbookSettingsModel::getColumnTitle(int index) const
{
    if (index == 0)
        return tr("Defined settings");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) > m_page.size())
        return {};
    return logbookText::localTime(m_page[static_cast<size_t>(index - 1)].time,
                                  QStringLiteral("dd.MM.yyyy\r\nhh:mm:ss"));
}

// Here `index` is a row, not a column. Several abbreviations are joined, so row 10 gives the RADAR
// text, " | " and the AIS text.
QString LogbookSettingsModel::getTooltip(int index) const
{
    if (index < 0 || index >= kRows)
        return {};
    const auto& abbreviations = settingRows()[static_cast<size_t>(index)].tooltip;
    TooltipController* controller = abbreviations.empty() ? nullptr : tooltipController();
    if (!controller)
        return {};
    QStringList texts;
    for (Abbrev a : abbreviations)
        texts << controller->getAbbrevStr(a);
    return texts.join(QStringLiteral(" | "));
}

// Changes the number and tells the view; it neither refills the page nor moves the current one.
void LogbookSettingsModel::setTotalPages(int totalPages)
{
    if (totalPages == m_totalPages)
        return;
    m_totalPages = totalPages;
    emit totalPagesChanged(totalPages);
}

// Copies one page out of m_all inside a model reset. Page 2 covers entries 40 to 59, or fewer when
// the list ends sooner; a page past the end comes out empty.
void LogbookSettingsModel::fillPage(int page)
{
    beginResetModel();
    {
        // The lock ends before endResetModel, since attached views then call columnCount,
        // roleNames or data, which lock the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_page.clear();
        const size_t first = static_cast<size_t>(page) * kPageSize;
        for (size_t i = first; i < m_all->size() && i < first + kPageSize; ++i)
            m_page.push_back((*m_all)[i]);
    }
    endResetModel();
}

// Asking for the page already shown still refills it; repage depends on that to show a new list on
// page 0. Numbers out of range are ignored.
void LogbookSettingsModel::setCurrPageNumb(int currPageNumb)
{
    if (currPageNumb < 0 || currPageNumb >= m_totalPages)
        return;
    m_currPageNumb = currPageNumb;
    // Sent before the page is filled, so a slot on this signal still reads the old columns;
    // resetTable comes after the new ones are in place.
    emit currPageNumbChanged(currPageNumb);
    fillPage(currPageNumb);
    emit resetTable();
}

// A null `found` keeps the list already held and only pages it again, while an empty one clears
// the table. Either way the view returns to the first page.
void LogbookSettingsModel::repage(std::shared_ptr<const Snapshots> found)
{
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (found)
            m_all = std::move(found);
        count = static_cast<int>(m_all->size());
    }
    // Rounds up: 40 snapshots give 2 pages, 41 give 3. This must come before setCurrPageNumb,
    // which checks its argument against the new total.
    setTotalPages((count + kPageSize - 1) / kPageSize);
    if (count > 0) {
        setCurrPageNumb(0);
        return;
    }
    // No page 0 to show: nothing of an earlier query may stay on screen.
    fillPage(0);
    // Set directly, because setCurrPageNumb refuses every page while the total is 0.
    m_currPageNumb = 0;
    emit currPageNumbChanged(0);
    emit resetTable();
}

Workers::Work LogbookSettingsModel::refreshWork()
{
    // The window pointer is copied when the work is made, so the query keeps to it if m_window is
    // set to another afterwards.
    return [this, window = m_window]() -> Workers::Step {
        std::shared_ptr<Snapshots> found;
        // If the logbook does not open, `found` stays null and repage leaves the earlier snapshots
        // in place.
        if (auto logBook = openLogBook("External logbook is nullptr", "Logbook database is not open")) {
            found = std::make_shared<Snapshots>();
            uint64_t unused = 0;
            logBook->getSettings(window->from, window->to, window->interval, 1, *found, unused);
        }
        return [this, found] { repage(found); };
    };
}

}  // namespace korvel::ecs::gui
