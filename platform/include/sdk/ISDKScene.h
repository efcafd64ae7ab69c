#pragma once
// One chart scene of the engine. Scenes are used on the GUI thread.
#include <string>
#include <vector>

#include <QVariant>

#include "sdk/DisplayGroup.h"
#include "sdk/ILayer.h"
#include "sdk/PortrayalParameterScene.h"

class ISDKScene
{
public:
    // Scene parameter ids.
    static constexpr int kDisplayMode = 0;
    static constexpr int kFixedScale = 2;        // double denominator, 0 = none
    static constexpr int kPortrayalStyle = 5;    // 0 S52, 1 INT1

    // Layer ids.
    static constexpr int kEventMarksLayer = 7;

    virtual ~ISDKScene() = default;

    // Null when the scene has no layer of that id.
    virtual ILayer* getLayer(int layerId) = 0;
    // id: a PortrayalParameterScene value.
    virtual bool setPortrayalParameter(int id, const QVariant& value) = 0;
    // A failed read leaves value as it was.
    virtual bool getSceneParameter(int id, QVariant& value) = 0;
    virtual bool setSceneParameter(int id, const QVariant& value) = 0;
    // A failed read leaves trees as they were.
    virtual bool getDisplayGroupsTrees(std::vector<DisplayGroupsTree>& trees) = 0;
    // False for a name the scene does not know.
    virtual bool setDisplayGroupVisible(const std::wstring& name, bool visible) = 0;
};
