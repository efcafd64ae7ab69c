#include "system/SystemInfoModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <exception>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/SystemPaths.h"
#include "korvel/sensors/ISensorManager.h"
#include "sdk/ISdkManager.h"
#include "sensors/DataServer.h"
#include "sensors/MasterSlaveHandler.h"

namespace korvel::ecs::gui {

namespace {

bool isTalker(const QString& text)
{
    return text.size() == 2 && std::all_of(text.begin(), text.end(),
                                           [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
}

bool isSfiNumber(const QString& text)
{
    return text.size() == 4 && std::all_of(text.begin(), text.end(),
                                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

}  // namespace

void SystemInfoModel::initialize()
{
    setApplicationName(QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion());
    if (DataServer* server = lookup::dataServer(lookup::quiet)) {
        // Tells the talker's other listeners once more what it is.
        setSfiTalker(QString::fromStdString(server->talker));
        connect(server, &DataServer::talkerChanged, this, &SystemInfoModel::onTalkerChanged, Qt::UniqueConnection);
    }
    updateSfi();
}

void SystemInfoModel::setApplicationName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit applicationNameChanged(m_name);
}

void SystemInfoModel::setIsExporting(bool exporting)
{
    if (exporting == m_exporting)
        return;
    m_exporting = exporting;
    emit isExportingChanged(m_exporting);
}

QString SystemInfoModel::sfiTalker() const
{
    DataServer* server = lookup::dataServer(lookup::quiet);
    return server ? QString::fromStdString(server->talker) : QStringLiteral("EI");
}

void SystemInfoModel::setSfiTalker(const QString& talker)
{
    // The talker goes onto every sentence the data server sends.
    if (!isTalker(talker)) {
        LOG_E << "talker must be two capital letters, not: " << talker;
        return;
    }
    if (DataServer* server = lookup::dataServer(lookup::quiet)) {
        server->talker = talker.toStdString();
        emit server->talkerChanged();
    }
    updateSfi();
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

void SystemInfoModel::setSfiNumber(const QString& sfi)
{
    // The page calls this on every keystroke: only a whole number goes to the sensor manager
    // and the bridge.
    if (!isSfiNumber(sfi)) {
        LOG_D << "not an SFI number, ignored: " << sfi;
        return;
    }
    const auto manager = lookup::sensorManager(lookup::quiet);
    MasterSlaveHandler* handler = lookup::masterSlaveHandler(lookup::quiet);
    if (!manager || !handler)
        return;
    manager->setSfi((sfiTalker() + sfi).toStdString());
    handler->sendNodeInfoToBridgeModule();
    updateSfi();
    emit sfiChanged();
}

void SystemInfoModel::onTalkerChanged()
{
    // The sensor manager's SFI follows the talker with the number it has.
    setSfiNumber(getSfiNumber());
    emit sfiTalkerChanged(sfiTalker());
}

void SystemInfoModel::updateSfi()
{
    try {
        const QByteArray content = (sfiTalker() + getSfiNumber()).toUtf8();
        const QString file = SystemPaths::current().sfiFile;
        const QString dir = QFileInfo(file).path();
        if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)) {
            LOG_E << "cannot save the SFI to its file: cannot make " << dir;
            return;
        }
        const AtomicWriter::Result written = m_writer.write(file, content);
        if (!written)
            LOG_E << "cannot save the SFI to its file: " << written.error;
    } catch (const std::exception& e) {
        LOG_E << "cannot save the SFI to its file: " << e.what();
    } catch (...) {
        LOG_E << "cannot save the SFI to its file: undefined exception";
    }
}

void SystemInfoModel::followSfi(QObject* receiver, std::function<void()> slot)
{
    connect(this, &SystemInfoModel::sfiTalkerChanged, receiver, [slot] { slot(); });
    connect(this, &SystemInfoModel::sfiChanged, receiver, slot);
}

QStringList SystemInfoModel::getMedia() const
{
    return ecsUtils::getAvaliableFlashes();
}

QString SystemInfoModel::getPresLib() const
{
    const auto sdk = lookup::sdkManager(lookup::quiet);
    return sdk ? QString::fromStdString(sdk->getPresentationLibraryEdition()) : QString();
}

QString SystemInfoModel::getHelpJsURL() const
{
    return QUrl::fromLocalFile(SystemPaths::current().helpDir + QStringLiteral("/index.html")).toString();
}

QByteArray SystemInfoModel::runVolumeTool(const QStringList& arguments) const
{
    QProcess tool;
    tool.setProgram(SystemPaths::current().volumeTool);
    tool.setArguments(arguments);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start();
    if (!tool.waitForFinished(m_volumeTimeLimitMs)) {
        if (tool.state() != QProcess::NotRunning) {
            LOG_E << "volume tool still running after " << m_volumeTimeLimitMs << " ms, stopped";
            tool.kill();
            tool.waitForFinished(1000);
        } else {
            LOG_E << "volume tool failed: " << tool.errorString();
        }
        return {};
    }
    return tool.readAllStandardOutput();
}

void SystemInfoModel::setVolumeLevel(int volumeLevel)
{
    runVolumeTool({QString::number(volumeLevel)});
}

int SystemInfoModel::getVolumeLevel()
{
    bool ok = false;
    const int level = QString::fromUtf8(runVolumeTool({})).trimmed().toInt(&ok, 10);
    return ok ? level : 0;
}

}  // namespace korvel::ecs::gui
