#pragma once
// The route exchange's two lists of records, received and sent, newest first, and their JSON
// files in one folder. A damaged file is kept aside and reads as an empty list; a save goes
// through the atomic writer, so a failed one keeps the old file.
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>

#include "core/utils/AtomicWriter.h"
#include "planning/RouteTranserStruct.h"

namespace korvel::ecs::gui {

class RouteTransferRecords
{
public:
    using Records = std::deque<RouteTranserStruct>;
    // The message id of a sent record whose write has its outcome.
    static constexpr uint64_t kNoPending = std::numeric_limits<uint64_t>::max();
    // A received route the officer received that the route store refused: kept with its file
    // and how it is to be stored.
    static constexpr int32_t kNotStoredYet = 6;

    // The folder of the two files; nothing is read or saved before it is set.
    void setDirectory(const QString& directory) { m_directory = directory; }
    QString directory() const { return m_directory; }
    QString listFile(bool received) const;

    Records& list(bool received) { return received ? m_received : m_sent; }
    const Records& list(bool received) const { return received ? m_received : m_sent; }

    // The list its file holds, without the records that do not read; none when there is no file
    // to read.
    std::optional<Records> load(bool received);
    // Writes the list to its file; false (logged) when the old file stays.
    bool save(bool received);
    // Tests inject write failures here.
    AtomicWriter& writer() { return m_writer; }

    static QJsonObject toJson(const RouteTranserStruct& record);
    // None for a record without every field, or of a status or save mode there is not.
    static std::optional<RouteTranserStruct> fromJson(const QJsonObject& object);

private:
    QString m_directory;
    Records m_received;
    Records m_sent;
    AtomicWriter m_writer;
};

}  // namespace korvel::ecs::gui
