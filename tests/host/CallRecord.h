#pragma once
// The record the preloaded library callshim/RecordCalls.cpp writes (its header says each line),
// read back, and what each call does to the path it names.
#include <vector>

#include <QFile>
#include <QSet>
#include <QString>

namespace callrecord {

struct Call
{
    QString call;
    qint64 ms = 0;  // since its process started
    qint64 pid = 0;
    qint64 parent = 0;
    QString thread;
    // The path, the address connected or sent to, the executable that started or the program run.
    QString what;
    QString detail;
    int error = 0;  // 0: it succeeded
};

inline std::vector<Call> read(const QString& log)
{
    std::vector<Call> calls;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 8)
            calls.push_back({QString::fromUtf8(fields.at(0)), fields.at(1).toLongLong(), fields.at(2).toLongLong(),
                             fields.at(3).toLongLong(), QString::fromUtf8(fields.at(4)),
                             QString::fromUtf8(fields.at(5)), QString::fromUtf8(fields.at(6)), fields.at(7).toInt()});
    }
    return calls;
}

// Opens a file by one of its names; `detail` says whether to write.
inline bool opens(const Call& call)
{
    static const QSet<QString> names = {"open",       "open64",     "openat",       "openat64", "__open_2",
                                        "__open64_2", "__openat_2", "__openat64_2", "creat",    "creat64",
                                        "fopen",      "fopen64",    "freopen",      "freopen64"};
    return names.contains(call.call);
}

// May change or replace the file at `what`, or make one there: an open to write, a temporary
// made, a rename or link onto it, its mode set, its length cut, a node or pipe made there.
inline bool changes(const Call& call)
{
    static const QSet<QString> names = {"mkstemp",   "mkstemp64",   "mkostemp", "mkostemp64", "mkstemps",  "mkstemps64",
                                        "mkostemps", "mkostemps64", "rename",   "renameat",   "renameat2", "chmod",
                                        "fchmod",    "fchmodat",    "link",     "linkat",     "symlink",   "symlinkat",
                                        "truncate",  "truncate64",  "mknod",    "mknodat",    "mkfifo",    "mkfifoat"};
    return (opens(call) && call.detail == "write") || names.contains(call.call);
}

}  // namespace callrecord
