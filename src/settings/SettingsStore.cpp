#include "settings/SettingsStore.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/FileReader.h"
#include "core/utils/HandOver.h"

// The lines carry the owning object's path when it names one.
#define STORE_LOG(severity)                                                                                            \
    ::korvel::logger::LOG(static_cast<::korvel::logger::LogSeverity>(severity),                                        \
                          m_texts.logPath ? m_texts.logPath : __FILE__, __LINE__, __func__)

namespace korvel::ecs::settings {

namespace {

constexpr const char* kStoreContext = "korvel::ecs::settings::SettingsStore";
// How often a write that failed is tried again.
constexpr int kSaveRetryMs = 30000;
// A message names so many settings; the rest are counted.
constexpr int kNamedInMessage = 4;

QString storeText(const char* text)
{
    return QCoreApplication::translate(kStoreContext, text);
}

QString namedSome(const QStringList& names)
{
    if (names.size() <= kNamedInMessage)
        return names.join(QStringLiteral(", "));
    return storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "%1 and %2 more"))
        .arg(names.mid(0, kNamedInMessage).join(QStringLiteral(", ")))
        .arg(names.size() - kNamedInMessage);
}

bool isEmptyValue(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Null and absent alike: a record's "nothing in force" and a file without the value.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) && isEmptyValue(b);
    return a == b;
}

// The member of `root` that `path` names: maps by name, lists by index; invalid when absent.
QVariant valueAt(const QVariant& root, const QStringList& path)
{
    QVariant at = root;
    for (const QString& name : path) {
        if (at.userType() == QMetaType::QVariantMap) {
            const QVariantMap map = at.toMap();
            const auto it = map.constFind(name);
            if (it == map.constEnd())
                return {};
            at = it.value();
        } else if (at.userType() == QMetaType::QVariantList) {
            bool ok = false;
            const int index = name.toInt(&ok);
            const QVariantList list = at.toList();
            if (!ok || index < 0 || index >= list.size())
                return {};
            at = list[index];
        } else {
            return {};
        }
    }
    return at;
}

// The members of a top-level object that stand whole in `data`, however it ends: a file cut short
// keeps those before the cut. Nothing when it is no object from its start.
QVariantMap readableMembers(const QByteArray& data)
{
    QVariantMap members;
    int at = 0;
    const auto blanks = [&] {
        while (at < data.size() && QChar::fromLatin1(data[at]).isSpace())
            ++at;
    };
    blanks();
    if (at >= data.size() || data[at] != '{')
        return members;
    ++at;
    // Each member: its name, its value up to the comma or brace at the object's own depth.
    while (true) {
        blanks();
        const int start = at;
        int depth = 0;
        bool inText = false;
        int end = -1;
        for (; at < data.size(); ++at) {
            const char c = data[at];
            if (inText) {
                if (c == '\\')
                    ++at;
                else if (c == '"')
                    inText = false;
            } else if (c == '"') {
                inText = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && depth > 0) {
                --depth;
            } else if ((c == ',' || c == '}') && depth == 0) {
                end = at;
                break;
            }
        }
        if (end < 0)
            return members;  // cut inside this member
        const QJsonDocument one = QJsonDocument::fromJson("{" + data.mid(start, end - start) + "}");
        const QJsonObject member = one.object();
        for (auto it = member.begin(); it != member.end(); ++it)
            members.insert(it.key(), it.value().toVariant());
        if (data[end] == '}')
            return members;
        at = end + 1;
    }
}

}  // namespace

// The row of the value at `path` (the key first) and the officer's name for it; null when no
// row names it.
const SettingRule* rowAt(const SettingRules& rules, const QStringList& path, QString* title)
{
    const SettingRule* row = path.isEmpty() ? nullptr : rules.rule(path.first());
    if (!row)
        return nullptr;
    QString heading = row->title(path.first());
    for (const QString& name : path.mid(1)) {
        const SettingRule* parent = row;
        row = parent->member(name);
        if (!row)
            return nullptr;
        heading += QStringLiteral(", ") + (parent->memberNames.contains(name) ? row->title(name) : name);
    }
    if (title)
        *title = heading;
    return row;
}

SettingsStore::SettingsStore(const QString& directory, const QString& fileName, const QString& fallbackPath,
                             const QString& defaultResource, const StoreTexts& texts, const SettingRules* rules)
    : m_texts(texts), m_fileName(fileName), m_resource(defaultResource),
      m_filePath(directory.isEmpty() ? fallbackPath : directory + fileName), m_rules(rules)
{
    m_retry.setInterval(kSaveRetryMs);
    QObject::connect(&m_retry, &QTimer::timeout, [this] { save(); });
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

QString SettingsStore::keepCorruptAside() const
{
    const QString path = filePath();
    const QString aside = keepAside(path);
    if (!aside.isEmpty())
        STORE_LOG(4) << "unreadable settings file kept as " << aside;
    else
        STORE_LOG(4) << "unreadable settings file could not be kept aside: " << path;
    return aside;
}

void SettingsStore::noteReplaced(const QString& reason, const QString& aside)
{
    QMutexLocker lock(&m_mutex);
    m_replacedBecause = reason;
    m_replacedCopy = QFileInfo(aside).fileName();
    m_readAsStored = false;
}

void SettingsStore::readFile(QVariantMap& out)
{
    out.clear();
    noteReplaced({}, {});
    const QString path = filePath();
    const QFileInfo info(path);
    removeStaleTemporaries(info.absolutePath(), info.fileName());
    // What stands where the file belongs but is none (a directory, a pipe, a device, a broken or
    // looping link) or is larger than a settings file ever is, the reader refuses unread and keeps
    // aside; the defaults take its place (every key restored, as for a broken file).
    FileRead read = korvel::ecs::readFile(path, filekinds::settings);
    const bool stood = !read.missing();
    if (read.missing()) {
        {
            korvel::logger::LOG line(static_cast<korvel::logger::LogSeverity>(m_texts.notFoundSeverity),
                                     m_texts.logPath ? m_texts.logPath : __FILE__, __LINE__, __func__);
            line << m_texts.notFound;
            if (m_texts.notFoundNamesPaths)
                line << m_resource << " to:" << path;
        }
        // The defaults read once: written as the operator's file and taken as what it holds.
        const FileRead defaults = korvel::ecs::readFile(m_resource, filekinds::builtIn);
        const AtomicWriter::Result copied =
            defaults.ok() ? m_writer.write(path, defaults.data)
                          : AtomicWriter::Result{false, AtomicWriter::Step::Open, defaults.told()};
        if (!copied) {
            // A full or read-only disk: the object runs on its defaults, held in memory only.
            STORE_LOG(4) << m_texts.copyFailed;
            STORE_LOG(3) << path << ": " << copied.error;
            return;
        }
        STORE_LOG(m_texts.createdSeverity) << m_texts.created;
        read = defaults;
    }
    if (read.refused()) {
        if (!read.keptAs.isEmpty())
            STORE_LOG(4) << "unreadable settings file kept as " << read.keptAs;
        else
            STORE_LOG(4) << "unreadable settings file could not be kept aside: " << path;
        STORE_LOG(3) << read.told();
        noteReplaced(read.reason, read.keptAs);
        return;
    }
    if (!read.ok()) {
        STORE_LOG(4) << m_texts.openLoadFailed;
        STORE_LOG(3) << path << ": " << read.reason;
        noteReplaced(read.reason, keepCorruptAside());
        return;
    }
    bool bad = false;
    out = parseObject(read.data, &bad);
    if (bad && !read.data.isEmpty())
        noteReplaced(storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore",
                                                 "it holds no settings this console can read")),
                     keepCorruptAside());
    else if (bad)
        noteReplaced(storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "it is empty")), {});
    else if (stood) {
        QMutexLocker lock(&m_mutex);
        m_readAsStored = true;
    }
}

std::optional<QVariantMap> SettingsStore::readDefaults() const
{
    const FileRead read = korvel::ecs::readFile(m_resource, filekinds::builtIn);
    if (!read.ok()) {
        STORE_LOG(4) << m_texts.defaultOpenFailed;
        return std::nullopt;
    }
    return parseObject(read.data, nullptr);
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
    QList<Refusal> refused;
    QList<Refusal> missingKeys;  // nothing of the file to keep aside for these
    bool readAsStored = false;
    {
        QMutexLocker lock(&m_mutex);
        std::swap(readAsStored, m_readAsStored);
        m_keyNames.clear();
        for (int k = 0; k < length; ++k)
            m_keyNames << keyName(keys, k);
    }
    // The keys its writer knew; a file written before the record existed may have held any.
    const QVariant known = file.value(QString::fromLatin1(kKeysMember));
    const QVariantList knownList = known.toList();
    const bool recordsKeys = known.userType() == QMetaType::QVariantList &&
                             std::all_of(knownList.begin(), knownList.end(),
                                         [](const QVariant& name) { return name.userType() == QMetaType::QString; });
    const QStringList knownKeys = recordsKeys ? known.toStringList() : QStringList();
    // The value a key takes from the file, refused members put right; reported as the file's.
    const auto take = [&](int k, const QString& name, const QVariant& value) {
        {
            QMutexLocker lock(&m_mutex);
            // What a file says counts as changed even when memory already agrees.
            noteChangeLocked(name);
            const auto held = m_values.constFind(name);
            if (mode == LoadMode::Announce && held != m_values.constEnd() && held.value() == value)
                return;
            m_values.insert(name, value);
        }
        if (mode == LoadMode::Announce && report)
            report(k, value);
    };
    for (int k = 0; k < length; ++k) {
        const QString name = keyName(keys, k);
        const SettingRule* rule = m_rules ? m_rules->rule(k) : nullptr;
        const bool checked = rule && rule->kind != SettingRule::Kind::Any;
        const auto it = file.constFind(name);
        // A stored null is a value like any other where the key's type is known, unless the
        // row takes it for "nothing written yet".
        const bool missing = it == file.constEnd() || (it.value().isNull() && (!checked || rule->nullable));
        // The file held a value for it when written: gone now, the officer's value is lost. A key
        // its writer did not know yet, or had nothing for, was never his.
        const bool held = !recordsKeys || knownKeys.contains(name);
        // A null the writer left stands for nothing written yet: only a key gone from the file is lost.
        const bool lost = it == file.constEnd() && readAsStored && recordsKeys && held && m_rules &&
                          m_rules->loss(k) != Loss::Harmless;
        if (missing && skip && skip(k) && !lost)
            continue;
        if (missing) {
            STORE_LOG(0) << "setting is null or not existing: " << name;
            if (!defaults)
                defaults = readDefaults();
            QVariant now;
            if (defaults && defaults->contains(name)) {
                now = defaults->value(name);
                // Gone from a file that stood: the officer's value is lost, and its default is
                // told at every start until set or confirmed, as a refused value is.
                if (readAsStored && !held)
                    STORE_LOG(2) << m_fileName << ": " << name << " is new, its default in force";
                if (readAsStored && held && rule && m_rules->loss(k) != Loss::Harmless) {
                    Refusal r;
                    r.key = name;
                    r.path = QStringList{name};
                    r.title = rule->title(name);
                    r.reason = storeText(
                        QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "it is missing from the file"));
                    r.inForce = isEmptyValue(now) ? QVariant() : now;
                    r.used = r.inForce.isValid() ? rule->describe(now) : QString();
                    STORE_LOG(3) << m_fileName << ": " << name << " missing, "
                                 << (r.used.isEmpty() ? QStringLiteral("its empty default") : r.used) << " used";
                    missingKeys.append(r);
                }
                QMutexLocker lock(&m_mutex);
                m_values.insert(name, now);
                noteChangeLocked(name);
                m_unsaved.insert(name);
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
        if (checked) {
            if (const QString why = rule->refusal(it.value()); !why.isEmpty()) {
                // The last sound value stays (a reload); else the default comes in.
                QVariant used;
                {
                    QMutexLocker lock(&m_mutex);
                    const auto held = m_values.constFind(name);
                    if (held != m_values.constEnd() && rule->sound(held.value()))
                        used = held.value();
                }
                if (!used.isValid()) {
                    if (!defaults)
                        defaults = readDefaults();
                    const QVariant fallback = defaults ? defaults->value(name) : QVariant();
                    if (defaults && defaults->contains(name) && rule->sound(fallback))
                        used = fallback;
                }
                Refusal r;
                r.key = name;
                r.path = QStringList{name};
                r.title = rule->title(name);
                r.stored = rule->describe(it.value());
                r.reason = why;
                r.used = used.isValid() ? rule->describe(used) : QString();
                r.inForce = used;
                refused.append(r);
                if (!used.isValid())
                    continue;
                bool changed = false;
                {
                    QMutexLocker lock(&m_mutex);
                    noteChangeLocked(name);
                    m_unsaved.insert(name);
                    const auto held = m_values.constFind(name);
                    changed = held == m_values.constEnd() || held.value() != used;
                    m_values.insert(name, used);
                }
                if (mode == LoadMode::Announce && report && changed)
                    report(k, used);
                continue;
            }
            // Its members: each refused one is put right and told, as a key is.
            QList<SettingRule::Finding> found;
            const QVariant mended = rule->mended(it.value(), {name}, rule->title(name), found);
            if (mended != it.value()) {
                for (const SettingRule::Finding& f : found) {
                    Refusal r;
                    r.key = name;
                    r.path = f.path;
                    r.title = f.title;
                    r.stored = f.stored;
                    r.reason = f.reason;
                    const SettingRule* row = rowAt(*m_rules, f.path, nullptr);
                    r.used = f.used.isValid() && row ? row->describe(f.used) : QString();
                    r.inForce = f.used;
                    refused.append(r);
                }
                {
                    QMutexLocker lock(&m_mutex);
                    m_unsaved.insert(name);
                    // A member that is no value of ours, left out: the file wants writing too.
                    m_droppedAtLoad = true;
                }
                take(k, name, mended);
                continue;
            }
        }
        take(k, name, it.value());
    }
    if (!m_rules)
        return;
    const QList<Refusal> unread = replacedByDefaults(keys, length);
    QList<Refusal> earlier;
    const bool recordChanged = !earlierRefusals(file, earlier);
    settleRefusals(refused, earlier, recordChanged, unread + missingKeys);
}

QList<SettingsStore::Refusal> SettingsStore::replacedByDefaults(const QMetaEnum& keys, int length)
{
    QList<Refusal> unread;
    QString because;
    QString copy;
    {
        QMutexLocker lock(&m_mutex);
        std::swap(because, m_replacedBecause);
        std::swap(copy, m_replacedCopy);
    }
    if (because.isEmpty())
        return unread;
    // Told at every start until the officer sets each on its page or confirms it there, as a
    // refused value is: the file's own values are lost.
    for (int k = 0; k < length; ++k) {
        const SettingRule* rule = m_rules->rule(k);
        if (!rule || m_rules->loss(k) == Loss::Harmless)
            continue;
        const QString name = keyName(keys, k);
        Refusal r;
        r.key = name;
        r.path = QStringList{name};
        r.title = rule->title(name);
        r.reason = because;
        r.inForce = value(name);
        r.used = isEmptyValue(r.inForce) ? QString() : rule->describe(r.inForce);
        if (isEmptyValue(r.inForce))
            r.inForce = QVariant();
        r.copy = copy;
        r.unread = true;
        unread.append(r);
    }
    STORE_LOG(3) << m_fileName << " replaced by its defaults (" << because << "): " << unread.size()
                 << " setting(s) told until set or confirmed on their page";
    return unread;
}

bool SettingsStore::earlierRefusals(const QVariantMap& file, QList<Refusal>& out) const
{
    const auto it = file.constFind(QString::fromLatin1(kRefusedMember));
    if (it == file.constEnd())
        return true;
    if (it.value().userType() != QMetaType::QVariantList)
        return false;
    const SettingRule& record = refusedRecordRule();
    const SettingRule& entryRule = record.each.front();
    bool whole = true;
    // A record written by hand may hold anything: an entry is looked at only where it names a
    // setting, and only the first for each place, so that a long record costs a start nothing.
    QSet<QString> seen;
    const QVariantList items = it.value().toList();
    for (const QVariant& item : items) {
        const QStringList place = item.toMap().value(QStringLiteral("path")).toStringList();
        const QString placeKey = place.join(QChar(0x1f));
        QString title;
        const SettingRule* row = place.isEmpty() ? nullptr : rowAt(*m_rules, place, &title);
        if (!row || seen.contains(placeKey)) {
            whole = false;
            continue;
        }
        seen.insert(placeKey);
        QList<SettingRule::Finding> bad;
        const QVariant sound = entryRule.refusal(item).isEmpty() ? entryRule.mended(item, {}, {}, bad) : QVariant();
        whole = whole && sound.isValid() && sound == item;
        const QVariantMap entry = sound.toMap();
        const QStringList path = entry.value(QStringLiteral("path")).toStringList();
        const QVariant inForce = entry.value(QStringLiteral("used"));
        // Set since, by hand or by a writer that knows nothing of the record: no longer in
        // question. So is an entry that names no setting, or one that is no longer refused.
        if (path != place || !sameValue(valueAt(file.value(path.first()), path.mid(1)), inForce)) {
            whole = false;
            continue;
        }
        Refusal r;
        r.key = path.first();
        r.path = path;
        r.title = title;
        r.stored = entry.value(QStringLiteral("stored")).toString();
        r.reason = entry.value(QStringLiteral("reason")).toString();
        r.inForce = isEmptyValue(inForce) ? QVariant() : inForce;
        r.used = r.inForce.isValid() ? row->describe(r.inForce) : QString();
        r.copy = entry.value(QStringLiteral("copy")).toString();
        r.earlier = true;
        r.unread = entry.value(QStringLiteral("unread")).toBool();
        out.append(r);
    }
    return whole;
}

QVariantList SettingsStore::refusalRecord() const
{
    QVariantList record;
    QMutexLocker lock(&m_mutex);
    for (const Refusal& r : m_refused) {
        QVariantMap entry{{QStringLiteral("path"), r.path},
                          {QStringLiteral("stored"), r.stored},
                          {QStringLiteral("reason"), r.reason},
                          {QStringLiteral("used"), r.inForce.isValid() ? r.inForce : QVariant::fromValue(nullptr)}};
        if (!r.copy.isEmpty())
            entry.insert(QStringLiteral("copy"), r.copy);
        if (r.unread)
            entry.insert(QStringLiteral("unread"), true);
        record << entry;
    }
    return record;
}

void SettingsStore::settleRefusals(QList<Refusal> refused, QList<Refusal> earlier, bool recordChanged,
                                   QList<Refusal> defaulted)
{
    QString copy;
    if (!refused.isEmpty()) {
        // The file as it was, for whoever looks into it; the load's save writes the sound values.
        const QString path = filePath();
        QString error;
        copy = copyAside(m_writer, path, QStringLiteral("refused"), filekinds::settings, &error);
        for (Refusal& r : refused) {
            STORE_LOG(3) << m_fileName << ": " << r.path.join(QLatin1Char('/')) << " " << r.stored << " refused ("
                         << r.reason << "), "
                         << (r.used.isEmpty() ? QStringLiteral("nothing sound to use") : r.used + " used");
            r.copy = QFileInfo(copy).fileName();
        }
        if (!copy.isEmpty())
            STORE_LOG(3) << m_fileName << " with the refused values kept as " << copy;
        else
            STORE_LOG(4) << m_fileName << " with the refused values could not be kept aside: " << error;
    }
    // A value refused again now is told as it reads now.
    QList<Refusal> standing;
    const QList<Refusal> now = refused + defaulted;
    for (const Refusal& r : earlier) {
        const bool again = std::any_of(now.begin(), now.end(), [&r](const Refusal& n) { return n.path == r.path; });
        if (again)
            recordChanged = true;
        else
            standing.append(r);
    }
    if (!standing.isEmpty())
        STORE_LOG(2) << m_fileName << ": " << standing.size()
                     << " refused value(s) of an earlier start still in force until set on their page";
    {
        QMutexLocker lock(&m_mutex);
        m_refused = standing + refused + defaulted;
        m_refusedCopy = copy;
        m_refusedAtLoad = !refused.isEmpty() || !defaulted.isEmpty() || recordChanged || m_droppedAtLoad;
        m_droppedAtLoad = false;
    }
    showRefusals();
}

void SettingsStore::showRefusals()
{
    QList<Refusal> refused;
    {
        QMutexLocker lock(&m_mutex);
        refused = m_refused;
    }
    IMessageSink* messages = lookup::messages();
    if (!messages)
        return;
    if (refused.isEmpty()) {
        messages->removePermanentMessage(refusedMessageKey());
        return;
    }
    QStringList lines;
    QStringList defaults;
    QStringList missing;
    QStringList elsewhere;  // no page shows them: told until set again or seen
    QString elsewhereBecause;
    int moreRefused = 0;
    int moreDefaults = 0;
    int moreMissing = 0;
    int moreElsewhere = 0;
    bool copied = false;
    bool unreadCopied = false;
    QString unreadBecause;
    bool answered = false;  // a setting no page shows stands: the officer's answer settles it
    for (const Refusal& r : refused) {
        const Loss loss = m_rules->loss(r.key);
        if (loss == Loss::Recovered)
            continue;  // its owner tells what it cannot take up again
        answered = answered || loss != Loss::Page;
        if (loss != Loss::Page && r.stored.isEmpty()) {
            // Lost with the file or gone from it: nothing stored to quote.
            unreadCopied = unreadCopied || (r.unread && !r.copy.isEmpty());
            elsewhereBecause = r.reason;
            if (elsewhere.size() == kNamedInMessage)
                ++moreElsewhere;
            else
                elsewhere << (r.used.isEmpty() ? r.title : r.title + QLatin1Char(' ') + r.used);
            continue;
        }
        if (r.unread) {
            unreadCopied = unreadCopied || !r.copy.isEmpty();
            unreadBecause = r.reason;
            if (defaults.size() == kNamedInMessage)
                ++moreDefaults;
            else
                defaults << (r.used.isEmpty() ? r.title : r.title + QLatin1Char(' ') + r.used);
            continue;
        }
        if (r.stored.isEmpty()) {
            // Nothing stored to quote: the key was missing.
            if (missing.size() == kNamedInMessage)
                ++moreMissing;
            else
                missing << (r.used.isEmpty() ? r.title : r.title + QLatin1Char(' ') + r.used);
            continue;
        }
        copied = copied || !r.copy.isEmpty();
        if (lines.size() == kNamedInMessage) {
            ++moreRefused;
            continue;
        }
        lines << (r.used.isEmpty()
                      ? storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "%1 %2 refused: %3"))
                            .arg(r.title, r.stored, r.reason)
                      : storeText(
                            QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "%1 %2 refused: %3; %4 in force"))
                            .arg(r.title, r.stored, r.reason, r.used));
    }
    if (moreRefused > 0)
        lines
            << storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "%1 more refused")).arg(moreRefused);
    if (moreDefaults > 0)
        defaults << storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "%1 more")).arg(moreDefaults);
    if (moreMissing > 0)
        missing << storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "%1 more")).arg(moreMissing);
    if (moreElsewhere > 0)
        elsewhere << storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "%1 more")).arg(moreElsewhere);
    // The copy's name is one word too wide for the message list: the log names it.
    const QString keptBeside =
        QLatin1Char(' ') + storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore",
                                                       "The file as it was is kept beside it; the log names it."));
    // Told at every start until the officer sets each on its page.
    QStringList parts;
    if (!lines.isEmpty())
        parts << storeText(
                     QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore",
                                       "Stored settings refused (%1): %2. Each holds until it is set on its page."))
                         .arg(m_fileName, lines.join(QStringLiteral("; "))) +
                     (copied ? keptBeside : QString());
    if (!defaults.isEmpty())
        parts << storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore",
                                             "Settings file %1 could not be read (%2): its settings are the defaults "
                                             "until each is set or confirmed on its page: %3."))
                         .arg(m_fileName, unreadBecause, defaults.join(QStringLiteral("; "))) +
                     (unreadCopied ? keptBeside : QString());
    if (!missing.isEmpty())
        parts << storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore",
                                             "Settings missing from %1: their defaults are in force until each is "
                                             "set or confirmed on its page: %2."))
                     .arg(m_fileName, missing.join(QStringLiteral("; ")));
    if (!elsewhere.isEmpty())
        parts << storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore",
                                             "Settings of %1 that no settings page shows were lost (%2): %3 in "
                                             "force. Each is told until set again where it is set, or seen here."))
                         .arg(m_fileName, elsewhereBecause, elsewhere.join(QStringLiteral("; "))) +
                     (unreadCopied && defaults.isEmpty() ? keptBeside : QString());
    if (parts.isEmpty()) {
        messages->removePermanentMessage(refusedMessageKey());
        return;
    }
    const QString text = parts.join(QLatin1Char(' '));
    if (!answered) {
        messages->addPermanentMessage(refusedMessageKey(), text);
        return;
    }
    // No page to confirm them on: the officer's answer settles them.
    messages->addQuestion(refusedMessageKey(), text,
                          {storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "Seen"))}, &m_retry,
                          [this](int) { settleSeen(); });
}

void SettingsStore::settleSeen()
{
    bool was = false;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_refused.begin(); it != m_refused.end();) {
            const Loss loss = m_rules->loss(it->key);
            if (loss != Loss::Page && loss != Loss::Recovered) {
                m_unsaved.insert(it->key);
                it = m_refused.erase(it);
                was = true;
            } else {
                ++it;
            }
        }
    }
    showRefusals();
    if (was)
        save();
}

std::optional<SettingsStore::Refusal> SettingsStore::standingLoss(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    for (const Refusal& r : m_refused)
        if (r.path == QStringList{key})
            return r;
    return std::nullopt;
}

QVariant SettingsStore::readBack(const Refusal& loss) const
{
    if (loss.copy.isEmpty() || !m_rules)
        return {};
    // The copy lies beside the file, under a name the store gave it. Only a regular file within a
    // settings file's bound is read: what the reader would refuse is already kept aside.
    const QFileInfo entry(QFileInfo(filePath()).absoluteDir().filePath(QFileInfo(loss.copy).fileName()));
    if (!entry.isFile() || entry.isSymLink() || entry.size() > filekinds::settings.limit)
        return {};
    const FileRead read = korvel::ecs::readFile(entry.filePath(), filekinds::settings);
    if (!read.ok())
        return {};
    const QVariant value = readableMembers(read.data).value(loss.key);
    const SettingRule* rule = m_rules->rule(loss.key);
    if (!value.isValid() || value.isNull() || !rule || !rule->refusal(value).isEmpty() || !rule->sound(value))
        return {};
    return value;
}

QList<SettingsStore::Refusal> SettingsStore::refusals() const
{
    QMutexLocker lock(&m_mutex);
    return m_refused;
}

QString SettingsStore::refusedCopy() const
{
    QMutexLocker lock(&m_mutex);
    return m_refusedCopy;
}

bool SettingsStore::needsSave() const
{
    QMutexLocker lock(&m_mutex);
    return !m_restored.isEmpty() || m_refusedAtLoad;
}

QVariantMap SettingsStore::limits(int key) const
{
    const SettingRule* rule = m_rules ? m_rules->rule(key) : nullptr;
    return rule ? rule->toQml() : QVariantMap();
}

bool SettingsStore::save()
{
    const QString path = filePath();
    QVariantMap content;
    if (isHeld()) {
        // The file as it stands is the base, for keys never loaded into memory.
        if (const FileRead current = korvel::ecs::readFile(path, filekinds::settings); current.ok())
            content = parseObject(current.data, nullptr);
    }
    QSet<QString> writing;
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
        writing = m_unsaved;
    }
    {
        // The keys written with a value, for the next load to tell one lost from one never held.
        QStringList held;
        QMutexLocker lock(&m_mutex);
        for (const QString& key : qAsConst(m_keyNames))
            if (!isEmptyValue(content.value(key)))
                held << key;
        if (!m_keyNames.isEmpty())
            content.insert(QString::fromLatin1(kKeysMember), held);
    }
    // What is still in force in place of a refused value, for the next start to tell.
    const QString member = QString::fromLatin1(kRefusedMember);
    if (const QVariantList record = refusalRecord(); !record.isEmpty())
        content.insert(member, record);
    else
        content.remove(member);
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(content)).toJson(QJsonDocument::Indented);
    const AtomicWriter::Result written = m_writer.write(path, text);
    if (!written) {
        noteSaveFailed(written);
        return false;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_unsaved.subtract(writing);
    }
    noteSaved();
    if (m_texts.saved)
        STORE_LOG(0) << m_texts.saved;
    return true;
}

QString SettingsStore::titlesOf(const QStringList& keys) const
{
    QStringList titles;
    for (const QString& key : keys) {
        const SettingRule* rule = m_rules ? m_rules->rule(key) : nullptr;
        titles << (rule ? rule->title(key) : key);
    }
    return namedSome(titles);
}

void SettingsStore::noteSaveFailed(const AtomicWriter::Result& written)
{
    bool first = false;
    QStringList keys;
    int tries = 0;
    {
        QMutexLocker lock(&m_mutex);
        first = !m_saveFailing;
        m_saveFailing = true;
        tries = ++m_failedSaves;
        keys = m_unsaved.values();
    }
    keys.sort();
    const QString path = filePath();
    if (first) {
        STORE_LOG(4) << (written.step == AtomicWriter::Step::Open ? m_texts.openSaveFailed : m_texts.saveFailed);
        STORE_LOG(3) << path << ": " << written.error;
        STORE_LOG(3) << m_fileName << " not written; the settings stay in memory and it is tried again";
    } else {
        STORE_LOG(0) << m_fileName << " still not written (try " << tries << "): " << written.error;
    }
    if (IMessageSink* messages = lookup::messages()) {
        const QString which = keys.isEmpty()
                                  ? storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore", "its settings"))
                                  : titlesOf(keys);
        messages->addPermanentMessage(
            notStoredMessageKey(),
            storeText(QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingsStore",
                                        "Settings not stored (%1): %2. They hold until the console stops unless "
                                        "they can be written; tried again every %3 s."))
                .arg(m_fileName, which)
                .arg(m_retry.interval() / 1000));
    }
    // Started on the timer's own thread.
    if (QThread::currentThread() == m_retry.thread())
        m_retry.start();
    else
        postTo(&m_retry, [this] { m_retry.start(); });
}

void SettingsStore::noteSaved()
{
    int tries = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_saveFailing)
            return;
        m_saveFailing = false;
        tries = m_failedSaves;
        m_failedSaves = 0;
    }
    if (QThread::currentThread() == m_retry.thread())
        m_retry.stop();
    else
        postTo(&m_retry, [this] { m_retry.stop(); });
    STORE_LOG(2) << m_fileName << " written after " << tries << " failed tries: the settings kept in memory are stored";
    if (IMessageSink* messages = lookup::messages())
        messages->removePermanentMessage(notStoredMessageKey());
}

bool SettingsStore::saveFailing() const
{
    QMutexLocker lock(&m_mutex);
    return m_saveFailing;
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
    QVariant before;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(key);
        if (it != m_values.constEnd() && it.value() == value) {
            lock.unlock();
            // The same value again still settles a refusal of the key itself.
            return settle({key}, [](const Refusal& r) { return r.path.size() > 1; });
        }
        before = it != m_values.constEnd() ? it.value() : QVariant();
        m_values.insert(key, value);
        noteChangeLocked(key);
        m_unsaved.insert(key);
    }
    settled(key, before, value);
    return true;
}

QVariant SettingsStore::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    QVariant before;
    {
        QMutexLocker lock(&m_mutex);
        before = m_values.value(key);
        m_values.insert(key, value);
        noteChangeLocked(key);
        m_unsaved.insert(key);
    }
    settled(key, before, value);
}

bool SettingsStore::settled(const QString& key, const QVariant& before, const QVariant& now)
{
    // The key set is no longer in question; of a member below it, only where the value changed
    // (another echo sounder's offsets were not set with this one's).
    return settle({key}, [&](const Refusal& r) {
        const QStringList below = r.path.mid(1);
        return !below.isEmpty() && sameValue(valueAt(before, below), valueAt(now, below));
    });
}

bool SettingsStore::confirm(const QStringList& path)
{
    return settle(path);
}

bool SettingsStore::settle(const QStringList& path, const std::function<bool(const Refusal&)>& stands)
{
    bool was = false;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_refused.begin(); it != m_refused.end();) {
            const bool below = it->path.mid(0, path.size()) == path;
            if (below && !(stands && stands(*it))) {
                it = m_refused.erase(it);
                was = true;
            } else {
                ++it;
            }
        }
        if (was && !path.isEmpty())
            m_unsaved.insert(path.first());
    }
    if (was)
        showRefusals();
    return was;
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
