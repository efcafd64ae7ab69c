#include "system/SystemInfoModel.h"

#include <QGuiApplication>

#include <algorithm>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/DataServer.h"

namespace korvel::ecs::gui {

namespace {

bool isTalker(const QString& text)
{
    return text.size() == 2 && std::all_of(text.begin(), text.end(),
                                           [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
}

}  // namespace

void SystemInfoModel::initialize()
{
    m_name = QGuiApplication::applicationDisplayName();
    m_version = QCoreApplication::applicationVersion();
    if (auto sensors = lookup::sensorManager(lookup::quiet))
        m_sfi = QString::fromStdString(sensors->getSfi());
    else
        LOG_E << "sensor manager is nullptr";
    emit infoChanged();
    if (DataServer* server = lookup::dataServer(lookup::quiet)) {
        // Tells the talker's other listeners once more what it is.
        setSfiTalker(QString::fromStdString(server->talker));
        connect(server, &DataServer::talkerChanged, this, &SystemInfoModel::onTalkerChanged);
    }
}

QString SystemInfoModel::sfiTalker() const
{
    DataServer* server = lookup::dataServer(lookup::quiet);
    return server ? QString::fromStdString(server->talker) : QStringLiteral("EI");
}

void SystemInfoModel::setSfiTalker(const QString& talker)
{
    if (!isTalker(talker)) {
        LOG_E << "talker must be two capital letters, not: " << talker;
        return;
    }
    if (DataServer* server = lookup::dataServer(lookup::quiet)) {
        server->talker = talker.toStdString();
        emit server->talkerChanged();
    }
    // LATER(system information page): the SFI file follows the talker.
}

QString SystemInfoModel::getSfiNumber() const
{
    const auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return {};
    const std::string sfi = manager->getSfi();
    LOG_T << "sfi: " << sfi;
    return QString::fromStdString(sfi).right(4);
}

void SystemInfoModel::onTalkerChanged()
{
    // LATER(system information page): the sensor manager's SFI follows the talker (setSfiNumber).
    emit sfiTalkerChanged(sfiTalker());
}

void SystemInfoModel::followSfi(QObject* receiver, std::function<void()> slot)
{
    connect(this, &SystemInfoModel::sfiTalkerChanged, receiver, [slot] { slot(); });
    connect(this, &SystemInfoModel::sfiChanged, receiver, slot);
}

}  // namespace korvel::ecs::gui
