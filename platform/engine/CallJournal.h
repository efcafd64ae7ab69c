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

// Before adding to a record of a long run: at `capacity` entries the older half goes at once (one
// move per capacity / 2 additions). Gives how many went.
template<class Entry> std::size_t makeRoom(std::vector<Entry>& entries, std::size_t capacity)
{
    if (entries.size() < capacity)
        return 0;
    const std::size_t old = entries.size() - capacity / 2;
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(old));
    return old;
}

// A console runs for weeks: the journal keeps the newest calls only. Past kCapacity entries the
// older half goes at once (one move per kCapacity / 2 calls), so at least kCapacity / 2 newest
// calls are always there.
class CallJournal
{
public:
    static constexpr std::size_t kCapacity = 20000;

    void record(const QString& operation, const QVariantList& args);
    std::vector<JournalEntry> entries() const;
    // Entries whose operation equals the given one, in order.
    std::vector<JournalEntry> entries(const QString& operation) const;
    QStringList texts() const;
    std::size_t size() const;
    // Entries let go of to keep within the capacity.
    std::size_t dropped() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<JournalEntry> m_entries;
    std::size_t m_dropped = 0;
};

}  // namespace sim
