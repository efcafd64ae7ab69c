#pragma once
#include <memory>

#include <QGeoCoordinate>
#include <QMetaObject>
#include <QPointF>

#include "chart/ViewingState.h"

class IMarkersLayer;

namespace korvel::ecs::gui {

// The user position markers on the main chart: a click on free chart places one, a drag moves
// it (the overview follows it magnified and returns when the mouse is released), a right click
// or a long touch offers "Delete". The rest is the viewing state's.
class UserMarkerState : public ViewingState
{
    Q_OBJECT
public:
    explicit UserMarkerState(QObject* parent = nullptr);

    void deactivate() override;
    void onWheelEvent(IScene* scene, QWheelEvent* event) override;
    void onHoverEvent(IScene* scene, QHoverEvent* event) override;
    void onTouchEvent(IScene* scene, QTouchEvent* event) override;
    void onMousePress(IScene* scene, QMouseEvent* event) override;
    void onMouseRelease(IScene* scene, QMouseEvent* event) override;
    void buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position) override;
    void buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position) override;

    // The first user marker picked at the position; empty when none.
    std::shared_ptr<IChartObject> checkHoverMarker(IScene* scene, const QPointF& position);
    void addMarker(IScene* scene, const QPointF& position);
    void updateDragMarkerPosition(IScene* scene, const QGeoCoordinate& position);
    void showDeleteMarkerButton(IScene* scene, const QPointF& position);
    void hideDeleteMarkerButton(IScene* scene);
    void saveCoordsAndScale();
    void loadCoordsAndScale();

    bool deleteOffered() const { return static_cast<bool>(m_deleteConnection); }

private slots:
    void onButtonDeleteClicked();

private:
    // The markers layer's highlight on the marker's first point; cleared without one.
    void highlight(const std::shared_ptr<IChartObject>& marker);
    // The overview's engine scene, with this tool's words for what is missing.
    ISDKScene* overview() const;

    IMarkersLayer* m_layer = nullptr;
    std::shared_ptr<IChartObject> m_dragMarker;
    std::shared_ptr<IChartObject> m_selectedMarker;
    QGeoCoordinate m_savedCentre;
    double m_savedScale;
    QMetaObject::Connection m_deleteConnection;
};

}  // namespace korvel::ecs::gui
