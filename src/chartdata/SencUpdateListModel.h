#pragma once
// The update history of one chart cell (its editions and updates, their rejection, the cell's
// frame and position) and the object records of one update with their highlight on the chart.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "sdk/IChartCell.h"
#include "sdk/SencRecords.h"

namespace korvel::ecs::gui {

class DatasetUpdateRecordsModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool isHighlighted READ isHighlighted WRITE setIsHighlighted NOTIFY isHighlightedChanged)
public:
    enum Roles { ObjectNameRole = Qt::UserRole + 1, UpdateNumberRole, UpdateIssueDateRole, OperationRole };

    explicit DatasetUpdateRecordsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRecords(std::shared_ptr<IChartCell> cell, const std::vector<DatasetUpdateInfo>& updates);
    bool isHighlighted() const { return m_isHighlighted; }
    void setIsHighlighted(bool highlighted);

public slots:
    void close();
    void centre(int row);
    void btnShowClicked();

signals:
    void isHighlightedChanged();

private:
    std::shared_ptr<IChartCell> m_cell;
    std::vector<DatasetUpdateInfo> m_updates;
    std::vector<UpdateRecordInfo> m_records;
    std::map<std::string, QString> m_operations;
    bool m_isHighlighted = false;
};

class SencUpdateListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        UpdateRole = Qt::UserRole + 1,
        EditionRole,
        LastUpdateRole,
        InfoRole,
        CanceledRole,
        RejectRole,
        CoverRole,
    };

    explicit SencUpdateListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Virtual so that a test can take it away.
    virtual DatasetUpdateRecordsModel* getUpdateRecordsModel() const { return m_records; }
    // The cell's history from the epoch to now; the list is emptied first.
    void prepareDatasetUpdateHistory(std::shared_ptr<IChartCell> cell);
    std::shared_ptr<IChartCell> cell() const { return m_cell; }
    void isCellFrameVisible(bool& out) const;

    // Rejects the row's update and every later one; refused for a preinstalled dataset.
    Q_INVOKABLE bool reject(int row);
    Q_INVOKABLE void close();
    Q_INVOKABLE QString cellName() const;
    Q_INVOKABLE qulonglong cellIssueDate() const;
    Q_INVOKABLE void showUpdate(unsigned int row);
    Q_INVOKABLE void centreByCell();
    Q_INVOKABLE void changeDatasetCover(bool visible);

private:
    DatasetUpdateRecordsModel* m_records = nullptr;
    std::vector<DatasetUpdateInfo> m_updates;
    std::shared_ptr<IChartCell> m_cell;
};

}  // namespace korvel::ecs::gui
