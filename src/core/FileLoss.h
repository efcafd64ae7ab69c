#pragma once
// What a file of the console's own took with it when it could not be read: told on screen by its
// kind's rule (FileKind::lost) until the officer answers.
#include <QString>

namespace korvel::ecs {

struct FileKind;

// A standing line per file, whose answer lets it go; nothing for a kind whose loss is nothing
// the officer relies on. `keptAs` is where the file as it was lies now (empty when nowhere).
void tellFileLost(const FileKind& kind, const QString& path, const QString& why, const QString& keptAs);

}  // namespace korvel::ecs
