#pragma once
#include <QObject>
#include <QVariantMap>

namespace korvel::ecs::gui {

// The ARPA panel's model: the selected radar target's data, read anew at each call, with its
// TCPA already written as text.
class RadarTargetModel : public QObject
{
    Q_OBJECT
public:
    explicit RadarTargetModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize() {}

    Q_INVOKABLE QVariantMap getSelectedTargetData();
    // "12 min 30 sec" from minutes; "N/D" for NaN.
    static QString tcpaText(double minutes);

public slots:
    void openTargetDetailedInfoPage();
};

}  // namespace korvel::ecs::gui
