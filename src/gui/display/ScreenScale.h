#pragma once
// The GUI scale factor every QML size is multiplied by: the screen's DPI against 85, times the
// operator's screen factor, times 1.15 on a touch screen. DPI and factor live in a small JSON
// file outside the module's configuration; the scale-bar border follows the DPI.
#include <QObject>
#include <QString>

#include "core/utils/AtomicWriter.h"
#include "gui/display/DisplaySettings.h"
#include "settings/EcsSettings.h"

namespace korvel::ecs::gui {

class ScreenScale : public QObject
{
    Q_OBJECT
public:
    static constexpr double kReferenceDpi = 85.0;
    static constexpr double kDefaultScreenFactor = 0.8;
    static constexpr double kTouchFactor = 1.15;
    // What a screen file may say; anything else counts as missing. The scale factor itself
    // stays where every QML size it multiplies is still drawable.
    static constexpr int kMinDpi = 2;
    static constexpr int kMaxDpi = 1200;
    static constexpr double kMinScreenFactor = 0.1;
    static constexpr double kMaxScreenFactor = 10.0;
    static constexpr double kMinScaleFactor = 0.25;
    static constexpr double kMaxScaleFactor = 5.0;

    explicit ScreenScale(QObject* parent = nullptr, display::SettingsSource settings = display::appSettings);

    // The system's screen file (SystemPaths), read at each use.
    static QString screenFilePath();
    // The screen file is written through this; tests give it a fault.
    AtomicWriter& writer() { return m_writer; }

    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double value);
    double dpi() const { return m_dpi; }
    void setDpi(double value);
    double screenFactor() const { return m_screenFactor; }
    void setScreenFactor(double value);
    int scaleBarRightBorderPos() const { return m_scaleBarRightBorderPos; }
    void setScaleBarRightBorderPos(int value);
    void calcScaleBarRightBorderPos();

    // Reads the screen file (or the primary screen's DPI) and sets scale and scale-bar border.
    void initializeScreen();

    // The touch-screen setting changed: the scale is computed anew from DPI and factor, so
    // repeated notifications cannot make it drift.
    void onEcsSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value);

signals:
    void scaleFactorChanged(double value);
    void dpiChanged(double value);
    void scaleBarRightBorderPosChanged(int value);

private:
    static bool validDpi(double dpi) { return dpi >= kMinDpi && dpi <= kMaxDpi; }
    static bool validScreenFactor(double factor) { return factor >= kMinScreenFactor && factor <= kMaxScreenFactor; }
    double touchFactor() const;
    void recompute(double touch);
    void storeAndRecompute();

    display::SettingsSource m_settings;
    AtomicWriter m_writer;
    double m_dpi = kReferenceDpi;
    double m_screenFactor = kDefaultScreenFactor;
    double m_scaleFactor = 1.0;
    int m_scaleBarRightBorderPos = 0;
};

}  // namespace korvel::ecs::gui
