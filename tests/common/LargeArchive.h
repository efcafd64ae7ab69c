#pragma once
// A gzip-compressed tar archive of one entry of zeros, as large as a backup on a medium can be:
// each mebibyte of zeros is compressed once and its gzip member repeated, so that a 20 GiB entry
// is about 20 MB written at disk speed. Reading its data back costs the whole decompression.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace largearchive {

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
