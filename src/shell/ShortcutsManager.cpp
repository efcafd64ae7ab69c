#include "shell/ShortcutsManager.h"

#include <algorithm>

#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QWindow>

#include "core/Log.h"

namespace korvel::ecs::gui {

ShortcutsManager::ShortcutsManager(QObject* parent, QString fileName, std::shared_ptr<ShortcutHandlersBuilder> builder)
    : QObject(parent), m_fileName(std::move(fileName)), m_builder(std::move(builder))
{
}

bool ShortcutsManager::initialize(QWindow* window)
{
    if (!window)
        return false;
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const auto doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject())
            m_configuration = doc.object();
        else
            LOG_W << "shortcut configuration is not a JSON object: " << m_fileName.toStdString();
    }
    window->installEventFilter(this);
    return true;
}

void ShortcutsManager::registerModel(ShortcutsModel* model)
{
    if (model && std::find(m_models.begin(), m_models.end(), model) == m_models.end())
        m_models.push_back(model);
}

bool ShortcutsManager::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_ready)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // LATER(shortcut handlers): the configured handler runs here; the event is only counted.
        ++m_inputSeen;
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace korvel::ecs::gui
