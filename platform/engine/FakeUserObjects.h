#pragma once
// The engine's user objects: manual updates of chart cells and user-chart objects, made from
// a class catalogue (fixtures/object-catalogue.json), kept as GeoJSON under the data root and
// drawn on the scenes given to setScenes.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "CallJournal.h"
#include "Gate.h"
#include "ScenePainter.h"
#include "core/utils/AtomicWriter.h"
#include "sdk/IUserObjectsManager.h"

namespace sim {

class ChartStore;
class FakeChartCell;
class FakeSDKScene;

// The classes the engine offers, by theme.
class ObjectCatalogue
{
public:
    // {"attributes": {key: description}, "slaves": {key: slave class}, "themes": [{"name",
    // "classes": [{"name", "code", "geometry": [types], "default": [keys], "optional": [keys],
    // "slaves": [keys], "singleSlaves": [keys]}]}]}. A document that does not parse leaves the
    // catalogue as it was.
    bool load(const QString& path, QString* error = nullptr);
    bool loadJson(const QByteArray& json, QString* error = nullptr);

    std::map<std::wstring, std::vector<std::wstring>> dictionary() const;
    // Null when the class is not in the catalogue.
    const MU::MasterTemplateObject* find(const std::wstring& theme, const std::wstring& className) const;
    const MU::MasterTemplateObject* find(uint64_t code) const;
    // The theme of a class code; empty when unknown.
    std::wstring themeOf(uint64_t code) const;

private:
    struct Theme
    {
        std::wstring name;
        std::vector<MU::MasterTemplateObject> classes;
    };
    std::vector<Theme> m_themes;
};

// The objects as the engine keeps them; scenes read it to draw.
class UserObjectStore
{
public:
    using Pictures = std::shared_ptr<const std::vector<UserObjectPicture>>;
    // The visible objects, as made at the last change: a frame takes them without a copy.
    Pictures pictures() const;

private:
    friend class FakeUserObjectsManager;
    // Makes the pictures anew from the objects held; by whoever changed them, not by a frame.
    void picture();

    mutable std::mutex m_mutex;
    // Apart from the objects' lock, which an import or a save holds long: a frame never waits.
    mutable std::mutex m_picturesMutex;
    Pictures m_pictures = std::make_shared<const std::vector<UserObjectPicture>>();
    std::map<int, MU::MasterObject> m_manualUpdates;  // by id
    std::map<int, MU::MasterObject> m_userChart;
    bool m_userChartVisible = true;
};

class FakeUserObjectsManager : public IUserObjectsManager
{
public:
    // The name of the user-chart cell and of its dataset.
    static const QString kUserChartName;
    // The most user-chart objects held: as many as a picture of them all in view is drawn in
    // about 50 ms on the console's software renderer (bench BM_UserChartFrame, view 1); an import
    // or a new object beyond is refused. (The scenes draw them beside their frames, so that a
    // frame waits for none: UserObjectsLayer.)
    static constexpr int kMaxUserChartObjects = 20000;

    explicit FakeUserObjectsManager(CallJournal& journal);

    void setScenes(const std::vector<ISDKScene*>& scenes) override;
    void setUserChartObjectsVisible(bool visible) override;
    // The stored objects whose extent meets the rectangle: manual updates, then user-chart objects.
    bool getObjectsInArea(ISDKScene* scene, const QGeoCoordinate& corner1, const QGeoCoordinate& corner2,
                          std::vector<MU::MasterObject>& objects) override;
    bool getManualUpdateDictionary(std::map<std::wstring, std::vector<std::wstring>>& dictionary) override;
    bool getObjectTemplate(const std::wstring& theme, const std::wstring& className,
                           MU::MasterTemplateObject& objectTemplate) override;
    bool getObjectTemplateByCode(uint64_t classCode, MU::MasterTemplateObject& objectTemplate) override;
    bool createManualUpdateFeature(MU::MasterObject& object) override;
    bool updateManualUpdateFeature(MU::MasterObject& object) override;
    bool deleteManualUpdateFeature(MU::MasterObject& object) override;
    bool createUserChartFeature(MU::MasterObject& object) override;
    bool updateUserChartFeature(MU::MasterObject& object) override;
    bool deleteUserChartFeature(MU::MasterObject& object) override;
    bool getManualUpdateObjects(std::vector<MU::MasterObject>& objects) override;
    bool getUserChartObjects(std::vector<MU::MasterObject>& objects) override;
    bool setFeatureVisibility(const MU::MasterObject& object, bool visible) override;
    // The ENC cells of the chart data whose extent meets the rectangle.
    bool getCellsInArea(const QGeoCoordinate& topRight, const QGeoCoordinate& bottomLeft,
                        std::vector<IChartCellSP>& cells) override;
    bool removeManualUpdateRecord(const MU::MasterObject& object) override;
    // Every row must read as a user-chart object the store would keep; they are then stored
    // under new ids, all in one write. The file is read within `userchartfile::ReadLimits`.
    bool importUserChartFile(const std::wstring& path, const std::function<bool()>& cancelled,
                             std::wstring& refusal) override;
    // The same, the reason left to `lastImportRefusal`.
    bool importUserChartFile(const std::wstring& path, const std::function<bool()>& cancelled);
    bool exportUserChartFile(const std::wstring& path) override;

    // Test and host controls. The files live under the root ("manual_updates/<CELL>.geojson",
    // "mariner_objects/objects.geojson"); without one the objects live in memory only. Setting
    // a root reads what is there; a file that does not read is renamed "<file>.bad" and named
    // in `errors`.
    void setDataRoot(const QString& root, QStringList* errors = nullptr);
    QString dataRoot() const;
    // Where the cells of manual updates read back are looked up by name.
    void setChartStoreSource(std::function<std::shared_ptr<const ChartStore>()> source);
    void setClock(std::function<qint64()> clock);
    // An operation (by its name, "createUserChartFeature", ...) that answers false.
    void setFailing(const QString& operation, bool failing);
    // The dictionary waits at the gate (null: none).
    void setDictionaryGate(std::shared_ptr<Gate> gate);
    // An import waits at the gate before it reads the file (null: none).
    void setImportGate(std::shared_ptr<Gate> gate);
    // An import waits at the gate once its read of the file is under way (null: none).
    void setImportReadGate(std::shared_ptr<Gate> gate);
    // How often the last import's read, once that gate let it go, asked whether to stop and was
    // told to go on: none when a Cancel pressed while it was held is heard at once.
    int importStepsAfterHold() const;
    // The most user-chart objects held (kMaxUserChartObjects unless a test sets it).
    void setUserChartBound(int objects);
    int userChartBound() const;
    // Why the last import refused its file; empty after one that succeeded.
    QString lastImportRefusal() const;
    ObjectCatalogue& catalogue() { return m_catalogue; }
    // Set before the manager is used from other threads.
    korvel::ecs::AtomicWriter& writer() { return m_writer; }
    IChartCellSP userChartCell() const;
    int manualUpdateCount() const;
    int userChartCount() const;
    bool userChartObjectsVisible() const;
    std::shared_ptr<const UserObjectStore> store() const { return m_store; }

private:
    enum class Kind { ManualUpdate, UserChart };
    bool failing(const char* operation) const;
    // The store's objects of the kind; called with the store's lock held.
    std::map<int, MU::MasterObject>& objectsOf(Kind kind);
    // The catalogue class of the object: by code, or for a new one by theme and name.
    const MU::MasterTemplateObject* classOf(const MU::MasterObject& object) const;
    bool list(Kind kind, const char* operation, std::vector<MU::MasterObject>& objects);
    // Why the engine refuses to keep the object; empty when it would.
    QString refusal(const MU::MasterObject& object, Kind kind) const;
    QString tooMany() const;
    bool create(MU::MasterObject& object, Kind kind, const char* operation);
    bool update(MU::MasterObject& object, Kind kind, const char* operation);
    bool remove(MU::MasterObject& object, Kind kind, const char* operation);
    // The file's objects into the user chart; `refused` says why not.
    bool importRows(const QString& path, const std::function<bool()>& cancelled, QString& refused);
    // Writes the file holding the object's cell (or the user-chart file); called with the
    // store's lock held.
    bool save(Kind kind, const QString& cellName);
    void readFile(const QString& path, Kind kind, QStringList* errors);
    IChartCellSP cellNamed(const QString& name, const QString& dataset) const;
    void redraw();

    CallJournal& m_journal;
    std::shared_ptr<UserObjectStore> m_store = std::make_shared<UserObjectStore>();
    ObjectCatalogue m_catalogue;
    std::shared_ptr<FakeChartCell> m_userChartCell;
    korvel::ecs::AtomicWriter m_writer;
    mutable std::mutex m_mutex;  // the settings below
    QString m_root;
    int m_nextId = 1;
    std::function<qint64()> m_clock;
    std::function<std::shared_ptr<const ChartStore>()> m_chartStore;
    std::set<QString> m_failing;
    std::shared_ptr<Gate> m_dictionaryGate;
    std::shared_ptr<Gate> m_importGate;
    std::shared_ptr<Gate> m_importReadGate;
    std::atomic<int> m_userChartBound{kMaxUserChartObjects};
    std::atomic<int> m_importStepsAfterHold{0};
    QString m_importRefusal;
    std::vector<std::weak_ptr<FakeSDKScene>> m_scenes;
};

// The run report's "userObjects": {"manualUpdates": N, "userChart": N}, the objects held at
// the end (none without an engine).
QJsonObject userObjectsSection(const FakeUserObjectsManager* manager);

}  // namespace sim
