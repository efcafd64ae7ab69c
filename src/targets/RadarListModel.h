#pragma once
#include <QAbstractListModel>
#include <QByteArray>
#include <QVector>

#include <string>

namespace korvel::ecs::gui {

// The display controls of four fixed radar rows. A change is kept in its row and sent at once
// to the radar component as event 48 with {radar id, {parameter, value as given}}.
class RadarListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        nameRole = Qt::UserRole + 1,
        isRliRole,
        isReduceNoiseRole,
        powerRole,
        isPowerAutoRole,
        wavesRole,
        isWavesAutoRole,
        rainRole,
        brightRole,
        contrastRole,
        opacityRole,
    };

    struct RadarSettingsTmp
    {
        int id = 0;
        std::string name;  // UTF-8
        bool overlayOn = false;
        bool reduceNoise = false;
        int gain = 0;
        bool autoGain = false;
        int rain = 0;
        bool autoSea = false;
        int sea = 0;
        int brightness = 0;
        int contrast = 0;
        int opacity = 0;
    };

    explicit RadarListModel(QObject* parent = nullptr);
    void initialize() {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    // The parameter a role's change is sent as; 0 for a role that is none of the rows'.
    static int parameterOf(int role);

private:
    QVector<RadarSettingsTmp> m_rows;
};

}  // namespace korvel::ecs::gui
