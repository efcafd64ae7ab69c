#pragma once
#include <QObject>

namespace korvel::ecs {

// The store of routes loaded from the host routes database.
// LATER(route store): the routes and the route check; so far the reset of the check status.
class Routes : public QObject
{
    Q_OBJECT
public:
    explicit Routes(QObject* parent = nullptr);

    void initialize();
    void resetAllRoutesCheckStatus();

signals:
    void allRoutesCheckStatusReseted();
};

}  // namespace korvel::ecs
