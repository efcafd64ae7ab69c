/*
 * Brackets the use of the lens: activation reads the overview's scale and deactivation writes it
 * back, with a flag between them telling whether there is a scale to write.
 */
#include "chart/LensState.h"

#include "core/Log.h"
#include "sdk/ISDKScene.h"

namespace korvel::ecs::gui {

LensState::LensState(QObject* parent) : ViewingState(StateType::Lens, QStringLiteral("cursor_zoom.png"), parent) {}

bool LensState::activate()
{
    ViewingState::activate();
    ISDKScene* overviewSdk = overviewSdkScene("sdkScene nullptr");
    if (!overviewSdk)
        return false;
    // Read into a local, so that a failed read leaves the member holding its earlier value.
    double scale = 0.0;
    m_scaleSaved = overviewSdk->getScale(scale);
    if (!m_scaleSaved) {
        LOG_E << "failed to get ov scene scale";
        return false;
    }
    m_savedScale = scale;
    return true;
}

void LensState::deactivate()
{
    ViewingState::deactivate();
    ISDKScene* overviewSdk = overviewSdkScene("sdkScene nullptr");
    if (!overviewSdk)
        return;
    // A scale that could not be read at activation is not "restored".
    if (m_scaleSaved && !overviewSdk->setScale(m_savedScale))
        LOG_E << "failed to set ov scene scale";
}

}  // namespace korvel::ecs::gui
