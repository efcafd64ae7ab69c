#pragma once
// Value types some radar parameters carry between the host's radar component and the module.
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <cstdint>

// Step, bounds and decimals of a numeric parameter's spin box.
struct NumericParamPresentation
{
    double step = 1.0;
    double from = 0.0;
    double to = 100.0;
    uint32_t decimals = 0;

    // As QML takes it: [step, decimals, from, to].
    QVariantList toList() const { return {step, QVariant::fromValue<unsigned int>(decimals), from, to}; }
    bool operator==(const NumericParamPresentation& o) const
    {
        return step == o.step && from == o.from && to == o.to && decimals == o.decimals;
    }
};

// One line of a diagnostic table.
struct MonitoringRecord
{
    QString name;
    QString value;
    int64_t reserved = 0;  // carried by the radar component, never read by the module

    bool operator==(const MonitoringRecord& o) const
    {
        return name == o.name && value == o.value && reserved == o.reserved;
    }
};

// A diagnostic table; a report maps names to tables or to further maps.
using MonitoringTable = QVector<MonitoringRecord>;

Q_DECLARE_METATYPE(NumericParamPresentation)
Q_DECLARE_METATYPE(MonitoringRecord)
