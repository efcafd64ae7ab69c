#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include "core/Log.h"

// The lines carry the owning object's path when it names one.
#define STORE_LOG(severity)                                                                                            \
    ::korvel::logger::LOG(static_cast<::korvel::logger::LogSeverity>(severity),                                        \
                          m_texts.logPath ? m_texts.logPath : __FILE__, __LINE__, __func__)

namespace korvel::ecs::settings {

SettingsStore::SettingsStore(const QString& directory, const QString& fileName, const QString& fallbackPath,
                             const QString& defaultResource, const StoreTexts& texts)
    : m_texts(texts), m_fileName(fileName), m_resource(defaultResource),
      m_filePath(directory.isEmpty() ? fallbackPath : directory + fileName)
{
}

QString SettingsStore::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_filePath;
}

bool SettingsStore::setConfigDirPath(const QString& directory)
{
    if (!QFileInfo(directory).isDir()) {
        STORE_LOG(4) << "no such settings dir: " << directory;
        return false;
    }
    const QString path = directory + "/" + m_fileName;
    {
        QMutexLocker lock(&m_mutex);
        m_filePath = path;
    }
    STORE_LOG(1) << m_texts.dirPathLine << path;
    return true;
}

QVariantMap SettingsStore::parseObject(const QByteArray& data, bool* bad)
{
    QByteArray text = data;
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    const bool ok = error.error == QJsonParseError::NoError && doc.isObject();
    if (bad)
        *bad = !ok;
    return ok ? doc.object().toVariantMap() : QVariantMap();
}

void SettingsStore::keepCorruptAside() const
{
    const QString path = filePath();
    const QString aside = keepAside(path);
    if (!aside.isEmpty())
        STORE_LOG(4) << "unreadable settings file kept as " << aside;
    else
        STORE_LOG(4) << "unreadable settings file could not be kept aside: " << path;
}

void SettingsStore::readFile(QVariantMap& out)
{
    out.clear();
    const QString path = filePath();
    const QFileInfo info(path);
    removeStaleTemporaries(info.absolutePath(), info.fileName());
    // What stands where the file belongs but is none (a directory, a broken or looping link)
    // is kept aside, and the defaults take its place (every key restored, as for a broken file).
    if ((info.exists() && !info.isFile()) || (info.isSymLink() && !info.exists())) {
        keepCorruptAside();
        return;
    }
    if (!QFileInfo::exists(path)) {
        {
            korvel::logger::LOG line(static_cast<korvel::logger::LogSeverity>(m_texts.notFoundSeverity),
                                     m_texts.logPath ? m_texts.logPath : __FILE__, __LINE__, __func__);
            line << m_texts.notFound;
            if (m_texts.notFoundNamesPaths)
                line << m_resource << " to:" << path;
        }
        if (const AtomicWriter::Result copied = m_writer.copy(m_resource, path); !copied) {
            // A full or read-only disk: the object runs on its defaults, held in memory only.
            STORE_LOG(4) << m_texts.copyFailed;
            STORE_LOG(3) << path << ": " << copied.error;
            return;
        }
        // Resources are read-only; the copy is the operator's file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
        STORE_LOG(m_texts.createdSeverity) << m_texts.created;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        STORE_LOG(4) << m_texts.openLoadFailed;
        STORE_LOG(3) << path << ": " << file.errorString();
        keepCorruptAside();
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    bool bad = false;
    out = parseObject(data, &bad);
    if (bad && !data.isEmpty())
        keepCorruptAside();
}

std::optional<QVariantMap> SettingsStore::readDefaults() const
{
    QFile file(m_resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        STORE_LOG(4) << m_texts.defaultOpenFailed;
        return std::nullopt;
    }
    return parseObject(file.readAll(), nullptr);
}

bool SettingsStore::readDefault(const QString& key, QVariant& out) const
{
    const std::optional<QVariantMap> defaults = readDefaults();
    if (!defaults || !defaults->contains(key))
        return false;
    out = defaults->value(key);
    return true;
}

void SettingsStore::loadKeys(const QMetaEnum& keys, int length, const QVariantMap& file, LoadMode mode,
                             const Report& report, const Skip& skip)
{
    // Read at the first missing key, once; tried again at the next while unreadable.
    std::optional<QVariantMap> defaults;
    for (int k = 0; k < length; ++k) {
        const QString name = keyName(keys, k);
        const auto it = file.constFind(name);
        const bool missing = it == file.constEnd() || it.value().isNull();
        if (missing && skip && skip(k))
            continue;
        if (missing) {
            STORE_LOG(0) << "setting is null or not existing: " << name;
            if (!defaults)
                defaults = readDefaults();
            QVariant now;
            if (defaults && defaults->contains(name)) {
                now = defaults->value(name);
                QMutexLocker lock(&m_mutex);
                m_values.insert(name, now);
                noteChangeLocked(name);
                m_restored.append(name);
            } else {
                STORE_LOG(4) << "default setting error: " << name;
                if (mode == LoadMode::StoreOnly)
                    continue;
                QMutexLocker lock(&m_mutex);
                now = m_values[name];
            }
            if (mode == LoadMode::Announce && report)
                report(k, now);
            continue;
        }
        {
            QMutexLocker lock(&m_mutex);
            // What a file says counts as changed even when memory already agrees.
            noteChangeLocked(name);
            const auto held = m_values.constFind(name);
            if (mode == LoadMode::Announce && held != m_values.constEnd() && held.value() == it.value())
                continue;
            m_values.insert(name, it.value());
        }
        if (mode == LoadMode::Announce && report)
            report(k, it.value());
    }
}

bool SettingsStore::save()
{
    const QString path = filePath();
    QVariantMap content;
    if (isHeld()) {
        // The file as it stands is the base, for keys never loaded into memory.
        QFile current(path);
        if (current.open(QIODevice::ReadOnly | QIODevice::Text))
            content = parseObject(current.readAll(), nullptr);
    }
    {
        QMutexLocker lock(&m_mutex);
        if (m_held) {
            for (auto it = m_heldValues.cbegin(); it != m_heldValues.cend(); ++it)
                content.insert(it.key(), it.value());
            for (const QString& key : qAsConst(m_changedWhileHeld))
                content.insert(key, m_values.value(key));
        } else {
            content = m_values;
        }
    }
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(content)).toJson(QJsonDocument::Indented);
    const AtomicWriter::Result written = m_writer.write(path, text);
    if (!written) {
        STORE_LOG(4) << (written.step == AtomicWriter::Step::Open ? m_texts.openSaveFailed : m_texts.saveFailed);
        STORE_LOG(3) << path << ": " << written.error;
        return false;
    }
    if (m_texts.saved)
        STORE_LOG(0) << m_texts.saved;
    return true;
}

QVariant SettingsStore::value(const QString& key, bool insert)
{
    QMutexLocker lock(&m_mutex);
    if (insert)
        return m_values[key];
    return m_values.value(key);
}

bool SettingsStore::setIfDifferent(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it != m_values.constEnd() && it.value() == value)
        return false;
    m_values.insert(key, value);
    noteChangeLocked(key);
    return true;
}

QVariant SettingsStore::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
    noteChangeLocked(key);
}

void SettingsStore::noteChangeLocked(const QString& key)
{
    if (m_recording)
        m_changedWhileHeld.insert(key);
}

void SettingsStore::hold()
{
    QMutexLocker lock(&m_mutex);
    if (!m_held) {
        m_held = true;
        m_heldValues = m_values;
    } else {
        // Held again (the standard state re-applied): what was changed meanwhile is the
        // operator's and stays, whatever the next steps put in memory.
        for (const QString& key : qAsConst(m_changedWhileHeld))
            m_heldValues.insert(key, m_values.value(key));
    }
    m_changedWhileHeld.clear();
    m_recording = false;
}

void SettingsStore::record()
{
    QMutexLocker lock(&m_mutex);
    m_recording = m_held;
}

void SettingsStore::release()
{
    QMutexLocker lock(&m_mutex);
    m_held = false;
    m_recording = false;
    m_heldValues.clear();
    m_changedWhileHeld.clear();
}

bool SettingsStore::isHeld() const
{
    QMutexLocker lock(&m_mutex);
    return m_held;
}

QVariantMap SettingsStore::values() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

QStringList SettingsStore::restored() const
{
    QMutexLocker lock(&m_mutex);
    return m_restored;
}

bool SettingsStore::hasRestored() const
{
    QMutexLocker lock(&m_mutex);
    return !m_restored.isEmpty();
}

}  // namespace korvel::ecs::settings
