#pragma once
#include <QObject>

class QQmlContext;

namespace korvel::ecs {

// The radar display mode.
class RadarModeManager : public QObject
{
    Q_OBJECT
public:
    explicit RadarModeManager(QObject* parent = nullptr);

    bool initialize(QQmlContext* context);
};

}  // namespace korvel::ecs
