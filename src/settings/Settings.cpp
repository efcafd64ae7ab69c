#include "settings/Settings.h"

#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/FileReader.h"
#include "core/utils/SystemPaths.h"
#include "settings/ChartInternal.h"

namespace korvel::ecs::settings {

namespace {

// The user-configuration lines name the whole operation.
constexpr const char* kListSignature = "QStringList korvel::ecs::settings::Settings::getCurrentUserConfigsList()";
constexpr const char* kSaveSignature = "bool korvel::ecs::settings::Settings::saveSettings(const QString&)";
constexpr const char* kLoadSignature = "bool korvel::ecs::settings::Settings::loadSettings(const QString&)";
constexpr const char* kDeleteSignature = "bool korvel::ecs::settings::Settings::deleteSettings(const QString&)";

// Beside current_config; hidden, so that a listing of the module directory does not show them.
const QString kStagingName = QStringLiteral(".current_config.new");
const QString kRetiredName = QStringLiteral(".current_config.old");
const QString kPresetsName = QStringLiteral("presets");

QString withSeparator(const QString& path)
{
    return path + QDir::separator();
}

// The common-data keys that describe the running station rather than a configuration.
const CommonData::E_CommonData kLiveCommonKeys[] = {
    CommonData::ACTIVATED_ROUTE_ID,       CommonData::VESSEL_LAST_LAT, CommonData::VESSEL_LAST_LON,
    CommonData::STANDART_DISPLAY_ENABLED, CommonData::PREVIOUS_PRESET, CommonData::CURRENT_USER,
};

}  // namespace

Settings::Settings(const korvel::application_settings::ApplicationPaths& paths, QObject* parent, RecordTiming timing)
    : QObject(parent), m_applicationDirName("application-ecs"), m_currentConfigName("current_config"),
      m_usersName("users"), m_configsName("configs"), m_defaultUserName("Default"), m_appConfigsName("configs"),
      m_defaultConfigName("default.config"), m_paths(paths), m_timing(std::move(timing))
{
    const QString root = QString::fromStdString(m_paths.configRoot);
    fillDirectories();

    // Without a configuration root from the host nothing is laid out (it would land in "/"):
    // the objects then use their own fallback paths.
    if (!root.isEmpty()) {
        // One level at a time: the configuration root itself belongs to the host.
        QDir dir;
        if (!dir.exists(m_dirs.applicationDir) && !dir.mkdir(m_dirs.applicationDir))
            LOG_E << "failed to create app config dir";
        if (!dir.exists(m_dirs.usersDir))
            dir.mkdir(m_dirs.usersDir);
        const QString defaultUser = withSeparator(m_dirs.usersDir + m_defaultUserName);
        if (!dir.exists(defaultUser))
            dir.mkdir(defaultUser);
        recoverInterruptedSwap();
        if (!dir.exists(m_dirs.currentConfigDir))
            dir.mkdir(m_dirs.currentConfigDir);
    }

    const QString current = root.isEmpty() ? QString() : m_dirs.currentConfigDir;
    m_ecs = new EcsSettings(current, this);
    m_chart = new ChartSettings(current, QString::fromStdString(m_paths.sharedDataDir), this);
    m_vessel = new VesselSettings(current, this);
    m_groundingCheck = new GroundingCheckSettings(current, this);
    m_targets = new TargetsSettings(current, this);
    m_echo = new EchoSettings(current, this);
    m_common = new CommonData(current, this);
    m_sensor = new SensorSettings(current, this);

    QTimer::singleShot(m_timing.startupDelayMs, this, &Settings::onStartupTimeout);
    m_changeLogTimer.setInterval(m_timing.changeDelayMs);
    connect(&m_changeLogTimer, &QTimer::timeout, this, [this] {
        onSettingsChanged();
        m_changeLogTimer.stop();
    });
    // A coarse timer may fire minutes early over a day.
    m_dailyLogTimer.setTimerType(Qt::PreciseTimer);
    m_dailyLogTimer.setSingleShot(true);
    connect(&m_dailyLogTimer, &QTimer::timeout, this, &Settings::onDailyTimeout);
    armDailyTimer();
    connect(&m_clockCheckTimer, &QTimer::timeout, this, &Settings::checkClock);
    m_clockCheckTimer.start(m_timing.clockCheckMs);
}

Settings::~Settings() = default;

void Settings::fillDirectories()
{
    const QString root = QString::fromStdString(m_paths.configRoot);
    m_dirs.applicationDir = withSeparator(withSeparator(root) + m_applicationDirName);
    m_dirs.currentConfigDir = withSeparator(m_dirs.applicationDir + m_currentConfigName);
    m_dirs.usersDir = withSeparator(m_dirs.applicationDir + m_usersName);
}

void Settings::recoverInterruptedSwap()
{
    // A stop between the two renames of an activation leaves the previous configuration aside.
    QDir app(m_dirs.applicationDir);
    if (!app.exists(m_currentConfigName) && app.exists(kRetiredName) && app.rename(kRetiredName, m_currentConfigName))
        LOG_W << "restored the configuration of an interrupted activation";
    // And one between the two renames of a "Save as" over a set of that name leaves the set aside
    // as ".<name>.old", where the next "Save as" of the name would delete it: every user's.
    const QDir users(m_dirs.usersDir);
    for (const QString& user : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir configs(users.filePath(user) + QLatin1Char('/') + m_configsName);
        for (const QString& retired : configs.entryList({QStringLiteral(".*.old")}, QDir::Dirs | QDir::Hidden)) {
            const QString name = retired.mid(1, retired.size() - 5);
            if (isValidConfigName(name) && !configs.exists(name) && configs.rename(retired, name))
                LOG_W << "restored the settings set " << name << " of an interrupted save";
        }
    }
}

bool Settings::isValidConfigName(const QString& name)
{
    // Anchored as a whole: "$" alone would also match before a final line end.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Za-zА-Яа-яёЁ_-]{1,15}")));
    return pattern.match(name).hasMatch();
}

bool Settings::loadSettings()
{
    // The chart display settings load with the chart window's scenes.
    return m_ecs->loadSettings() && m_common->loadCommonData() && m_vessel->loadSettings() &&
           m_groundingCheck->loadSettings() && m_echo->loadSettings() && m_targets->loadSettings() &&
           m_sensor->loadSettings();
}

QString Settings::getCurrentUserDir()
{
    if (!m_common)
        return {};
    const QString user = m_common->getCommonData(CommonData::CURRENT_USER).toString();
    if (user.isEmpty())
        return {};
    if (!QFileInfo(m_dirs.usersDir).isDir()) {
        LOG_E << "no current config";
        return {};
    }
    // The name comes from a file: it must stay one directory below "users".
    const QString candidate = withSeparator(m_dirs.usersDir + user);
    if (!isValidConfigName(user)) {
        LOG_E << "no current user directory";
        return {};
    }
    if (QFileInfo(candidate).isDir())
        return candidate;
    LOG_E << "no current user directory";
    return {};
}

QString Settings::configsDir()
{
    const QString user = getCurrentUserDir();
    return user.isEmpty() ? QString() : withSeparator(user + m_configsName);
}

QStringList Settings::getCurrentUserConfigsList()
{
    const QString configs = configsDir();
    if (configs.isEmpty()) {
        LOG_E << kListSignature << " no current user configs directory";
        return {};
    }
    // Made by the first save: until then the user simply has no saved configurations.
    if (!QFileInfo(configs).isDir())
        return {};
    return QDir(configs).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
}

bool Settings::isConfigExists(const QString& name)
{
    return getCurrentUserConfigsList().contains(name, Qt::CaseSensitive);
}

QStringList Settings::settingsFileNames() const
{
    return {m_ecs->fileName(),     m_chart->fileName(), m_vessel->fileName(), m_groundingCheck->fileName(),
            m_targets->fileName(), m_echo->fileName(),  m_common->fileName(), m_sensor->fileName()};
}

bool Settings::copyFiles(const QString& from, const QString& to, const char* signature) const
{
    // A set holds the settings files and nothing else: never a file kept aside, a writer's
    // temporary or whatever else stands in the folder; each read within a settings file's bound,
    // so that a pipe or a device in its place holds nothing up.
    for (const QString& name : settingsFileNames()) {
        const QString source = from + name;
        const QFileInfo file(source);
        if (!file.exists() && !file.isSymLink())
            continue;
        const AtomicWriter::Result copied = m_writer.copy(source, to + name, filekinds::settings);
        if (!copied) {
            LOG_E << signature << " failed to copy config file " << file.absoluteFilePath();
            LOG_W << copied.error;
            return false;
        }
    }
    return true;
}

bool Settings::saveSettings(const QString& name)
{
    if (!isValidConfigName(name)) {
        LOG_E << kSaveSignature << " invalid config name: " << name;
        return false;
    }
    const QString configs = configsDir();
    if (configs.isEmpty())
        return false;
    QDir().mkdir(configs);

    // The new set is written beside the old one and swapped in whole, so that a failed copy
    // leaves the previous set as it was. Hidden names: the list of sets does not show them.
    QDir dir(configs);
    const QString target = configs + name;
    const QString staging = "." + name + ".new";
    const QString retired = "." + name + ".old";
    const QFileInfo existing(target);
    if (existing.exists() && !existing.isDir()) {
        LOG_E << kSaveSignature << " failed to remove current configs";
        return false;
    }
    QDir(configs + staging).removeRecursively();
    QDir(configs + retired).removeRecursively();
    if (!dir.mkdir(staging)) {
        LOG_E << kSaveSignature << " failed to create current configs";
        return false;
    }
    if (!copyFiles(m_dirs.currentConfigDir, withSeparator(configs + staging), kSaveSignature)) {
        QDir(configs + staging).removeRecursively();
        return false;
    }
    if (existing.exists() && !dir.rename(name, retired)) {
        LOG_E << kSaveSignature << " failed to remove current configs";
        QDir(configs + staging).removeRecursively();
        return false;
    }
    if (!dir.rename(staging, name)) {
        LOG_E << kSaveSignature << " failed to create current configs";
        if (existing.exists())
            dir.rename(retired, name);
        QDir(configs + staging).removeRecursively();
        return false;
    }
    if (existing.exists() && !QDir(configs + retired).removeRecursively())
        LOG_W << "previous configuration left at " << configs + retired;
    return true;
}

bool Settings::loadSettings(const QString& name)
{
    if (!isValidConfigName(name)) {
        LOG_E << kLoadSignature << " invalid config name: " << name;
        return false;
    }
    if (!QFileInfo(m_dirs.currentConfigDir).isDir()) {
        LOG_E << kLoadSignature << " no current config";
        return false;
    }
    const QString configs = configsDir();
    if (configs.isEmpty() || !QFileInfo(configs).isDir()) {
        LOG_E << kLoadSignature << " no current user configs directory";
        return false;
    }
    const QString source = withSeparator(configs + name);
    if (!QFileInfo(source).isDir()) {
        LOG_E << kLoadSignature << " no selected config directory";
        return false;
    }

    // The officer's working state is not part of a configuration.
    std::vector<std::pair<CommonData::E_CommonData, QVariant>> live;
    for (CommonData::E_CommonData key : kLiveCommonKeys) {
        const QVariant value = m_common->getCommonData(key);
        if (value.isValid())
            live.emplace_back(key, value);
    }

    // A set without the file of an object gives that object its defaults; the officer is told.
    // The chart settings are not part of the load (they follow the chart window).
    QStringList missing;
    for (const LoadedFile& file : loadedFiles()) {
        if (file.object != m_chart && !QFileInfo(source + file.name).isFile())
            missing << file.name;
    }
    if (!QFileInfo(source + m_common->fileName()).isFile())
        missing << m_common->fileName();

    if (!activate(source))
        return false;
    const bool loaded = loadSettings();
    for (const auto& [key, value] : live)
        m_common->setCommonData(key, value);
    m_common->saveCommonData();
    afterReload();
    if (!missing.isEmpty()) {
        LOG_E << kLoadSignature << " incomplete config " << name
              << ", defaults used for: " << missing.join(QStringLiteral(", "));
        showLoadError([&missing](const LoadedFile& file) { return missing.contains(file.name); });
    }
    return loaded;
}

// Builds the new current_config beside the old one and swaps them, so that a failure on the
// way leaves the old one in place. The user's display presets move over.
bool Settings::activate(const QString& source)
{
    QDir app(m_dirs.applicationDir);
    const QString staging = withSeparator(m_dirs.applicationDir + kStagingName);
    const QString retired = m_dirs.applicationDir + kRetiredName;

    QDir(staging).removeRecursively();
    QDir(retired).removeRecursively();
    if (!app.mkdir(kStagingName)) {
        LOG_E << kLoadSignature << " failed to create current configs";
        return false;
    }
    if (!copyFiles(source, staging, kLoadSignature)) {
        QDir(staging).removeRecursively();
        return false;
    }
    if (!app.rename(m_currentConfigName, kRetiredName)) {
        LOG_E << kLoadSignature << " failed to remove current configs";
        QDir(staging).removeRecursively();
        return false;
    }
    const QString oldPresets = retired + QDir::separator() + kPresetsName;
    const QString newPresets = staging + kPresetsName;
    const bool hadPresets = QFileInfo(oldPresets).isDir();
    if (hadPresets && !QDir().rename(oldPresets, newPresets))
        LOG_W << "display presets could not be kept";
    if (!app.rename(kStagingName, m_currentConfigName)) {
        LOG_E << kLoadSignature << " failed to create current configs";
        if (hadPresets)
            QDir().rename(newPresets, oldPresets);
        app.rename(kRetiredName, m_currentConfigName);
        QDir(staging).removeRecursively();
        return false;
    }
    if (!QDir(retired).removeRecursively())
        LOG_W << "previous configuration left at " << retired;
    return true;
}

void Settings::afterReload()
{
    // The chart settings otherwise keep the old values in memory and write them over the new
    // file at their next save. Without scenes the chart window loads them later anyway.
    if (lookup::sceneItem(QStringLiteral("main"), lookup::quiet))
        m_chart->loadSettings();
}

bool Settings::deleteSettings(const QString& name)
{
    if (!isValidConfigName(name)) {
        LOG_E << kDeleteSignature << " invalid config name: " << name;
        return false;
    }
    if (!QFileInfo(m_dirs.currentConfigDir).isDir()) {
        LOG_E << kDeleteSignature << " no current config";
        return false;
    }
    const QString configs = configsDir();
    if (configs.isEmpty() || !QFileInfo(configs).isDir()) {
        LOG_E << kDeleteSignature << " no current user configs directory";
        return false;
    }
    const QString target = withSeparator(configs + name);
    if (!QFileInfo(target).isDir()) {
        LOG_E << kDeleteSignature << " no selected config directory";
        return false;
    }
    return QDir(target).removeRecursively();
}

bool Settings::resetToDefaults()
{
    if (!QFileInfo(m_dirs.currentConfigDir).isDir()) {
        LOG_E << "no current config";
        return false;
    }
    // Moved aside first, so that a failed removal cannot leave a half-emptied configuration.
    QDir app(m_dirs.applicationDir);
    const QString retired = m_dirs.applicationDir + kRetiredName;
    QDir(retired).removeRecursively();
    if (!app.rename(m_currentConfigName, kRetiredName)) {
        LOG_E << "failed to remove current config";
        return false;
    }
    if (!app.mkdir(m_currentConfigName)) {
        LOG_E << "failed to remove current config";
        app.rename(kRetiredName, m_currentConfigName);
        return false;
    }
    if (!QDir(retired).removeRecursively())
        LOG_W << "previous configuration left at " << retired;
    const bool loaded = loadSettings();
    afterReload();
    return loaded;
}

bool Settings::deleteDefaultAppConfig()
{
    const QString path =
        withSeparator(withSeparator(QString::fromStdString(m_paths.sharedDataDir)) + m_appConfigsName) +
        m_defaultConfigName;
    if (!QFileInfo(path).isFile() || !QFile::remove(path))
        return false;
    LOG_I << "Deleted default app config file";
    return true;
}

bool Settings::deleteGraphicConfig()
{
    const QString graphic = SystemPaths::current().screenFile;
    if (!QFileInfo(graphic).isFile() || !QFile::remove(graphic))
        return false;
    LOG_I << "Deleted graphic config file";
    return true;
}

std::vector<Settings::LoadedFile> Settings::loadedFiles() const
{
    const auto entry = [](SettingsFile* file, const char* line) { return LoadedFile{file->fileName(), line, file}; };
    // In the order of the message; common data has no line of its own.
    return {entry(m_ecs, QT_TR_NOOP("\n System")),       entry(m_chart, QT_TR_NOOP("\n Chart")),
            entry(m_vessel, QT_TR_NOOP("\n Vessel")),    entry(m_groundingCheck, QT_TR_NOOP("\n Grounding check")),
            entry(m_echo, QT_TR_NOOP("\n Echosounder")), entry(m_targets, QT_TR_NOOP("\n Targets")),
            entry(m_sensor, QT_TR_NOOP("\n Sensors"))};
}

void Settings::showLoadError(const std::function<bool(const LoadedFile&)>& failed) const
{
    QString text = tr("Load settings error: ");
    bool any = false;
    for (const LoadedFile& file : loadedFiles()) {
        if (!failed(file))
            continue;
        text += tr(file.line);
        any = true;
    }
    if (!any)
        return;
    if (IMessageSink* messages = lookup::messages())
        messages->addMessage(text, 60);
}

void Settings::showRestoredSettings() const
{
    showLoadError([](const LoadedFile& file) { return !file.object->getRestoredSettings().isEmpty(); });
}

void Settings::treeToVec(const DisplayGroup& group, std::vector<DisplayGroup>& out, bool skipSelf)
{
    if (!skipSelf) {
        DisplayGroup copy;
        copy.name = group.name;
        copy.displayName = group.displayName;
        copy.visible = group.visible;
        out.push_back(std::move(copy));
    }
    for (const DisplayGroup& child : group.children)
        treeToVec(child, out, false);
}

}  // namespace korvel::ecs::settings
