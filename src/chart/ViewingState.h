#pragma once
#include <list>
#include <map>
#include <memory>
#include <utility>

#include <QCursor>
#include <QGeoCoordinate>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include "chart/IState.h"

class IChartObject;
class ISDKScene;

namespace korvel::ecs::gui {

class TolvekWindow;

// The default chart state (pan, zoom, radial menu, pick, cursor read-out) and the base of
// every tool state: it turns raw scene input into press/release/move, click and drag steps.
class ViewingState : public IState
{
    Q_OBJECT
public:
    // The parent is the state machine; the chart window is taken from it.
    explicit ViewingState(QObject* parent = nullptr);

    bool initialize() override;
    bool activate() override;
    void deactivate() override;
    StateType getStateType() const override;
    QString getCursorFileName() const override;
    void onWheelEvent(IScene* scene, QWheelEvent* event) override;
    void onMouseEvent(IScene* scene, QMouseEvent* event) override;
    void onHoverEvent(IScene* scene, QHoverEvent* event) override;
    void onTouchEvent(IScene* scene, QTouchEvent* event) override;

    virtual void onMousePress(IScene* scene, QMouseEvent* event);
    virtual void onMouseRelease(IScene* scene, QMouseEvent* event);
    virtual void onMouseMove(IScene* scene, QMouseEvent* event);
    virtual void buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position);
    virtual void buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position);
    // What a left click on the main chart does: here the chart object picking, in a picking
    // tool its own pick. Other clicks stay the viewing state's.
    virtual void pickAt(IScene* scene, const QPointF& position);
    virtual void processTouchZoom(IScene* scene, QTouchEvent* event);

    // Moves the chart by a pixel offset in the turned screen plane (y up).
    void moveScene(ISDKScene* sdkScene, double dx, double dy);
    bool scenePosToGeoCoordinate(IScene* scene, const QPointF& position, QGeoCoordinate& out) const;
    // The geographic position under `position`, shown as the cursor's read-out; false off the chart.
    bool cursorAt(IScene* scene, const QPointF& position, QGeoCoordinate& geo) const;
    // The pick square around the position, turned with the chart: first north-east, second
    // south-west on a north-up chart.
    bool createRectangleGeometry(IScene* scene, const QPointF& position, QGeoCoordinate& first, QGeoCoordinate& second);
    bool getObjectsFromScene(IScene* scene, const QPointF& position, std::list<std::shared_ptr<IChartObject>>& objects);
    // Shows getCursorFileName() in the palette's folder over the scene's item.
    void setCursor(IScene* scene);

    // The scene item named "main".
    static bool isMainScene(IScene* scene);
    static QPointF rounded(const QPointF& position);

    // What a left click on the main chart picked: targets, alerts, points of interest, events
    // and track points are acted on, one at once, several through the object selection menu.
    void onObjectsClicked(std::list<std::shared_ptr<IChartObject>> objects, const QPointF& position);
    // Acts on the candidate with that index (the menu's line, or 0 for a single candidate).
    void onObjectSelected(unsigned int index);
    // The menu line of a picked object.
    static QString objectMenuLine(const IChartObject& object);
    const std::list<std::shared_ptr<IChartObject>>& candidates() const { return m_candidates; }
    bool menuConnected() const { return static_cast<bool>(m_menuConnection); }

    int palette() const { return m_palette; }
    unsigned pickHalfSize() const { return m_pickHalfSize; }
    TolvekWindow* window() const { return m_window; }

protected:
    // For the tool states: their type and the cursor file shown over the chart.
    ViewingState(StateType type, const QString& cursorFile, QObject* parent);

    void closeMenus();
    // Offers the candidates in the object selection menu at the click.
    void showObjectSelectMenu();
    void onEventClicked(const IChartObject& object, const QPointF& position);
    // Forgets the candidates and drops the menu connection.
    void releasePendingSelection();
    bool isRadarMode() const;
    // The overview's engine scene, after the GUI root ("gui nullptr") and the overview item
    // ("ov scene nullptr"); `engineMissing` is logged without the engine scene.
    ISDKScene* overviewSdkScene(const char* engineMissing, IScene** item = nullptr) const;

    const StateType m_type;
    TolvekWindow* m_window = nullptr;
    const QString m_cursorFile;
    unsigned m_pickHalfSize = 20;
    int m_palette = 0;
    QPointF m_pressPosition;
    // The mouse button held on a scene; 0 when none.
    int m_pressedButton = 0;
    QPointF m_lastDragPosition;
    QTimer m_longPressTimer;
    IScene* m_longPressScene = nullptr;
    QPointer<QQuickItem> m_longPressItem;
    double m_pinchDistance = 0.0;
    // The pending object selection.
    std::list<std::shared_ptr<IChartObject>> m_candidates;
    QPointF m_clickPosition;
    QMetaObject::Connection m_menuConnection;
    // The cursors shown so far, by palette and file.
    std::map<std::pair<int, QString>, QCursor> m_cursors;

private slots:
    void touchLongClick();
};

}  // namespace korvel::ecs::gui
