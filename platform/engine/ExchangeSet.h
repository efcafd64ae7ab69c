#pragma once
// The stand-in's exchange-set form (README.md, "Exchange sets"): a catalogue "CATALOG.031" naming
// base cells "NAME.000" and their updates "NAME.001", "NAME.002", ... Reading and checking it,
// and applying an update's records to a cell document.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace sim {

constexpr qint64 kMaxCatalogueBytes = qint64(1) << 20;
constexpr qint64 kMaxCellFileBytes = qint64(64) << 20;

struct Catalogue
{
    int kinds = 1;  // IChartSourceInfo::ChartType bits
    bool encrypted = false;
    bool signatureOk = true;
    bool crcOk = true;
    bool iho = true;
    QStringList files;  // as listed, relative to the set's root
    QHash<QString, quint32> crc32;  // file -> zlib crc32, when given
};

// Reads "<setRoot>/CATALOG.031". False and the reason when it is missing, not a regular file,
// too large, not JSON or without its file list.
bool readCatalogue(const QString& setRoot, Catalogue& catalogue, QString* error);
// True when `directory` holds "CATALOG.031" as a regular file (a symbolic link does not count).
bool hasCatalogue(const QString& directory);
// True when `directory` is named "senc" and holds cell files ("NAME.geojson").
bool isSencDirectory(const QString& directory);
// The cell files of a "senc" directory, by name; symbolic links left out.
QStringList sencCellFiles(const QString& directory);

// A catalogue entry: relative components of [A-Za-z0-9_.-]{1,64}, none "." or "..", the last
// "NAME.NNN" with NAME of 8 of [A-Z0-9_]. False and the reason otherwise.
bool checkEntryPath(const QString& entry, QString* why);
struct CellFile
{
    QString cell;  // "ZZ6SKV01"
    int number = 0;  // 0 base, 1.. updates
};
// The cell and number of a checked entry's last component.
CellFile cellFileOf(const QString& entry);

// Reads a file of the set: no symbolic link on the way, a regular file, at most `maxBytes`.
bool readSetFile(const QString& setRoot, const QString& entry, QByteArray& bytes, QString* why,
                 qint64 maxBytes = kMaxCellFileBytes);
// zlib's crc32 of the bytes.
quint32 crc32Of(const QByteArray& bytes);

// An update file: {"cell", "edition", "update", "issueDate", "information", "records": [...]}.
struct CellUpdate
{
    QString cell;
    int edition = 0;
    int update = 0;
    QJsonValue issueDate;  // as given ("YYYY-MM-DD" or ms)
    qint64 issueDateMs = 0;
    QString information;
    QJsonArray records;
};
bool readUpdate(const QByteArray& json, CellUpdate& update, QString* why);

// Applies the update's records (INSERT, DELETE, MODIFY, MOVE by feature id) to a cell document
// and notes it in the cell's history. False and the reason, the document untouched, when a
// record names a feature the cell lacks or breaks the form.
bool applyUpdate(QJsonObject& document, const CellUpdate& update, QString* why);
// Marks the cell withdrawn from the cancelling update's issue date and notes it in the history.
void applyCancellation(QJsonObject& document, const CellUpdate& update);
// A base cell as installed: the dataset named, the history started afresh with the base.
void prepareBase(QJsonObject& document, const QString& dataset);

}  // namespace sim
