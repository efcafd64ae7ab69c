#include "gui/GuiBase.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickFramebufferObject>
#include <QQuickWindow>

#include "core/App.h"
#include "core/Log.h"

namespace korvel::ecs::gui {

GuiBase::GuiBase(QObject* parent) : QObject(parent)
{
    connect(this, &GuiBase::scenesReady, this, &GuiBase::onScenesReady);
}

GuiBase::~GuiBase() = default;

void GuiBase::onScenesReady()
{
    // The chart window re-creates its scenes; the view models are set up only the first time.
    if (m_postInitialized)
        return;
    m_postInitialized = true;
    postInitialize();
}

bool GuiBase::initialize(QQmlApplicationEngine* engine)
{
    m_engine = engine;
    if (!m_engine) {
        LOG_E << "engine is nullptr";
        return false;
    }
    m_engine->rootContext()->setContextProperty("Gui", this);
    return initializeWindow(m_engine);
}

void GuiBase::postInitialize() {}

void GuiBase::shutdown() {}

QQuickWindow* GuiBase::getQuickWindow(unsigned index) const
{
    if (!m_engine)
        return nullptr;
    const auto roots = m_engine->rootObjects();
    if (index >= static_cast<unsigned>(roots.size()))
        return nullptr;
    return qobject_cast<QQuickWindow*>(roots.at(static_cast<int>(index)));
}

QObject* GuiBase::getScene(const QString& name, unsigned index) const
{
    QQuickWindow* window = getQuickWindow(index);
    if (!window)
        return nullptr;
    const auto items = window->findChildren<QQuickFramebufferObject*>(name);
    return items.isEmpty() ? nullptr : items.first();
}

void GuiBase::addMessage(const QString& message, int liveTimeSeconds)
{
    // The message area's model arrives with the GUI shell; until then there is nowhere to show it.
    Q_UNUSED(message)
    Q_UNUSED(liveTimeSeconds)
}

int GuiBase::getApplicationType() const
{
    App* app = App::GetInstance();
    return app ? static_cast<int>(app->m_applicationType) : 0;
}

}  // namespace korvel::ecs::gui
