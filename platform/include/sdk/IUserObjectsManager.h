#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QGeoCoordinate>

#include "sdk/UserObjectRecords.h"

class ISDKScene;

// Manual updates (objects of a chart cell) and user-chart objects (of the engine's user-chart
// dataset). Every operation may be called from any thread; false means not done.
class IUserObjectsManager
{
public:
    virtual ~IUserObjectsManager() = default;
    // main, overview; entries may be null.
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    // Shows or hides every user-chart object.
    virtual void setUserChartObjectsVisible(bool visible) = 0;
    // The manual-update and user-chart objects met by the rectangle of the scene.
    virtual bool getObjectsInArea(ISDKScene* scene, const QGeoCoordinate& corner1, const QGeoCoordinate& corner2,
                                  std::vector<MU::MasterObject>& objects) = 0;
    // The class catalogue: theme name to its class names.
    virtual bool getManualUpdateDictionary(std::map<std::wstring, std::vector<std::wstring>>& dictionary) = 0;
    virtual bool getObjectTemplate(const std::wstring& theme, const std::wstring& className,
                                   MU::MasterTemplateObject& objectTemplate) = 0;
    virtual bool getObjectTemplateByCode(uint64_t classCode, MU::MasterTemplateObject& objectTemplate) = 0;
    // Create writes the object's id, class code, editTime and updateState; update replaces the
    // object stored under its id; delete removes it with its slaves.
    virtual bool createManualUpdateFeature(MU::MasterObject& object) = 0;
    virtual bool updateManualUpdateFeature(MU::MasterObject& object) = 0;
    virtual bool deleteManualUpdateFeature(MU::MasterObject& object) = 0;
    virtual bool createUserChartFeature(MU::MasterObject& object) = 0;
    virtual bool updateUserChartFeature(MU::MasterObject& object) = 0;
    virtual bool deleteUserChartFeature(MU::MasterObject& object) = 0;
    // Every stored object of the kind, with its cell, edit time and visible flag.
    virtual bool getManualUpdateObjects(std::vector<MU::MasterObject>& objects) = 0;
    virtual bool getUserChartObjects(std::vector<MU::MasterObject>& objects) = 0;
    virtual bool setFeatureVisibility(const MU::MasterObject& object, bool visible) = 0;
    // Appends the ENC cells whose extent meets the rectangle; a top-right longitude west of the
    // bottom-left one means the rectangle crosses 180°.
    virtual bool getCellsInArea(const QGeoCoordinate& topRight, const QGeoCoordinate& bottomLeft,
                                std::vector<IChartCellSP>& cells) = 0;
    // Drops a manual update for good (the periodic clean-up of old ones).
    virtual bool removeManualUpdateRecord(const MU::MasterObject& object) = 0;
    // A ".db3" file of user-chart objects: import adds every object of the file or none; export
    // writes all user-chart objects into a new file, replacing one of that name. The import may
    // take long (the file comes from a medium): `cancelled` is asked while it reads, and true
    // ends it with nothing added. A refused file gives false with the reason in `refusal`.
    virtual bool importUserChartFile(const std::wstring& path, const std::function<bool()>& cancelled,
                                     std::wstring& refusal) = 0;
    virtual bool exportUserChartFile(const std::wstring& path) = 0;
};
