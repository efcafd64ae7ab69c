#pragma once
#include <QMetaType>
#include <QString>

#include "core/RowListModel.h"

namespace korvel::bam {
struct AlertEventInfo;
}

namespace korvel::ecs::gui {

// A hazard an alert refers to, as QML reads it.
struct AlertHazard
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(double latitude MEMBER latitude)
    Q_PROPERTY(double longitude MEMBER longitude)
public:
    QString name;
    double latitude = 0;
    double longitude = 0;
};

// The active alerts of the host's alert manager, most dangerous first.
class AlertModel : public RowListModel
{
    Q_OBJECT
public:
    explicit AlertModel(QObject* parent = nullptr);
    void initialize();
    void onAlertsChanged(const korvel::bam::AlertEventInfo& info);

signals:
    void alertChanged(const QString& title, int reason);

private:
    void rebuild();
};

}  // namespace korvel::ecs::gui

Q_DECLARE_METATYPE(korvel::ecs::gui::AlertHazard)
