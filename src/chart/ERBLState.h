#pragma once
#include <QGeoCoordinate>
#include <QMetaObject>

#include "chart/ViewingState.h"

class IErblLayer;

namespace korvel::ecs::gui {

// The range and bearing tool: a click measures from own ship, whose position and heading the
// origin then follows; a left drag on the main chart measures between two chart points instead
// of panning.
class ERBLState : public ViewingState
{
    Q_OBJECT
public:
    // The ERBL layer of the main scene is looked up here, once.
    explicit ERBLState(QObject* parent = nullptr);

    bool activate() override;
    void deactivate() override;
    void buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position) override;
    void buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position) override;

    // The measured point; an invalid position changes nothing.
    void updateErbl(const QGeoCoordinate& position);
    bool followsOwnShip() const { return m_followOwnShip; }

public slots:
    void onOwnshipParametersChanged();

private:
    IErblLayer* m_layer = nullptr;
    bool m_followOwnShip = true;
    QMetaObject::Connection m_positionConnection;
    QMetaObject::Connection m_headingConnection;
};

}  // namespace korvel::ecs::gui
