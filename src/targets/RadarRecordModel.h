#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

namespace korvel::ecs::gui {

// Recording of the radar image: running state, file and a refresh tick while it runs.
class RadarRecordModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString recordPath READ recordPath NOTIFY isRecordingChanged)
public:
    explicit RadarRecordModel(QObject* parent = nullptr);

    void recordingStarted(const std::string& path);
    void recordingStopped();

    bool isRecording() const { return m_recording; }
    QString recordPath() const { return m_path; }
    QTimer* refreshTimer() { return &m_refresh; }

signals:
    void isRecordingChanged();
    void refreshed();

private:
    void showMessage(bool show);
    bool m_recording = false;
    QString m_path;
    QTimer m_refresh;
};

}  // namespace korvel::ecs::gui
