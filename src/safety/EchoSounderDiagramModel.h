#pragma once
// The echo sounder's depths: a rolling 15-minute profile for the depth diagram, the current depth
// in the chosen reference, the diagram's reference lines and the five depth alerts.
#include <QVariantList>

#include <deque>
#include <functional>
#include <limits>
#include <memory>

#include "core/diagram/IChartModel.h"
#include "korvel/sensors/SensorTypes.h"
#include "safety/PropertyChange.h"

namespace korvel::bam {
class IAlertKey;
class IAlertsManager;
}  // namespace korvel::bam

namespace korvel::ecs::settings {
class EchoSettings;
class VesselSettings;
}  // namespace korvel::ecs::settings

namespace korvel::ecs::gui {

class EchoSounderDiagramModel : public IChartModel
{
    Q_OBJECT
    Q_PROPERTY(double controlDepth READ controlDepth WRITE setControlDepth NOTIFY controlDepthChanged)
    Q_PROPERTY(bool safetyContourEnabled READ safetyContourEnabled WRITE setSafetyContourEnabled NOTIFY
                   safetyContourEnabledChanged)
    Q_PROPERTY(bool clearenceEnabled READ clearenceEnabled WRITE setClearenceEnabled NOTIFY clearenceEnabledChanged)
    Q_PROPERTY(bool controlDepthEnabled READ controlDepthEnabled WRITE setControlDepthEnabled NOTIFY
                   controlDepthEnabledChanged)
    Q_PROPERTY(int calculateSentence READ calculateSentence WRITE setCalculateSentence NOTIFY calculateSentenceChanged)
    Q_PROPERTY(int depthType READ depthType WRITE setDepthType NOTIFY depthTypeChanged)
    Q_PROPERTY(double ze READ ze WRITE setZe NOTIFY zeChanged)
    Q_PROPERTY(double zk READ zk WRITE setZk NOTIFY zkChanged)
    Q_PROPERTY(double zt READ zt WRITE setZt NOTIFY ztChanged)
    Q_PROPERTY(double zl READ zl WRITE setZl NOTIFY zlChanged)
    Q_PROPERTY(double zv READ zv WRITE setZv NOTIFY zvChanged)
    Q_PROPERTY(double zo READ zo WRITE setZo NOTIFY zoChanged)
    Q_PROPERTY(
        double clearenceLineDepth READ clearenceLineDepth WRITE setClearenceLineDepth NOTIFY clearenceLineDepthChanged)
    Q_PROPERTY(double safetyContourLineDepth READ safetyContourLineDepth WRITE setSafetyContourLineDepth NOTIFY
                   safetyContourLineDepthChanged)
    Q_PROPERTY(double controlLineDepth READ controlLineDepth WRITE setControlLineDepth NOTIFY controlLineDepthChanged)
    Q_PROPERTY(bool isActiveEcho READ isActiveEcho WRITE setIsActiveEcho NOTIFY isActiveEchoChanged)
    Q_PROPERTY(double temperature READ temperature WRITE setTemperature NOTIFY temperatureChanged)
    Q_PROPERTY(double currentDepth READ currentDepth WRITE setCurrentDepth NOTIFY currentDepthChanged)

public:
    static constexpr qint64 kHistoryMs = 900000;  // 15 minutes
    static constexpr double kMargin = 0.0001;  // a depth at a threshold counts as reached
    // A depth alert, once raised, is rectified only when the depth is back beyond its limit by
    // the echo sounder's own accuracy (0.5 m, or 2.5 % of the limit where that is more): a
    // reading wobbling about the limit keeps one alert instead of raising it at every sample.
    static constexpr double kHysteresisMinimum = 0.5;
    static constexpr double kHysteresisShare = 0.025;
    static double hysteresis(double limit);

    // One sample: the sensor's values and the depths derived from them.
    struct Sample
    {
        double depth = std::numeric_limits<double>::quiet_NaN();  // below the transducer, as sent
        double offset = std::numeric_limits<double>::quiet_NaN();  // DPT only
        double range = std::numeric_limits<double>::quiet_NaN();  // DPT only
        double belowWaterline = std::numeric_limits<double>::quiet_NaN();
        double belowTransducer = std::numeric_limits<double>::quiet_NaN();
        double belowKeel = std::numeric_limits<double>::quiet_NaN();
        qint64 timeMs = 0;
    };

    explicit EchoSounderDiagramModel(QObject* parent = nullptr);
    ~EchoSounderDiagramModel() override;

    void initialize();
    // Milliseconds since the epoch for the samples and the time axis.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    double controlDepth() const { return m_controlDepth; }
    bool safetyContourEnabled() const { return m_safetyContourEnabled; }
    bool clearenceEnabled() const { return m_clearenceEnabled; }
    bool controlDepthEnabled() const { return m_controlDepthEnabled; }
    int calculateSentence() const { return m_calculateSentence; }
    double ze() const { return m_ze; }
    double zk() const { return m_zk; }
    double zo() const { return m_zo; }
    double clearenceLineDepth() const { return m_clearenceLineDepth; }
    double safetyContourLineDepth() const { return m_safetyContourLineDepth; }
    double controlLineDepth() const { return m_controlLineDepth; }
    bool isActiveEcho() const { return m_isActiveEcho; }
    double temperature() const { return m_temperature; }
    double currentDepth() const { return m_currentDepth; }
    double zt() const { return m_zt; }
    double zl() const { return m_zl; }
    double zv() const { return m_zv; }
    int depthType() const { return m_depthType; }
    const std::deque<Sample>& dbtSamples() const { return m_dbtSamples; }
    const std::deque<Sample>& dptSamples() const { return m_dptSamples; }

    // The diagram item's source.
    std::vector<std::vector<ChartPoint>> getPointsLists() const override;
    QStringList getLabelsX() const override { return m_labelsX; }
    QStringList getLabelsY() const override { return m_labelsY; }
    void getIntervalX(double& minimum, double& maximum) override;
    void getIntervalY(double& minimum, double& maximum) override;
    void getGradationX(double& step, double& start, bool& normalize) override;
    void getGradationY(double& step, double& start, bool& normalize) override;
    void getAxesPosition(double& xAxisY, double& yAxisX) override;

    Q_INVOKABLE QVariantList getEchoData() const;
    // The last depth below the transducer from the sentence the diagram shows (DPT or DBT),
    // else from the other one: a sounder that sends only DPT is the common case. NaN when none.
    Q_INVOKABLE double getDepthFromVibrator() const;

    // The depth alerts against the last samples and the settings as they are now.
    void calcAlerts();
    void terminateAlerts();

public slots:
    void setControlDepth(double value)
    {
        if (storeProperty(m_controlDepth, value))
            emit controlDepthChanged(value);
    }
    void setSafetyContourEnabled(bool value)
    {
        if (storeProperty(m_safetyContourEnabled, value))
            emit safetyContourEnabledChanged(value);
    }
    void setClearenceEnabled(bool value)
    {
        if (storeProperty(m_clearenceEnabled, value))
            emit clearenceEnabledChanged(value);
    }
    void setControlDepthEnabled(bool value)
    {
        if (storeProperty(m_controlDepthEnabled, value))
            emit controlDepthEnabledChanged(value);
    }
    void setCalculateSentence(int value)
    {
        if (storeProperty(m_calculateSentence, value))
            emit calculateSentenceChanged(value);
    }
    void setZe(double value)
    {
        if (storeProperty(m_ze, value))
            emit zeChanged(value);
    }
    void setZk(double value)
    {
        if (storeProperty(m_zk, value))
            emit zkChanged(value);
    }
    void setZo(double value)
    {
        if (storeProperty(m_zo, value))
            emit zoChanged(value);
    }
    void setClearenceLineDepth(double value)
    {
        if (storeProperty(m_clearenceLineDepth, value))
            emit clearenceLineDepthChanged(value);
    }
    void setSafetyContourLineDepth(double value)
    {
        if (storeProperty(m_safetyContourLineDepth, value))
            emit safetyContourLineDepthChanged(value);
    }
    void setControlLineDepth(double value)
    {
        if (storeProperty(m_controlLineDepth, value))
            emit controlLineDepthChanged(value);
    }
    void setIsActiveEcho(bool value)
    {
        if (storeProperty(m_isActiveEcho, value))
            emit isActiveEchoChanged(value);
    }
    void setTemperature(double value)
    {
        if (storeProperty(m_temperature, value))
            emit temperatureChanged(value);
    }
    void setCurrentDepth(double value)
    {
        if (storeProperty(m_currentDepth, value))
            emit currentDepthChanged(value);
    }
    void addDptPoint(double depth, double offset, double range);
    void addDbtPoint(double metres, double feet, double fathoms);
    void onSensorDeleted(korvel::sensors::SensorType type);

    void setZt(double value);
    void setZl(double value);
    void setZv(double value);
    void setDepthType(int value);

    void getInitData(double width, double height, double bInd, double depthScale, double multiplier = 1);
    void onDepthScaleChanged(int depthScale);
    void onBottomIndChanged(int bInd);
    void onContentXChanged(int rightBorder);
    void onHeightChanged(int height);
    void onMultiplierChanged(int multiplier);
    void onDataUpdate();
    void calcControlDepths();

signals:
    void controlDepthChanged(double value);
    void safetyContourEnabledChanged(bool value);
    void clearenceEnabledChanged(bool value);
    void controlDepthEnabledChanged(bool value);
    void calculateSentenceChanged(int value);
    void zeChanged(double value);
    void zkChanged(double value);
    void zoChanged(double value);
    void clearenceLineDepthChanged(double value);
    void safetyContourLineDepthChanged(double value);
    void controlLineDepthChanged(double value);
    void isActiveEchoChanged(bool value);
    void temperatureChanged(double value);
    void currentDepthChanged(double value);
    void ztChanged();
    void zlChanged();
    void zvChanged();
    void depthTypeChanged(int value);
    void depthFromSensorChanged(double depth);

private:
    using Key = std::shared_ptr<korvel::bam::IAlertKey>;

    Sample derive(double depth) const;
    void append(std::deque<Sample>& samples, const Sample& sample);
    void updateCurrentDepth();
    double depthIn(const Sample& sample) const;  // in the chosen reference
    // The initial values; the lines follow once all settings are read.
    void initializeEchoSettings(settings::EchoSettings& echo, settings::VesselSettings* vessel);
    void readEchoSounder(settings::EchoSettings& echo);
    void setEchoSettings(settings::EchoSettings& echo, int key, const QVariant& value);
    void emitAll();
    // The view's divisions need a plot taller than its bottom indent and a width.
    bool viewUsable() const { return m_height > m_bottomIndent && m_width > 0; }
    void makeKeys(korvel::bam::IAlertsManager& alerts);

    std::function<qint64()> m_clock;
    double m_controlDepth = 0;
    bool m_safetyContourEnabled = false;
    bool m_clearenceEnabled = false;
    bool m_controlDepthEnabled = false;
    int m_calculateSentence = 0;
    int m_depthType = 0;
    double m_ze = std::numeric_limits<double>::quiet_NaN();
    double m_zk = std::numeric_limits<double>::quiet_NaN();
    double m_zt = std::numeric_limits<double>::quiet_NaN();
    double m_zl = std::numeric_limits<double>::quiet_NaN();
    double m_zv = std::numeric_limits<double>::quiet_NaN();
    double m_zo = std::numeric_limits<double>::quiet_NaN();
    double m_clearenceLineDepth = std::numeric_limits<double>::quiet_NaN();
    double m_safetyContourLineDepth = std::numeric_limits<double>::quiet_NaN();
    double m_controlLineDepth = -9000.0;
    bool m_isActiveEcho = false;
    double m_temperature = std::numeric_limits<double>::quiet_NaN();
    double m_currentDepth = std::numeric_limits<double>::quiet_NaN();

    Sample m_lastDbt;
    Sample m_lastDpt;
    std::deque<Sample> m_dbtSamples;
    std::deque<Sample> m_dptSamples;

    double m_width = 0;  // content width
    double m_rightBorder = 0;
    double m_height = 0;
    double m_bottomIndent = 0;
    double m_depthScale = 0;
    double m_multiplier = 1;
    QStringList m_labelsX;
    QStringList m_labelsY;

    Key m_minimalClearanceKey;
    Key m_approachClearanceKey;
    Key m_safetyContourKey;
    Key m_controlDepthKey;
    Key m_offsetKey;
    // What this model raised and has not rectified since: the limit the rectify waits for.
    bool m_minimalClearanceStands = false;
    bool m_approachClearanceStands = false;
    bool m_safetyContourStands = false;
    bool m_controlDepthStands = false;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
