/*
 * Encodes pictures in memory before handing the finished bytes to the atomic writer, and decodes
 * built-in ones from their resource bytes.
 */
#include "core/utils/ImageFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QResource>

namespace korvel::ecs {

AtomicWriter::Result writeImage(const AtomicWriter& writer, const QString& path, const QImage& image)
{
    if (image.isNull())
        return {false, AtomicWriter::Step::Open, QStringLiteral("no picture to write")};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Only the last extension counts, in lower case: "shot.PNG" is encoded as "png".
    QImageWriter encoder(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    if (!encoder.write(image))
        return {false, AtomicWriter::Step::Open, QStringLiteral("picture not encoded: ") + encoder.errorString()};
    buffer.close();
    return writer.write(path, bytes);
}

QImage builtInImage(const QString& resource)
{
    if (!resource.startsWith(QLatin1Char(':')))
        return QImage();
    // uncompressedData() also unpacks a compressed resource; bytes that do not decode give a null
    // image, as an unknown resource does.
    const QResource picture(resource);
    return picture.isValid() ? QImage::fromData(picture.uncompressedData()) : QImage();
}

}  // namespace korvel::ecs
