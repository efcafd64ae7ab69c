#pragma once
// The file-backed key store shared by the settings objects: the values map, the restored
// keys, loading with defaults from the built-in resources and the atomic save.
#include <functional>
#include <optional>

#include <QMap>
#include <QMetaEnum>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include "core/utils/AtomicWriter.h"
#include "settings/SettingRules.h"

namespace korvel::ecs::settings {

// Each settings object's own words for the events of loading and saving.
struct StoreTexts
{
    const char* notFound;  // file missing, the default is copied
    int notFoundSeverity;
    const char* created;  // copy done
    int createdSeverity;
    const char* copyFailed;  // (4)
    const char* openLoadFailed;  // (4)
    const char* defaultOpenFailed;  // (4)
    const char* openSaveFailed;  // (4)
    const char* saveFailed;  // (4)
    const char* saved;  // (0)
    const char* dirPathLine;  // setConfigDirPath success (1)
    bool notFoundNamesPaths = false;  // the missing-file line also names the resource and the target
    const char* logPath = nullptr;  // path shown in the log lines instead of this file's
};

class SettingsStore
{
public:
    // `rules`, when given, are what a stored value must satisfy to be taken at a load.
    SettingsStore(const QString& directory, const QString& fileName, const QString& fallbackPath,
                  const QString& defaultResource, const StoreTexts& texts, const SettingRules* rules = nullptr);

    QString filePath() const;
    QString fileName() const { return m_fileName; }
    QString defaultResource() const { return m_resource; }

    // Points the store at directory + "/" + file name when the directory exists.
    bool setConfigDirPath(const QString& directory);

    // Copies the default when the file is missing, then reads the file's top-level object.
    // What cannot be read or created leaves `out` empty (logged): the object then runs on its
    // built-in defaults, reported as restored.
    void readFile(QVariantMap& out);
    // One key of the built-in defaults; false when they cannot be read or lack it.
    bool readDefault(const QString& key, QVariant& out) const;

    enum class LoadMode {
        Announce,  // compare with memory, insert an empty value on a default error, report
        StoreOnly  // store without comparing, insert nothing on a default error, report nothing
    };
    using Report = std::function<void(int key, const QVariant& value)>;
    using Skip = std::function<bool(int key)>;
    // Steps the keys 0..length-1 over the file's members, taking missing ones from the
    // defaults. A value the rules refuse is not taken: the last sound value in memory stays, or
    // the default comes in; the file is copied aside, the log says it once and the officer is
    // told until the setting is set. `report` runs outside the lock, key by key.
    void loadKeys(const QMetaEnum& keys, int length, const QVariantMap& file, LoadMode mode, const Report& report,
                  const Skip& skip = {});

    // A refused value whose replacement is still in force: refused at this load or at an
    // earlier one, and not set since. The file remembers it (kRefusedMember) until it is set.
    struct Refusal
    {
        QString key;
        QStringList path;  // the key, then the members down to the refused one
        QString title;  // the setting as the officer knows it
        QString stored;  // the file's value
        QString reason;
        QString used;  // the value in force instead; empty when none could be found
        QVariant inForce;  // that value itself; invalid when none
        QString copy;  // the file as it was, kept beside it (its name)
        bool earlier = false;  // refused at an earlier start
        // Not refused itself: the whole file could not be read and its defaults came in
        // (`reason` says why, `stored` is empty).
        bool unread = false;
    };
    QList<Refusal> refusals() const;
    // The loss of a key that still stands (the value in force is the one put in its place), for the
    // owner of a key it takes up again; none when the key is as stored.
    std::optional<Refusal> standingLoss(const QString& key) const;
    // The key's value as far as the file kept aside for that loss still holds it whole and its
    // row takes it; invalid when nothing of it can be read.
    QVariant readBack(const Refusal& loss) const;
    // What the last load refused was copied there; empty when nothing was (or it could not be).
    QString refusedCopy() const;
    // The last load took a default for a missing key or refused a value: the file wants writing.
    bool needsSave() const;

    // Writes the whole map atomically; a failed write leaves the previous file as it was. Then
    // the officer is told which settings hold for this run only, and the write is tried again
    // on `retryTimer` and at the next save until it succeeds.
    bool save();
    QTimer& retryTimer() { return m_retry; }
    bool saveFailing() const;

    // Map access, each under the store's lock. `insert` puts an empty value for a missing key.
    // Setting a key settles its refusal, and a refusal of a member of it whose value changes.
    QVariant value(const QString& key, bool insert);
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    // False when the key already holds an equal value and no refusal of it was settled: the
    // file then needs no writing.
    bool setIfDifferent(const QString& key, const QVariant& value);
    // The officer took the value in force on its page as it is: a refusal of the key, or of the
    // member that `path` names below it, is settled. True when one was (the file wants writing).
    bool confirm(const QStringList& path);
    QVariantMap values() const;

    QStringList restored() const;
    bool hasRestored() const;

    // The keys of the on-screen messages of this file.
    QString refusedMessageKey() const { return QStringLiteral("SettingsRefused:") + m_fileName; }
    QString notStoredMessageKey() const { return QStringLiteral("SettingsNotStored:") + m_fileName; }
    // For the pages: the rule of one key (kind, from, to, decimals, choices, pattern), empty
    // without one.
    QVariantMap limits(int key) const;

    // Keeps values that stand in memory for a while (the standard display) out of the file.
    // `hold` remembers the values of that moment (only the first call of a hold does); from
    // then on a save writes those values plus the keys changed while recording. `record`
    // starts recording the changes, `hold` pauses it, `release` saves normally again.
    void hold();
    void record();
    void release();
    bool isHeld() const;

    // Every file of the store is written through this; tests give it a fault.
    AtomicWriter& writer() { return m_writer; }

private:
    static QVariantMap parseObject(const QByteArray& data, bool* bad);
    // The refusals the file remembers from earlier starts that still stand: the value at their
    // place is still the one put in force. False when the record had to change.
    bool earlierRefusals(const QVariantMap& file, QList<Refusal>& out) const;
    QVariantList refusalRecord() const;
    // Settles the refusals at or below `path` that `stands` (given one) no longer holds; true
    // when one was settled.
    bool settle(const QStringList& path, const std::function<bool(const Refusal&)>& stands = {});
    // `defaulted`: the defaults in force for a file that could not be read or keys it lacked;
    // nothing of the file to keep aside for them.
    void settleRefusals(QList<Refusal> refused, QList<Refusal> earlier, bool recordChanged, QList<Refusal> defaulted);
    // The settings a page shows, each told as replaced by its default after the file was.
    QList<Refusal> replacedByDefaults(const QMetaEnum& keys, int length);
    void showRefusals();
    // The officer has seen what was lost or refused of the keys no page shows.
    void settleSeen();
    void noteSaveFailed(const AtomicWriter::Result& written);
    void noteSaved();
    // The key was set from `before`: its refusals are settled where they no longer hold.
    bool settled(const QString& key, const QVariant& before, const QVariant& now);
    QString titlesOf(const QStringList& keys) const;
    // The built-in defaults' top-level object; none (logged) when they cannot be opened.
    std::optional<QVariantMap> readDefaults() const;
    // Returns where the file was kept, empty when it could not be moved.
    QString keepCorruptAside() const;
    // The file read could not be taken (why, and its name beside it) and the defaults come in.
    void noteReplaced(const QString& reason, const QString& aside);

    const StoreTexts m_texts;
    const QString m_fileName;
    const QString m_resource;
    QString m_filePath;
    mutable QMutex m_mutex;  // guards the maps, m_restored and the hold
    QMap<QString, QVariant> m_values;
    QStringList m_restored;
    bool m_held = false;
    bool m_recording = false;
    QMap<QString, QVariant> m_heldValues;  // the values when the hold began
    QSet<QString> m_changedWhileHeld;
    void noteChangeLocked(const QString& key);
    AtomicWriter m_writer;
    const SettingRules* const m_rules;
    QList<Refusal> m_refused;  // of the last load, less those set since
    QString m_refusedCopy;
    bool m_refusedAtLoad = false;
    bool m_droppedAtLoad = false;  // a member no row names was left out
    QString m_replacedBecause;  // why the file of this load was replaced by the defaults
    QString m_replacedCopy;  // the file as it was, kept beside it (its name)
    // The file of this load stood and was read: a key it lacks lost the officer's value.
    bool m_readAsStored = false;
    QSet<QString> m_unsaved;  // changed in memory since the last write that succeeded
    QStringList m_keyNames;  // of the last load, which the file's writer knows
    bool m_saveFailing = false;
    int m_failedSaves = 0;
    QTimer m_retry;
};

// The row of the value at `path` (a key, then the members below it) and the officer's name for
// it; null when no row names it.
const SettingRule* rowAt(const SettingRules& rules, const QStringList& path, QString* title);

// The enumerator's name, which is the key in the file.
inline QString keyName(const QMetaEnum& keys, int key)
{
    return QString::fromLatin1(keys.valueToKey(key));
}

// A key enum's meta data, looked up once.
template<class Key> const QMetaEnum& keysOf()
{
    static const QMetaEnum keys = QMetaEnum::fromType<Key>();
    return keys;
}

template<class Key> QString keyName(Key key)
{
    return keyName(keysOf<Key>(), key);
}

// What every settings object offers about its file, whatever its keys. A plain base beside
// QObject: moc takes no templates, so the typed, invokable getters and setters and the
// signal stay with each object.
class SettingsFile
{
public:
    void saveSettings() { m_store.save(); }
    bool setConfigDirPath(const QString& directory) { return m_store.setConfigDirPath(directory); }
    QStringList getRestoredSettings() const { return m_store.restored(); }
    QString fileName() const { return m_store.fileName(); }
    bool readThisSettingFromDefault(const QString& key, QVariant& value) const
    {
        return m_store.readDefault(key, value);
    }
    // The officer took the value in force at `path` (a key, then members) on its page: a refusal
    // of it is settled and the file written. False when none stood.
    bool confirmPath(const QStringList& path)
    {
        if (!m_store.confirm(path))
            return false;
        m_store.save();
        return true;
    }
    // The standard display holds the file while its values stand in memory.
    SettingsStore& store() { return m_store; }
    AtomicWriter& writer() { return m_store.writer(); }

protected:
    SettingsFile(const QString& directory, const QString& fileName, const QString& fallbackPath,
                 const QString& defaultResource, const StoreTexts& texts, const SettingRules* rules = nullptr)
        : m_store(directory, fileName, fallbackPath, defaultResource, texts, rules)
    {
    }
    ~SettingsFile() = default;

    SettingsStore m_store;
};

}  // namespace korvel::ecs::settings
