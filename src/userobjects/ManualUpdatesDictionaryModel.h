#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QObject>
#include <QVariantMap>

namespace korvel::ecs::gui {

// The object classes a new object is picked from, by theme, read from the chart engine on a
// pool thread. For manual updates the mariner's own theme is left out.
class ManualUpdatesDictionaryModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isMU READ isMU WRITE setIsMU NOTIFY isMUChanged)
public:
    // The theme of the user-chart classes.
    static const std::wstring kMOstring;

    explicit ManualUpdatesDictionaryModel(QObject* parent = nullptr);
    // Waits for the loads still running.
    ~ManualUpdatesDictionaryModel() override;

    bool isMU() const { return m_isMU; }
    // The synchronous load a pool task runs; false leaves the catalogue as it was.
    bool loadMUDictionary();

public slots:
    void asyncLoadDictionary(bool isMU);
    // A copy: the old or the new catalogue, never a mixture.
    QVariantMap getDictionary();
    void clear();
    void setIsMU(bool isMU);

signals:
    void isMUChanged(bool isMU);
    // A load ended, whether it read the catalogue or not.
    void dictionaryLoaded();

private:
    std::mutex m_dictionaryMutex;
    std::atomic<bool> m_isMU{false};
    QVariantMap m_dictionary;
    std::mutex m_tasksMutex;
    std::condition_variable m_tasksDone;
    int m_tasks = 0;
};

}  // namespace korvel::ecs::gui
