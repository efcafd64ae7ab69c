#pragma once
// Ordered record of the calls a stand-in received, shared by the objects of one engine part.
#include <mutex>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace sim {

struct JournalEntry
{
    QString operation;  // "IAisManager::setProperty"
    QVariantList args;  // as passed, types kept
    std::thread::id thread;

    // "IAisManager::setProperty(2041, true)"; strings quoted, dates as ISO text.
    QString text() const;
};

class CallJournal
{
public:
    void record(const QString& operation, const QVariantList& args);
    std::vector<JournalEntry> entries() const;
    // Entries whose operation equals the given one, in order.
    std::vector<JournalEntry> entries(const QString& operation) const;
    QStringList texts() const;
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<JournalEntry> m_entries;
};

}  // namespace sim
