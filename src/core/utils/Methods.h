#pragma once
// Short ways to the chart scenes of the main window, for code that holds none: thin wrappers over
// core/Lookup.h that log under their own names. Main thread only; each logs what is missing and
// gives null. getChartSetting and setChartSetting are in settings/ChartSettings.h.
#include <QString>

class IScene;
class ISDKScene;

// The scene item of that object name ("main", "overview") in the main window.
IScene* getScene(const QString& objectName);
// The chart engine's scene behind that item.
ISDKScene* getSDKScene(const QString& objectName);
// The scene item "main", logging "gui is nullptr" or "main scene is nullptr" for the missing step.
IScene* mainSceneItem();
// The chart engine's scene behind "main", logging as mainSceneItem() and then `noSdkScene` (the
// chart-data and route pages' wording).
ISDKScene* mainSdkScene(const char* noSdkScene = "sdk scene is nullptr");
