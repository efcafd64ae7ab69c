#pragma once
// A gzip-compressed tar archive of one entry of zeros, as large as a backup on a medium can be:
// each mebibyte of zeros is compressed once and its gzip member repeated, so that a 20 GiB entry
// is about 20 MB written at disk speed. Reading its data back costs the whole decompression.
//
// A stop is judged by what was read after it, not by the time it took: a mebibyte of the file is
// a gibibyte of data, so a reader that asks its stop only every few seconds reads on for
// megabytes on an idle machine and hundreds of kilobytes on a busy one, while one that asks
// before every block reads nothing more.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace largearchive {

// What of the file may still be read once a stop holds: one read of it (libarchive reads a file
// 64 KiB at a time), 64 MiB of the entry's data. A reader that asks at every block reads none;
// one that asks every three seconds reads on for megabytes, and for more than this even on a
// machine fifty times slower.
inline constexpr qint64 kReadAfterAStop = 64 * 1024;

// A descriptor this process holds open on `file`, or -1.
inline int descriptorOn(const QString& file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    const QFileInfoList descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fd : descriptors)
        if (fd.symLinkTarget() == target)
            return fd.fileName().toInt();
    return -1;
}

// How far the descriptor has read its file.
inline qint64 offsetOf(int descriptor)
{
    return descriptor < 0 ? -1 : static_cast<qint64>(::lseek(descriptor, 0, SEEK_CUR));
}

// How far this process has read `file` so far; -1 while it does not hold it open.
inline qint64 readSoFar(const QString& file)
{
    return offsetOf(descriptorOn(file));
}

// The bytes every thread of this process has read from files and pipes so far.
inline qint64 bytesReadByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// One gzip member of the bytes; empty when zlib fails.
inline QByteArray gzipMember(const QByteArray& bytes)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(bytes.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(static_cast<int>(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// A GNU tar header of a regular file; the size in base 256, as GNU tar writes sizes past 8 GiB.
inline QByteArray tarHeader(const QByteArray& name, std::uint64_t size)
{
    QByteArray header(512, '\0');
    std::memcpy(header.data(), name.constData(), static_cast<size_t>(qMin(name.size(), 99)));
    std::memcpy(header.data() + 100, "0000644", 7);
    std::memcpy(header.data() + 108, "0000000", 7);
    std::memcpy(header.data() + 116, "0000000", 7);
    header[124] = char(0x80);
    for (int i = 0; i < 8; ++i)
        header[135 - i] = char((size >> (8 * i)) & 0xff);
    std::memcpy(header.data() + 136, "00000000000", 11);
    header[156] = '0';
    std::memcpy(header.data() + 257, "ustar  ", 7);
    std::memset(header.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    std::snprintf(header.data() + 148, 8, "%06o", sum);
    header[155] = ' ';
    return header;
}

// `file` holding the entry `name` of `mebibytes` MiB of zeros.
inline bool writeZerosTarGz(const QString& file, const QByteArray& name, std::uint64_t mebibytes)
{
    const QByteArray head = gzipMember(tarHeader(name, mebibytes << 20));
    const QByteArray zeros = gzipMember(QByteArray(1 << 20, '\0'));
    const QByteArray end = gzipMember(QByteArray(1024, '\0'));  // the two end blocks
    QFile out(file);
    if (head.isEmpty() || zeros.isEmpty() || end.isEmpty() || !out.open(QIODevice::WriteOnly))
        return false;
    bool ok = out.write(head) == head.size();
    for (std::uint64_t i = 0; ok && i < mebibytes; ++i)
        ok = out.write(zeros) == zeros.size();
    return ok && out.write(end) == end.size();
}

}  // namespace largearchive
