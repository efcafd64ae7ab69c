#pragma once
#include <QColor>
#include <QQuickPaintedItem>

namespace korvel::ecs::gui {

class GroundCheckWidgetModel;

// The grounding-check strip's hazard marks: a vertical line per column a hazard covers, alarm
// lines (hazards in the manoeuvring zone) over warning lines.
class GroundCheckWidgetPainter : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QColor warningColor READ warningColor WRITE setWarningColor NOTIFY warningColorChanged)
    Q_PROPERTY(QColor alarmColor READ alarmColor WRITE setAlarmColor NOTIFY alarmColorChanged)
    Q_PROPERTY(int pointHazardWidth READ pointHazardWidth WRITE setPointHazardWidth NOTIFY pointHazardWidthChanged)
public:
    // Takes the GUI root's model.
    explicit GroundCheckWidgetPainter(QQuickItem* parent = nullptr);
    // With the given model (tests).
    GroundCheckWidgetPainter(GroundCheckWidgetModel* model, QQuickItem* parent);
    void paint(QPainter* painter) override;

    QColor warningColor() const { return m_warningColor; }
    void setWarningColor(const QColor& color);
    QColor alarmColor() const { return m_alarmColor; }
    void setAlarmColor(const QColor& color);
    int pointHazardWidth() const { return m_pointHazardWidth; }
    void setPointHazardWidth(int width);

signals:
    void warningColorChanged();
    void alarmColorChanged();
    void pointHazardWidthChanged();

private:
    GroundCheckWidgetModel* m_model = nullptr;
    QColor m_warningColor = Qt::red;
    QColor m_alarmColor = Qt::red;
    int m_pointHazardWidth = 4;
};

}  // namespace korvel::ecs::gui
