#pragma once
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QGeoCoordinate>

#include "sdk/IChartCell.h"

class IScene;

namespace korvel::ecs::gui {

// The chart cells in the main scene's view that can take a manual update; the one picked goes to
// the object editor as its cell.
class ManualUpdatesDatasetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { DatasetRole = Qt::UserRole + 1, CompileScaleRole };

    explicit ManualUpdatesDatasetTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The corners of the area the scene item shows: the bounding box of its four corners (the
    // chart may be turned), its east edge west of its west edge when it crosses 180°.
    bool createRectangleGeometry(IScene* scene, QGeoCoordinate& topRight, QGeoCoordinate& bottomLeft);

public slots:
    void refreshTable();
    void selectDataset(int row);
    void locateSceneToCell(int row);

private:
    std::vector<IChartCellSP> m_rows;
};

}  // namespace korvel::ecs::gui
