#pragma once
// Motion modes of the two chart scenes, run on every own-ship position, course and heading
// change. Created by the chart window once its scenes exist; the window calls `sceneResized`
// when a scene item changes size.
#include <QGeoCoordinate>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

#include <functional>

#include "chart/StateType.h"
#include "settings/EcsSettings.h"

class ISDKScene;

namespace korvel::ecs {
class IVoyageState;
}
namespace korvel::ecs::vessel {
class OwnShip;
}

namespace korvel::ecs::gui {

// What both scenes' motion modes share: their engine scene and the placing of own ship at a
// screen offset from the centre.
class SceneMotionModeStrategy : public QObject
{
    Q_OBJECT
public:
    SceneMotionModeStrategy(ISDKScene* scene, QObject* parent = nullptr);
    ISDKScene* scene() const { return m_scene; }

    // Follows the scene item's new size.
    virtual bool sceneResized() = 0;

    // The scene centre that draws the point (latitude, longitude) at the fixing position, the
    // offset turned clockwise by `correction` degrees; false when a conversion fails.
    bool getProjectionForRelativeMotion(double latitude, double longitude, double correction,
                                        QGeoCoordinate& result) const;
    int fixingX() const { return m_fixingX; }
    int fixingY() const { return m_fixingY; }

    // What is left of a turn the engine has not applied yet: the heading just set as the
    // up-direction against the rotation the scene reports, in [-180, 180].
    static double pendingTurn(double heading, double rotation);
    // Heading, else course over ground, else 0.
    static double headingOf(const vessel::OwnShip& ownShip);

protected:
    ISDKScene* m_scene = nullptr;
    // Own ship's wanted offset from the centre, pixels, x right, y up.
    int m_fixingX = 0;
    int m_fixingY = 0;
};

class MainSceneMotionModeStrategy : public SceneMotionModeStrategy
{
    Q_OBJECT
public:
    MainSceneMotionModeStrategy(ISDKScene* scene, QObject* parent = nullptr);

    bool selectStrategy();
    void exec();
    // A new reset rectangle; when the chart lost room (a page opened below it) and own ship, in
    // sight before, is now outside that rectangle, the chart is centred on it again.
    bool sceneResized() override;
    bool createResetDisplayRect();
    // True while own ship lies inside the reset rectangle or on its edge (the name says the
    // opposite; the true-motion modes re-centre when it answers false).
    bool isOwnshipOutOfResetBorder(vessel::OwnShip* ownShip) const;

    bool trueMotion_NorthUp();
    bool trueMotion_CourseStUp();
    bool trueMotion_CourseUp();
    bool trueMotion_LegUp();
    bool trueMotion_Arbitrary();
    bool relativeMotion_NorthUp();
    bool relativeMotion_CourseStUp();
    bool relativeMotion_CourseUp();
    bool relativeMotion_LegUp();
    bool relativeMotion_Arbitrary();

    // The name of the strategy run by `exec`; empty before the first choice.
    QString strategyName() const { return m_strategyName; }
    QRectF resetRect() const { return m_resetRect; }

    // The bearing of the leg the voyage steers along; 0 without an active voyage, its
    // parameters or a leg inside the route. `active` tells whether a voyage runs.
    static double currentLegBearing(const IVoyageState* voyage, bool* active = nullptr);

private:
    void onSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value);
    void setStrategy(bool (MainSceneMotionModeStrategy::*strategy)(), const char* name);
    // Centres on own ship when tracking is on and it left the reset rectangle.
    void borderRecentre(vessel::OwnShip* ownShip);
    // Centres so that own ship is drawn at the fixing position.
    void relativeCentre(vessel::OwnShip* ownShip, double correction);
    // Turns the scene so that `up` points up and keeps own ship where relative motion has it.
    bool relativeUp(vessel::OwnShip* ownShip, double up);
    // Course stabilised up: turns when the heading left the deviation; answers whether it did.
    bool stabilisedTurn(double heading);
    // Own ship's pixel in the scene item; false without a position or a conversion.
    bool ownShipPixel(const vessel::OwnShip& ownShip, QPointF& pixel) const;
    void keepOwnShipInSight();

    std::function<bool()> m_strategy;
    QString m_strategyName;
    int m_motionMode = 0;
    int m_orientation = 0;
    bool m_tracking = false;
    int m_deviation = 10;
    int m_edge = 10;
    QRectF m_resetRect;
    QSizeF m_itemSize;
    // The size own ship was last seen in, while a look after a resize is queued.
    QSizeF m_sizeSeen;
    bool m_sightPending = false;
};

class OverviewSceneMotionModeStrategy : public SceneMotionModeStrategy
{
    Q_OBJECT
public:
    OverviewSceneMotionModeStrategy(ISDKScene* scene, QObject* parent = nullptr);

    void exec();
    void resetOverview();
    void turnOnTrack();
    bool ownship_track();
    bool loupe();
    bool sceneResized() override;

    bool isTracking() const { return m_mode == Mode::Track; }
    bool isLoupe() const { return m_mode == Mode::Loupe; }

private:
    enum class Mode { Still, Track, Loupe };
    void onStateChanged(StateType state);
    bool trackingSetting() const;

    Mode m_mode = Mode::Still;
    // Tracking is on but waits for own ship's first position.
    bool m_trackWanted = false;
    // Tracking had a course: losing it now ends tracking.
    bool m_cogSeen = false;
};

}  // namespace korvel::ecs::gui
