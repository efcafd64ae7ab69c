#pragma once
// The alarms the host has written into the logbook: one row per alert event of the window (its
// time, zone, position, priority and state, category, identifier and text). The rows can be
// drawn on the chart's alerts layer; a click on a drawn alarm selects its row.
#include "korvel/logbook/LogRecords.h"
#include "logbook/RecordTable.h"

namespace korvel::ecs::gui {

class LogBookAlertModel : public RecordTable<LogRecordAlarm>
{
    Q_OBJECT
public:
    enum Roles {
        DateRole = Qt::UserRole + 1,
        UtcRole,
        TimeZoneRole,
        LatRole,
        LonRole,
        TypeRole,
        CategoryRole,
        IdRole,
        DescrRole,
    };
    static constexpr int kColumns = 12;

    explicit LogBookAlertModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The icon code of an alarm: the priority digit, then the state digit; an unknown letter
    // adds none.
    static QString typeCode(char priority, char state);

public slots:
    void centerByAlarm(int row);
    // Selects the row the chart's alarm mark carries (a list index).
    void highlightAlert(uint64_t value);

protected:
    Workers::Work refreshWork() override;
    const char* refreshThreadName() const override { return "LogBookAlertM refresh"; }
    std::function<void(bool show)> showWork() override;
    bool showsWhenEmpty() const override { return false; }
    const char* showThreadName() const override { return "LogBookAlertM show"; }
};

}  // namespace korvel::ecs::gui
