/*
 * Keeps a bounded list of calls behind one mutex and renders them as text. Recording trims the
 * list before it appends, and the readers return copies, so a caller can go through them while
 * other threads keep recording. Text is made from the stored arguments only when asked for.
 */
#include "CallJournal.h"

#include <QDate>

namespace sim {

namespace {

QString valueText(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("<none>");
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QString: return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("<invalid date>");
    }
    case QMetaType::Double:
    // Twelve significant digits hide rounding noise: 0.1 + 0.2 reads as 0.3.
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 12);
    default: break;
    }
    const QString text = value.toString();
    // A valid value without text, such as a list, shows its type name, so the argument keeps its
    // place.
    return text.isEmpty() ? QString::fromLatin1(value.typeName()) : text;
}

}  // namespace

QString JournalEntry::text() const
{
    QStringList parts;
    for (const QVariant& arg : args)
        parts << valueText(arg);
    return operation + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void CallJournal::record(const QString& operation, const QVariantList& args)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Trimming first keeps the size within kCapacity: at 20000 entries the oldest 10000 go, and
    // this call becomes number 10001.
    m_dropped += makeRoom(m_entries, kCapacity);
    m_entries.push_back({operation, args, std::this_thread::get_id()});
}

std::size_t CallJournal::dropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

std::vector<JournalEntry> CallJournal::entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::vector<JournalEntry> CallJournal::entries(const QString& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<JournalEntry> out;
    for (const JournalEntry& entry : m_entries) {
        if (entry.operation == operation)
            out.push_back(entry);
    }
    return out;
}

QStringList CallJournal::texts() const
{
    QStringList out;
    // entries() takes the mutex itself. Locking here as well would deadlock, since std::mutex is
    // not recursive.
    for (const JournalEntry& entry : entries())
        out << entry.text();
    return out;
}

std::size_t CallJournal::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

void CallJournal::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_dropped = 0;
}

}  // namespace sim
