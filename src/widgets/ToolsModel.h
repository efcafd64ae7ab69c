#pragma once
#include <QObject>
#include <QStringList>
#include <QVector>

namespace korvel::ecs::gui {

// The geodetic calculators: the chart engine solves the direct and inverse problems along a great
// circle or a rhumb line; this model hands them over and formats the answers.
class ToolsModel : public QObject
{
    Q_OBJECT
public:
    explicit ToolsModel(QObject* parent = nullptr) : QObject(parent) {}

public slots:
    // [latitude text, longitude text] of the end point; "N/D" where the engine gave no answer;
    // empty without the engine.
    QStringList calcDirectGeoTask(double lat, double lon, double direct, double dist, bool isRhumbLine);
    // [distance NM, direction 1, direction 2]; NaN where the engine gave no answer; empty without
    // the engine.
    QVector<double> calcReverseGeoTask(double lat1, double lon1, double lat2, double lon2, bool isRhumbLine);
};

}  // namespace korvel::ecs::gui
