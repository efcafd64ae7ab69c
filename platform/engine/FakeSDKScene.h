#pragma once
// Stand-in for one chart scene: keeps what it is told, answers from what tests configure.
#include <atomic>
#include <map>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include <functional>

#include "CallJournal.h"
#include "ScenePainter.h"
#include "SceneView.h"
#include "sdk/ISDKScene.h"

namespace sim {

class FakeTargets;
class UserObjectStore;

// A plain layer, and the base of the typed custom layers (FakeLayers.h).
class FakeLayer : public virtual ILayer
{
public:
    FakeLayer(int id, CallJournal& journal) : m_id(id), m_journal(journal) {}

    bool setVisible(bool visible) override;
    bool isVisible() const override { return m_visible; }

    int id() const { return m_id; }
    int setVisibleCalls() const { return m_setVisibleCalls; }
    // Every call of a layer operation, setVisible included.
    int calls() const { return m_calls; }
    std::thread::id lastThread() const;

    // Guards what a typed layer keeps.
    mutable std::mutex mutex;

protected:
    // Counts the call, notes its thread and journals it as "<operation>(<id>, args...)".
    void touched(const char* operation, QVariantList args = {});
    // Makes the change under the lock, then touched(operation, args).
    template<class Change> void update(const char* operation, QVariantList args, Change&& change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            change();
        }
        touched(operation, std::move(args));
    }

private:
    friend class FakeSDKScene;

    const int m_id;
    CallJournal& m_journal;
    // Set once by the owning scene before the layer is handed out.
    std::function<void()> m_changed;
    std::atomic<bool> m_visible{true};
    std::atomic<int> m_setVisibleCalls{0};
    std::atomic<int> m_calls{0};
    mutable std::mutex m_threadMutex;
    std::thread::id m_lastThread;
};

// Every call may come from any thread: one recursive lock guards the state. Queries that
// fail by injection leave their outputs as they were.
class FakeSDKScene : public ISDKScene, public std::enable_shared_from_this<FakeSDKScene>
{
public:
    // What a change listener is told. Targets and own ship move with the sensors; what else
    // changes comes from a call of the module (the officer's input among them). AlertChanged: the
    // engine raised or cleared an alert with the change (a target turned dangerous or lost).
    enum Change : int {
        ViewChanged = 1,
        ContentChanged = 2,
        TargetsChanged = 4,
        OwnShipChanged = 8,
        AlertChanged = 16
    };

    FakeSDKScene();
    ~FakeSDKScene() override;

    bool getCenter(QGeoCoordinate& center) override;
    bool getScale(double& denominator) override;
    bool setScale(double denominator) override;
    bool getBestScale(double& denominator) override;
    bool setRotation(double degrees) override;
    double getRotation() const override;
    bool zoomAt(double factor, const QPointF& itemPixel) override;
    bool convertPoint(int kind, const QPointF& in, QPointF& out) override;
    unsigned getResolution() const override;
    bool getOneNmInPixels(double& pixels) override;
    // Types 0 to 17; false for another type or one already there.
    bool addCustomLayer(int type) override;
    bool getObjectsInRect(const QGeoCoordinate& corner1, const QGeoCoordinate& corner2,
                          std::list<IChartObjectSP>& objects) override;
    ILayer* getLayer(int layerId) override;
    bool setCenter(const QGeoCoordinate& center) override;
    std::shared_ptr<ICellsInfo> getCellsInfo() override;
    bool getPortrayalParameter(int id, QVariant& value) override;
    bool setPortrayalParameter(int id, const QVariant& value) override;
    bool getSceneParameter(int id, QVariant& value) override;
    bool setSceneParameter(int id, const QVariant& value) override;
    bool getDisplayGroupsTrees(std::vector<DisplayGroupsTree>& trees) override;
    bool getDisplayGroupVisible(const std::wstring& name, bool& visible) override;
    bool setDisplayGroupVisible(const std::wstring& name, bool visible) override;
    bool highlightObject(IChartObjectSP object) override;
    bool clearObjectHighlight() override;
    void showGroundingCheckResults(std::shared_ptr<IGroundingCheckResults> results, bool drawZone) override;
    void refresh() override;

    // Where the scene looks; set by its item (size, name) or a test.
    void setName(const QString& name);
    QString name() const;
    void setViewSize(double width, double height);
    void setDevicePixelRatio(double ratio);
    SceneView view() const;
    // Centre (degrees, longitude brought into [-180, 180]); false for a latitude outside
    // [-90, 90] or a value that is not finite.
    bool setCenterLatLon(double latitude, double longitude);

    // Chart data: the shared default store unless one is set.
    void setChartStore(std::shared_ptr<const ChartStore> store);
    std::shared_ptr<const ChartStore> chartStore() const;
    // Own-ship objects drawn on this scene (the own-ship manager's setScenes).
    void setOwnShips(std::weak_ptr<FakeSdkOwnShip> ownShip, std::weak_ptr<FakeSdkOwnShip> second);
    // Routes drawn on this scene (the routes manager's shown routes).
    void setShownRoutes(std::vector<std::shared_ptr<const Route>> routes);
    // Targets drawn and picked on this scene: the engine's targets of the types (bits
    // FakeTargets::kAisBit, kArpaBit) their managers were given this scene for.
    void showTargets(std::weak_ptr<FakeTargets> targets, int typeBit, bool shown);
    // The voyage the routes manager follows (null for none) and its next waypoint.
    void setActiveVoyage(std::shared_ptr<const Route> route, int nextWaypoint);
    // The user objects drawn on this scene (the user-objects manager's setScenes).
    void setUserObjects(std::weak_ptr<const UserObjectStore> store);
    // The route under edit (null: none) with the hover highlight.
    void setEditedRoute(std::shared_ptr<const Route> route, std::optional<QGeoCoordinate> highlight);
    // The records of a cell's updates drawn highlighted (the chart manager's showCellUpdate);
    // each record its points. Empty: none.
    void setUpdateHighlight(std::vector<std::vector<QGeoCoordinate>> records);
    std::vector<std::vector<QGeoCoordinate>> updateHighlight() const;
    // Everything a frame needs.
    SceneSnapshot snapshot() const;

    // Called (on the calling thread, outside the lock) after each change that shows.
    void setChangeListener(std::function<void(int change)> listener);
    void contentChanged(Change change = ContentChanged);

    // Failure injection by operation name ("getCenter", "setScale", "convertPoint", ...);
    // convertPoint can also fail for one kind only.
    void setFailing(const QString& operation, bool failing);
    void setConvertKindFailing(int kind, bool failing);

    int refreshCount() const;
    IChartObjectSP highlightedObject() const;
    std::shared_ptr<IGroundingCheckResults> groundingResults() const;
    bool groundingZoneDrawn() const;
    // Custom layer types in the order they were added.
    std::vector<int> customLayers() const;

    // Layers: none until added. Adding an existing id returns the layer already there.
    FakeLayer* addLayer(int layerId);
    void removeLayer(int layerId);
    FakeLayer* layer(int layerId) const;
    // Puts any layer (say one of the wrong type) in place of the one with that id.
    void setLayer(int layerId, std::unique_ptr<FakeLayer> layer);

    // The portrayal parameters in the order received (the newest of a long run), and the last
    // value of one id.
    std::vector<std::pair<int, QVariant>> portrayalParameters() const;
    std::optional<QVariant> portrayalParameter(int id) const;

    // setSceneParameter answers the configured result (default true) and keeps the value
    // only when it answers true; getSceneParameter answers the kept value, or false when
    // there is none or reading is switched off.
    void setSceneParameterResult(int id, bool result);
    void setStoredSceneParameter(int id, const QVariant& value);
    void setSceneParameterReadable(int id, bool readable);
    std::optional<QVariant> sceneParameter(int id) const;

    // Display-group trees, from a JSON fixture:
    // {"trees": [{"name", "secondText", "groups": [{"name", "displayName", "visible",
    //   "children": [...]}]}]}. A document that does not parse leaves the trees as they were.
    bool loadDisplayGroupsTrees(const QString& path, QString* error = nullptr);
    bool loadDisplayGroupsTreesJson(const QByteArray& json, QString* error = nullptr);
    void setDisplayGroupsTrees(std::vector<DisplayGroupsTree> trees);
    void setDisplayGroupsTreesFail(bool fail);
    // Visibility of the named group; empty when no tree holds it.
    std::optional<bool> displayGroupVisible(const QString& name) const;

    // Mutating calls, layers' setVisible included, in order.
    CallJournal& journal() { return m_journal; }
    const CallJournal& journal() const { return m_journal; }

private:
    bool failing(const char* operation) const;
    void notify(int change);
    // The layer tells this scene of its changes.
    void adopt(FakeLayer* layer);
    // Extents of the store's cells whose frames layer 10 draws.
    std::vector<QRectF> cellFrames(const std::shared_ptr<const ChartStore>& store) const;
    // South-west and north-east of the one cell framed on layer 10; empty otherwise.
    std::vector<QGeoCoordinate> framedCellBoundary() const;
    // The edit layer's points in the rectangle, as chart objects.
    std::list<IChartObjectSP> editPointsIn(const QRectF& rect) const;
    // Call with the lock held, after the trees change.
    // Indexes the trees' groups and works out which viewing groups they hide.
    void updateHiddenViewingGroups();
    void updateHiddenViewingGroup(int number);
    // The trees of the chart data when none were set; called under the lock.
    void ensureTrees();

    mutable std::recursive_mutex m_mutex;
    CallJournal m_journal;
    QString m_name;
    SceneView m_view;
    std::shared_ptr<const ChartStore> m_store;
    bool m_storeSet = false;
    std::weak_ptr<FakeSdkOwnShip> m_ownShip;
    std::weak_ptr<FakeSdkOwnShip> m_secondOwnShip;
    std::vector<std::shared_ptr<const Route>> m_routes;
    std::weak_ptr<FakeTargets> m_targets;
    int m_targetTypes = 0;
    std::weak_ptr<const UserObjectStore> m_userObjects;
    std::shared_ptr<UserObjectsLayer> m_userObjectsLayer;
    std::shared_ptr<const Route> m_voyage;
    int m_voyageNext = -1;
    std::shared_ptr<const Route> m_edited;
    std::optional<QGeoCoordinate> m_editHighlight;
    std::function<void(int)> m_listener;
    std::set<QString> m_failing;
    std::set<int> m_failingKinds;
    int m_refreshCount = 0;
    IChartObjectSP m_highlighted;
    std::vector<std::vector<QGeoCoordinate>> m_updateHighlight;
    std::shared_ptr<IGroundingCheckResults> m_grounding;
    bool m_groundingZone = false;
    std::vector<int> m_customLayers;
    std::map<int, std::unique_ptr<FakeLayer>> m_layers;
    std::vector<std::pair<int, QVariant>> m_portrayal;
    // The last value of each portrayal parameter and the viewing groups the trees hide:
    // what every frame reads, kept up to date here rather than worked out per frame.
    std::map<int, QVariant> m_lastPortrayal;
    std::set<int> m_hiddenViewingGroups;
    std::map<int, QVariant> m_sceneParameters;
    std::map<int, bool> m_sceneParameterResults;
    std::set<int> m_unreadableSceneParameters;
    std::vector<DisplayGroupsTree> m_trees;
    // The groups of the trees by name and by the viewing group they stand for: a switch finds
    // its groups without walking the trees. Pointers into m_trees, remade when it is replaced.
    std::unordered_map<std::wstring, std::vector<DisplayGroup*>> m_groupsByName;
    std::unordered_map<int, std::vector<DisplayGroup*>> m_groupsByViewingGroup;
    // Until trees are set, the scene has those of its chart data (made on first use).
    bool m_treesSet = false;
    bool m_treesOfData = false;
    bool m_treesFail = false;
};

}  // namespace sim
