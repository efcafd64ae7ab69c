#pragma once
// Pictures written as files (VDR screenshots, the event marks' screenshots): encoded away from
// the GUI thread, which only grabs the screen, and written through the checked atomic writer, so
// that a kill or a full disk never leaves a truncated picture at the name. Pictures built into the
// module, decoded from their bytes.
#include <QImage>
#include <QString>

#include "core/utils/AtomicWriter.h"

namespace korvel::ecs {

// Encodes `image` in the format of the name's extension ("png", "jpg", "bmp") and writes it
// through `writer`. Any thread. A null image or one that cannot be encoded fails at the Open
// step with the reason, and nothing is written.
AtomicWriter::Result writeImage(const AtomicWriter& writer, const QString& path, const QImage& image);

// The picture built in at `resource` (":/…"), decoded from its bytes, so that no file's name goes
// to Qt's readers; null when there is none, or the name is no resource's.
QImage builtInImage(const QString& resource);

}  // namespace korvel::ecs
