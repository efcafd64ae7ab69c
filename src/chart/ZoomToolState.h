#pragma once
#include <QPointF>

#include "chart/ViewingState.h"

class IZoomToolLayer;

namespace korvel::ecs::gui {

// The zoom rectangle: a left drag on the main chart draws it, the release zooms by its size
// against the scene's (upwards out, downwards in) and centres on its middle. Everything else
// is the viewing state's.
class ZoomToolState : public ViewingState
{
    Q_OBJECT
public:
    explicit ZoomToolState(QObject* parent = nullptr);

    void onTouchEvent(IScene* scene, QTouchEvent* event) override;
    void onMouseRelease(IScene* scene, QMouseEvent* event) override;
    void buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position) override;

    void updateZoomToolLayer(IScene* scene, const QPointF& start, const QPointF& end);
    void processZoom(IScene* scene, const QPointF& end);

    // Smallest side of a rectangle that zooms, pixels.
    static constexpr double kMinimumSide = 50.0;

private:
    IZoomToolLayer* m_layer = nullptr;
};

}  // namespace korvel::ecs::gui
