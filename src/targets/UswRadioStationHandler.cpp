#include "targets/UswRadioStationHandler.h"

#include <QDir>

#include "core/Lookup.h"
#include "core/Log.h"
#include "settings/Settings.h"

using korvel::ecs::App;

UswRadioStationHandler::UswRadioStationHandler(QObject* parent) : QObject(parent) {}

void UswRadioStationHandler::initialize()
{
    korvel::ecs::settings::Settings* settings = korvel::ecs::lookup::settings("settings nullptr");
    if (!settings)
        return;
    const QString dataDir = QString::fromStdString(settings->getAppPaths().dataDir);
    if (!dataDir.isEmpty()) {
        m_dir = QDir(dataDir).filePath(kDirName);
        if (!QDir().mkpath(m_dir))
            LOG_E << "failed to create " << m_dir;
    }
    if (!settings->chartSettings())
        LOG_E << "chartSettings nullptr";
}

void UswRadioStationHandler::setTargetSelection(std::shared_ptr<ITarget> target, bool selected)
{
    Q_UNUSED(target);
    Q_UNUSED(selected);
}

bool UswRadioStationHandler::getTarget(unsigned long mmsi, std::shared_ptr<ITarget>& target) const
{
    Q_UNUSED(mmsi);
    Q_UNUSED(target);
    return false;
}
