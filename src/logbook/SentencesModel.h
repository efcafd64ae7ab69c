#pragma once
// The raw sentences the sensors sent, as the host logbook keeps them: one row per sentence of
// the window, with its sensor and kind of data. Which columns show is the officer's choice,
// kept in the common data.
#include <QVariantMap>

#include "korvel/logbook/LogRecords.h"
#include "logbook/RecordTable.h"

namespace korvel::ecs::gui {

class SentencesModel : public RecordTable<LogRecordRawSensorData>
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap visibilityColumns READ visibilityColumns NOTIFY visibilityColumnsChanged)
public:
    enum Roles {
        DateRole = Qt::UserRole + 1,
        IdRole,
        TimeRole,
        TimeZoneRole,
        SensorIdRole,
        SensorNameRole,
        SensorPriorityRole,
        SensorActiveRole,
        DatatypeRole,
        ContentRole,
    };

    explicit SentencesModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantMap visibilityColumns() const { return m_columns; }
    // The name of a sensor data type; "N/D" for one it does not know.
    static QString dataTypeText(int32_t dataType);

public slots:
    void setVisibilityColumn(QString columnName, bool visible);

protected:
    Workers::Work refreshWork() override;
    const char* refreshThreadName() const override { return "SentencesM refresh"; }

private:
    QVariantMap m_columns;
};

}  // namespace korvel::ecs::gui
