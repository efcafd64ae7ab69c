#include "shell/VirtualKeyboardModel.h"

#include "core/Log.h"
#include "settings/EcsSettings.h"
#include "core/Lookup.h"
#include "settings/AppSettings.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

void VirtualKeyboardModel::initialize()
{
    if (m_initialized)
        return;
    m_initialized = settings::followEcsSetting(this, EcsSettings::SYSTEM_VIRTUALKBD,
                                               [this](const QVariant& value) { setEnabled(value.toBool()); });
}

void VirtualKeyboardModel::setEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        emit isKeyboardEnabledChanged();
    }
    if (!enabled)
        setIsKeyboardVisible(false);
}

void VirtualKeyboardModel::setIsKeyboardVisible(bool visible)
{
    visible = visible && m_enabled;
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit isKeyboardVisibleChanged();
}

}  // namespace korvel::ecs::gui
