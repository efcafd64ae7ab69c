#pragma once
// RTZ route files (IEC 61174 route exchange format) through libxml2: RTZ 1.0, 1.1 and 1.2 read and
// validated against their schemas, RTZ 1.0 written. What RTZ has no place for travels in one
// element of the project's own namespace under the route's extensions (README.md).
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "korvel/routes/Route.h"

namespace sim::rtz {

// Larger files are refused unread, and so are larger entries of an RTZP archive.
inline constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
extern const char* const kExtensionNamespace;

// Once per process, first on the main thread: libxml2 set up, every external entity refused.
void initialize();

// The schemas of the three versions, parsed once per directory and shared by every thread.
class Schemas
{
public:
    static std::shared_ptr<const Schemas> load(const QString& directory);
    ~Schemas();

    // "RTZ_Schema_version_1_0.xsd" and the others that are missing or do not parse.
    QStringList missing() const { return m_missing; }
    // Index 0, 1, 2 for versions 1.0, 1.1, 1.2; null when missing.
    void* schema(int minor) const { return m_schemas[minor]; }

private:
    Schemas() = default;
    void* m_schemas[3] = {nullptr, nullptr, nullptr};
    QStringList m_missing;
};

// What a file says beside its route.
struct FileInfo
{
    int minorVersion = 0;  // RTZ 1.<minor>
    bool hasExtension = false;
    bool minDistGiven = false;  // the extension's check settings name the minimum distance to hazards
    int version = 0;  // the route's own, from the extension
    int64_t changedTime = 0;
    std::optional<int64_t> createdTime;
    QStringList warnings;  // parts passed over, to be logged
};

// The route of an RTZ document, its uid empty and its check status 0. False with the reasons
// (line numbers, elements and attributes named) when the document is not well-formed, declares a
// document type or entities, is no RTZ route, breaks its schema (when `schemas` has it) or holds
// values no route can have.
bool read(const QByteArray& data, const Schemas* schemas, Route& route, FileInfo& info, QString& error);

// RTZ 1.0 with the project's extension, validated against the 1.0 schema when `schemas` has it.
// False, naming the waypoint, for what RTZ 1.0 cannot hold: fewer than 2 waypoints, an invalid
// position, a radius or cross-track limit not in [0, 10) NM, a text XML cannot carry.
bool write(const Route& route, const Schemas* schemas, QByteArray& out, QString& error);

}  // namespace sim::rtz
