#pragma once
// Short ways to the chart settings and the chart scenes of the main window, for code that
// holds neither. Main thread only; each logs what is missing and gives null or nothing.
#include <QString>
#include <QVariant>

#include "settings/ChartSettings.h"

class IScene;
class ISDKScene;

QVariant getChartSetting(korvel::ecs::settings::ChartSettings::E_ChartSettings key);
// Stores and saves the value; listeners get settingChanged.
void setChartSetting(korvel::ecs::settings::ChartSettings::E_ChartSettings key, const QVariant& value);

// The scene item of that object name ("main", "overview") in the main window.
IScene* getScene(const QString& objectName);
// The chart engine's scene behind that item.
ISDKScene* getSDKScene(const QString& objectName);
