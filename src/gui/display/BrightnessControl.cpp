/*
 * Sets the brightness of the primary monitor from the active palette's setting by running xrandr
 * twice, without blocking the caller. A request first queries the outputs, and when that process
 * ends the primary output's name and the configured brightness go to a second process that applies
 * them. Both share one launcher with a time limit. A running flag and a pending flag keep requests
 * from overlapping, so each way a requested run can stop has to reach endRun().
 */
#include "gui/display/BrightnessControl.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "core/Log.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

namespace {
const QString kProgram = QStringLiteral("xrandr");

// Output names as X11 reports them ("DP-1", "HDMI-A-0", "eDP1"); anything else, and above all
// a leading '-', is never handed to the tool as an argument.
bool isPlainOutputName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.:-]*$"));
    return pattern.match(name).hasMatch();
}

// A process that was killed, by the time limit for instance, also reads as "crashed", since its
// exit code means nothing then.
QString statusText(const QProcess& process)
{
    return process.exitStatus() == QProcess::NormalExit ? QString::number(process.exitCode())
                                                        : QStringLiteral("crashed");
}
}  // namespace

BrightnessControl::BrightnessControl(QObject* parent, display::SettingsSource settings)
    : QObject(parent), m_settings(std::move(settings))
{
}

BrightnessControl::~BrightnessControl()
{
    // A run still going is ended here rather than left to QProcess's complaint.
    for (QProcess* process : findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Disconnected before the kill: otherwise the finished signal would reach handlers of an
        // object being destroyed, and endRun() could start a new run. The wait below is at most
        // one second per process.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

QProcess* BrightnessControl::startXrandr(const QStringList& arguments)
{
    auto* process = new QProcess(this);
    process->setProgram(kProgram);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // The query's output is read in memory; the brightness run's output is of no use.
    if (arguments != QStringList{kQuery})
        process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Connected before start(), which can itself report the failure. After FailedToStart no
    // finished signal follows, so the run ends here; other errors, such as a crash, are followed
    // by finished, and handling them here too would end the run twice.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        LOG_E << "xrandr failed to start: " << process->errorString();
        // Deferred deletion, because the caller may still connect to the returned pointer.
        process->deleteLater();
        endRun();
    });
    QTimer::singleShot(m_timeLimitMs, process, [process] {
        // The timer runs on this thread: held up by a slow start, it may fire after the tool has
        // ended, before its end is taken in. That end is taken first (at once, without waiting).
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(0)) {
            LOG_E << "xrandr does not answer, stopped";
            // The kill makes the process emit finished with a crash status, so the usual handlers
            // log it and end the run.
            process->kill();
        }
    });
    process->start();
    return process;
}

void BrightnessControl::processDisplayBright()
{
    if (m_running) {
        // Requests during a run collapse into one: three changes while xrandr works lead to a
        // single further run, which reads the settings as they are then.
        m_pending = true;
        return;
    }
    m_running = true;
    QProcess* query = startXrandr({kQuery});
    connect(query, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, query](int, QProcess::ExitStatus) { onQueryFinished(query); });
}

void BrightnessControl::onQueryFinished(QProcess* process)
{
    process->deleteLater();
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!ok) {
        LOG_E << "xrandr query failed, exit status " << statusText(*process);
        endRun();
        return;
    }
    const QString output = primaryOutput(process->readAllStandardOutput());
    double brightness = 1.0;
    // The steps run left to right and stop at the first failure, which ends the run here. A result
    // of 0 means the second process was launched, and its own handler ends the run.
    if (output.isEmpty() || !paletteBrightness(brightness) || setMonitorBright(brightness, output.toStdString()) != 0)
        endRun();
}

void BrightnessControl::endRun()
{
    // Cleared before the pending request is taken up, or processDisplayBright() would only mark it
    // pending again.
    m_running = false;
    emit runFinished();
    if (m_pending) {
        m_pending = false;
        processDisplayBright();
    }
}

// Takes the first word of the first line containing "primary": "DP-1 connected primary
// 1920x1080+0+0" gives "DP-1". Empty when no line matches, which stops the run.
QString BrightnessControl::primaryOutput(const QByteArray& xrandrOutput)
{
    for (const QByteArray& line : xrandrOutput.split('\n')) {
        if (!line.contains("primary"))
            continue;
        const int blank = line.indexOf(' ');
        return QString::fromLocal8Bit(blank < 0 ? line : line.left(blank));
    }
    return {};
}

// False, with brightness untouched, when there are no settings to read. An unknown palette still
// succeeds, with full brightness 1.0.
bool BrightnessControl::paletteBrightness(double& brightness) const
{
    using settings::EcsSettings;
    settings::Settings* all = m_settings ? m_settings() : nullptr;
    EcsSettings* ecs = all ? all->ecsSettings() : nullptr;
    if (!ecs)
        return false;
    switch (ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt()) {
    case 0: brightness = ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY).toDouble(); break;
    case 1: brightness = ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK).toDouble(); break;
    case 2: brightness = ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT).toDouble(); break;
    default: brightness = 1.0; break;
    }
    return true;
}

// Returns -1 when the name is refused and no process starts, so the caller must end the run. 0
// says only that the launch was requested; the outcome is logged later. A brightness of 0.7 is
// passed as "0.700000".
int BrightnessControl::setMonitorBright(double brightness, const std::string& output)
{
    const QString name = QString::fromStdString(output);
    if (!isPlainOutputName(name)) {
        LOG_E << "not an output name: " << name;
        return -1;
    }
    QProcess* process = startXrandr({"--output", name, "--brightness", QString::asprintf("%f", brightness)});
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process, name, brightness](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                if (status == QProcess::NormalExit && code == 0)
                    LOG_T << "Set monitor " << name << " bright to " << QString::number(brightness, 'g', 6);
                else
                    LOG_E << "Failed to set monitor " << name << " bright, xrandr exit status " << statusText(*process);
                endRun();
            });
    return 0;
}

void BrightnessControl::onEcsSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant&)
{
    switch (key) {
    case settings::EcsSettings::SYSTEM_DISPLAY_PALETTE:
    case settings::EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY:
    case settings::EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK:
    case settings::EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT: processDisplayBright(); return;
    default: return;
    }
}

}  // namespace korvel::ecs::gui
