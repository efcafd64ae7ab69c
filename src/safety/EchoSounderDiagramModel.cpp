/*
 * Turns echo sounder readings into depths below the waterline, the transducer and the keel, keeps
 * a time window of them for a scrolling depth diagram, and raises the depth alerts. A reading is
 * derived into a sample, stored as the latest of its sentence (DPT or DBT), added to that
 * sentence's history, checked against the alert limits, and only then published as the current
 * depth. Settings changes arrive by signal and recompute the limit lines drawn in the chosen depth
 * reference. The selected sentence decides which history is drawn and which latest sample feeds
 * the clearance and contour alerts. The view handlers keep the height above the bottom indent and
 * the multiplier positive, because the axis arithmetic divides by both.
 */
#include "safety/EchoSounderDiagramModel.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/sensors/ISensorManager.h"
#include "settings/ChartSettings.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::gui {

using settings::ChartSettings;
using settings::EchoSettings;
using settings::VesselSettings;
using namespace korvel::sensors;

namespace {

// Stands for "no depth" or "no limit". Any ordered comparison with it is false, so code that must
// react to a missing value has to test it with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Metres per unit, so a reading is multiplied by these; a fathom is six feet, 6 * 0.3048 = 1.8288.
constexpr double kFeet = 0.3048;
constexpr double kFathom = 1.8288;

EchoSettings* echoSettingsOf(settings::Settings* s)
{
    return s ? s->echoSettings() : nullptr;
}

// How much deeper the ship lies than at its designed waterline.
double draughtOffset(VesselSettings& vessel)
{
    // Positive when the ship is loaded deeper than designed: a current draught of 8.5 against a
    // designed 8.0 gives 0.5, which is added to the transducer's depth below the waterline. A
    // lightly loaded ship gives a negative value.
    return vessel.getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble() -
           vessel.getSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE).toDouble();
}

// The alerts compare offsets to the millimetre, rounded half away from zero.
double millimetres(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

// With enabledOnly false a disabled sounder counts too. An empty list gives false.
bool anyEchoSounder(const std::vector<SensorConfig>& configs, bool enabledOnly)
{
    return std::any_of(configs.begin(), configs.end(), [&](const SensorConfig& c) {
        return c.type == static_cast<int>(SensorType::Echo) && (!enabledOnly || c.enabled);
    });
}

// What one alert is raised with. The title and the identifier together make its key, and
// identifiers repeat between alerts (3024 and 3005 each occur twice), so the titles must stay
// distinct.
struct AlertText
{
    const char* title;
    int id;
    const wchar_t* shortText;
    // Marked for translation here but stored untranslated: raise passes on both this source text
    // and its tr() version, with %1 replaced by the sounder's name in each.
    const char* text;
    int priority;
};

// Titles and identifiers as the host's alert list knows them.
const AlertText kMinimalClearance{"EchoSounder_Minimal_clearance", 3024, L"Min clearance",
                                  QT_TRANSLATE_NOOP("EchoSounderDiagramModel", "%1 minimal under keel clearance"),
                                  korvel::bam::Alarm};
const AlertText kApproachClearance{"EchoSounder_Danger_clearance", 3025, L"Danger clearance",
                                   QT_TRANSLATE_NOOP("EchoSounderDiagramModel", "%1 Insufficient UKC"),
                                   korvel::bam::Warning};
const AlertText kSafetyContour{"EchoSounder_Safety_depth", 3024, L"Saf depth dng",
                               QT_TRANSLATE_NOOP("EchoSounderDiagramModel", "%1 depth less than Safety Contour"),
                               korvel::bam::Alarm};
const AlertText kControlDepth{"EchoSounder_Control_depth", 3005, L"Ctrl dtp",
                              QT_TRANSLATE_NOOP("EchoSounderDiagramModel", "%1 control depth"), korvel::bam::Warning};
const AlertText kOffsetDifference{"EchoSounder_Different_depth", 3005, L"Echo offset",
                                  QT_TRANSLATE_NOOP("EchoSounderDiagramModel", "%1 echo offset difference"),
                                  korvel::bam::Warning};

}  // namespace

// The clock is held as a function giving epoch milliseconds. Sample stamps, axis limits and label
// times all come from it, so they share one time base.
EchoSounderDiagramModel::EchoSounderDiagramModel(QObject* parent)
    : IChartModel(parent), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

EchoSounderDiagramModel::~EchoSounderDiagramModel() = default;

void EchoSounderDiagramModel::initialize()
{
    if (m_initialized)
        return;
    // Set before anything is connected, so a second call returns early and no settings signal is
    // ever connected twice.
    m_initialized = true;
    settings::Settings* s = lookup::settings(lookup::quiet);
    if (EchoSettings* echo = echoSettingsOf(s)) {
        connect(echo, &EchoSettings::settingChanged, this,
                [this, echo](EchoSettings::E_EchoSettings key, const QVariant& value) {
                    setEchoSettings(*echo, key, value);
                });
        initializeEchoSettings(*echo, s->vesselSettings());
    }
    if (VesselSettings* vessel = s ? s->vesselSettings() : nullptr) {
        connect(vessel, &VesselSettings::settingChanged, this, [this, vessel](VesselSettings::E_VesselSettings key) {
            if (key == VesselSettings::VESSEL_DRAUGHT_CURRENT ||
                key == VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE) {
                // A draught change moves the transducer and the keel relative to the waterline, so
                // the offset is stored first and the limit lines are then computed from it.
                setZo(draughtOffset(*vessel));
                calcControlDepths();
            } else if (key == VesselSettings::VESSEL_CLEARENCE) {
                calcControlDepths();
            }
        });
    }
    if (ChartSettings* chart = s ? s->chartSettings() : nullptr) {
        connect(chart, &ChartSettings::settingChanged, this, [this](ChartSettings::E_ChartSettings key) {
            if (key == ChartSettings::SAFETY_CONTOUR)
                calcControlDepths();
        });
    }
    // Comes last because it combines the sounder geometry and control depth loaded above with the
    // clearance and contour, and initializeEchoSettings does not compute the lines itself.
    calcControlDepths();
}

void EchoSounderDiagramModel::readEchoSounder(EchoSettings& echo)
{
    // The parameters belong to the sounder currently chosen, so they are read again both when
    // another one is chosen and when the parameter set is edited. A parameter absent from the map
    // reads as 0.
    const QVariantMap parameters = echo.getParameters(echo.getSetting(EchoSettings::CURRENT_ECHOSOUNDER).toString());
    setZe(parameters.value("ze").toDouble());
    setZk(parameters.value("zk").toDouble());
    setZt(parameters.value("zt").toDouble());
    setZl(parameters.value("zl").toDouble());
    setZv(parameters.value("zv").toDouble());
    // Selects the sentence used throughout the model: 0 means DPT, anything else DBT. The stored
    // number is truncated to an integer.
    setCalculateSentence(int(parameters.value("sentIndex").toDouble()));
}

void EchoSounderDiagramModel::initializeEchoSettings(EchoSettings& echo, VesselSettings* vessel)
{
    readEchoSounder(echo);
    // Without vessel settings the ship is taken to lie at its designed waterline.
    setZo(vessel ? draughtOffset(*vessel) : 0.0);
    setClearenceEnabled(echo.getSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE).toBool());
    setSafetyContourEnabled(echo.getSetting(EchoSettings::ALARMS_DEPTH_SAFETY_DEPTH).toBool());
    setControlDepthEnabled(echo.getSetting(EchoSettings::ALARMS_DEPTH_INTERSECTION_CONTROL_DEPTH).toBool());
    setControlDepth(echo.getSetting(EchoSettings::ALARMS_DEPTH_CONTROL_DEPTH).toDouble());
}

void EchoSounderDiagramModel::setEchoSettings(EchoSettings& echo, int key, const QVariant& value)
{
    switch (key) {
    case EchoSettings::ALARMS_DEPTH_CLEARENCE: setClearenceEnabled(value.toBool()); break;
    case EchoSettings::ALARMS_DEPTH_SAFETY_DEPTH: setSafetyContourEnabled(value.toBool()); break;
    case EchoSettings::ALARMS_DEPTH_INTERSECTION_CONTROL_DEPTH: setControlDepthEnabled(value.toBool()); break;
    // The control depth is drawn as a line, so the lines are recomputed. The on/off switches above
    // do not enter that calculation and need only their setters.
    case EchoSettings::ALARMS_DEPTH_CONTROL_DEPTH:
        setControlDepth(value.toDouble());
        calcControlDepths();
        break;
    case EchoSettings::CURRENT_ECHOSOUNDER:
    case EchoSettings::ECHOSOUNDERS_PARAMS:
        readEchoSounder(echo);
        calcControlDepths();
        break;
    default: break;  // the alerts read the approach settings themselves
    }
}

void EchoSounderDiagramModel::setZt(double value)
{
    if (storeProperty(m_zt, value))
        emit ztChanged();
}

void EchoSounderDiagramModel::setZl(double value)
{
    if (storeProperty(m_zl, value))
        emit zlChanged();
}

void EchoSounderDiagramModel::setZv(double value)
{
    if (storeProperty(m_zv, value))
        emit zvChanged();
}

void EchoSounderDiagramModel::setDepthType(int value)
{
    // An unchanged type stops here, which avoids a needless signal, recalculation and log entry.
    if (!storeProperty(m_depthType, value))
        return;
    emit depthTypeChanged(value);
    calcControlDepths();
    LOG_I << "depthType from echo: " << value;
}

// Converts the limits into the depth reference on display, so that they can be compared with the
// plotted depths. Take ze 4, zo 0.5, zk -1, clearance 2 and contour 10. Type 0 (waterline) puts
// the contour line at 10 and the clearance line at 7.5; type 1 (transducer) at 5.5 and 3; type 2
// (keel) at 4.5 and 2. The control depth is not converted: it is taken as a depth in whichever
// reference is shown.
void EchoSounderDiagramModel::calcControlDepths()
{
    settings::Settings* s = lookup::settings(lookup::quiet);
    VesselSettings* vessel = s ? s->vesselSettings() : nullptr;
    ChartSettings* chart = s ? s->chartSettings() : nullptr;
    // A missing settings object gives NaN, which carries through the sums below, so the line has
    // no value instead of a misleading one at zero.
    const double clearance = vessel ? vessel->getSetting(VesselSettings::VESSEL_CLEARENCE).toDouble() : kNaN;
    const double contour = chart ? chart->getSetting(ChartSettings::SAFETY_CONTOUR).toDouble() : kNaN;
    const double keel = std::abs(m_zk);
    switch (m_depthType) {
    case 0:
        setControlLineDepth(m_controlDepth);
        setSafetyContourLineDepth(contour);
        setClearenceLineDepth(m_ze + m_zo + keel + clearance);
        break;
    case 1:
        setControlLineDepth(m_controlDepth);
        setSafetyContourLineDepth(contour - (m_ze + m_zo));
        setClearenceLineDepth(keel + clearance);
        break;
    case 2:
        setControlLineDepth(m_controlDepth);
        setSafetyContourLineDepth(contour - (m_ze + m_zo + keel));
        setClearenceLineDepth(clearance);
        break;
    default:
        setControlLineDepth(kNaN);
        setSafetyContourLineDepth(kNaN);
        setClearenceLineDepth(kNaN);
        break;
    }
}

// Measures one reading from all three references. With ze 4, zo 0.5 and zk -1, a reading of 10
// gives 14.5 below the waterline, 10 below the transducer and 9 below the keel. A NaN reading
// still gets its time stamp, but the derived depths keep their defaults. The geometry is applied
// here once, so stored samples do not change when the configuration does.
EchoSounderDiagramModel::Sample EchoSounderDiagramModel::derive(double depth) const
{
    Sample sample;
    sample.depth = depth;
    sample.timeMs = m_clock();
    if (std::isnan(depth))
        return sample;
    sample.belowWaterline = m_ze + depth + m_zo;
    sample.belowTransducer = depth;
    // The keel lies |zk| below the transducer whichever sign the configuration gives zk.
    sample.belowKeel = depth - std::abs(m_zk);
    return sample;
}

void EchoSounderDiagramModel::append(std::deque<Sample>& samples, const Sample& sample)
{
    samples.push_back(sample);
    // The window is measured back from the newest sample, not from the present moment, so old
    // samples stay in the deque while no new ones arrive.
    const qint64 oldest = sample.timeMs - kHistoryMs;
    while (!samples.empty() && samples.front().timeMs < oldest)
        samples.pop_front();
}

void EchoSounderDiagramModel::addDptPoint(double depth, double offset, double range)
{
    Sample sample = derive(depth);
    sample.offset = offset;
    sample.range = range;
    // Must be stored before calcAlerts, which reads the latest sample from the member.
    // updateCurrentDepth follows the check, so the control depth alert works on the depth
    // published before this sample.
    m_lastDpt = sample;
    append(m_dptSamples, sample);
    // A DPT-only sounder is the common case: its samples are checked like DBT ones.
    calcAlerts();
    updateCurrentDepth();
}

void EchoSounderDiagramModel::addDbtPoint(double metres, double feet, double fathoms)
{
    double depth = kNaN;
    // The first unit present wins, in the order metres, feet, fathoms; for instance 33 feet alone
    // becomes 10.0584 m. If none is present the NaN sample is still stored, so an earlier depth
    // does not pass for the latest one.
    if (!std::isnan(metres))
        depth = metres;
    else if (!std::isnan(feet))
        depth = feet * kFeet;
    else if (!std::isnan(fathoms))
        depth = fathoms * kFathom;
    m_lastDbt = derive(depth);
    append(m_dbtSamples, m_lastDbt);
    calcAlerts();
    updateCurrentDepth();
}

double EchoSounderDiagramModel::depthIn(const Sample& sample) const
{
    switch (m_depthType) {
    case 0: return sample.belowWaterline;
    case 1: return sample.belowTransducer;
    case 2: return sample.belowKeel;
    // A type outside 0 to 2 has no reference. updateCurrentDepth guards against this value,
    // whereas getPointsLists uses it as it comes.
    default: return 0.0;
    }
}

void EchoSounderDiagramModel::updateCurrentDepth()
{
    const Sample& last = m_calculateSentence != 0 ? m_lastDbt : m_lastDpt;
    emit depthFromSensorChanged(last.belowTransducer);
    // For an unknown depth type the current depth keeps its last value; the depth below the
    // transducer is announced above in either case.
    if (m_depthType >= 0 && m_depthType <= 2)
        setCurrentDepth(depthIn(last));
}

double EchoSounderDiagramModel::getDepthFromVibrator() const
{
    const bool dbt = m_calculateSentence != 0;
    const double shown = (dbt ? m_lastDbt : m_lastDpt).belowTransducer;
    // Falls back to the other sentence when the selected one has no depth, so a sounder sending
    // only one of the two still shows a reading.
    return std::isnan(shown) ? (dbt ? m_lastDpt : m_lastDbt).belowTransducer : shown;
}

QVariantList EchoSounderDiagramModel::getEchoData() const
{
    const Sample& selected = m_calculateSentence != 0 ? m_lastDbt : m_lastDpt;
    // The list is read by position, so the order must hold: DBT depth, then DPT depth, offset and
    // range, then the selected sentence's depths. The sixth entry is always NaN and keeps the
    // later ones in place.
    return {m_lastDbt.belowTransducer, m_lastDpt.depth,         m_lastDpt.offset,
            m_lastDpt.range,           selected.belowWaterline, kNaN,
            selected.belowTransducer,  selected.belowKeel};
}

std::vector<std::vector<ChartPoint>> EchoSounderDiagramModel::getPointsLists() const
{
    const std::deque<Sample>& samples = m_calculateSentence != 0 ? m_dbtSamples : m_dptSamples;
    std::vector<ChartPoint> points;
    points.reserve(samples.size());
    const QColor transparent(0, 0, 0, 0);
    const QColor black(Qt::black);
    // Goes from the newest sample to the oldest.
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        const double depth = depthIn(*it);
        // Depths beyond the scale are left out rather than clamped to the bottom. A NaN is not
        // greater than the scale, so this test does not drop it.
        if (depth > m_depthScale)
            continue;
        // The horizontal value is the time in seconds times the multiplier, the same unit as in
        // getIntervalX. Depth is negated because the vertical axis runs from 0 at the surface down
        // to minus the scale.
        points.emplace_back(double(it->timeMs) * m_multiplier / 1000.0, -depth, true, transparent, black);
    }
    return {std::move(points)};
}

void EchoSounderDiagramModel::getIntervalX(double& minimum, double& maximum)
{
    const qint64 now = m_clock();
    maximum = double(now) * m_multiplier / 1000.0;
    minimum = double(now - kHistoryMs) * m_multiplier / 1000.0;
    m_labelsX.clear();
    // The first whole minute after the left edge, in seconds; the integer division drops the part
    // minute. A left edge at 125000 ms gives 2 * 60 + 60 = 180. An edge exactly on a minute is
    // passed over in favour of the next one.
    const qint64 first = (now - kHistoryMs) / 60000 * 60 + 60;
    for (qint64 t = first; t <= now / 1000; t += 60)
        m_labelsX << QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("hh:mm:ss"));
}

void EchoSounderDiagramModel::getIntervalY(double& minimum, double& maximum)
{
    maximum = 0;
    minimum = -m_depthScale;
    // Until the view has usable dimensions the range is just the depth scale, and the labels stay
    // as they were.
    if (!viewUsable())
        return;
    // Extends the range below the deepest depth by the share the bottom indent takes of the view.
    // With scale 100, height 500 and indent 100 it is -100 * (100 / 400 + 1) = -125, which leaves
    // the lowest fifth of the view free.
    minimum = -m_depthScale * (m_bottomIndent / (m_height - m_bottomIndent) + 1);
    m_labelsY.clear();
    // Labels run from the deepest upwards, matching getGradationY, which starts at minus the scale
    // and steps by a fifth of it: a scale of 100 gives 100, 80, 60, 40 and 20.
    for (int n = 5; n >= 1; --n)
        m_labelsY << QString::number(n * m_depthScale / 5, 'g', 6) + tr(" m");
}

void EchoSounderDiagramModel::getGradationX(double& step, double& start, bool& normalize)
{
    const qint64 nowS = m_clock() / 1000;
    step = 60 * m_multiplier;
    // The first whole minute after now, scaled like the sample times: at 125 s with a multiplier
    // of 2 it is 180 * 2 = 360.
    start = double(nowS / 60 * 60 + 60) * m_multiplier;
    normalize = true;
}

void EchoSounderDiagramModel::getGradationY(double& step, double& start, bool& normalize)
{
    step = m_depthScale / 5;
    start = -m_depthScale;
    normalize = true;
}

void EchoSounderDiagramModel::getAxesPosition(double& xAxisY, double& yAxisX)
{
    if (!viewUsable())
        return;
    // Places the time axis a third of the way into the free strip under the deepest depth: -108.3
    // for scale 100, height 500 and indent 100.
    xAxisY = -m_depthScale * (m_bottomIndent / (m_height - m_bottomIndent) / 3 + 1);
    const double visible = std::min(1.0, m_rightBorder / m_width);
    // Follows the visible right edge: fully scrolled, the axis stands at the present time; with
    // the right border at half the width, it stands half the history earlier. The share is capped
    // at 1, so the axis never goes beyond now.
    yAxisX = (double(m_clock()) + (visible - 1) * kHistoryMs) * m_multiplier / 1000.0;
}

void EchoSounderDiagramModel::emitAll()
{
    // Only the last signal of a batch carries true; the single-change handlers below follow the
    // same pattern.
    emit intervalsChanged(false);
    emit paramsChanged(false);
    emit axesChanged(false);
    emit dataChanged(true);
}

void EchoSounderDiagramModel::getInitData(double width, double height, double bInd, double depthScale,
                                          double multiplier)
{
    // Written as negated comparisons so that NaN is refused as well. A refused call changes
    // nothing, and the accepted values keep the later divisions by height minus indent, width and
    // multiplier away from zero.
    if (!(height > bInd) || !(width > 0) || !(multiplier > 0)) {
        LOG_W << "echo diagram view refused: width " << width << ", height " << height << ", bottom indent " << bInd
              << ", multiplier " << multiplier;
        return;
    }
    m_width = width;
    // The view starts fully scrolled, so the depth axis begins at the present time.
    m_rightBorder = width;
    m_height = height;
    m_bottomIndent = bInd;
    m_depthScale = depthScale;
    m_multiplier = multiplier;
    emitAll();
}

void EchoSounderDiagramModel::onDepthScaleChanged(int depthScale)
{
    m_depthScale = depthScale;
    emitAll();
}

void EchoSounderDiagramModel::onBottomIndChanged(int bInd)
{
    // Keeps the height above the indent, as getInitData does; onHeightChanged checks the same rule
    // from the other side.
    if (!(m_height > bInd)) {
        LOG_W << "echo diagram bottom indent refused: " << bInd;
        return;
    }
    m_bottomIndent = bInd;
    emit intervalsChanged(false);
    emit axesChanged(true);
}

void EchoSounderDiagramModel::onContentXChanged(int rightBorder)
{
    m_rightBorder = rightBorder;
    emit intervalsChanged(false);
    emit axesChanged(true);
}

void EchoSounderDiagramModel::onHeightChanged(int height)
{
    if (!(height > m_bottomIndent)) {
        LOG_W << "echo diagram height refused: " << height;
        return;
    }
    m_height = height;
    emit intervalsChanged(false);
    emit axesChanged(true);
}

void EchoSounderDiagramModel::onMultiplierChanged(int multiplier)
{
    if (multiplier <= 0) {
        LOG_W << "echo diagram multiplier refused: " << multiplier;
        return;
    }
    // The content width grows with the time scale, so the old factor is divided out first: 800 at
    // multiplier 2 becomes 1600 at 4. The new multiplier must be stored after this line, which
    // still needs the old one.
    m_width = m_width / m_multiplier * multiplier;
    m_multiplier = multiplier;
    emit paramsChanged(false);
    emit axesChanged(true);
}

void EchoSounderDiagramModel::onDataUpdate()
{
    emitAll();
}

void EchoSounderDiagramModel::makeKeys(korvel::bam::IAlertsManager& alerts)
{
    const auto make = [&](Key& key, const AlertText& text) {
        // Each key is created once and then reused, so calling this at every sample costs little.
        if (!key)
            key = alerts.createKey("", text.title, text.id);
    };
    make(m_minimalClearanceKey, kMinimalClearance);
    make(m_approachClearanceKey, kApproachClearance);
    make(m_safetyContourKey, kSafetyContour);
    make(m_controlDepthKey, kControlDepth);
    make(m_offsetKey, kOffsetDifference);
}

// Decides all five alerts from the latest samples. The clearance and contour alerts use fixed
// references (keel and waterline), whatever depth type is displayed; only the control depth
// follows the display. If a needed service or setting is unavailable, or no sounder is configured,
// it returns early and leaves the alerts and their standing flags as they are.
void EchoSounderDiagramModel::calcAlerts()
{
    auto sensors = lookup::sensorManager(lookup::quiet);
    if (!sensors)
        return;
    std::vector<SensorConfig> configs;
    sensors->getSensorConfigs(configs);
    if (!anyEchoSounder(configs, false))
        return;
    settings::Settings* s = lookup::settings(lookup::quiet);
    auto alerts = lookup::alertsManager(lookup::quiet);
    EchoSettings* echo = echoSettingsOf(s);
    VesselSettings* vessel = s ? s->vesselSettings() : nullptr;
    if (!alerts || !echo || !vessel)
        return;
    // s cannot be null here, since echoSettingsOf would have returned null for it. The chart
    // settings may be null, which the contour check allows for.
    ChartSettings* chart = s->chartSettings();
    makeKeys(*alerts);

    // The name walks the sensor list: asked only for an alert to raise, not at every sample.
    const auto raise = [&](const Key& key, const AlertText& text) {
        const QString name = echo->getCurrentEchoName();
        alerts->raise(key, text.priority, korvel::bam::CategoryA, text.shortText,
                      QString::fromLatin1(text.text).arg(name).toStdWString(), tr(text.text).arg(name).toStdWString());
    };
    // A switched-off alert is terminated, while one whose condition has passed is only rectified.
    // These are separate calls to the manager, so the two cases must not be merged.
    const auto decide = [&](const Key& key, const AlertText& text, bool on, bool reached) {
        if (!on)
            alerts->terminate(key);
        else if (reached)
            raise(key, text);
        else
            alerts->rectify(key);
    };
    // A depth at or above the limit raises; a standing alert holds until the depth is back
    // beyond the limit by the hysteresis. No depth rectifies.
    const auto within = [](double depth, double limit, bool standing) {
        if (std::isnan(depth) || std::isnan(limit))
            return false;
        // The wider band applies only while the alert stands, so a depth wavering around the limit
        // does not raise and rectify it at every sample.
        return depth <= limit + (standing ? hysteresis(limit) : kMargin);
    };
    const auto setting = [&](EchoSettings::E_EchoSettings key) { return echo->getSetting(key); };

    const Sample& selected = m_calculateSentence != 0 ? m_lastDbt : m_lastDpt;
    const double keel = selected.belowKeel;
    const double waterline = selected.belowWaterline;
    const double clearance = vessel->getSetting(VesselSettings::VESSEL_CLEARENCE).toDouble();

    const bool minimalOn = setting(EchoSettings::ALARMS_DEPTH_CLEARENCE).toBool();
    const bool minimal = within(keel, clearance, m_minimalClearanceStands);
    decide(m_minimalClearanceKey, kMinimalClearance, minimalOn, minimal);
    // Includes the switch, so turning the alarm off also drops the hysteresis and the next check
    // starts from the plain limit. It must be set before the approach check, which reads it.
    m_minimalClearanceStands = minimalOn && minimal;

    // One alert per situation: while the clearance alarm stands, the approach warning (which at
    // the default margin of 0 has the very same limit) gives way to it.
    const bool approachOn = setting(EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH).toBool();
    // The approach depth is added to the clearance: a clearance of 2 with an approach depth of 1
    // warns from 3 m under the keel.
    const double approachLimit = clearance + setting(EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH).toDouble();
    const bool approach = within(keel, approachLimit, m_approachClearanceStands);
    if (approachOn && m_minimalClearanceStands)
        alerts->terminate(m_approachClearanceKey);
    else
        decide(m_approachClearanceKey, kApproachClearance, approachOn, approach);
    // False while the clearance alarm holds the warning back, so afterwards the warning is judged
    // afresh, without the standing band.
    m_approachClearanceStands = approachOn && !m_minimalClearanceStands && approach;

    if (!setting(EchoSettings::ALARMS_DEPTH_SAFETY_DEPTH).toBool()) {
        alerts->terminate(m_safetyContourKey);
        // Without chart settings there is no limit to compare with, so neither this flag nor the
        // alert is touched in that case.
        m_safetyContourStands = false;
    } else if (chart) {
        const bool shallow =
            within(waterline, chart->getSetting(ChartSettings::SAFETY_CONTOUR).toDouble(), m_safetyContourStands);
        decide(m_safetyContourKey, kSafetyContour, true, shallow);
        m_safetyContourStands = shallow;
    }
    // The previous sample's depth: this one has not been taken into the current depth yet.
    const bool controlOn = setting(EchoSettings::ALARMS_DEPTH_INTERSECTION_CONTROL_DEPTH).toBool();
    const bool crossed =
        within(m_currentDepth, setting(EchoSettings::ALARMS_DEPTH_CONTROL_DEPTH).toDouble(), m_controlDepthStands);
    decide(m_controlDepthKey, kControlDepth, controlOn, crossed);
    m_controlDepthStands = controlOn && crossed;

    // Only the DPT sentence carries an offset, so with DBT selected there is nothing to compare.
    // This return skips the rest of the method, so checks that apply to both sentences belong
    // above it.
    if (m_calculateSentence != 0) {
        alerts->terminate(m_offsetKey);
        return;
    }
    // Checks the offset sent by the sounder against the configured geometry. A positive one must
    // equal ze, a negative one the size of zk, and zero fits only when both are zero: -1.2 matches
    // a zk of 1.2 or -1.2. Rounding all three first makes the exact comparison workable, so 4.0004
    // matches 4. A NaN offset meets none of the branches and counts as a difference.
    const double offset = millimetres(m_lastDpt.offset);
    const double ze = millimetres(m_ze);
    const double zk = millimetres(std::abs(m_zk));
    bool matches = false;
    if (offset == 0)
        matches = ze == 0 && zk == 0;
    else if (offset > 0)
        matches = offset == ze;
    else if (offset < 0)
        matches = -offset == zk;
    decide(m_offsetKey, kOffsetDifference, true, !matches);
}

double EchoSounderDiagramModel::hysteresis(double limit)
{
    // The band grows with the limit but never falls below the minimum, which matters for limits
    // near zero, where the share alone would leave almost no band. The absolute value keeps it
    // positive for negative limits.
    return std::max(kHysteresisMinimum, kHysteresisShare * std::abs(limit));
}

void EchoSounderDiagramModel::terminateAlerts()
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    // Cleared together with the alerts, so when a sounder is used again each condition is first
    // judged without hysteresis.
    m_minimalClearanceStands = m_approachClearanceStands = m_safetyContourStands = m_controlDepthStands = false;
    // Keys are made first: alerts of an earlier run stand under the same titles.
    makeKeys(*alerts);
    for (const Key& key :
         {m_minimalClearanceKey, m_approachClearanceKey, m_safetyContourKey, m_controlDepthKey, m_offsetKey})
        alerts->terminate(key);
}

void EchoSounderDiagramModel::onSensorDeleted(SensorType type)
{
    if (type != SensorType::Echo)
        return;
    auto sensors = lookup::sensorManager(lookup::quiet);
    if (!sensors)
        return;
    std::vector<SensorConfig> configs;
    sensors->getSensorConfigs(configs);
    // Only enabled sounders count here, unlike in calcAlerts: if all that remain are disabled, no
    // depths are expected and the alerts are ended.
    if (!anyEchoSounder(configs, true))
        terminateAlerts();
}

}  // namespace korvel::ecs::gui
