#include "core/utils/ImageFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

namespace korvel::ecs {

AtomicWriter::Result writeImage(const AtomicWriter& writer, const QString& path, const QImage& image)
{
    if (image.isNull())
        return {false, AtomicWriter::Step::Open, QStringLiteral("no picture to write")};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter encoder(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    if (!encoder.write(image))
        return {false, AtomicWriter::Step::Open, QStringLiteral("picture not encoded: ") + encoder.errorString()};
    buffer.close();
    return writer.write(path, bytes);
}

}  // namespace korvel::ecs
