#pragma once
#include <vector>

#include <QGeoCoordinate>
#include <QList>
#include <QObject>
#include <QStringList>

#include "core/GuiRoot.h"
#include "sdk/UserObjectRecords.h"

class IGeometryEditLayer;
class ISDKScene;

namespace korvel::ecs::gui {

class ManualUpdatesAttributesModel;
class ManualUpdatesDictionaryModel;
class ManualUpdatesSlavesEditorModel;

// The editor of one manual update or user-chart object: a working copy of the object and the
// template of its class, its geometry on the chart's edit layer while editing is on, and the
// dictionary, attribute and slave models of the editing pages.
class ManualUpdatesObjectEditorModel : public QObject, public IEditedGeometryOwner
{
    Q_OBJECT
    Q_PROPERTY(bool visibility READ visibility WRITE setVisibility NOTIFY visibilityChanged)
public:
    // The dataset (and cell) name the chart engine gives its user chart.
    static const QString kUserChartDatasetName;

    explicit ManualUpdatesObjectEditorModel(QObject* parent = nullptr);

    bool visibility() const { return m_editingObject.visible; }
    Q_INVOKABLE QList<int> availableGeometryTypes() const;
    Q_INVOKABLE int getCurrGeometryType() const { return m_editingObject.geometry.type; }
    // "<latitude> <longitude>" per point.
    Q_INVOKABLE QStringList getGeoPoints() const;
    Q_INVOKABLE double getDepth() const;
    Q_INVOKABLE double getCircleRadius() const { return m_editingObject.geometry.radius; }
    Q_INVOKABLE void checkoutGeometryType(int ind);
    Q_INVOKABLE void deletePoint(int ind);
    Q_INVOKABLE void centerOnPoint(int ind);
    Q_INVOKABLE void updatePointCoords(int ind, double lat, double lon);
    Q_INVOKABLE void updateRadius(double rad);
    Q_INVOKABLE void updateDepth(double depth);
    void addCoords(std::vector<QGeoCoordinate> points);
    Q_INVOKABLE void addEmptyCoord();
    Q_INVOKABLE void moveCoords(int index, int targetIndex);

    // The points the geometry-editing tool read from the edit layer after a change.
    void setGeometryPoints(const std::vector<QGeoCoordinate>& points);
    void takeEditedGeometry(const std::vector<QGeoCoordinate>& points) override { setGeometryPoints(points); }

    bool saveMasterObject();
    bool updateMasterObject();
    void loadSlaveModel();
    void setGeometryObject(const MU::GeometryObject& geometry);
    // Clamps the points into the selected cell's extent; false without a cell or its extent.
    bool fitPointsIntoBoundary(MU::GeometryObject& geometry) const;
    bool startGeometryEditing();
    bool cancelGeometryEditing();
    bool updateGeometry(const MU::GeometryObject& geometry);

    ManualUpdatesDictionaryModel* dictionaryModel() const { return m_dictionaryModel; }
    ManualUpdatesAttributesModel* objectAttributesModel() const { return m_objectAttributesModel; }
    ManualUpdatesSlavesEditorModel* slavesEditorModel() const { return m_slavesEditorModel; }
    const MU::MasterObject& editingObject() const { return m_editingObject; }
    const MU::MasterTemplateObject& objectTemplate() const { return m_template; }
    IChartCellSP selectedDataset() const { return m_selectedDataset; }
    bool editingActive() const { return m_editingActive; }

    // The edit layer's kind of a geometry type.
    static int editLayerKind(int geometryType);

public slots:
    void clear();
    void loadObjectTemplate(QString themeName, QString objectName);
    void setSelectedDataset(IChartCellSP ds);
    void setEditingObject(MU::MasterObject master);
    // Stores the working copy; the answer also goes out as objectSaved.
    bool btnSaveClicked();
    void btnCancelClicked();
    void btnSlavesClicked();
    void btnSaveSlavesClicked();
    void setWidgetActive(bool act);
    void setVisibility(bool visibility);

signals:
    void objectLoaded(bool success);
    // A save ended: on failure nothing was stored and the edit stays open.
    void objectSaved(bool success);
    void visibilityChanged(bool visibility);
    void pointsChanged(QStringList points);
    void radiusChanged(double radius);

private:
    // The main scene and its edit layer, a missing one logged; false at the first.
    struct Links
    {
        ISDKScene* sdkScene = nullptr;
        IGeometryEditLayer* editLayer = nullptr;
    };
    bool mainSceneLinks(Links& links) const;
    // What the edit layer shows of the geometry: a circle with only its centre gets the point
    // due north at its radius.
    bool editLayerPoints(const MU::GeometryObject& geometry, std::vector<QGeoCoordinate>& points) const;
    void loadFailed();
    void loaded(bool visible);

    MU::MasterTemplateObject m_template;
    MU::MasterObject m_editingObject;
    ManualUpdatesDictionaryModel* m_dictionaryModel = nullptr;
    ManualUpdatesAttributesModel* m_objectAttributesModel = nullptr;
    ManualUpdatesSlavesEditorModel* m_slavesEditorModel = nullptr;
    IChartCellSP m_selectedDataset;
    bool m_editingActive = false;
};

}  // namespace korvel::ecs::gui
