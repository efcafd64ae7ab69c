#include "system/Licenses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "core/Log.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

namespace {

// The base names the platform gives its documents, and their titles.
struct KnownLicense
{
    const char* baseName;  // UTF-8
    const char* title;
};

// clang-format off
constexpr KnownLicense kKnownLicenses[] = {
    {"Лицензия Зинтра Тур",                   QT_TRANSLATE_NOOP("korvel::ecs::gui::Licenses", "Zintra Tour license")},
    {"Лицензия конечного пользователя",       QT_TRANSLATE_NOOP("korvel::ecs::gui::Licenses", "End user license agreement")},
    {"Информация о производителе-поставщике", QT_TRANSLATE_NOOP("korvel::ecs::gui::Licenses", "ECS manufacturer information")},
    {"Лицензия Qt",                           QT_TRANSLATE_NOOP("korvel::ecs::gui::Licenses", "License Qt")},
    {"Лицензия BOOST",                        QT_TRANSLATE_NOOP("korvel::ecs::gui::Licenses", "License BOOST")},
    {"Лицензия BSD-3-Clause",                 QT_TRANSLATE_NOOP("korvel::ecs::gui::Licenses", "License BSD-3-Clause")},
    {"Лицензия шрифта Lato",                  QT_TRANSLATE_NOOP("korvel::ecs::gui::Licenses", "License Lato font")},
};
// clang-format on

std::optional<QString> licenseTitle(const QString& fileName)
{
    const QString base = fileName.mid(2);
    for (const KnownLicense& known : kKnownLicenses) {
        if (base == QString::fromUtf8(known.baseName))
            return Licenses::tr(known.title);
    }
    return std::nullopt;
}

// The file's text up to its first zero byte; what the officer is told in its place when it cannot
// be read.
QString readText(const QString& path)
{
    const FileRead read = readFile(path, filekinds::licence);
    if (read.refused())
        LOG_W << read.told();
    if (read.missing())
        return Licenses::tr("This text cannot be shown: its file is gone.");
    if (!read.ok())
        return Licenses::tr("This text cannot be shown: %1.").arg(read.reason);
    QByteArray data = read.data;
    const int end = data.indexOf('\0');
    if (end >= 0)
        data.truncate(end);
    return QString::fromUtf8(data);
}

}  // namespace

bool Licenses::loadLicenses(const QString& directory)
{
    if (directory.isEmpty() || !QDir(directory).exists())
        return false;
    // Every entry with a known name, whatever stands there: one that cannot be read is listed all
    // the same, and tells why when opened.
    const QFileInfoList files = QDir(directory).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                                              QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        if (const auto title = licenseTitle(file.fileName()))
            m_documents.append({*title, file.absoluteFilePath()});
    }
    emit licensesLoaded();
    return true;
}

QStringList Licenses::getLicensesNames() const
{
    QStringList names;
    for (const Document& document : m_documents)
        names.append(document.title);
    return names;
}

QString Licenses::getLicense(const QString& title) const
{
    for (const Document& document : m_documents) {
        if (document.title == title)
            return readText(document.path);
    }
    return {};
}

QString Licenses::getFirstLicenseText() const
{
    return m_documents.isEmpty() ? tr("An error occurred while loading license") : readText(m_documents.first().path);
}

}  // namespace korvel::ecs::gui
