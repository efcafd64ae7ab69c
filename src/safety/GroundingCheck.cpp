#include "safety/GroundingCheck.h"

#include "core/Lookup.h"
#include "core/Log.h"
#include "settings/Settings.h"

namespace korvel::ecs {

GroundingCheck::GroundingCheck(QObject* parent) : QObject(parent) {}

void GroundingCheck::initialize()
{
    settings::Settings* s = lookup::settings("settings is nullptr");
    if (!s)
        return;
    if (!s->groundingCheckSettings()) {
        LOG_E << "gcSettings is nullptr";
        return;
    }
    m_running = true;
}

void GroundingCheck::shutdown()
{
    m_running = false;
}

}  // namespace korvel::ecs
