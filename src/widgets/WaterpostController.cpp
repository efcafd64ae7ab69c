#include "widgets/WaterpostController.h"

#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "core/Lookup.h"
#include "core/diagram/ChartDrawer.h"
#include "widgets/WaterpostsModel.h"

namespace korvel::ecs::gui {

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
// The level range without marks.
constexpr double kEmptyRange = 10.0;

// The diagram item among the root's descendants: its QObject children, and the visual tree, where
// the items a Repeater or Loader made may have no QObject parent.
ChartDrawer* findWaterpostChart(QObject* root)
{
    const QString name = QStringLiteral("waterpostChart");
    const auto children = root->findChildren<ChartDrawer*>(name);
    if (!children.isEmpty())
        return children.first();
    auto* window = qobject_cast<QQuickWindow*>(root);
    std::vector<QQuickItem*> pending{window ? window->contentItem() : qobject_cast<QQuickItem*>(root)};
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        if (!item)
            continue;
        auto* drawer = qobject_cast<ChartDrawer*>(item);
        if (drawer && drawer->objectName() == name)
            return drawer;
        const auto childItems = item->childItems();
        pending.insert(pending.end(), childItems.begin(), childItems.end());
    }
    return nullptr;
}

// "HH:mm" in local time; the C library's conversion, many times cheaper than QDateTime's for the
// thousands of labels a long series has.
QString hourLabel(int64_t secs)
{
    const auto t = static_cast<time_t>(secs);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("HH:mm"));
    return QStringLiteral("%1:%2")
        .arg(local.tm_hour, 2, 10, QLatin1Char('0'))
        .arg(local.tm_min, 2, 10, QLatin1Char('0'));
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// More labels than this would overlap on the axis.
constexpr int64_t kMaxTimeLabels = 12;

// The step between two time labels: whole hours that divide a day, then whole days, the
// smallest that keeps the labels of the span within the limit.
int64_t labelStep(int64_t span)
{
    for (const int64_t hours : {1, 2, 3, 4, 6, 12, 24}) {
        if (span / (hours * kHour) < kMaxTimeLabels)
            return hours * kHour;
    }
    return (span / kDay / kMaxTimeLabels + 1) * kDay;
}

// The local hour of `secs` (0 when it cannot be told).
int localHour(int64_t secs)
{
    const auto t = static_cast<time_t>(secs);
    std::tm local{};
    return localtime_r(&t, &local) ? local.tm_hour : 0;
}

// "dd.MM" of the local day.
QString dayLabel(int64_t secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("dd.MM"));
}

}  // namespace

WaterpostController::WaterpostController(WaterpostsModel* model, QObject* parent) : QObject(parent), m_model(model)
{
    if (model)
        connect(model, &WaterpostsModel::newMarksRecieved, this, &WaterpostController::prepareChartData);
}

ChartDrawer* WaterpostController::getView()
{
    if (m_view)
        return m_view;
    QQmlApplicationEngine* engine = lookup::engine(lookup::quiet);
    if (!engine || engine->rootObjects().isEmpty())
        return nullptr;
    m_view = findWaterpostChart(engine->rootObjects().first());
    return m_view;
}

void WaterpostController::prepareChartData()
{
    m_marks = m_model ? m_model->getMarks() : std::vector<WaterMark>();
    ChartDrawer* view = getView();
    if (!view)
        return;

    double smallest = 0;
    double range = kEmptyRange;
    std::vector<ChartPoint> points;
    if (m_marks.empty()) {
        m_endTime = m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
        m_startTime = m_endTime - kDay;
    } else {
        const auto [first, last] = std::minmax_element(
            m_marks.begin(), m_marks.end(), [](const WaterMark& a, const WaterMark& b) { return a.time < b.time; });
        m_startTime = first->time;
        m_endTime = last->time;
        // A single instant shows the hour about it.
        if (m_startTime == m_endTime) {
            m_startTime -= kHour / 2;
            m_endTime += kHour / 2;
        }
        double largest = -std::numeric_limits<double>::infinity();
        smallest = std::numeric_limits<double>::infinity();
        for (const WaterMark& mark : m_marks) {
            if (std::isnan(mark.level))
                continue;
            smallest = std::min(smallest, mark.level);
            largest = std::max(largest, mark.level);
        }
        if (!std::isfinite(smallest)) {
            smallest = 0;
            largest = 0;
        }
        range = largest - smallest;
        // One mark, or all levels equal: a unit range keeps the grid and the labels apart.
        if (!(range > 0))
            range = 1;
        const double base = smallest - range / 10;
        const QColor colour = view->chartFillColor();
        points.reserve(m_marks.size());
        for (const WaterMark& mark : m_marks)
            points.emplace_back(double(mark.time), mark.level - base, true, colour, colour);
    }

    view->setIntervalX(double(m_startTime), double(m_endTime));
    view->setIntervalY(-0.22 * range, 1.2 * range);
    // Hourly labels while they fit; over longer spans every few hours, or days, each on a whole
    // step of the local clock, so that a long series stays readable and its labels few.
    const int64_t span = m_endTime - m_startTime;
    const int64_t step = labelStep(span);
    int64_t first = m_startTime / kHour * kHour + kHour;
    for (int i = 0; i < 24 && localHour(first) % std::min<int64_t>(step / kHour, 24) != 0; ++i)
        first += kHour;
    view->setGradationX(double(step), double(first), true);
    view->setGradationY(range / 5, range / 10, false);

    QStringList timeLabels;
    int64_t midnight = 0;
    for (int64_t at = first; at - first < span; at += step) {
        const QString label = step < kDay ? hourLabel(at) : dayLabel(at);
        if (step >= kDay || label == QLatin1String("00:00"))
            midnight = at;
        timeLabels << label;
    }
    view->setAxesPosition(0, double(midnight));
    view->setLabelsX(timeLabels);

    QStringList levelLabels;
    for (int i = 0; i <= 5; ++i)
        levelLabels << oneDecimal(smallest + i * range / 5);
    view->setLabelsY(levelLabels);
    view->setPointList({points});
    view->redraw();

    m_currentValue = m_marks.empty() ? std::numeric_limits<double>::quiet_NaN() : m_marks.back().level;
}

QString WaterpostController::rulerMoved(double value)
{
    ChartDrawer* view = m_view;
    if (m_marks.empty() || !view || !(view->width() > 0))
        return tr("N/D");
    const auto t = int64_t(value / view->width() * double(m_endTime - m_startTime) + double(m_startTime));
    const WaterMark* before = nullptr;
    const WaterMark* after = nullptr;
    for (const WaterMark& mark : m_marks) {
        if (mark.time < t && (!before || mark.time > before->time))
            before = &mark;
        if (mark.time >= t && (!after || mark.time < after->time))
            after = &mark;
    }
    const WaterMark* nearer = before && (!after || t - before->time < after->time - t) ? before : after;
    return std::isnan(nearer->level) ? tr("N/D") : oneDecimal(nearer->level);
}

QString WaterpostController::dataUpdate()
{
    return std::isnan(m_currentValue) ? tr("N/D") : oneDecimal(m_currentValue);
}

}  // namespace korvel::ecs::gui
