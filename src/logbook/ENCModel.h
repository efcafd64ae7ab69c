#pragma once
// The chart cells own ship has sailed in, as the chart window logged them: one row per record
// of the window. Its drawn flag is kept, but nothing is drawn.
#include "korvel/logbook/LogRecords.h"
#include "logbook/RecordTable.h"

namespace korvel::ecs::gui {

class ENCModel : public RecordTable<LogRecordEnc>
{
    Q_OBJECT
public:
    enum Roles {
        DateRole = Qt::UserRole + 1,
        TimeRole,
        TimeZoneRole,
        LatRole,
        LonRole,
        NameRole,
        MapReleaseDateRole,
        NumberEditionRole,
        NumberReleaseRole,
        DateReleaseRole,
    };
    static constexpr int kColumns = 7;

    explicit ENCModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void setObjectsVisibility(bool visible) override;

protected:
    Workers::Work refreshWork() override;
    const char* refreshThreadName() const override { return "ENCModel refresh"; }
};

}  // namespace korvel::ecs::gui
