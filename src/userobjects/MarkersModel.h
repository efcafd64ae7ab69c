#pragma once
#include <vector>

#include <QAbstractTableModel>
#include <QGeoCoordinate>

#include "korvel/markers/IMarkers.h"

namespace korvel::ecs::gui {

// The user's position markers (at most four, numbered 1 to 4) with their distance and bearings
// from own ship; kept in the host's markers database and drawn on both scenes' markers layers.
class MarkersModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool btnPlacePressed READ btnPlacePressed WRITE setBtnPlacePressed NOTIFY btnPlacePressedChanged)
    Q_PROPERTY(bool btnReplacePressed READ btnReplacePressed WRITE setBtnReplacePressed NOTIFY btnReplacePressedChanged)
public:
    enum Roles { IndexRole = Qt::UserRole + 1, LatRole, LonRole, DistanceRole, PelengRole, ReversePelengRole };
    static constexpr int kMaxMarkers = 4;

    // Reads the stored markers.
    explicit MarkersModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // First drawing, then a recomputation and redrawing at every own-ship position.
    void initialize();
    // A marker dragged on the chart: the list follows at once, the database after.
    void updateMarkerPosition(int id, const QGeoCoordinate& coords);
    // Distance and bearings of every marker from own ship's present position; nothing while it
    // is unknown.
    void calculateMarkers();
    // Recomputes and draws the markers on the scenes "main" and "overview".
    void sendMarkersToSdk();

    const std::vector<Marker>& markers() const { return m_markers; }
    bool btnPlacePressed() const { return m_btnPlacePressed; }
    bool btnReplacePressed() const { return m_btnReplacePressed; }

public slots:
    void placeMarkerInCenter();
    void createMarker(const QGeoCoordinate& coords);
    void deleteMarker(int id);
    void btnMarkerDeleteClicked(int row);
    void markerCenterMap(int row);
    void setMarkerLatitude(int row, const QString& latitude);
    void setMarkerLongitude(int row, const QString& longitude);
    void onOwnshipPositionChanged(double lat, double lon);
    void setBtnPlacePressed(bool pressed);
    void setBtnReplacePressed(bool pressed);

signals:
    void btnPlacePressedChanged(bool btnPlacePressed);
    void btnReplacePressedChanged(bool btnReplacePressed);

private:
    int rowOf(int id) const;
    void removeRow(int row);
    // A coordinate edit of the row's marker, stored first.
    void setCoordinate(int row, const QString& text, bool latitude);

    std::vector<Marker> m_markers;
    bool m_btnPlacePressed = false;
    bool m_btnReplacePressed = false;
    // The distances and bearings belong to a known own-ship position.
    bool m_computed = false;
};

}  // namespace korvel::ecs::gui
