#include "UserChartFile.h"

#include <atomic>
#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace sim::userchartfile {

namespace {

// One Qt SQL connection of its own per call: the engine is called from any thread.
class Connection
{
public:
    explicit Connection(const QString& path, bool readOnly)
    {
        static std::atomic<int> serial{0};
        m_name = QStringLiteral("userchart-%1").arg(serial++);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

bool fail(QString& error, const QString& why)
{
    error = why;
    return false;
}

}  // namespace

bool write(const QString& path, const std::vector<QByteArray>& rows, QString& error)
{
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    bool ok = false;
    {
        Connection connection(temporary, false);
        QSqlDatabase db = connection.db();
        if (!db.open())
            return fail(error, db.lastError().text());
        QSqlQuery query(db);
        ok = query.exec(QStringLiteral("CREATE TABLE objects(id INTEGER PRIMARY KEY, json TEXT)")) && db.transaction();
        if (ok && query.prepare(QStringLiteral("INSERT INTO objects(json) VALUES(?)"))) {
            for (const QByteArray& row : rows) {
                query.bindValue(0, QString::fromUtf8(row));
                if (!query.exec()) {
                    ok = false;
                    break;
                }
            }
        } else {
            ok = false;
        }
        if (ok)
            ok = db.commit();
        if (!ok)
            error = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
    }
    // rename(2) replaces a file of that name in one step.
    if (ok && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        ok = fail(error, QStringLiteral("cannot rename into place"));
    if (!ok)
        QFile::remove(temporary);
    return ok;
}

bool read(const QString& path, std::vector<QByteArray>& rows, QString& error)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(error, QStringLiteral("no such file"));
    if (info.size() > kMaxBytes)
        return fail(error, QStringLiteral("file too large"));
    Connection connection(path, true);
    QSqlDatabase db = connection.db();
    if (!db.open())
        return fail(error, db.lastError().text());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, json FROM objects ORDER BY id")))
        return fail(error, query.lastError().text());
    std::vector<QByteArray> found;
    while (query.next()) {
        const QVariant json = query.value(1);
        if (json.type() != QVariant::String)
            return fail(error, QStringLiteral("row %1 holds no text").arg(query.value(0).toLongLong()));
        found.push_back(json.toString().toUtf8());
    }
    // A damaged page shows as an error after the last row read.
    if (query.lastError().isValid())
        return fail(error, query.lastError().text());
    rows = std::move(found);
    return true;
}

}  // namespace sim::userchartfile
