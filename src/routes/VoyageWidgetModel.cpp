/*
 * Turns the active voyage into table rows and single figures for the voyage displays. When a
 * voyage starts, show() takes its route and works out leg lengths, courses and running distances
 * once; a pool task then fetches the depths and posts them back to the model's thread. New voyage
 * parameters replace m_parameters, and most getters read them by code, with a fallback for a
 * missing value. initialize() must run first, as it connects the processor and the settings. When
 * the voyage ends, the parameters, depths and rows are dropped together.
 */
#include "routes/VoyageWidgetModel.h"

#include <QDateTime>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "routes/VoyageParameters.h"
#include "routes/VoyageProcessor.h"
#include "sdk/IRoutesManager.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;
using voyage::parameter;

namespace {

const QString kRowTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm");
// As long as the voyage's other messages.
constexpr int kWaypointRefusalSeconds = 15;

// The turn from one course to the next, in (-180, 180], to starboard positive.
double turnBetween(double from, double to)
{
    // fmod keeps the sign of the difference, so one correction is enough: 350 to 10 gives -340 and
    // then 20, 10 to 350 gives 340 and then -20. A half turn comes out as +180 from either side.
    double turn = std::fmod(to - from, 360.0);
    if (turn <= -180.0)
        turn += 360.0;
    else if (turn > 180.0)
        turn -= 360.0;
    return turn;
}

}  // namespace

VoyageWidgetModel::VoyageWidgetModel(QObject* parent) : QAbstractListModel(parent) {}

VoyageWidgetModel::~VoyageWidgetModel()
{
    // The depth tasks post back to this object.
    for (QFuture<NoResult>& task : m_tasks)
        waitForPoolTask(task);
}

void VoyageWidgetModel::initialize()
{
    m_processor = lookup::voyageProcessor("voyage processor is nullptr");
    // Without a processor the settings below are still followed; the model then has no voyage to
    // show.
    if (m_processor) {
        connect(m_processor, &voyage::VoyageProcessor::voyageParametersChanged, this,
                &VoyageWidgetModel::onVoyageParametersChanged);
        connect(m_processor, &voyage::VoyageProcessor::isVoyageActivatedChanged, this,
                &VoyageWidgetModel::onVoyageActivated);
    }
    settings::Settings* s = lookup::settings("settings is nullptr");
    if (!s)
        return;
    EcsSettings* ecs = s->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return;
    }
    // Bound to this model: it may go before the settings.
    connect(
        ecs, &EcsSettings::settingChanged, this,
        [this](EcsSettings::E_EcsSettings key, const QVariant& value) {
            // The rows keep the same figures whatever unit is set; the reset only makes the views
            // ask for them again.
            switch (key) {
            case EcsSettings::UNITS_DISTANCE:
            case EcsSettings::UNITS_DEPTH:
            case EcsSettings::UNITS_VESSEL_SPEED: resetRows(); break;
            // Takes effect at the next etaDate() call. The rows do not use it, as their time
            // format is fixed.
            case EcsSettings::UNITS_DATE_FORMAT: m_dateFormat = value.toInt(); break;
            default: break;
            }
        },
        Qt::DirectConnection);
    // The signal tells only later changes, so the present value is read here.
    m_dateFormat = ecs->getSetting(EcsSettings::UNITS_DATE_FORMAT).toInt();
}

// Changes no data: the empty reset makes attached views drop what they hold and call data() again.
void VoyageWidgetModel::resetRows()
{
    beginResetModel();
    endResetModel();
}

// Rebuilds the shown voyage inside one model reset, so views get the rows and their figures
// together. Three waypoints with legs of 5 and 7 nm give startNm 0, 5, 12 and legNm 5, 7. A null
// route leaves the model empty.
void VoyageWidgetModel::show(std::shared_ptr<const Route> route)
{
    beginResetModel();
    m_shown = Shown();
    m_depths.clear();
    if (route) {
        m_shown.route = route;
        const std::vector<Waypoint>& wps = route->waypoints;
        double along = 0.0;
        for (size_t r = 0; r < wps.size(); ++r) {
            m_shown.startNm.push_back(along);
            m_shown.maxSpeed = std::max(m_shown.maxSpeed, wps[r].speedScale);
            // The last waypoint starts no leg, so legNm and course are one shorter than the
            // waypoints. data() must not index them with the last row.
            if (r + 1 < wps.size()) {
                const double leg = ecsUtils::convertMetersToNm(wps[r].position.distanceTo(wps[r + 1].position));
                m_shown.legNm.push_back(leg);
                m_shown.course.push_back(wps[r].position.azimuthTo(wps[r + 1].position));
                along += leg;
            }
        }
    }
    endResetModel();
}

int VoyageWidgetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_shown.route)
        return 0;
    return static_cast<int>(m_shown.route->waypoints.size());
}

QHash<int, QByteArray> VoyageWidgetModel::roleNames() const
{
    return {{StartDistanceRole, "StartDistanceRole"},
            {DistanceRole, "DistanceRole"},
            {SpeedRole, "SpeedRole"},
            {DepthRole, "DepthRole"},
            {CourseRole, "CourseRole"},
            {NameRole, "NameRole"},
            {EtdRole, "EtdRole"},
            {EtaRole, "EtaRole"},
            {StayTimeRole, "StayTimeRole"},
            {DiffCourseRole, "DiffCourseRole"}};
}

QVariant VoyageWidgetModel::data(const QModelIndex& index, int role) const
{
    // Past this check the route is not null: without one rowCount() is 0 and no index is valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int r = index.row();
    const std::vector<Waypoint>& wps = m_shown.route->waypoints;
    const Waypoint& wp = wps[static_cast<size_t>(r)];
    const bool last = r + 1 == static_cast<int>(wps.size());
    // Only a waypoint between two legs has a turn and a stay. The first and last rows answer -1
    // for the stay and 0 for the turn.
    const bool inner = r > 0 && !last;
    switch (role) {
    case StartDistanceRole: return m_shown.startNm[static_cast<size_t>(r)];
    case DistanceRole: return last ? QVariant() : QVariant(m_shown.legNm[static_cast<size_t>(r)]);
    case SpeedRole: return wp.plannedSpeed;
    // Depths come later than the rows and may be fewer, so a row without one reads 0.
    case DepthRole: return static_cast<size_t>(r) < m_depths.size() ? m_depths[static_cast<size_t>(r)] : 0.0;
    case CourseRole: return last ? QVariant() : QVariant(m_shown.course[static_cast<size_t>(r)]);
    case NameRole: return QString::fromStdWString(wp.name);
    // The stay is added to the arrival in seconds; with a stay of 0 both columns show the same
    // time.
    case EtdRole: return dateTimeAfter(r, wp.stayTime);
    case EtaRole: return dateTimeAfter(r, 0);
    case StayTimeRole: return inner ? wp.stayTime : -1;
    case DiffCourseRole:
        return inner ? turnBetween(m_shown.course[static_cast<size_t>(r) - 1], m_shown.course[static_cast<size_t>(r)])
                     : 0.0;
    default: return {};
    }
}

// Counts from the moment of the call: at 12:00, with the ship's time one hour ahead, a waypoint 30
// minutes off and 600 extra seconds, it gives 13:40. The first waypoint, missing parameters and a
// time the parameters cannot give all read N/D.
QString VoyageWidgetModel::dateTimeAfter(int waypoint, qint64 extraSeconds) const
{
    int64_t ms = 0;
    if (waypoint == 0 || !m_parameters || !m_parameters->timeToWaypoint(waypoint, ms))
        return tr("N/D");
    // In the ship's time, as the alerts and the units page read it.
    return QDateTime::currentDateTime()
        .addMSecs(lookup::shipTimeOffsetMs() + ms + extraSeconds * 1000)
        .toString(kRowTimeFormat);
}

// Of the rows only the two time columns depend on the parameters, so just those roles are
// announced. With no rows there is no valid index, and dataChanged is left out.
void VoyageWidgetModel::onVoyageParametersChanged(IVoyageParametersSP params)
{
    m_parameters = std::move(params);
    emit voyageParametersChanged();
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {EtdRole, EtaRole});
}

void VoyageWidgetModel::onVoyageActivated(bool isActive)
{
    if (!isActive) {
        m_parameters.reset();
        m_depths.clear();
        // The voyage is over: its rows go too.
        if (m_shown.route)
            show(nullptr);
        return;
    }
    // The rows come up at once, with depth 0 until the task answers.
    show(m_processor ? m_processor->getVoyage() : nullptr);
    startDepthTask();
}

// The task holds its own shared pointer to the route. That keeps the route alive if the voyage
// changes meanwhile, and lets setDepths() tell a late answer from a current one.
void VoyageWidgetModel::startDepthTask()
{
    const std::shared_ptr<const Route> route = m_shown.route;
    if (!route)
        return;
    // Finished tasks are dropped here, so the list does not grow with each voyage; the running
    // ones stay for the destructor to wait on.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), poolTaskDone<NoResult>), m_tasks.end());
    m_tasks.push_back(runOnPool(*QThreadPool::globalInstance(), [this, route] {
        const std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
        IRoutesManager* routes = sdk ? sdk->routesManager() : nullptr;
        std::vector<double> depths;
        // Without a routes manager or an answer nothing is posted, and the rows go on reading 0.
        if (!routes || !routes->routeDepths(std::const_pointer_cast<Route>(route), depths))
            return;
        // The list is the GUI thread's: handed over, never written from here.
        postTo(this, [this, route, depths = std::move(depths)]() mutable { setDepths(route, std::move(depths)); });
    }));
}

// Routes are compared by pointer, not by content. The processor holds a copy made at activation,
// so even the same route activated again counts as another voyage.
void VoyageWidgetModel::setDepths(const std::shared_ptr<const Route>& route, std::vector<double> depths)
{
    // Depths of a voyage no longer shown are dropped.
    if (route != m_shown.route)
        return;
    m_depths = std::move(depths);
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {DepthRole});
}

// Missing parameters, a code without a value, NaN and infinity all end in the fallback. The caller
// so decides how an unknown figure looks: NaN for distances and courses, 0 for the cross-track.
double VoyageWidgetModel::number(int code, double fallback) const
{
    const auto value = m_parameters ? parameter<double>(*m_parameters, code) : std::nullopt;
    return value && std::isfinite(*value) ? *value : fallback;
}

double VoyageWidgetModel::distanceToEnd() const
{
    return number(VP_DistanceToEnd, qQNaN());
}

// The waypoint before the next one: next 3 gives 2. Without parameters the answer is 0, but with
// parameters that name no next waypoint it is -1, which lastWaypoint() rejects.
int VoyageWidgetModel::wpIndex() const
{
    if (!m_parameters)
        return 0;
    const auto next = parameter<int>(*m_parameters, VP_NextWaypoint);
    return next ? *next - 1 : -1;
}

// An unknown next waypoint reads 0, the same as the first waypoint, so callers that must tell them
// apart read the parameter itself.
int VoyageWidgetModel::nextWpIndex() const
{
    const auto next = m_parameters ? parameter<int>(*m_parameters, VP_NextWaypoint) : std::nullopt;
    return next ? *next : 0;
}

double VoyageWidgetModel::xtd() const
{
    return number(VP_CrossTrack, 0.0);
}

// The range check covers the -1 from wpIndex() and an index past the shown route. The pointer
// reaches into the shown route, so it must not be kept beyond the next show().
const Waypoint* VoyageWidgetModel::lastWaypoint() const
{
    const int from = wpIndex();
    if (!m_shown.route || from < 0 || from >= static_cast<int>(m_shown.route->waypoints.size()))
        return nullptr;
    return &m_shown.route->waypoints[static_cast<size_t>(from)];
}

double VoyageWidgetModel::xtdPort() const
{
    // The parameters are tested first because wpIndex() answers 0 without them, which would pass
    // off the first waypoint's limit as the present one.
    const Waypoint* wp = m_parameters ? lastWaypoint() : nullptr;
    return wp ? wp->xtdPort : qQNaN();
}

double VoyageWidgetModel::xtdStbd() const
{
    const Waypoint* wp = m_parameters ? lastWaypoint() : nullptr;
    return wp ? wp->xtdStarboard : qQNaN();
}

double VoyageWidgetModel::currentLagDirection() const
{
    // NaN marks an unknown course and is returned as it is, without going through
    // normalizeAngle().
    const double course = number(VP_CurrentLegCourse, qQNaN());
    return std::isnan(course) ? course : ecsUtils::normalizeAngle(course);
}

double VoyageWidgetModel::nextLagDirection() const
{
    const double course = number(VP_NextLegCourse, qQNaN());
    return std::isnan(course) ? course : ecsUtils::normalizeAngle(course);
}

double VoyageWidgetModel::bearingToNextWp() const
{
    // The index comes from the parameters and the waypoints from the shown route. They need not
    // match, so both bounds are checked before the subscript.
    const auto next = m_parameters ? parameter<int>(*m_parameters, VP_NextWaypoint) : std::nullopt;
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    if (!next || !ownShip || !m_processor || !m_shown.route || *next < 0 ||
        *next >= static_cast<int>(m_shown.route->waypoints.size()))
        return qQNaN();
    // No fix, no bearing: an invalid position would answer 0°. The geodesic every figure taken
    // from own ship is worked out by.
    double bearing = qQNaN(), distance = qQNaN();
    if (!vessel::bearingDistanceFromOwnShip(m_shown.route->waypoints[static_cast<size_t>(*next)].position, bearing,
                                            distance))
        return qQNaN();
    return bearing;
}

double VoyageWidgetModel::distanceToWOL() const
{
    return number(VP_DistanceToWheelOver, qQNaN());
}

int VoyageWidgetModel::secsToNextPoint() const
{
    // The engine's time to the wheel-over line ends before the turn; the page shows the time to
    // the waypoint itself.
    const auto next = m_parameters ? parameter<int>(*m_parameters, VP_NextWaypoint) : std::nullopt;
    int64_t ms = 0;
    // A value in next implies that the parameters exist, which is why the pointer can be used
    // right after that test.
    if (!next || !m_parameters->timeToWaypoint(*next, ms))
        return 0;
    // The 64-bit count is capped before the narrowing, since a larger one would not fit an int.
    // Parts of a second are dropped: 1999 ms gives 1.
    return static_cast<int>(std::min<int64_t>(ms / 1000, INT_MAX));
}

int VoyageWidgetModel::secsToEnd() const
{
    // Whole seconds only: 90500 ms gives 90. An unknown time reads 0, just like an arrival.
    const auto ms = m_parameters ? parameter<int>(*m_parameters, VP_TimeToEndMs) : std::nullopt;
    return ms ? *ms / 1000 : 0;
}

double VoyageWidgetModel::nextLegDistance() const
{
    return number(VP_NextLegLength, qQNaN());
}

QString VoyageWidgetModel::etaText(const QString& format) const
{
    // This value is already a point in time, in milliseconds since the epoch, so unlike the row
    // times it is not added to the present moment.
    const auto ms = m_parameters ? parameter<unsigned long>(*m_parameters, VP_EtaMs) : std::nullopt;
    if (!ms)
        return tr("N/D");
    // The engine reckons by the console clock; the officer reads the ship's time.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*ms) + lookup::shipTimeOffsetMs()).toString(format);
}

QString VoyageWidgetModel::etaTime() const
{
    return etaText(QStringLiteral("hh:mm"));
}

QString VoyageWidgetModel::etaDate() const
{
    // Any setting other than 1 and 2, the initial 0 included, puts the day first.
    switch (m_dateFormat) {
    case 1: return etaText(QStringLiteral("yyyy.MM.dd"));
    case 2: return etaText(QStringLiteral("MM.dd.yyyy"));
    default: return etaText(QStringLiteral("dd.MM.yyyy"));
    }
}

double VoyageWidgetModel::voyageDistance() const
{
    // The running distance at the last waypoint is the whole length: 0, 5, 12 gives 12.
    return m_shown.startNm.empty() ? 0.0 : m_shown.startNm.back();
}

double VoyageWidgetModel::maxSpeed() const
{
    return std::max(0.0, m_shown.maxSpeed);
}

double VoyageWidgetModel::maxDepth() const
{
    // Starting from 0 makes an empty list, or one with negative depths only, answer 0.
    double deepest = 0.0;
    for (double depth : m_depths)
        deepest = std::max(deepest, depth);
    return deepest;
}

QStringList VoyageWidgetModel::getWpList() const
{
    QStringList names;
    if (!m_shown.route)
        return names;
    // An unnamed waypoint is listed by its place from 1. The list so far holds just those before
    // it, so with two names in it the third becomes 3.
    for (const Waypoint& wp : m_shown.route->waypoints)
        names << (wp.name.empty() ? QString::number(names.size() + 1) : QString::fromStdWString(wp.name));
    return names;
}

QString VoyageWidgetModel::voyageName() const
{
    return m_shown.route ? QString::fromStdWString(m_shown.route->name) : tr("Unknown");
}

QString VoyageWidgetModel::destination() const
{
    // An unnamed last waypoint gives the same answer as no route; its number is not used here.
    if (!m_shown.route || m_shown.route->waypoints.empty() || m_shown.route->waypoints.back().name.empty())
        return tr("Unknown");
    return QString::fromStdWString(m_shown.route->waypoints.back().name);
}

int VoyageWidgetModel::voyageCheckStatus() const
{
    return m_shown.route ? m_shown.route->checkStatus : 0;
}

// The index is checked against the processor's voyage, not the shown one, because restartVoyage()
// acts on that. True means the restart was asked for, not that the engine has taken it up.
bool VoyageWidgetModel::newWaypointSelected(uint wpIndex)
{
    if (!m_processor) {
        LOG_E << "voyage processor is nullptr";
        return false;
    }
    if (!m_processor->isVoyageActivated()) {
        LOG_E << "voyage is not active";
        return false;
    }
    const auto voyage = m_processor->getVoyage();
    if (!voyage || wpIndex >= voyage->waypoints.size()) {
        LOG_E << "no waypoint " << wpIndex << " in the voyage";
        return false;
    }
    // The engine steers along a leg to the waypoint that ends it, and no leg ends at the first
    // one: a restart from it takes the route up wherever own ship is, which is not the choice.
    if (wpIndex == 0 && voyage->waypoints.size() > 1) {
        // An unnamed waypoint is called by its place, so index 1 reads WP 2. Asking for name(1)
        // needs the second waypoint that the condition above has made sure of.
        const auto name = [&voyage](size_t i) {
            const std::wstring& given = voyage->waypoints[i].name;
            return given.empty() ? QStringLiteral("WP %1").arg(i + 1) : QString::fromStdWString(given);
        };
        if (IMessageSink* messages = lookup::messages())
            messages->addMessage(tr("%1 cannot be steered to: the route begins there. Choose %2 or a later waypoint.")
                                     .arg(name(0), name(1)),
                                 kWaypointRefusalSeconds);
        return false;
    }
    m_processor->restartVoyage(wpIndex);
    return true;
}

}  // namespace korvel::ecs::gui
