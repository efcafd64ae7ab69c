#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// The time settings page.
// LATER(time settings): time zone, clock and GNSS time.
class TimeSettingModel : public QObject
{
    Q_OBJECT
public:
    explicit TimeSettingModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize() {}
};

}  // namespace korvel::ecs::gui
