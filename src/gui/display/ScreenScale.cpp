/*
 * Turns a DPI and a screen factor into one clamped scale factor, and the DPI into the pixel
 * position of the scale bar's border. initializeScreen takes both inputs from the screen file, or
 * the DPI from the primary screen and a default factor. setDpi and setScreenFactor check a new
 * value, write both inputs to the file and go on to recompute, which a touch-screen notification
 * calls too. The scale is computed from the stored inputs, not from the last scale.
 */
#include "gui/display/ScreenScale.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QVariantMap>

#include "core/Log.h"
#include "core/utils/SystemPaths.h"
#include "settings/Settings.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

ScreenScale::ScreenScale(QObject* parent, display::SettingsSource settings)
    : QObject(parent), m_settings(std::move(settings))
{
}

QString ScreenScale::screenFilePath()
{
    return SystemPaths::current().screenFile;
}

void ScreenScale::setScaleFactor(double value)
{
    // NaN and both infinities become 1.0 before the clamp sees them; finite values are held within
    // 0.25 to 5.0, so 7.2 gives 5.0.
    value = std::isfinite(value) ? std::clamp(value, kMinScaleFactor, kMaxScaleFactor) : 1.0;
    if (qFuzzyCompare(value, m_scaleFactor))
        return;
    m_scaleFactor = value;
    emit scaleFactorChanged(value);
}

void ScreenScale::setScaleBarRightBorderPos(int value)
{
    if (value == m_scaleBarRightBorderPos)
        return;
    m_scaleBarRightBorderPos = value;
    emit scaleBarRightBorderPosChanged(value);
}

// The factor 0.03937 turns millimetres into inches; at 85 DPI the product is 15.06 pixels, rounded
// up to 16.
void ScreenScale::calcScaleBarRightBorderPos()
{
    // 4.5 mm in pixels.
    setScaleBarRightBorderPos(static_cast<int>(std::ceil(0.03937 * m_dpi * 4.5)));
}

double ScreenScale::touchFactor() const
{
    settings::Settings* all = m_settings ? m_settings() : nullptr;
    settings::EcsSettings* ecs = all ? all->ecsSettings() : nullptr;
    if (!ecs) {
        LOG_E << "ecsSettings is nullptr";
        return 1.0;
    }
    return ecs->getSetting(settings::EcsSettings::SYSTEM_IS_TOUCH_SCREEN).toBool() ? kTouchFactor : 1.0;
}

// With 170 DPI, factor 0.8 and touch 1.15 the scale is 170 / 85 * 0.8 * 1.15 = 1.84.
void ScreenScale::recompute(double touch)
{
    setScaleFactor(m_dpi / kReferenceDpi * m_screenFactor * touch);
}

void ScreenScale::initializeScreen()
{
    LOG_T << "Initializing view:";
    QScreen* screen = QGuiApplication::primaryScreen();
    const FileRead read = readFile(screenFilePath(), filekinds::screenScale);
    if (read.refused())
        LOG_W << read.told();
    if (read.ok()) {
        QByteArray text = read.data;
        // The JSON parser refuses bytes after the document, so the text is cut at its first NUL.
        const int nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        // Unparsable text reads as an empty object: the defaults below.
        const QJsonObject object = QJsonDocument::fromJson(text).object();
        // Each value falls back on its own: a missing one reads as 0, which is outside the valid
        // range.
        const int dpi = object.value("dpi").toInt(0);
        m_dpi = validDpi(dpi) ? dpi : kReferenceDpi;
        const double factor = object.value("screenFactor").toDouble(0.0);
        m_screenFactor = validScreenFactor(factor) ? factor : kDefaultScreenFactor;
    } else {
        LOG_T << "graphic.json not found";
        const double dpi = screen ? screen->logicalDotsPerInch() : kReferenceDpi;
        m_dpi = validDpi(dpi) ? dpi : kReferenceDpi;
        m_screenFactor = kDefaultScreenFactor;
    }
    // Both calls read m_dpi, so they come after the branches above have settled it.
    recompute(touchFactor());
    calcScaleBarRightBorderPos();

    const QSize size = screen ? screen->size() : QSize();
    LOG_T << "Screen width: " << size.width();
    LOG_T << "Screen height: " << size.height();
    LOG_T << "Screen proportion: " << (size.height() > 0 ? double(size.width()) / size.height() : 0.0);
    LOG_T << "Screen DPI: " << m_dpi;
    LOG_T << "Scale factor: " << m_scaleFactor;
}

void ScreenScale::setDpi(double value)
{
    if (!validDpi(value)) {
        LOG_W << "screen DPI refused: " << value;
        return;
    }
    if (qFuzzyCompare(value, m_dpi))
        return;
    m_dpi = value;
    emit dpiChanged(value);
    storeAndRecompute();
}

void ScreenScale::setScreenFactor(double value)
{
    if (!validScreenFactor(value)) {
        LOG_W << "screen factor refused: " << value;
        return;
    }
    if (qFuzzyCompare(value, m_screenFactor))
        return;
    m_screenFactor = value;
    storeAndRecompute();
}

void ScreenScale::storeAndRecompute()
{
    const QVariantMap values{{"dpi", m_dpi}, {"screenFactor", m_screenFactor}};
    const QByteArray text = QJsonDocument::fromVariant(values).toJson();
    const AtomicWriter::Result written = m_writer.write(screenFilePath(), text);
    // A file that cannot be opened ends the call with the scale as it was; a failure at a later
    // step is logged and the new scale still applies.
    if (!written && written.step == AtomicWriter::Step::Open) {
        LOG_E << "Failed to open graphic.json for writing: " << written.error;
        return;
    }
    if (!written) {
        LOG_E << "Failed to save screenFactor";
        LOG_W << screenFilePath() << ": " << written.error;
    }
    recompute(touchFactor());
}

void ScreenScale::onEcsSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value)
{
    // Takes the touch state from the notification instead of asking the settings again through
    // touchFactor.
    if (key == settings::EcsSettings::SYSTEM_IS_TOUCH_SCREEN)
        recompute(value.toBool() ? kTouchFactor : 1.0);
}

}  // namespace korvel::ecs::gui
