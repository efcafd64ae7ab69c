#pragma once
// The lines of position of one manual observation, as the observations table hands them over.
// Filled and emptied on the GUI thread only.
#include <QAbstractTableModel>

#include <vector>

#include "korvel/logbook/LogRecords.h"

namespace korvel::ecs::gui {

class LOPsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        DateTimeRole = Qt::UserRole + 1,
        SensorNameRole,
        TypeRole,
        BearingRole,
        DistanceRole,
        EncRole,
        MarkRole,
        MarkLatRole,
        MarkLonRole,
    };
    static constexpr int kColumns = 9;

    explicit LOPsModel(QObject* parent = nullptr);

    void setLOPs(const std::vector<PositionLine>& lops);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The chart cell of a line as the table shows it: "name:..;issue_date:..;
    // last_update_number:..;last_update_date:.." read piece by piece, 999 standing for unknown.
    static QString encText(const std::string& enc);
    static QString typeText(int32_t type);

private:
    std::vector<PositionLine> m_lops;
};

}  // namespace korvel::ecs::gui
