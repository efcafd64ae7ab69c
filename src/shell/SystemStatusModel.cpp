#include "shell/SystemStatusModel.h"

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "korvel/bam/IAlertsManager.h"

namespace korvel::ecs::gui {

const QString SystemStatusModel::kLatAbove85Key = QStringLiteral("latAbove85");
const QString SystemStatusModel::kSse27Key = QStringLiteral("SSE_27");
const QString SystemStatusModel::kPaperChartKey = QStringLiteral("LookPaperChart");

namespace {

// A line shown while `on` holds; no GUI root, no line.
void keepMessage(const QString& key, bool on, const QString& text)
{
    IMessageSink* sink = lookup::messages();
    if (!sink)
        return;
    if (on)
        sink->addPermanentMessage(key, text);
    else
        sink->removePermanentMessage(key);
}

}  // namespace

void SystemStatusModel::initialize()
{
    alertsChanged();
}

void SystemStatusModel::alertsChanged()
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts) {
        LOG_E << "alerts manager is nullptr";
        return;
    }
    const auto state = alerts->getSilenceState();
    const bool silenced = state && state->isSilenced();
    if (silenced == m_silenced)
        return;
    m_silenced = silenced;
    emit isAlertsSilencedChanged();
}

void SystemStatusModel::setIsEncUnderOwnshipOfficial(bool official)
{
    if (official == m_encOfficial)
        return;
    m_encOfficial = official;
    emit isEncUnderOwnshipOfficialChanged(official);
}

void SystemStatusModel::setBetterScaleInfo(bool available, const QString& cellName, int scale)
{
    setIsBetterScaleAvailableInfo(available ? cellName + QStringLiteral(" 1:") + QString::number(scale) : QString());
}

void SystemStatusModel::setIsBetterScaleAvailableInfo(const QString& info)
{
    if (info == m_betterScale)
        return;
    m_betterScale = info;
    emit isBetterScaleAvailableInfoChanged(info);
}

void SystemStatusModel::setOverScaleInfo(bool overscaled, double factor)
{
    setOverScaledInfo(overscaled ? QString::number(factor, 'f', 2) : QString());
}

void SystemStatusModel::setOverScaledInfo(const QString& info)
{
    if (info == m_overScaled)
        return;
    m_overScaled = info;
    emit overScaledInfoChanged(info);
}

void SystemStatusModel::setSse27EncName(const QString& cellName)
{
    if (cellName == m_sse27Name)
        return;
    m_sse27Name = cellName;
    emit sse27EncNameChanged(cellName);
    keepMessage(kSse27Key, !cellName.isEmpty(),
                tr("SSE 27 - ENC.%1 is not up to date.A New Edition, Re-issue or Update for this cell is missing "
                   "and therefore MUST NOT be used for Primary NAVIGATION")
                    .arg(cellName));
}

void SystemStatusModel::setIsScreenLatAbove85(bool above)
{
    if (above == m_latAbove85)
        return;
    m_latAbove85 = above;
    emit isScreenLatAbove85Changed(above);
    keepMessage(kLatAbove85Key, above, tr("The screen is beyond 85° latitude"));
}

void SystemStatusModel::setEncInUse(const QString& cellName)
{
    if (m_encInUseReported && cellName == m_encInUse)
        return;
    const bool changed = cellName != m_encInUse;
    m_encInUseReported = true;
    m_encInUse = cellName;
    if (changed)
        emit encInUseChanged(cellName);
    keepMessage(kPaperChartKey, cellName.isEmpty(), tr("No ENC, use paper chart"));
}

}  // namespace korvel::ecs::gui
