#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "korvel/payloads/Waterposts.h"

class ChartDrawer;

namespace korvel::ecs::gui {

class WaterpostsModel;

// Feeds the water-level diagram "waterpostChart" with the marks of the selected post and answers
// the page's texts: the level under the ruler and the latest level.
class WaterpostController : public QObject
{
    Q_OBJECT
public:
    explicit WaterpostController(WaterpostsModel* model, QObject* parent = nullptr);

    // The diagram item, looked up once in the application's QML engine; null when not there.
    ChartDrawer* getView();

    int64_t startTime() const { return m_startTime; }
    int64_t endTime() const { return m_endTime; }
    double currentValue() const { return m_currentValue; }
    // Seconds since the epoch; the last 24 h with no marks end here.
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

public slots:
    void prepareChartData();
    QString rulerMoved(double value);
    QString dataUpdate();

private:
    QPointer<WaterpostsModel> m_model;
    QPointer<ChartDrawer> m_view;
    std::vector<WaterMark> m_marks;
    int64_t m_startTime = 0;
    int64_t m_endTime = 0;
    double m_currentValue = 0;
    std::function<int64_t()> m_clock;
};

}  // namespace korvel::ecs::gui
