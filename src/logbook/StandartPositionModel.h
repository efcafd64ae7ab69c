#pragma once
// The own ship's track as the host logbook keeps it: one row per position record of the window,
// thinned by the host at the sampling interval; drawn on the chart's logbook-track layer at the
// finest step of the table's time span; measured on the thread pool.
#include <QVariantMap>

#include "korvel/logbook/LogRecords.h"
#include "logbook/RecordTable.h"

namespace korvel::ecs::gui {

class StandartPositionModel : public RecordTable<LogRecordTrack>
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap visibilityColumns READ visibilityColumns NOTIFY visibilityColumnsChanged)
public:
    enum Roles {
        DateRole = Qt::UserRole + 1,
        IdRole,
        TimeRole,
        TimeZoneRole,
        LatRole,
        LonRole,
        NavModeRole,
        HdopRole,
        CogRole,
        SpeedRole,
        StwRole,
        HdgRole,
        BladeRotationRole,
        BladeReversalRole,
        RotRole,
        DptRole,
        RmsRole,
        CrcRole,
    };
    static constexpr int kColumns = 17;

    explicit StandartPositionModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantMap visibilityColumns() const { return m_columns; }
    // Selects the row of the index-th record that has a position (as the chart counts them).
    void highlightTrackPoint(const uint64_t& index);

    // Texts of one record, as the table shows them.
    static QString modeText(const std::optional<int32_t>& mode);
    static QString zoneText(int32_t minutes);

public slots:
    void setVisibilityColumn(QString columnName, bool visible);
    bool calculateTrackDistance();

signals:
    void trackDistanceCalculated(double nm);

protected:
    Workers::Work refreshWork() override;
    const char* refreshThreadName() const override { return "StandartPosM refresh"; }
    std::function<void(bool show)> showWork() override;
    bool showsWhenEmpty() const override { return false; }
    const char* showThreadName() const override { return "StandartPosM show"; }

private:
    std::atomic<bool> m_timeMarks{false};
    QVariantMap m_columns;
};

}  // namespace korvel::ecs::gui
