#pragma once
#include <QObject>

namespace korvel::sync {
struct SyncProcessStatusStruct;
enum class SyncType : int;
}  // namespace korvel::sync

namespace korvel::ecs::gui {

// Copying data from the master: whether the master offers a kind, starting it (event 68) and
// its progress and result as the host reports them (event 59).
class SyncModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool syncInProgress READ syncInProgress WRITE setSyncInProgress NOTIFY syncInProgressChanged)
    Q_PROPERTY(bool syncSuccess READ syncSuccess NOTIFY syncSuccessChanged)
public:
    static constexpr int kSyncRequestEventId = 68;

    explicit SyncModel(QObject* parent = nullptr) : QObject(parent) {}

    // The result is stored before the progress changes, so a listener of the progress reads it.
    void onSyncStatusChanged(const korvel::sync::SyncProcessStatusStruct& status);
    bool syncInProgress() const { return m_inProgress; }
    bool syncSuccess() const { return m_success; }
    // Whether the master row offers that kind (QML asks by number).
    bool masterSyncAvailable(korvel::sync::SyncType what) const;

public slots:
    // Asks the host to copy that kind from the master; false when nothing was asked.
    bool synchronize(int syncType);
    void setSyncInProgress(bool inProgress);
    bool masterSyncAvailable(int what) const;

signals:
    void syncInProgressChanged(bool syncInProgress);
    void syncSuccessChanged(bool syncSuccess);

private:
    bool m_inProgress = false;
    bool m_success = false;
};

}  // namespace korvel::ecs::gui
