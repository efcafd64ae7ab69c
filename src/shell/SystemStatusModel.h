#pragma once
#include <QObject>
#include <QString>

namespace korvel::ecs::gui {

// The status-bar indicators: whether the alerts are silenced, and what the chart window's
// survey of the scene reports (with the permanent status lines that go with it).
// LATER(status indicators): the other indicators.
class SystemStatusModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAlertsSilenced READ isAlertsSilenced NOTIFY isAlertsSilencedChanged)
    Q_PROPERTY(bool isEncUnderOwnshipOfficial READ isEncUnderOwnshipOfficial WRITE setIsEncUnderOwnshipOfficial NOTIFY
                   isEncUnderOwnshipOfficialChanged)
    Q_PROPERTY(QString isBetterScaleAvailableInfo READ isBetterScaleAvailableInfo WRITE setIsBetterScaleAvailableInfo
                   NOTIFY isBetterScaleAvailableInfoChanged)
    Q_PROPERTY(QString overScaledInfo READ overScaledInfo WRITE setOverScaledInfo NOTIFY overScaledInfoChanged)
    Q_PROPERTY(QString sse27EncName READ sse27EncName WRITE setSse27EncName NOTIFY sse27EncNameChanged)
    Q_PROPERTY(QString encInUse READ encInUse WRITE setEncInUse NOTIFY encInUseChanged)
    Q_PROPERTY(
        bool isScreenLatAbove85 READ isScreenLatAbove85 WRITE setIsScreenLatAbove85 NOTIFY isScreenLatAbove85Changed)
public:
    // Keys of the permanent messages the survey setters keep.
    static const QString kLatAbove85Key;
    static const QString kSse27Key;
    static const QString kPaperChartKey;

    explicit SystemStatusModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();
    // Re-reads the silence state from the host alert manager.
    void alertsChanged();
    bool isAlertsSilenced() const { return m_silenced; }

    bool isEncUnderOwnshipOfficial() const { return m_encOfficial; }
    QString isBetterScaleAvailableInfo() const { return m_betterScale; }
    QString overScaledInfo() const { return m_overScaled; }
    QString sse27EncName() const { return m_sse27Name; }
    QString encInUse() const { return m_encInUse; }
    bool isScreenLatAbove85() const { return m_latAbove85; }

public slots:
    // The chart window's survey (GUI thread).
    void setIsEncUnderOwnshipOfficial(bool official);
    void setBetterScaleInfo(bool available, const QString& cellName, int scale);
    void setOverScaleInfo(bool overscaled, double factor);
    void setSse27EncName(const QString& cellName);
    void setIsScreenLatAbove85(bool above);
    void setEncInUse(const QString& cellName);
    void setIsBetterScaleAvailableInfo(const QString& info);
    void setOverScaledInfo(const QString& info);

signals:
    void isAlertsSilencedChanged();
    void isEncUnderOwnshipOfficialChanged(bool official);
    void isBetterScaleAvailableInfoChanged(QString info);
    void overScaledInfoChanged(QString info);
    void sse27EncNameChanged(QString name);
    void encInUseChanged(QString name);
    void isScreenLatAbove85Changed(bool above);

private:
    bool m_silenced = false;
    bool m_encOfficial = true;
    QString m_betterScale;
    QString m_overScaled;
    QString m_sse27Name;
    QString m_encInUse;
    // The first survey report counts as a change, so a console that starts without a chart
    // at the centre warns at once.
    bool m_encInUseReported = false;
    bool m_latAbove85 = false;
};

}  // namespace korvel::ecs::gui
