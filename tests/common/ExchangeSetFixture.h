/*
 * Builds chart cells and their updates as JSON objects, writes them to disk as a set with its
 * catalogue, and packs files into tar or zip archives. The object builders nest: a point goes into
 * a feature, a feature into a cell or an update record, and bytes turns the finished object into
 * the content of a SetFile. writeSet lays such files out under a root directory, entriesOf reads a
 * directory back as archive entries, and writeArchive stores them. The functions share no state,
 * so a test can alter the data between any two steps.
 */
#pragma once
// Exchange sets for chart installation tests, in the engine stand-in's form: small cells,
// updates, catalogues, and archives of them made with the libarchive writer.
#include <vector>

#include <archive.h>
#include <archive_entry.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace exchangeset {

// QJsonObject keeps its keys sorted, so equal objects give equal bytes whatever order they were
// filled in.
inline QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Longitude comes first, as GeoJSON orders a position; swapped arguments would move the feature,
// not fail.
inline QJsonObject point(double lon, double lat)
{
    return {{"type", "Point"}, {"coordinates", QJsonArray{lon, lat}}};
}

inline QJsonObject feature(int id, const QJsonObject& properties, const QJsonObject& geometry)
{
    return {{"type", "Feature"}, {"id", id}, {"properties", properties}, {"geometry", geometry}};
}

inline QJsonObject buoy(int id, double lon, double lat, const QString& name)
{
    return feature(id, {{"class", "BOYLAT"}, {"CATLAM", 1}, {"COLOUR", QJsonArray{3}}, {"OBJNAM", name}},
                   point(lon, lat));
}

// A base cell 0.1° square at (west, south) with a depth area and `buoys` buoys (ids 2, 3, ...).
inline QJsonObject baseCell(const QString& name, int edition = 1, double west = 3.0, double south = 54.0, int buoys = 2,
                            const QString& issueDate = "2024-03-01")
{
    const double east = west + 0.1, north = south + 0.1;
    // A GeoJSON polygon ring must be closed, so the first corner is repeated at the end; the ring
    // runs counter-clockwise from the south-west.
    QJsonArray ring{QJsonArray{west, south}, QJsonArray{east, south}, QJsonArray{east, north}, QJsonArray{west, north},
                    QJsonArray{west, south}};
    // The depth area takes id 1, so an update that targets the buoy named "B 1" must use id 2.
    QJsonArray features{feature(1, {{"class", "DEPARE"}, {"DRVAL1", 5.0}, {"DRVAL2", 10.0}},
                                {{"type", "Polygon"}, {"coordinates", QJsonArray{ring}}})};
    // The buoys stand in a row from west to east at mid-height: i = 0 at west + 0.01, i = 1 at
    // west + 0.02. The tenth would fall on the east edge and later ones outside the bounds, so up
    // to nine fit inside.
    for (int i = 0; i < buoys; ++i)
        features.append(buoy(2 + i, west + 0.01 * (i + 1), south + 0.05, QStringLiteral("B %1").arg(i + 1)));
    QJsonObject cell{{"name", name},
                     {"dataset", "Elsewhere"},
                     {"edition", edition},
                     {"update", 0},
                     {"issueDate", issueDate},
                     {"updateDate", issueDate},
                     {"compilationScale", 22000},
                     {"information", "test cell " + name},
                     {"bounds", QJsonObject{{"south", south}, {"west", west}, {"north", north}, {"east", east}}}};
    return {{"type", "FeatureCollection"}, {"cell", cell}, {"features", features}};
}

// Edition and number are not checked against a base cell, so a test can build a gap in the
// sequence or an update for another edition.
inline QJsonObject update(const QString& cell, int edition, int number, const QJsonArray& records,
                          const QString& issueDate = "2024-04-01")
{
    return {{"cell", cell},
            {"edition", edition},
            {"update", number},
            {"issueDate", issueDate},
            {"information", QStringLiteral("update %1").arg(number)},
            {"records", records}};
}

// An INSERT carries a whole feature with its id inside; the other three records name an existing
// feature by id and add only what changes.
inline QJsonObject insertRecord(const QJsonObject& feature)
{
    return {{"op", "INSERT"}, {"feature", feature}};
}
inline QJsonObject deleteRecord(int id)
{
    return {{"op", "DELETE"}, {"id", id}};
}
inline QJsonObject modifyRecord(int id, const QJsonObject& properties)
{
    return {{"op", "MODIFY"}, {"id", id}, {"properties", properties}};
}
inline QJsonObject moveRecord(int id, const QJsonObject& geometry)
{
    return {{"op", "MOVE"}, {"id", id}, {"geometry", geometry}};
}

struct SetFile
{
    QString path;  // relative to the set's root, as the catalogue lists it
    QByteArray data;
};

// `flags` is a copy that becomes the result, so its other keys pass through. A "files" key already
// in it wins over the built list: two files with flags {"files": []} give a catalogue that lists
// none.
inline QJsonObject catalogue(const std::vector<SetFile>& files, QJsonObject flags = {})
{
    QJsonArray list;
    for (const SetFile& file : files)
        list.append(file.path);
    if (!flags.contains("files"))
        flags.insert("files", list);
    return flags;
}

// Writes the files and, unless `catalogueBytes` is given, a catalogue listing them.
inline bool writeSet(const QString& root, const std::vector<SetFile>& files, const QJsonObject& flags = {},
                     const QByteArray& catalogueBytes = QByteArray())
{
    for (const SetFile& file : files) {
        const QString path = root + "/" + file.path;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.data) != file.data.size())
            return false;
    }
    // With no files the loop above has made no directory, and opening the catalogue would fail
    // without this.
    QDir().mkpath(root);
    QFile out(root + "/CATALOG.031");
    // Null and empty differ here: the default QByteArray() asks for a built catalogue, while
    // QByteArray("") is empty but not null and writes a catalogue of zero bytes. Given bytes also
    // make `flags` irrelevant.
    const QByteArray data = catalogueBytes.isNull() ? bytes(catalogue(files, flags)) : catalogueBytes;
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
}

// entriesOf fills path and data by position and leaves the rest at their defaults, so the field
// order and the File default matter.
struct ArchiveEntry
{
    enum Kind { File, Directory, Symlink, Hardlink };
    QString path;
    QByteArray data = {};
    Kind kind = File;
    QString target = {};  // of a link
};

enum class Format { Tar, TarGz, Zip };

// Entries are written in the order given, with their paths as they stand, and the first failure
// ends the loop. True means that each header, all data and the final close succeeded.
inline bool writeArchive(const QString& file, const std::vector<ArchiveEntry>& entries, Format format)
{
    archive* writer = archive_write_new();
    if (format == Format::Zip) {
        archive_write_set_format_zip(writer);
    } else {
        archive_write_set_format_gnutar(writer);
        if (format == Format::TarGz)
            archive_write_add_filter_gzip(writer);
    }
    // libarchive needs the format and the filter set before the archive is opened.
    bool ok = archive_write_open_filename(writer, QFile::encodeName(file).constData()) == ARCHIVE_OK;
    for (const ArchiveEntry& e : entries) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        const QByteArray path = e.path.toUtf8();
        archive_entry_set_pathname(entry, path.constData());
        archive_entry_set_perm(entry, 0644);
        const QByteArray target = e.target.toUtf8();
        switch (e.kind) {
        case ArchiveEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The header records the size, so it must be set before the header is written.
            archive_entry_set_size(entry, e.data.size());
            break;
        case ArchiveEntry::Directory:
            archive_entry_set_filetype(entry, AE_IFDIR);
            // Replaces the 0644 set above: a directory needs its execute bits to be entered once
            // unpacked.
            archive_entry_set_perm(entry, 0755);
            break;
        case ArchiveEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, target.constData());
            break;
        case ArchiveEntry::Hardlink:
            // A hard link is a regular entry that names another path; it has no content of its
            // own, hence no size.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, target.constData());
            break;
        }
        ok = archive_write_header(writer, entry) == ARCHIVE_OK;
        if (ok && e.kind == ArchiveEntry::File && !e.data.isEmpty())
            ok = archive_write_data(writer, e.data.constData(), static_cast<size_t>(e.data.size())) == e.data.size();
        // Reached after a failed write too, since the loop breaks only at its next turn, so the
        // entry is not leaked.
        archive_entry_free(entry);
    }
    // The close stands left of && so that it runs even after a failure. It writes the end of the
    // archive, such as a zip's central directory, so its own failure counts as well.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

// Every file below `dir`, as archive entries named `prefix` + its relative path.
inline std::vector<ArchiveEntry> entriesOf(const QString& dir, const QString& prefix = QString())
{
    std::vector<ArchiveEntry> entries;
    // Without QDir::Hidden, dot files are left out, and an empty directory gives no entry. The
    // prefix is joined as it is: "SET/" turns a/b.000 into SET/a/b.000, while "SET" would give
    // SETa/b.000.
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        entries.push_back({prefix + QDir(dir).relativeFilePath(path), in.readAll()});
    }
    return entries;
}

// Every file below `dir` with its content, for comparing a storage before and after.
inline QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    // Hidden files count here, unlike in entriesOf, so a leftover dot file shows as a difference.
    // Keys are relative paths, so snapshots of two directories can be compared directly.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        files.insert(QDir(dir).relativeFilePath(path), in.readAll());
    }
    return files;
}

}  // namespace exchangeset
