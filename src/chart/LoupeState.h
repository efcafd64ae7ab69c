#pragma once
#include <QGeoCoordinate>

#include "chart/ViewingState.h"

class IMainSceneContourLayerForLoupe;

namespace korvel::ecs::gui {

// The loupe: while it is the tool, the overview shows the chart under the cursor on the main
// scene magnified (further while the left button is held), and an outline on the main scene
// marks what the overview showed. Leaving it puts the overview back.
class LoupeState : public ViewingState
{
    Q_OBJECT
public:
    explicit LoupeState(QObject* parent = nullptr);

    bool activate() override;
    void deactivate() override;
    void onHoverEvent(IScene* scene, QHoverEvent* event) override;
    void onMousePress(IScene* scene, QMouseEvent* event) override;
    void onMouseRelease(IScene* scene, QMouseEvent* event) override;
    void buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position) override;

    // Centres the overview on the main scene's chart at `position` (item pixels of `scene`).
    void updateLoupe(IScene* scene, const QPointF& position);

private:
    IMainSceneContourLayerForLoupe* m_contour = nullptr;
    // What the overview showed at activation; only what was read is put back.
    QGeoCoordinate m_savedCentre;
    double m_savedScale = 0.0;
    bool m_scaleSaved = false;
};
}  // namespace korvel::ecs::gui
