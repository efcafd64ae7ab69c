#pragma once
// The core's application settings, for code that holds no settings object (view models).
#include <functional>

#include <QVariant>

#include "settings/EcsSettings.h"

class QObject;

namespace korvel::ecs::settings {

// The application settings of the core's aggregator, or null; logs nothing.
EcsSettings* appEcsSettings();

// Applies the current value of one application setting and every later change of it, for as
// long as `owner` lives. False (and a log line) without the application settings.
bool followEcsSetting(QObject* owner, EcsSettings::E_EcsSettings key, std::function<void(const QVariant&)> apply);

}  // namespace korvel::ecs::settings
