#pragma once
// The officer's manual position fixes as the host logbook keeps them: one row per observation
// of the window, its lines of position handed to the LOP table on request, all drawn on the
// chart's observation layer when asked.
#include "korvel/logbook/LogRecords.h"
#include "logbook/RecordTable.h"

struct Observation;

namespace korvel::ecs::gui {

class LOPsModel;

class ObservationsModel : public RecordTable<LogRecordManualObservation>
{
    Q_OBJECT
public:
    enum Roles {
        DateRole = Qt::UserRole + 1,
        TimeRole,
        TimeZoneRole,
        LatRole,
        LonRole,
        ModeIndicatorRole,
        HdopRole,
        CogRole,
        SogRole,
        HdgRole,
        StwRole,
        EncRole,
        ObservedLatRole,
        ObservedLonRole,
        DiscrepancyRole,
        ApplyStatusRole,
    };
    static constexpr int kColumns = 17;

    explicit ObservationsModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // What the chart's observation layer is handed for one record.
    static Observation toObservation(const LogRecordManualObservation& record);

public slots:
    bool loadLOPs(int row);
    void clear();
    LOPsModel* getLOPsModel() const { return m_lops; }

protected:
    Workers::Work refreshWork() override;
    const char* refreshThreadName() const override { return "ObservationsM refresh"; }
    void tookRows() override;
    std::function<void(bool show)> showWork() override;
    const char* showThreadName() const override { return "ObservationsM show"; }

private:
    LOPsModel* m_lops = nullptr;
};

}  // namespace korvel::ecs::gui
