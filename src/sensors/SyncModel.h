#pragma once
#include <QObject>

namespace korvel::sync {
struct SyncProcessStatusStruct;
}

namespace korvel::ecs::gui {

// State of the bridge synchronisation as the host reports it.
class SyncModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY inProgressChanged)
    Q_PROPERTY(bool syncSuccess READ syncSuccess NOTIFY syncSuccessChanged)
public:
    explicit SyncModel(QObject* parent = nullptr) : QObject(parent) {}

    void onSyncStatusChanged(const korvel::sync::SyncProcessStatusStruct& status);
    bool inProgress() const { return m_inProgress; }
    bool syncSuccess() const { return m_success; }

signals:
    void inProgressChanged();
    void syncSuccessChanged();

private:
    bool m_inProgress = false;
    bool m_success = false;
};

}  // namespace korvel::ecs::gui
