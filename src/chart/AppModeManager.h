#pragma once
#include <QList>
#include <QObject>

class QQmlContext;

namespace korvel::ecs {

// Display modes of the chart window; owns one manager per mode.
class AppModeManager : public QObject
{
    Q_OBJECT
public:
    explicit AppModeManager(QObject* parent = nullptr);

    bool initialize(QQmlContext* context);
    const QList<QObject*>& modeManagers() const { return m_modeManagers; }

private:
    QList<QObject*> m_modeManagers;
};

}  // namespace korvel::ecs
