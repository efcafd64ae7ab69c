#pragma once
#include <QList>
#include <QObject>

class QQmlContext;

namespace korvel::ecs {

class IAppMode;

// Display modes of the chart window; owns one manager per mode.
class AppModeManager : public QObject
{
    Q_OBJECT
public:
    enum AppModeEnum : int { ECS = 0, Radar = 1 };
    Q_ENUM(AppModeEnum)

    explicit AppModeManager(QObject* parent = nullptr);

    bool initialize(QQmlContext* context);
    const QList<QObject*>& modeManagers() const { return m_modeManagers; }

    Q_INVOKABLE korvel::ecs::AppModeManager::AppModeEnum mode() const { return m_mode; }
    Q_INVOKABLE bool activateMode(korvel::ecs::AppModeManager::AppModeEnum mode);
    // The manager of that mode; always null for ECS, which has none.
    IAppMode* getManager(AppModeEnum mode) const;

signals:
    void appModeChanged(korvel::ecs::AppModeManager::AppModeEnum mode);

private:
    QList<QObject*> m_modeManagers;
    AppModeEnum m_mode = ECS;
};

}  // namespace korvel::ecs
