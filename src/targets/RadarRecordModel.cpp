#include "targets/RadarRecordModel.h"

#include "core/Lookup.h"
#include "core/MessageSink.h"

namespace korvel::ecs::gui {

RadarRecordModel::RadarRecordModel(QObject* parent) : QObject(parent)
{
    m_refresh.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, &RadarRecordModel::refreshed);
}

void RadarRecordModel::recordingStarted(const std::string& path)
{
    m_recording = true;
    m_path = QString::fromStdString(path);
    showMessage(true);
    m_refresh.start();
    emit isRecordingChanged();
}

void RadarRecordModel::recordingStopped()
{
    m_recording = false;
    m_refresh.stop();
    showMessage(false);
    emit isRecordingChanged();
}

void RadarRecordModel::showMessage(bool show)
{
    IMessageSink* messages = lookup::messages();
    if (!messages)
        return;
    if (show)
        messages->addPermanentMessage(QStringLiteral("RadarRecord"), tr("Radar image is recording"));
    else
        messages->removePermanentMessage(QStringLiteral("RadarRecord"));
}

}  // namespace korvel::ecs::gui
