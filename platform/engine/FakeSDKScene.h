#pragma once
// Stand-in for one chart scene: keeps what it is told, answers from what tests configure.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "CallJournal.h"
#include "sdk/ISDKScene.h"

namespace sim {

class FakeLayer : public ILayer
{
public:
    FakeLayer(int id, CallJournal& journal) : m_id(id), m_journal(journal) {}

    bool setVisible(bool visible) override;
    bool isVisible() const override { return m_visible; }

    int id() const { return m_id; }
    int setVisibleCalls() const { return m_setVisibleCalls; }

private:
    const int m_id;
    CallJournal& m_journal;
    std::atomic<bool> m_visible{true};
    std::atomic<int> m_setVisibleCalls{0};
};

class FakeSDKScene : public ISDKScene
{
public:
    FakeSDKScene();
    ~FakeSDKScene() override;

    ILayer* getLayer(int layerId) override;
    bool setPortrayalParameter(int id, const QVariant& value) override;
    bool getSceneParameter(int id, QVariant& value) override;
    bool setSceneParameter(int id, const QVariant& value) override;
    bool getDisplayGroupsTrees(std::vector<DisplayGroupsTree>& trees) override;
    bool setDisplayGroupVisible(const std::wstring& name, bool visible) override;

    // Layers: none until added. Adding an existing id returns the layer already there.
    FakeLayer* addLayer(int layerId);
    void removeLayer(int layerId);
    FakeLayer* layer(int layerId) const;

    // Every portrayal parameter in the order received, and the last value of one id.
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
    mutable std::recursive_mutex m_mutex;
    CallJournal m_journal;
    std::map<int, std::unique_ptr<FakeLayer>> m_layers;
    std::vector<std::pair<int, QVariant>> m_portrayal;
    std::map<int, QVariant> m_sceneParameters;
    std::map<int, bool> m_sceneParameterResults;
    std::set<int> m_unreadableSceneParameters;
    std::vector<DisplayGroupsTree> m_trees;
    bool m_treesFail = false;
};

}  // namespace sim
