#include "shell/PasswordController.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "core/Log.h"
#include "core/Lookup.h"
#include "settings/Settings.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

namespace {

constexpr int kPasswordHashSize = 32;  // SHA-256

}  // namespace

const QString PasswordController::kPasswordFile = QStringLiteral(".zomjjusxQkvk");
const QString PasswordController::kDefaultPassword = QStringLiteral("Tirmel=3");

QByteArray PasswordController::hashOf(const QString& password)
{
    return QCryptographicHash::hash(password.toUtf8().toBase64(), QCryptographicHash::Sha256);
}

QString PasswordController::pathFor(const QString& hashFile, const char* operation) const
{
    // The name comes from QML: it must stay one name inside the password directory.
    if (hashFile.isEmpty() || hashFile.contains(QLatin1Char('/')) || hashFile.contains(QLatin1String(".."))) {
        LOG_E << operation << " refused password file name: \"" << hashFile << "\"";
        return {};
    }
    QString directory = m_directory;
    if (!m_fixedDirectory) {
        settings::Settings* settings = lookup::settings("settings is nullptr");
        if (!settings)
            return {};
        directory = QString::fromStdString(settings->getAppPaths().passwordsDir);
    }
    // A missing directory is never made here: the lock stays shut rather than open somewhere else.
    if (directory.isEmpty() || !QFileInfo(directory).isDir()) {
        LOG_E << operation << " no password directory: \"" << directory << "\"";
        return {};
    }
    return directory + QLatin1Char('/') + hashFile;
}

int PasswordController::compareWith(const QString& path, const QString& passValue) const
{
    // Never moved, whatever it is: the lock stays shut rather than open.
    const FileRead read = readFile(path, filekinds::passwordHash);
    if (read.refused()) {
        LOG_E << "passwordCheck: not a regular file of a hash's size, left alone: " << read.told();
        return -1;
    }
    if (!read.ok()) {
        LOG_E << "passwordCheck: cannot read " << path << ": " << read.reason;
        return -1;
    }
    const QByteArray& stored = read.data;
    const QByteArray given = hashOf(passValue);
    if (stored.size() != given.size())
        return 0;
    // Every byte is looked at, whatever differs first.
    char difference = 0;
    for (int i = 0; i < given.size(); ++i)
        difference = static_cast<char>(difference | (stored.at(i) ^ given.at(i)));
    return difference == 0 ? 1 : 0;
}

int PasswordController::passwordCheck(const QString& hashFile, const QString& passValue)
{
    const QString path = pathFor(hashFile, "passwordCheck");
    if (path.isEmpty())
        return -1;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        // A console without a password file gets the documented default, once.
        if (!passwordChange(hashFile, kDefaultPassword))
            return -1;
        LOG_W << "passwordCheck: no password file, the default password was laid down: " << path;
    }
    return compareWith(path, passValue);
}

bool PasswordController::passwordChange(const QString& hashFile, const QString& passValue)
{
    const QString path = pathFor(hashFile, "passwordChange");
    if (path.isEmpty())
        return false;
    const AtomicWriter::Result written = m_writer.write(path, hashOf(passValue));
    if (!written) {
        LOG_E << "passwordChange: cannot write " << path << ": " << written.error;
        return false;
    }
    return true;
}

}  // namespace korvel::ecs::gui
