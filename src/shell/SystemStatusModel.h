#pragma once
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>

namespace korvel::ecs::gui {

// The console's status indication: the indicators of the row above the chart (or the column
// beside it) and the permanent status lines about what the chart display really shows. It
// follows the settings, own ship, the master/slave role, the radar layer switch, the host's
// alert silence and the chart window's survey of the scene. GUI thread only.
class SystemStatusModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAlertsSilenced READ isAlertsSilenced WRITE setIsAlertsSilenced NOTIFY isAlertsSilencedChanged)
    Q_PROPERTY(bool isENCTimeConditional READ isENCTimeConditional WRITE setIsENCTimeConditional NOTIFY
                   isENCTimeConditionalChanged)
    Q_PROPERTY(bool isEncUnderOwnshipOfficial READ isEncUnderOwnshipOfficial WRITE setIsEncUnderOwnshipOfficial NOTIFY
                   isEncUnderOwnshipOfficialChanged)
    Q_PROPERTY(
        bool isAisFilterEnabled READ isAisFilterEnabled WRITE setIsAisFilterEnabled NOTIFY isAisFilterEnabledChanged)
    Q_PROPERTY(bool filterAisClassA READ filterAisClassA WRITE setFilterAisClassA NOTIFY filterAisClassAChanged)
    Q_PROPERTY(bool filterAisClassB READ filterAisClassB WRITE setFilterAisClassB NOTIFY filterAisClassBChanged)
    Q_PROPERTY(double filterAisCPA READ filterAisCPA WRITE setFilterAisCPA NOTIFY filterAisCPAChanged)
    Q_PROPERTY(double filterAisTCPA READ filterAisTCPA WRITE setFilterAisTCPA NOTIFY filterAisTCPAChanged)
    Q_PROPERTY(
        bool isFilterCPAEnabled READ isFilterCPAEnabled WRITE setIsFilterCPAEnabled NOTIFY isFilterCPAEnabledChanged)
    Q_PROPERTY(bool isFilterTCPAEnabled READ isFilterTCPAEnabled WRITE setIsFilterTCPAEnabled NOTIFY
                   isFilterTCPAEnabledChanged)
    Q_PROPERTY(QString isBetterScaleAvailableInfo READ isBetterScaleAvailableInfo WRITE setIsBetterScaleAvailableInfo
                   NOTIFY isBetterScaleAvailableInfoChanged)
    Q_PROPERTY(QString overScaledInfo READ overScaledInfo WRITE setOverScaledInfo NOTIFY overScaledInfoChanged)
    Q_PROPERTY(QString sse27EncName READ sse27EncName WRITE setSse27EncName NOTIFY sse27EncNameChanged)
    Q_PROPERTY(bool isAisAutoActivationEnabled READ isAisAutoActivationEnabled WRITE setIsAisAutoActivationEnabled
                   NOTIFY isAisAutoActivationEnabledChanged FINAL)
    Q_PROPERTY(bool isAisShowSleepingTargetsEnabled READ isAisShowSleepingTargetsEnabled WRITE
                   setIsAisShowSleepingTargetsEnabled NOTIFY isAisShowSleepingTargetsEnabledChanged FINAL)
    Q_PROPERTY(
        bool isAisASMFullShow READ isAisASMFullShow WRITE setIsAisASMFullShow NOTIFY isAisASMFullShowChanged FINAL)
    Q_PROPERTY(QVariantList isAnchorWatchEnabled READ isAnchorWatchEnabled WRITE setIsAnchorWatchEnabled NOTIFY
                   isAnchorWatchEnabledChanged)
    Q_PROPERTY(bool isMaster READ isMaster WRITE setIsMaster NOTIFY isMasterChanged)
    Q_PROPERTY(QString encInUse READ encInUse WRITE setEncInUse NOTIFY encInUseChanged)
    Q_PROPERTY(
        bool isScreenLatAbove85 READ isScreenLatAbove85 WRITE setIsScreenLatAbove85 NOTIFY isScreenLatAbove85Changed)
    Q_PROPERTY(bool filterAtons READ filterAtons WRITE setFilterAtons NOTIFY filterAtonsChanged)
public:
    // Keys of the permanent messages the setters keep.
    static const QString kLatAbove85Key;
    static const QString kSse27Key;
    static const QString kPaperChartKey;
    static const QString kTimeConditionalKey;

    // The local date and time; tests pin it.
    using Clock = std::function<QDateTime()>;
    // How often the wall clock and the time zone are compared with the armed midnight.
    static constexpr int kClockCheckMs = 60000;

    explicit SystemStatusModel(QObject* parent = nullptr);
    // Reads the initial states and follows their sources; false without the settings store.
    bool initialize();
    // Before initialize.
    void setClock(Clock clock, int clockCheckMs = kClockCheckMs);
    // Fires at the next local midnight, to re-evaluate the time-conditional display.
    const QTimer* midnightTimer() const { return &m_midnightTimer; }

    // Re-reads the silence state from the host alert manager (queued to the GUI thread when
    // called from another).
    void alertsChanged();

    // Each re-evaluates one indicator or status line from the current settings.
    void checkWlInitialized();
    void checkSafetyDepth();
    void checkOwnshipInitialized();
    void checkLayers();
    void checkASM();
    void calcIsAtonsFilter();
    // Whether the chart is shown for a viewing date or range that excludes today.
    bool isEncsTimeConditional() const;

    bool isAlertsSilenced() const { return m_alertsSilenced; }
    bool isENCTimeConditional() const { return m_encTimeConditional; }
    bool isEncUnderOwnshipOfficial() const { return m_encOfficial; }
    bool isAisFilterEnabled() const { return m_aisFilterEnabled; }
    bool filterAisClassA() const { return m_classA; }
    bool filterAisClassB() const { return m_classB; }
    double filterAisCPA() const { return m_cpa; }
    double filterAisTCPA() const { return m_tcpa; }
    bool isFilterCPAEnabled() const { return m_cpaEnabled; }
    bool isFilterTCPAEnabled() const { return m_tcpaEnabled; }
    QString isBetterScaleAvailableInfo() const { return m_betterScale; }
    QString overScaledInfo() const { return m_overScaled; }
    QString sse27EncName() const { return m_sse27Name; }
    bool isAisAutoActivationEnabled() const { return m_autoActivation; }
    bool isAisShowSleepingTargetsEnabled() const { return m_sleepingTargets; }
    bool isAisASMFullShow() const { return m_asmFullShow; }
    QVariantList isAnchorWatchEnabled() const { return m_anchorWatch; }
    bool isMaster() const { return m_master; }
    QString encInUse() const { return m_encInUse; }
    bool isScreenLatAbove85() const { return m_latAbove85; }
    bool filterAtons() const { return m_filterAtons; }

    void setIsAisAutoActivationEnabled(bool enabled);
    void setIsAisShowSleepingTargetsEnabled(bool enabled);
    void setIsAisASMFullShow(bool full);

public slots:
    void setIsAlertsSilenced(bool silenced);
    void setIsENCTimeConditional(bool conditional);
    void setIsAisFilterEnabled(bool enabled);
    void setFilterAisClassA(bool shown);
    void setFilterAisClassB(bool shown);
    void setFilterAisCPA(double cpa);
    void setFilterAisTCPA(double tcpa);
    void setIsFilterCPAEnabled(bool enabled);
    void setIsFilterTCPAEnabled(bool enabled);
    void setIsAnchorWatchEnabled(const QVariantList& state);
    void setIsMaster(bool master);
    void setFilterAtons(bool shown);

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
    void isAlertsSilencedChanged(bool silenced);
    void isENCTimeConditionalChanged(bool conditional);
    void isEncUnderOwnshipOfficialChanged(bool official);
    void isAisFilterEnabledChanged(bool enabled);
    void filterAisClassAChanged(bool shown);
    void filterAisClassBChanged(bool shown);
    void filterAisCPAChanged(double cpa);
    void filterAisTCPAChanged(double tcpa);
    void isFilterCPAEnabledChanged(bool enabled);
    void isFilterTCPAEnabledChanged(bool enabled);
    void isBetterScaleAvailableInfoChanged(QString info);
    void overScaledInfoChanged(QString info);
    void sse27EncNameChanged(QString name);
    void isAisAutoActivationEnabledChanged();
    void isAisShowSleepingTargetsEnabledChanged();
    void isAisASMFullShowChanged();
    void isAnchorWatchEnabledChanged();
    void isMasterChanged(bool master);
    void encInUseChanged(QString name);
    void isScreenLatAbove85Changed(bool above);
    void filterAtonsChanged(bool shown);

private:
    QDateTime now() const;
    void followSources();
    void onHeadingChanged();
    // Sets the time-conditional state for the clock's day.
    void evaluateTimeConditional();
    void armMidnight();
    void onMidnight();
    void checkClock();

    bool m_alertsSilenced = false;
    bool m_encTimeConditional = false;
    bool m_encOfficial = true;
    bool m_aisFilterEnabled = false;
    bool m_classA = false;
    bool m_classB = false;
    double m_cpa = 0.0;
    double m_tcpa = 0.0;
    bool m_cpaEnabled = false;
    bool m_tcpaEnabled = false;
    QString m_betterScale;
    QString m_overScaled;
    QString m_sse27Name;
    bool m_autoActivation = false;
    bool m_sleepingTargets = false;
    bool m_asmFullShow = false;
    QVariantList m_anchorWatch{false, false};
    bool m_master = false;
    QString m_encInUse;
    // The first survey report counts as a change, so a console that starts without a chart
    // at the centre warns at once.
    bool m_encInUseReported = false;
    bool m_latAbove85 = false;
    bool m_filterAtons = false;

    Clock m_clock;
    QTimer m_midnightTimer;
    QTimer m_clockCheckTimer;
    // The day the time-conditional state was last evaluated for, and the midnight armed.
    QDate m_evaluatedDay;
    qint64 m_armedMidnightMs = 0;
};

}  // namespace korvel::ecs::gui
