#pragma once
// The grounding-check strip: after each grounding check, the directions of the hazards it found
// relative to the check course, within the scan sector; with the active voyage's course to steer
// and turn indications.
#include <QGeoCoordinate>
#include <QObject>

#include <list>
#include <memory>
#include <vector>

#include "safety/GeoClipping.h"
#include "sdk/IChartObject.h"
#include "sdk/IGroundCheckManager.h"
#include "sdk/IVoyageParameters.h"

class ISdkManager;
struct Route;

namespace korvel::ecs {
namespace vessel {
class OwnShip;
}

namespace gui {

class GroundCheckWidgetModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double scanZoneAngle READ scanZoneAngle WRITE setScanZoneAngle NOTIFY scanZoneAngleChanged)
    Q_PROPERTY(double cts READ cts WRITE setCts NOTIFY ctsChanged)
    Q_PROPERTY(bool isVoyaging READ isVoyaging WRITE setIsVoyaging NOTIFY isVoyagingChanged)
    Q_PROPERTY(double ctsRelativeHdg READ ctsRelativeHdg WRITE setCtsRelativeHdg NOTIFY ctsRelativeHdgChanged)
    Q_PROPERTY(bool isTurning READ isTurning WRITE setIsTurning NOTIFY isTurningChanged)
    Q_PROPERTY(double widgetScanAngle READ widgetScanAngle WRITE setWidgetScanAngle NOTIFY widgetScanAngleChanged)
    Q_PROPERTY(double currentCourse READ currentCourse WRITE setCurrentCourse NOTIFY currentCourseChanged)
public:
    // One hazard mark: degrees relative to the check course, negative to port.
    struct Hazard
    {
        double start = 0;
        double width = 0;  // 0 for a point object
        bool inManeuverZone = false;
    };
    using Objects = std::vector<IChartObjectSP>;

    explicit GroundCheckWidgetModel(QObject* parent = nullptr);
    ~GroundCheckWidgetModel() override;

    void initialize();

    double scanZoneAngle() const { return m_scanZoneAngle; }
    double cts() const { return m_cts; }
    bool isVoyaging() const { return m_isVoyaging; }
    double ctsRelativeHdg() const { return m_ctsRelativeHdg; }
    bool isTurning() const { return m_isTurning; }
    double widgetScanAngle() const { return m_widgetScanAngle; }
    double currentCourse() const { return m_currentCourse; }
    // The painter's marks; replaced at each finished check. The painter reads them on the render
    // thread during the scene graph's sync: they are written only on the GUI thread.
    const std::vector<Hazard>& hazards() const { return m_hazards; }
    // Replaces the marks and tells the painter.
    void setHazards(std::vector<Hazard> hazards);

    Q_INVOKABLE int catzoc() const;

    // The strip spans 1.25 times the angle, within 120 to 180 degrees.
    void calcWidgetAngle(double angle);
    // The scan sector about the check course as one closed polygon; false for angle or length 0.
    bool createSectorPaths(const QGeoCoordinate& position, const GroundingCheckParameters& parameters, double angle,
                           clipping::Paths& paths) const;
    bool createHazardsFromObjects(const QGeoCoordinate& position,
                                  const std::shared_ptr<GroundingCheckParameters>& parameters, const Objects& found,
                                  const Objects& maneuverZone, std::vector<Hazard>& hazards) const;
    // For tests and the benchmark: the collaborators initialize takes from the core.
    void setCollaborators(vessel::OwnShip* ownShip, std::shared_ptr<ISdkManager> sdk);

public slots:
    void setScanZoneAngle(double value);
    void setCts(double value);
    void setIsVoyaging(bool value);
    void setCtsRelativeHdg(double value);
    void setIsTurning(bool value);
    void setWidgetScanAngle(double value);
    void setCurrentCourse(double value);
    void onVoyageActivatedChanged(bool isActivated);
    void onVoyageParametersChanged(IVoyageParametersSP parameters);
    void onGroundingCheckFinished();

signals:
    void scanZoneAngleChanged(double value);
    void ctsChanged(double value);
    void isVoyagingChanged(bool value);
    void ctsRelativeHdgChanged(double value);
    void isTurningChanged(bool value);
    void widgetScanAngleChanged(double value);
    void currentCourseChanged(double value);
    void prepareToTurn();
    void newHazards();

private:
    // Clears the marks and tells the painter.
    void clearHazards();

    double m_scanZoneAngle = 0;
    double m_cts;
    bool m_isVoyaging = false;
    double m_ctsRelativeHdg = 0;
    bool m_isTurning = false;
    double m_widgetScanAngle = 180.0;
    double m_currentCourse;
    std::shared_ptr<Route> m_voyage;
    std::vector<Hazard> m_hazards;
    vessel::OwnShip* m_ownShip = nullptr;
    std::shared_ptr<ISdkManager> m_sdk;
    bool m_initialized = false;
};

}  // namespace gui
}  // namespace korvel::ecs
