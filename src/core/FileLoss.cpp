#include "core/FileLoss.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs {

void tellFileLost(const FileKind& kind, const QString& path, const QString& why, const QString& keptAs)
{
    if (!kind.lost)
        return;
    LOG_W << path << " lost (" << why << "): " << kind.lost;
    IMessageSink* messages = lookup::messages();
    if (!messages)
        return;
    const auto text = [](const char* source) { return QCoreApplication::translate("korvel::ecs::FileLoss", source); };
    QString line = text(QT_TRANSLATE_NOOP("korvel::ecs::FileLoss", "%1 %2 could not be read (%3): %4."))
                       .arg(QString::fromLatin1(kind.name), QFileInfo(path).fileName(), why, text(kind.lost));
    line[0] = line[0].toUpper();
    // The copy's name is too wide for the message list: the log names it.
    if (!keptAs.isEmpty())
        line += QLatin1Char(' ') + text(QT_TRANSLATE_NOOP("korvel::ecs::FileLoss",
                                                          "The file as it was is kept beside it; the log names it."));
    messages->addQuestion(QStringLiteral("FileLost:") + path, line,
                          {text(QT_TRANSLATE_NOOP("korvel::ecs::FileLoss", "Seen"))}, nullptr, {});
}

}  // namespace korvel::ecs
