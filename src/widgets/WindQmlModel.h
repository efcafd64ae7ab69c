#pragma once
#include <QObject>
#include <QSet>
#include <QVariantList>

namespace korvel::ecs::gui {

// What the wind widget shows: the wind of the chosen reference, the references that can be
// shown, whether wind arrives at all, and where north lies from the bow.
class WindQmlModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double nordAngle READ nordAngle WRITE setNordAngle NOTIFY nordAngleChanged)
    Q_PROPERTY(bool windAvailable READ windAvailable WRITE setWindAvailable NOTIFY windAvailableChanged)
public:
    enum WindTypes {
        WIND_TRUE = 0,
        WIND_MAGNETIC = 1,
        WIND_RELATIVE = 2,
        WIND_THEORETICAL = 3,
        WIND_UNKNOWN = 4,
    };
    Q_ENUM(WindTypes)

    // Placeholders the page also reads as "nothing to show".
    static constexpr double kNoSpeed = 9999.0;
    static constexpr double kNoAngle = 361.0;

    struct WindInfo
    {
        double speed = kNoSpeed;  // knots
        double angle = kNoAngle;  // degrees
        WindTypes type = WIND_UNKNOWN;
    };

    explicit WindQmlModel(QObject* parent = nullptr);
    static void registerQml();

    double nordAngle() const { return m_nordAngle; }
    void setNordAngle(double angle);
    bool windAvailable() const { return m_windAvailable; }
    void setWindAvailable(bool available);

    Q_INVOKABLE bool isWindTypeAvailable(WindTypes type) const { return m_availableTypes.contains(type); }
    // Empty for WIND_UNKNOWN, else [speed, angle, paint angle, Beaufort force, type].
    Q_INVOKABLE QVariantList windInfo() const;
    void setWindInfo(const WindInfo& info);
    void setAvailableWindTypes(const QSet<WindTypes>& types);
    const QSet<WindTypes>& availableWindTypes() const { return m_availableTypes; }
    int getBeaufortScale(double speed) const;

signals:
    void windInfoChanged();
    // Emitted by the page with the operator's choice.
    void displayWindTypeChanged(WindTypes type);
    void availableWindTypesChanged();
    void windAvailableChanged();
    void nordAngleChanged();

private:
    double m_speed = kNoSpeed;
    double m_angle = kNoAngle;
    WindTypes m_type = WIND_UNKNOWN;
    double m_nordAngle = kNoAngle;
    bool m_windAvailable = false;
    QSet<WindTypes> m_availableTypes;
};

}  // namespace korvel::ecs::gui
