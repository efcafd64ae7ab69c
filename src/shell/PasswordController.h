#pragma once
// The service password: one file in the host's password directory holding the 32-byte SHA-256
// of the Base64 text of the UTF-8 password. Every call reads or writes the file; nothing is
// remembered between calls.
#include <QByteArray>
#include <QObject>
#include <QString>

#include "core/utils/AtomicWriter.h"

namespace korvel::ecs::gui {

class PasswordController : public QObject
{
    Q_OBJECT
public:
    static const QString kPasswordFile;  // the name every dialog passes
    static const QString kDefaultPassword;  // laid down when a console has no password file

    // The directory is the host's password path, read at every call.
    explicit PasswordController(QObject* parent = nullptr) : QObject(parent) {}
    // A fixed directory, for tools and tests without a core.
    PasswordController(const QString& directory, QObject* parent)
        : QObject(parent), m_directory(directory), m_fixedDirectory(true)
    {
    }

    static QByteArray hashOf(const QString& password);

    AtomicWriter& writer() { return m_writer; }

public slots:
    // 1 when `passValue` is the stored password, 0 when it is not, -1 when there is no
    // readable password file (a refused name, no directory, something other than a file).
    // A missing file in an existing directory is made with the default password first.
    int passwordCheck(const QString& hashFile, const QString& passValue);
    // Replaces the file with the hash of `passValue`; false (the old file intact) on any failure.
    bool passwordChange(const QString& hashFile, const QString& passValue);

private:
    // The file's path, or "" (logged) for a name that is not one plain name or without a directory.
    QString pathFor(const QString& hashFile, const char* operation) const;
    int compareWith(const QString& path, const QString& passValue) const;

    QString m_directory;
    bool m_fixedDirectory = false;
    AtomicWriter m_writer;
};

}  // namespace korvel::ecs::gui
