#pragma once
// The settings objects' calls into the chart engine and the host, through the application
// core. Each logs and gives up when the piece it needs is missing.
#include <string>

#include <QVariant>

namespace korvel::ecs::settings::engine {

// False when the core or the engine is missing.
bool setLanguage(const std::string& language);
// False when the engine or its radar overlay manager is missing.
bool setRadarOverlayParameter(int index, int parameter, const QVariant& value);
// Logs "sdk is nullptr" / "user objects is nullptr" when a piece is missing.
void setUserObjectsVisible(bool visible);
// Passes a target setting to the AIS manager, then the ARPA manager (-1: not to that one).
// Both managers must exist before anything is passed.
void passTargetProperty(int aisProperty, int arpaProperty, const QVariant& value);
bool sensorManagerPresent();

}  // namespace korvel::ecs::settings::engine
