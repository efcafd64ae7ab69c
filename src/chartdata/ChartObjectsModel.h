#pragma once
// The chart-objects page and the side panels' chart buttons: display presets under the names the
// officer sees, the visibility of the engine's display groups and of six portrayal parameters on
// "main", and the display-group tree dialog with its snapshot and cancel. Main thread only.
#include <vector>

#include <QMap>
#include <QObject>
#include <QStringList>

#include "sdk/DisplayGroup.h"

class IScene;

namespace korvel::ecs::gui {

class DisplayGroupsTreeModel;

class ChartObjectsModel : public QObject
{
    Q_OBJECT
public:
    explicit ChartObjectsModel(QObject* parent = nullptr);

    Q_INVOKABLE bool isPresetEditable(const QString& name) const;
    Q_INVOKABLE QStringList getPresetsList() const;
    Q_INVOKABLE QStringList getEditableChartObjectsPresetsList() const;
    Q_INVOKABLE bool loadPreset(const QString& name) const;
    Q_INVOKABLE QString getCurrentPreset() const;

    // A key of the portrayal-parameter table; false for any other key.
    bool isPortrayalVisible(const QString& key) const;
    // Writes the group's stored flag and those of every group below it to the scene.
    void setDisplayGroupVisibility(IScene* scene, const DisplayGroup& group) const;
    const std::vector<DisplayGroupsTree>& snapshot() const { return m_snapshot; }
    DisplayGroupsTreeModel* treeModel() const { return m_treeModel; }

public slots:
    QObject* getDisplayGroupTreeModel() const;
    bool fillDisplayGroupsTrees();
    void selectDisplayGroupTree(uint index);
    void clearDisplayGroupsTrees();
    // One group, a ';'-separated list (all shown) or a portrayal key ("PP_...").
    bool isDisplayGroupVisible(const QString& group) const;
    bool deletePreset(const QString& name);
    // Each name of the list flips from its own state.
    bool switchDisplayGroup(const QString& group);
    void btnCancelEditingDisplayGroupsClicked();
    bool setDisplayGroupVisible(const QString& group, bool visible);

signals:
    void displayGroupsVisibleChanged();

private:
    // The preset name shown as `text`, else the text itself.
    QString presetName(const QString& text) const;

    std::vector<DisplayGroupsTree> m_snapshot;
    DisplayGroupsTreeModel* m_treeModel = nullptr;
    QMap<QString, QString> m_presetNames;
};

}  // namespace korvel::ecs::gui
