#pragma once
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QVariant>
#include <QtNumeric>

#include <utility>
#include <vector>

#include "chart/IAppMode.h"
#include "core/ShortcutTargets.h"
#include "settings/EcsSettings.h"

class QQmlContext;

namespace korvel::ecs {

// The radar display mode: the main scene's scale follows a range from a fixed table, the chart
// can be hidden, range rings drawn round own ship; the scene runs on the dusk palette with the
// heading line on and own ship in the middle. Drives the current radar's transmission and range.
class RadarModeManager : public QObject, public IAppMode, public IRangeRings
{
    Q_OBJECT
    Q_PROPERTY(bool isRadarModeOn READ isRadarModeOn NOTIFY isRadarModeOnChanged)
    Q_PROPERTY(bool isChartVisible READ isChartVisible WRITE setIsChartVisible NOTIFY isChartVisibleChanged)
    Q_PROPERTY(bool isRRVisible READ isRRVisible WRITE setIsRRVisible NOTIFY isRRVisibleChanged)
    Q_PROPERTY(double range READ range WRITE setRangeFromQml NOTIFY rangeChanged)
    Q_PROPERTY(bool isTransmitEnabled READ isTransmitEnabled WRITE setIsTransmitEnabled NOTIFY isTransmitEnabledChanged)
    // Where the rings and the azimuth circle go on the main scene, while the mode is on: own
    // ship's place (item pixels; NaN without a position), the scene's rotation (north is drawn
    // that many degrees clockwise of up) and its pixels per nautical mile at own ship.
    Q_PROPERTY(QPointF ownShipPoint READ ownShipPoint NOTIFY displayChanged)
    Q_PROPERTY(double chartRotation READ chartRotation NOTIFY displayChanged)
    Q_PROPERTY(double pixelsPerNm READ pixelsPerNm NOTIFY displayChanged)
public:
    explicit RadarModeManager(QObject* parent = nullptr);

    bool initialize(QQmlContext* context);

    int type() const override;
    bool activate() override;
    bool deactivate() override;

    bool isRadarModeOn() const { return m_on; }
    bool isChartVisible() const { return m_chartVisible; }
    void setIsChartVisible(bool visible);
    bool isRRVisible() const override { return m_rangeRingsVisible; }
    void setIsRRVisible(bool visible) override;
    double range() const { return m_range; }
    void setRange(double range, bool save);
    bool isTransmitEnabled() const;
    void setIsTransmitEnabled(bool enabled);

    Q_INVOKABLE int marginOffset() const { return m_margin; }
    // true: the next smaller range, false: the next larger one.
    Q_INVOKABLE void setRangeStep(bool next);
    // The table range of that index (the range box's list), stored.
    Q_INVOKABLE void setRangeIndex(int index);
    // The table's ranges, NM, ascending.
    Q_INVOKABLE QVariantList ranges() const;

    // The reference scale of a table range with the margin; 0 for a range not in the table.
    int getRefScale(double range) const;
    // The scene scale that shows a reference scale at that latitude.
    static int refScaleToScale(int refScale, double latitude);
    // Sets the dusk palette on the main scene.
    bool changeMainScenePalette() const;
    bool saveEcsSetting(settings::EcsSettings::E_EcsSettings key, const QVariant& value) const;

    QPointF ownShipPoint() const { return m_ownShipPoint; }
    double chartRotation() const { return m_chartRotation; }
    double pixelsPerNm() const { return m_pixelsPerNm; }
    // Reads own ship's place, the rotation and the scale of the main scene again.
    void updateDisplay();

private slots:
    // One update once the event that moved own ship or the scene has been handled everywhere
    // (the motion modes move the scene on the same signals).
    void scheduleDisplayUpdate();

signals:
    void isRadarModeOnChanged();
    void isChartVisibleChanged();
    void isRRVisibleChanged();
    void rangeChanged();
    void isTransmitEnabledChanged();
    void displayChanged();

private:
    void setRangeFromQml(double range) { setRange(range, false); }
    // The table range nearest to `range`.
    double nearestTableRange(double range) const;
    void dropConnections();
    // The radar takes the chart range, or the largest of its own below it.
    void followRadarRange(double range);
    void followDisplay(settings::EcsSettings* ecs);

    std::vector<std::pair<double, int>> m_table;
    int m_margin = 10;
    bool m_chartVisible = false;
    bool m_rangeRingsVisible = false;
    bool m_on = false;
    double m_range = 0.0;
    QList<QMetaObject::Connection> m_connections;
    QPointF m_ownShipPoint{qQNaN(), qQNaN()};
    double m_chartRotation = 0.0;
    double m_pixelsPerNm = 0.0;
    bool m_displayUpdateScheduled = false;
};

}  // namespace korvel::ecs
