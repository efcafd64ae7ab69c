#pragma once
#include <QObject>

#include "chart/IAppMode.h"

class QQmlContext;

namespace korvel::ecs {

// The radar display mode: entered and left.
// LATER(radar display mode): the range table, the palette and the chart switch.
class RadarModeManager : public QObject, public IAppMode
{
    Q_OBJECT
public:
    explicit RadarModeManager(QObject* parent = nullptr);

    bool initialize(QQmlContext* context);

    int type() const override;
    bool activate() override;
    bool deactivate() override;
    bool isRadarModeOn() const { return m_on; }

    // true: the next smaller range, false: the next larger one.
    Q_INVOKABLE void setRangeStep(bool next);

private:
    bool m_on = false;
};

}  // namespace korvel::ecs
