#include "targets/RadarRecordModel.h"

#include "core/App.h"
#include "gui/GuiBase.h"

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
    App* app = App::GetInstance();
    GuiBase* gui = app ? app->GetGui() : nullptr;
    if (!gui)
        return;
    // Through the GUI root's invokable message operations, so the line lands in its message column.
    const QMetaObject* meta = gui->metaObject();
    if (show && meta->indexOfMethod("addPermanentMessage(QString,QString)") >= 0)
        QMetaObject::invokeMethod(gui, "addPermanentMessage", Q_ARG(QString, QStringLiteral("RadarRecord")),
                                  Q_ARG(QString, tr("Radar image is recording")));
    else if (!show && meta->indexOfMethod("removePermanentMessage(QString)") >= 0)
        QMetaObject::invokeMethod(gui, "removePermanentMessage", Q_ARG(QString, QStringLiteral("RadarRecord")));
}

}  // namespace korvel::ecs::gui
