/*
 * Drives the chart data page: scans removable media for charts and certificates, installs them,
 * builds and exports reports, and loads the datasets into the tree. Scans, chart installations and
 * reports run as pool tasks through startTask, each guarded by a flag that is raised before
 * queuing and lowered by a last step posted back with postTo. Engine results pass through the
 * process methods, which turn them into a short message for the user and lines for the logbook.
 * The tasks use this object, so a task count makes the destructor wait for them.
 */
#include "chartdata/SencWidgetModel.h"

#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>

#include "chartdata/ChartDataCommon.h"
#include "core/App.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "korvel/event_dispatch/EventIdentity.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"
#include "system/archive/Archiver.h"

namespace korvel::ecs::gui {

namespace {

// The dataset names the page accepts: 1 to 40 of 0-9 A-Z a-z А-Я а-я Ё ё _ -.
bool validDatasetName(const QString& name)
{
    // Built once and reused. Ё and ё lie outside the run from А to я and are therefore named
    // separately, and the hyphen stands last so that it means itself and not a range.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Za-z\u0410-\u042F\u0430-\u044F\u0401\u0451_-]{1,40}$"));
    return pattern.match(name).hasMatch();
}

// A file the scans list as an archive: its complete suffix holds "tar" or "zip", in any case.
bool isArchiveName(const QFileInfo& file)
{
    // The complete suffix is everything after the first dot: "charts.tar.gz" gives "tar.gz" and is
    // taken, whereas the plain suffix would be just "gz".
    const QString suffix = file.completeSuffix();
    return suffix.contains(QLatin1String("tar"), Qt::CaseInsensitive) ||
           suffix.contains(QLatin1String("zip"), Qt::CaseInsensitive);
}

bool holdsChartData(const std::wstring& entry)
{
    // A case-sensitive search anywhere in the entry's path, so the catalogue is found in a
    // subfolder of the archive too.
    return entry.find(L"CATALOG.031") != std::wstring::npos || entry.find(L"senc") != std::wstring::npos;
}

QString kindText(int kinds)
{
    // The values 1, 2 and 4 combine as bits: 5 is 1 + 4 and reads "ENC SENC". 8 and 16 are known
    // only on their own; a mix such as 9 gives an empty text.
    switch (kinds) {
    case 1: return SencWidgetModel::tr("ENC");
    case 2: return SencWidgetModel::tr("AIO");
    case 3: return SencWidgetModel::tr("ENC AIO");
    case 4: return SencWidgetModel::tr("SENC");
    case 5: return SencWidgetModel::tr("ENC SENC");
    case 6: return SencWidgetModel::tr("AIO SENC");
    case 7: return SencWidgetModel::tr("ENC AIO SENC");
    case 8: return SencWidgetModel::tr("AML v.2");
    case 16: return SencWidgetModel::tr("AML v.3");
    default: return QString();
    }
}

QString encryptionText(int encryption)
{
    switch (encryption) {
    case 0: return SencWidgetModel::tr("Unknown");
    case 1: return SencWidgetModel::tr("Unencrypted");
    case 2: return SencWidgetModel::tr("Encrypted");
    default: return QString();
    }
}

// The edition of each cell of the dataset, read once per result; empty when it cannot be read.
std::unordered_map<std::wstring, std::optional<int>> installedEditions(const QString& dsName)
{
    // A cell has three possible outcomes: a number, 0 when the attribute is there but does not
    // read as a number, and an empty optional when the attribute is missing or reading it threw.
    std::unordered_map<std::wstring, std::optional<int>> editions;
    const auto sdk = lookup::sdkManager(lookup::quiet);
    ISencManager* senc = sdk ? sdk->sencManager() : nullptr;
    std::vector<std::shared_ptr<IChartDataSet>> datasets;
    if (!senc || !senc->getDatasets(datasets))
        return editions;
    for (const auto& dataset : datasets) {
        std::wstring name;
        if (!dataset || !dataset->getName(name) || QString::fromStdWString(name) != dsName)
            continue;
        std::vector<IChartCellSP> cells;
        if (!dataset->getCells(cells))
            return editions;
        for (const auto& cell : cells) {
            std::wstring cellName;
            // The first cell of a name counts; a later one with the same name is not read.
            if (!cell || !cell->getName(cellName) || editions.count(cellName))
                continue;
            QVariant value;
            std::optional<int> edition;
            // Caught per cell, so that one failing cell leaves the editions of the others in the
            // map.
            try {
                if (cell->getAttributeValue(CA_Edition, value)) {
                    bool ok = false;
                    const int number = value.toInt(&ok);
                    edition = ok ? number : 0;
                }
            } catch (...) {
                edition.reset();
            }
            editions.emplace(cellName, edition);
        }
        // Only the first dataset of that name is looked at.
        break;
    }
    return editions;
}

}  // namespace

// The sub-models are children of this object and are deleted with it. Their allocation may yield
// null, which is why the methods test the pointers before use.
SencWidgetModel::SencWidgetModel(QObject* parent)
    : QObject(parent), m_certs(new (std::nothrow) SACertsModel(this)), m_tree(new (std::nothrow) SencTreeModel(this)),
      m_journal(new (std::nothrow) JournalTable(this)), m_updates(new (std::nothrow) SencUpdateListModel(this))
{
    // Keyed by the installation result. For the SSE texts the printed number is the key plus one:
    // key 8 holds SSE 09 and key 26 holds SSE 27, the one text with a %1 to fill. Key 43 is
    // present with an empty text, so contains() is true for it but it adds no words.
    m_messages = {
        {0, tr("SSE 01 - Self Signed Key is invalid.")},
        {1, tr("SSE 02 - Format of SA Self Signed Key file is incorrect. A new SA public key can be obtained "
               "from the IHO website or from your data supplier")},
        {2, tr("SSE 03 - SA Signed Data Server Certificate is invalid")},
        {3, tr("SSE 04 - Format of SA Signed DS Certificate is incorrect")},
        {4, tr("SSE 05 - SA Digital Certificate (X509) file is not available. A valid certificate can be "
               "obtained from the IHO website or your data supplier")},
        {5, tr("SSE 06 - The SA Digital Certificate (X509) is invalid. The SA may have issued a new public key "
               "or the ENC may originate from another service. A new SA public key can be obtained from the "
               "IHO website or from your data supplier")},
        {6, tr("SSE 07 - SA signed DS Certificate file is not available. A valid certificate can be obtained "
               "from the IHO website or your data supplier")},
        {7, tr("SSE 08 - SA Digital Certificate (X509) file incorrect format. A valid certificate can be "
               "obtained from the IHO website or your data supplier")},
        {8, tr("SSE 09 - ENC Signature is invalid")},
        {13, tr("SSE 14 - Incorrect system date, check that the computer clock (if accessible) is set "
                "correctly or contact your system supplier")},
        {15, tr("SSE 16 - ENC CRC value is incorrect. Contact your data supplier as ENC(s) may be corrupted or "
                "missing data")},
        {21, tr("SSE 22 - SA Digital Certificate (X509) has expired. A new SA public key can be obtained from "
                "the IHO website or from your data supplier")},
        {22, tr("SSE 23 - Non sequential update. Previous update(s) missing, try reloading from the base "
                "media. If the problem persists contact your data supplier.")},
        {23, tr("SSE 24 - ENC Signature format incorrect, contact your data supplier")},
        {25, tr("SSE 26 - This ENC is not authenticated by the IHO acting as the Scheme Administrator")},
        {26, tr("SSE 27 - ENC %1 is not up to date. A New Edition, Re-issue or Update for this cell is missing "
                "and therefore MUST NOT be used for Primary NAVIGATION")},
        {41, tr("An internal error occurred while installing SA certificate.")},
        {42, tr("The SA certificate is already installed.")},
        {43, QString()},
        {33, tr("Cell already installed")},
        {32, tr("Cell has been cancelled and may not be up to date. Do not use for primary navigation.")},
    };
    // Deletions are started in the tree, not here; their results come back by signal and take the
    // same way to message and logbook as an installation.
    if (m_tree)
        connect(m_tree, &SencTreeModel::chartDeleted, this,
                [this](const QString& ds, const ChartInstallationResults& res) {
                    processChartInstallResult(ds, res, ChartDeletion);
                });
    if (m_certs)
        connect(m_certs, &SACertsModel::certificateDeleted, this, [this](const SACertInstallationResults& res) {
            processCertificateInstallResult(res, CertificateDeletion);
        });
}

SencWidgetModel::~SencWidgetModel()
{
    // Lowered before the wait, so that a running scan leaves its walk early. An installation or a
    // report has no such flag and is waited for until it ends.
    m_continueSearch.exchange(false);
    std::unique_lock<std::mutex> lock(m_tasksMutex);
    // Queued and running tasks hold a bare pointer to this object; leaving before the count is 0
    // would let them use freed members.
    m_tasksDone.wait(lock, [this] { return m_tasks == 0; });
}

// Runs the task on the global pool and then the last step, which callers use to lower their busy
// flag. The last step is called outside the try block, on the pool thread, so it should do no more
// than post work onward.
void SencWidgetModel::startTask(std::function<void()> task, std::function<void()> last)
{
    {
        // Counted before queuing and not inside the task, so that the destructor also waits for a
        // task that has not started yet.
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        ++m_tasks;
    }
    startOnPool(*QThreadPool::globalInstance(), [this, task = std::move(task), last = std::move(last)] {
        // Nothing thrown leaves the pool thread, and the last step runs on every path.
        try {
            task();
        } catch (const std::exception& e) {
            LOG_E << "chart data task failed: " << e.what();
        } catch (...) {
            LOG_E << "chart data task failed";
        }
        // Runs before the count falls, while the destructor is still held back and this object is
        // sure to exist.
        last();
        // The notification is sent with the mutex held: the waiting destructor cannot go on, and
        // destroy the condition variable, until this thread has let go of the lock.
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        --m_tasks;
        m_tasksDone.notify_all();
    });
}

void SencWidgetModel::setIsReportLoading(bool loading)
{
    // The signal marks a real change only; bindings are not run again for the same value.
    if (loading == m_isReportLoading)
        return;
    m_isReportLoading = loading;
    emit isReportLoadingChanged();
}

void SencWidgetModel::setIsSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    emit isSearchingChanged();
}

void SencWidgetModel::setIsInstalling(bool installing)
{
    if (installing == m_isInstalling)
        return;
    m_isInstalling = installing;
    emit isInstallingChanged();
}

// The certificate model is set up even without the engine. With it, the tree is loaded first and
// then the list of installed certificates.
void SencWidgetModel::initialize()
{
    if (m_certs)
        m_certs->initialize();
    const auto sdk = lookup::sdkManager("sdkManager is nullptr");
    if (!sdk)
        return;
    ISencManager* senc = sdk->sencManager();
    if (!senc) {
        LOG_E << "sencManager is nullptr";
        return;
    }
    loadDatasets();
    std::vector<SACertificate> installed;
    // A failed call may leave part of a list behind; none is shown rather than some.
    if (!senc->getCertificates(installed))
        installed.clear();
    if (m_certs)
        m_certs->setCertsInstalled(installed);
}

// Called on the GUI thread at start and after a rejection, and from the pool thread after an
// installation. When the engine cannot give the list, the tree keeps the rows it has.
void SencWidgetModel::loadDatasets()
{
    if (!m_tree)
        return;
    const auto sdk = lookup::sdkManager("sdkManager is nullptr");
    if (!sdk)
        return;
    ISencManager* senc = sdk->sencManager();
    if (!senc) {
        LOG_E << "sencManager is nullptr";
        return;
    }
    std::vector<std::shared_ptr<IChartDataSet>> datasets;
    if (!senc->getDatasets(datasets))
        return;
    if (QThread::currentThread() == m_tree->thread()) {
        m_tree->setDatasets(datasets);
        return;
    }
    // The tree is a GUI-thread model: a pool task hands the list over.
    SencTreeModel* tree = m_tree;
    // Takes the tree pointer and the list by value, not this object; the shared pointers in the
    // list keep the datasets alive until the GUI thread gets to them.
    postTo(tree, [tree, datasets = std::move(datasets)] { tree->setDatasets(datasets); });
}

void SencWidgetModel::prepareDatasetUpdateHistory(const QModelIndex& index)
{
    if (!m_tree || !m_updates)
        return;
    const TreeNode* node = m_tree->getNodeByIndex(index);
    // A dataset row has no cell and therefore no history, so the request is ignored and the
    // present list stays.
    if (node && node->cellPtr())
        m_updates->prepareDatasetUpdateHistory(node->cellPtr());
}

void SencWidgetModel::btnScanEncsClicked()
{
    startScan(Charts);
}

void SencWidgetModel::btnScanCertsClicked()
{
    startScan(Certificates);
}

// Only asks the scan to stop. It does so at its next look at the flag, between two media entries
// or within an archive listing, and isSearching falls later with the task's last step.
void SencWidgetModel::cancelSearch()
{
    m_continueSearch.exchange(false);
}

void SencWidgetModel::startScan(SearchType type)
{
    // Raised here, before the task is queued: a second request finds it raised.
    if (m_isSearching)
        return;
    // A cancelled scan leaves this flag lowered; without raising it again the next walk would end
    // before its first entry.
    m_continueSearch.exchange(true);
    setIsSearching(true);
    // Read here and handed over by value, so the task works on its own copy.
    const QStringList roots{SystemPaths::current().mediaRoot};
    startTask([this, type, roots] { searchFile(type, roots); },
              [this] { postTo(this, [this] { setIsSearching(false); }); });
}

// Runs on the pool thread; a type other than the two below scans nothing.
void SencWidgetModel::searchFile(int type, const QStringList& roots)
{
    try {
        if (type == Charts)
            searchCharts(roots);
        else if (type == Certificates)
            searchNames(roots, QStringLiteral(".CRT"));
    } catch (...) {
        // A failing scan ends quietly: the list shows what was found.
    }
}

// Visits everything below the roots, folders as well as files. The visitor returns true to go on,
// also for an entry it has no use for, and false to end the whole walk. The result is false when
// the walk was cut short by the visitor or by a cancel.
bool SencWidgetModel::walkMedia(const QStringList& roots, const std::function<bool(const QFileInfo&)>& visit) const
{
    for (const QString& root : roots) {
        if (!m_continueSearch)
            return false;
        // Symbolic links are not listed: a link on the medium could name a file anywhere.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // Looked at for every entry, so a cancel on a large medium takes effect soon.
            if (!m_continueSearch)
                return false;
            const QFileInfo file = it.fileInfo();
            // A link that is met all the same is passed over and the walk goes on, because the
            // visitor is not called for it.
            if (!file.isSymLink() && !visit(file))
                return false;
        }
    }
    return true;
}

// Folders are judged by the engine, archives by their entry names alone. Each find is sent at once
// as one text, path, kind and encryption parted by commas, so the list grows during the scan.
void SencWidgetModel::searchCharts(const QStringList& roots)
{
    const auto sdk = lookup::sdkManager("searchCharts: sdk is nullptr");
    if (!sdk)
        return;
    ISencManager* senc = sdk->sencManager();
    if (!senc) {
        LOG_E << "searchCharts: senc manager is nullptr";
        return;
    }
    // Keeps a path from being listed twice, for instance when one root lies inside another.
    QSet<QString> reported;
    walkMedia(roots, [&](const QFileInfo& file) {
        const QString path = file.absoluteFilePath();
        if (reported.contains(path))
            return true;
        if (file.isDir()) {
            std::shared_ptr<IChartSourceInfo> info;
            // A folder that the engine does not take as a chart source is no error; the walk goes
            // on into its subfolders.
            if (!senc->checkChartSource(path.toStdWString(), info) || !info)
                return true;
            // The check may take a while; a find that comes after a cancel is not sent any more.
            if (!m_continueSearch)
                return false;
            const int kinds = info->getChartTypes();
            if (kinds == 0)
                return true;
            reported.insert(path);
            // For kinds 5 and encryption 1 the path is followed by ",ENC SENC,Unencrypted". The
            // signal leaves from the pool thread, so a receiver on the GUI thread gets it queued.
            emit fileFounded(Charts, path + QLatin1Char(',') + kindText(kinds) + QLatin1Char(',') +
                                         encryptionText(info->getEncryption()));
        } else if (file.isFile() && isArchiveName(file)) {
            std::vector<std::wstring> names;
            // The listing stops at the first entry that tells chart data.
            Archiver().listArchive(path.toStdWString(), names, [this, &names] {
                return !m_continueSearch || (!names.empty() && holdsChartData(names.back()));
            });
            // The listing also stops for a cancel, so this has to be told apart from a stop on
            // chart data.
            if (!m_continueSearch)
                return false;
            if (!names.empty() && holdsChartData(names.back())) {
                reported.insert(path);
                // The archive is not unpacked, and the engine is not asked about it, so the
                // encryption cannot be told.
                emit fileFounded(Charts, path + QStringLiteral(",Archive,Unknown"));
            }
        }
        return true;
    });
}

// Compares case-sensitively, both for files and for entries in archives: with ".CRT" the name
// "IHO.CRT" is found and "iho.crt" is not.
void SencWidgetModel::searchNames(const QStringList& roots, const QString& pattern)
{
    const std::wstring wanted = pattern.toStdWString();
    walkMedia(roots, [&](const QFileInfo& file) {
        // A folder's own name does not count; the iterator still goes into it.
        if (file.isDir())
            return true;
        const QString path = file.absoluteFilePath();
        if (file.fileName().contains(pattern, Qt::CaseSensitive))
            emit fileFounded(Certificates, path);
        if (!isArchiveName(file))
            return true;
        std::vector<std::wstring> names;
        // Listed to the end unless cancelled, because one archive can hold several certificates
        // and each is reported.
        Archiver().listArchive(path.toStdWString(), names, [this] { return !m_continueSearch; });
        for (const std::wstring& name : names) {
            if (!m_continueSearch)
                return false;
            // An entry is named as if the archive were a folder: archive path, slash, entry path.
            if (name.find(wanted) != std::wstring::npos)
                emit fileFounded(Certificates, path + QLatin1Char('/') + QString::fromStdWString(name));
        }
        return true;
    });
}

// Compares real paths, with links resolved and ".." removed, so a path that merely begins like the
// media root is not accepted. The root itself does not count as inside.
bool SencWidgetModel::insideMediaRoot(const QString& path) const
{
    // The canonical path is empty when the media root does not exist; nothing is inside it then.
    const QString root = QFileInfo(SystemPaths::current().mediaRoot).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty())
        return false;
    // A path that is gone is judged by its nearest existing parent, so that the engine can
    // say it is missing.
    QString rest;
    QFileInfo existing(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!existing.exists()) {
        // Walks up and collects the lost names in front of each other. When only "/media/usb"
        // exists, "/media/usb/a/b" gives the rest "/b", then "/a/b", and the two parts are joined
        // again below.
        rest = QLatin1Char('/') + existing.fileName() + rest;
        const QString up = existing.absolutePath();
        // At the top of the file system the parent is the folder itself; without this stop the
        // loop would not end.
        if (up == existing.absoluteFilePath())
            return false;
        existing = QFileInfo(up);
    }
    const QString resolved = existing.canonicalFilePath() + rest;
    // The slash belongs to the comparison: with the root "/media" a path "/media2/x" must not
    // match.
    return resolved.startsWith(root + QLatin1Char('/'));
}

// True means that the installation was queued, not that it succeeded; the outcome comes later
// through showInfo and the logbook. All refusals happen before the flag is raised, so none of them
// has to lower it.
bool SencWidgetModel::installCharts(const QString& path, const QString& dsName)
{
    if (m_isInstalling)
        return false;
    if (!validDatasetName(dsName)) {
        emit showInfo(tr("Invalid dataset name."));
        return false;
    }
    if (m_tree && m_tree->lockedToModify(dsName)) {
        emit showInfo(tr("Dataset %1 may not be modified.").arg(dsName));
        return false;
    }
    if (!insideMediaRoot(path)) {
        emit showInfo(tr("Installation failed: the path is not on removable media."));
        return false;
    }
    // Raised here, before the task is queued, and lowered by the task's last step.
    setIsInstalling(true);
    startTask([this, path, dsName] { runInstallation(path, dsName); },
              [this] { postTo(this, [this] { setIsInstalling(false); }); });
    return true;
}

// Runs on the pool thread, between the start and the end event. The results are processed even
// when the engine reports failure, because they may hold lines for single cells.
void SencWidgetModel::runInstallation(const QString& path, const QString& dsName)
{
    const auto sdk = lookup::sdkManager("Sdk manager nullptr");
    ISencManager* senc = sdk ? sdk->sencManager() : nullptr;
    if (sdk && !senc)
        LOG_E << "Senc manager nullptr";
    if (!senc) {
        emit showInfo(tr("Installation failed, internal error."));
        return;
    }
    // The bool is false at the start and true at the end. The payload is an std::any, so a
    // receiver must ask for exactly a pair of unsigned long and bool, or the cast fails.
    auto publish = [](bool ended) {
        if (const auto dispatcher = lookup::eventDispatcher(lookup::quiet))
            dispatcher->postEvent(static_cast<int>(Events::ChartInstallation),
                                  std::any(std::pair<unsigned long, bool>(1, ended)),
                                  event_dispatch::EventIdentity::empty());
    };
    publish(false);
    ChartInstallationResults results;
    // Preset, so that a call that fails without filling in the results is not taken for a success.
    results.result = IR_NotInstalled;
    if (!senc->installChartData(path.toStdWString(), dsName.toStdWString(), results))
        emit showInfo(tr("Installation failed (see installation log)."));
    processChartInstallResult(dsName, results, ChartInstallation);
    // From this thread the reload is only posted to the tree, so the end event may go out before
    // the tree shows the new cells.
    loadDatasets();
    publish(true);
}

QString SencWidgetModel::tableText(InstallationResult result, const QString& name) const
{
    // A result without an entry gives an empty text; callers ask contains() first, so that no
    // stray space is added to the line.
    const QString text = m_messages.value(result);
    // The SSE 27 text names the cell (or, in a header, the dataset).
    return result == 26 ? text.arg(name) : text;
}

// Builds the logbook lines in a fixed order: the overall result unless all went well, one line per
// cell, then the engine's own log lines. The two flags must come in as false, since a clean run
// does not write them.
QStringList SencWidgetModel::installationLines(const QString& dsName, const ChartInstallationResults& results,
                                               bool& warnings, bool& errors) const
{
    QStringList lines;
    if (results.result != IR_Installed) {
        // The overall result sets exactly one of the two flags; the cells below can only add to
        // them, so a dataset with an error and a cell with a warning reports both.
        errors = isInstallationResultError(results.result);
        warnings = !errors;
        QString line = (errors ? tr("An error occurred while installing dataset %1.")
                               : tr("A warning occurred while installing dataset %1."))
                           .arg(dsName);
        if (m_messages.contains(results.result))
            line += QLatin1Char(' ') + tableText(results.result, dsName);
        lines.append(line);
    }
    // Filled at the first edition mismatch and used for all later ones; an installation without a
    // mismatch never reads the dataset again.
    std::optional<std::unordered_map<std::wstring, std::optional<int>>> editions;
    for (const CellInstallationResult& cell : results.cells) {
        const QString name = QString::fromStdWString(cell.cellName);
        if (cell.result == IR_Installed) {
            lines.append(tr("Cell %1 edition %2 update %3 installed without warnings and errors.")
                             .arg(name)
                             .arg(cell.edition)
                             .arg(cell.update));
            continue;
        }
        const bool error = isInstallationResultError(cell.result);
        QString line;
        // A cell marked as not installed but carrying a warning is listed as installed with
        // warnings. The remaining errors count as not installed.
        if (!error || (cell.result == IR_NotInstalled && cell.warning)) {
            line = tr("Cell %1 edition %2 update %3 installed with warnings.")
                       .arg(name)
                       .arg(cell.edition)
                       .arg(cell.update);
            warnings = true;
        } else {
            line = tr("Cell %1 edition %2 update %3 not installed.").arg(name).arg(cell.edition).arg(cell.update);
            errors = true;
        }
        if (cell.result == IR_IncorrectEdition) {
            line += QLatin1Char(' ') + tr("Incorrect Edition Number %1 of update").arg(cell.edition);
            if (!editions)
                editions = installedEditions(dsName);
            const auto expected = editions->find(cell.cellName);
            // Nothing is added when the cell is not in the dataset or its edition could not be
            // read. With an update of edition 4 and edition 3 in the dataset the line says number
            // 4, "expecting: 3".
            if (expected != editions->end() && expected->second)
                line += QLatin1Char(' ') + tr("expecting:") + QLatin1Char(' ') + QString::number(*expected->second);
        }
        if (m_messages.contains(cell.result))
            line += QLatin1Char(' ') + tableText(cell.result, name);
        lines.append(line);
    }
    for (const std::string& logLine : results.logLines)
        lines.append(QString::fromStdString(logLine));
    return lines;
}

void SencWidgetModel::processChartInstallResult(const QString& dsName, const ChartInstallationResults& results,
                                                int action)
{
    if (action == ChartInstallation) {
        // Both start as false because installationLines leaves them alone when there is nothing to
        // report.
        bool warnings = false, errors = false;
        const QStringList lines = installationLines(dsName, results, warnings, errors);
        emit showInfo(getInstallationMessageText(warnings, errors));
        writeInstallationResultToLogbook(ChartInstallation, lines);
        return;
    }
    if (action != ChartDeletion)
        return;
    // One line per cell, each with its own result, so that a mixed outcome reads as one.
    QStringList lines;
    // Without cells there would be no line at all, so the dataset's own result is written instead.
    if (results.cells.empty()) {
        lines.append(results.result == IR_Deleted ? tr("Dataset %1 successfully deleted").arg(dsName)
                                                  : tr("An error occurred while deleting dataset %1").arg(dsName));
    }
    for (const CellInstallationResult& cell : results.cells) {
        const QString name = QString::fromStdWString(cell.cellName);
        lines.append(cell.result == IR_Deleted
                         ? tr("Cell %1 successfully deleted from dataset %2").arg(name, dsName)
                         : tr("An error occurred while deleting cell %1 from dataset %2").arg(name, dsName));
    }
    // The message follows the overall result alone; which cells failed can be seen in the logbook
    // lines.
    emit showInfo(results.result == IR_Deleted ? tr("Charts successfully deleted")
                                               : tr("An error occurred while deleting chart. (see installation log)"));
    writeInstallationResultToLogbook(ChartDeletion, lines);
}

// Values from 0 to 46 are errors except the ones listed: 8 is an error, 33 is not. Success codes
// are not sorted out here, so callers test for them first.
bool SencWidgetModel::isInstallationResultError(InstallationResult result)
{
    // As an unsigned number a negative value becomes very large and leaves with the ones above 46
    // as no error.
    const unsigned value = static_cast<unsigned>(result);
    if (value > 46)
        return false;
    switch (value) {
    case 25:
    case 27:
    case 29:
    case 32:
    case 33:
    case 39:
    case 44: return false;
    default: return true;
    }
}

QString SencWidgetModel::getInstallationMessageText(bool warnings, bool errors) const
{
    if (!warnings && !errors)
        return tr("The installation was successful.");
    // Errors and warnings together give "errors and warnings"; otherwise the one that is set is
    // named.
    const QString what = warnings && errors ? tr("errors and warnings") : errors ? tr("errors") : tr("warnings");
    return tr("The installation passed with ") + what + tr(" (see installation log).");
}

// Stores all lines of one action as a single record. Called from the pool thread after an
// installation and from the calling thread for deletions, certificates and rejections.
void SencWidgetModel::writeInstallationResultToLogbook(int action, const QStringList& lines)
{
    const auto logbook = lookup::logBook("logbook is nullptr");
    if (!logbook)
        return;
    // Compact JSON with one array, such as {"results":["line one","line two"]}, so quotes and line
    // breaks within a line are escaped and the lines stay apart.
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("results"), QJsonArray::fromStringList(lines)}})
                                .toJson(QJsonDocument::Compact);
    // Tests put their own clock here; otherwise the time is the current UTC time. The zone offset
    // below leaves out daylight saving: a zone two hours ahead of UTC gives 7200 / 60 = 120 in
    // summer too.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    LogRecordEncInstall record;
    record.time = now.toMSecsSinceEpoch();
    // Seconds to minutes, truncated toward zero.
    record.utcOffset = QTimeZone::systemTimeZone().standardTimeOffset(now) / 60;
    record.id = 0;
    record.type = LogRecordType::EncInstall;
    record.action = action;
    record.text = text.toStdString();
    uint64_t id = 0;
    if (!logbook->addEncInstall(record, id))
        LOG_E << "insert failed";
}

QString SencWidgetModel::certificateDate(qint64 ms) const
{
    return chartdata::localDate(ms, chartdata::userDateFormat());
}

// Reads a certificate file for display and changes nothing. An empty map means that there is
// nothing to show: an archive path, no engine, or a file that does not read as a certificate.
QVariantMap SencWidgetModel::getCertificateInfo(const QString& path)
{
    // Entries inside archives are reported by their archive's path; the engine reads files only.
    if (path.contains(QLatin1String(".zip")) || path.contains(QLatin1String(".tar")))
        return {};
    const auto sdk = lookup::sdkManager("sdkManager is nullptr");
    if (!sdk)
        return {};
    ISencManager* senc = sdk->sencManager();
    if (!senc) {
        LOG_E << "sencManager is nullptr";
        return {};
    }
    std::vector<SACertificate> installed;
    // Not a reason to stop: the certificate can still be shown, only its installed mark then rests
    // on what the list holds.
    if (!senc->getCertificates(installed))
        LOG_E << "failed to get installed certs";
    SACertificate certificate;
    if (!senc->readCertificate(path.toStdWString(), certificate))
        return {};
    const bool isInstalled = std::find(installed.begin(), installed.end(), certificate) != installed.end();
    return {
        {QStringLiteral("name"), QString::fromStdWString(certificate.name)},
        {QStringLiteral("start"), certificateDate(certificate.beginMs)},
        {QStringLiteral("end"), certificateDate(certificate.endMs)},
        {QStringLiteral("isIHO"), certificate.isIHO},
        {QStringLiteral("isInstalled"), isInstalled},
        {QStringLiteral("isExpired"), certificate.endMs < QDateTime::currentMSecsSinceEpoch()},
    };
}

// Works on the calling thread, unlike a chart installation, so the returned value is the real
// outcome.
bool SencWidgetModel::installCertificate(const QString& path)
{
    const auto sdk = lookup::sdkManager("sdkManager is nullptr");
    if (!sdk)
        return false;
    ISencManager* senc = sdk->sencManager();
    if (!senc) {
        LOG_E << "sencManager is nullptr";
        return false;
    }
    SACertInstallationResults results;
    const bool installed = senc->installCertificateFile(path.toStdWString(), results);
    // The list changes only on success, but the result below is reported either way, so that a
    // refusal also reaches the user and the logbook.
    if (installed) {
        std::vector<SACertificate> certificates;
        senc->getCertificates(certificates);
        if (m_certs)
            m_certs->setCertsInstalled(certificates);
    }
    processCertificateInstallResult(results, CertificateInstallation);
    return installed;
}

void SencWidgetModel::processCertificateInstallResult(const SACertInstallationResults& results, int action)
{
    const SACertificate& certificate = results.certificate;
    const QString name = QString::fromStdWString(certificate.name);
    QString line;
    if (action == CertificateInstallation) {
        bool warnings = false, errors = false;
        if (results.result == IR_CertificateInstalled) {
            line = tr("SA Certificate %1 start: %2 end: %3 successfully installed.")
                       .arg(name, certificateDate(certificate.beginMs), certificateDate(certificate.endMs));
            // A certificate from another issuer is installed all the same; the user gets a warning
            // with the reason and no error.
            if (!certificate.isIHO) {
                line += QLatin1Char(' ') + m_messages.value(IR_NotAuthenticatedByIho);
                warnings = true;
            }
        } else {
            // Exactly one of the two flags is set, so the summary names either errors or warnings
            // here, not both.
            errors = isInstallationResultError(results.result);
            warnings = !errors;
            line = errors ? tr("An error occurred while installing SA certificate.")
                          : tr("A warning occurred while installing SA certificate.");
            if (m_messages.contains(results.result))
                line += QLatin1Char(' ') + tableText(results.result, name);
        }
        emit showInfo(getInstallationMessageText(warnings, errors));
    } else if (action == CertificateDeletion) {
        // A deletion writes only the logbook line; no message is sent from this branch.
        if (results.result == IR_CertificateDeleted) {
            line = tr("SA Certificate %1 start: %2 end: %3 %4 successfully deleted.")
                       .arg(name, certificateDate(certificate.beginMs), certificateDate(certificate.endMs),
                            certificate.isIHO ? tr("IHO") : tr("Non IHO"));
        } else {
            line = tr("An error occurred while SA certificate deletion.");
            if (m_messages.contains(results.result))
                line += QLatin1Char(' ') + tableText(results.result, name);
        }
    } else {
        // An unknown action must not leave an empty record in the logbook.
        return;
    }
    writeInstallationResultToLogbook(action, {line});
}

void SencWidgetModel::btnReportClicked(bool full)
{
    // Raised here, on the GUI thread, so that a second click finds it raised.
    if (m_isReportLoading)
        return;
    setIsReportLoading(true);
    // Carries the report from the task to the GUI thread. It stays empty when the task gives up
    // early or throws, and then no reportReceived is sent; the bool inside is the engine's own
    // verdict on the report.
    auto built = std::make_shared<std::optional<std::pair<SencReport, bool>>>();
    startTask(
        [full, built] {
            if (!lookup::app(lookup::quiet))
                return;
            const auto sdk = lookup::sdkManager(lookup::quiet);
            if (!sdk)
                return;
            ISencManager* senc = sdk->sencManager();
            if (!senc) {
                LOG_E << "senc manager nullptr";
                return;
            }
            // The engine is given the names of the preinstalled datasets as the ones to leave out.
            std::vector<std::wstring> excluded;
            for (const QString& name : App::getPreinstalledDatasets())
                excluded.push_back(name.toStdWString());
            SencReport report;
            const bool ok = senc->buildReport(full ? 0 : 1, excluded, report);
            *built = std::make_pair(std::move(report), ok);
        },
        [this, built] {
            // Stored and announced on the GUI thread before the flag falls.
            postTo(this, [this, built] {
                if (*built) {
                    // Written only in this posted step, so the report is not changed by the pool
                    // thread while the page reads or exports it.
                    m_report = (*built)->first;
                    emit reportReceived((*built)->second);
                }
                setIsReportLoading(false);
            });
        });
}

// Puts a head with the scroll bar style into the report's HTML. The text is returned unchanged
// when it has no plain lower-case "<html>" tag; a tag with attributes does not match.
QString SencWidgetModel::addReportCss(const QString& html) const
{
    const int at = html.indexOf(QLatin1String("<html>"), 0, Qt::CaseSensitive);
    if (at < 0)
        return html;
    static const QString style =
        QStringLiteral("<head>"
                       "<style type=\"text/css\">"
                       "::-webkit-scrollbar {width: 24px;}"
                       "::-webkit-scrollbar-track {-webkit-box-shadow: inset 0 0 6px rgba(0,0,0,0.3);border-radius: "
                       "0px;background-color: #F8F8F8;}"
                       "::-webkit-scrollbar-thumb {height: 24px;background-color: #0A4649;border-radius: 0px;}"
                       "</style>"
                       "</head>");
    QString styled = html;
    // 6 is the length of "<html>", so "<html><body>" becomes "<html>", the style head, then
    // "<body>".
    styled.insert(at + 6, style);
    return styled;
}

// Named after the report's creation in local time, not after the export, so exporting the same
// report twice gives the same name and replaces the file. A full report made at 14:07 on 5 March
// starts with "senc_report_14_07_05_03_", followed by the two-digit year and the word for full.
QString SencWidgetModel::reportFileName(const QString& dir) const
{
    const QString time = QDateTime::fromMSecsSinceEpoch(m_report.creationMs, Qt::UTC)
                             .toLocalTime()
                             .toString(QStringLiteral("hh_mm_dd_MM_yy"));
    return dir + QLatin1Char('/') + QStringLiteral("senc_report_") + time + QLatin1Char('_') +
           (m_report.type == 0 ? tr("full") : tr("short")) + QStringLiteral(".pdf");
}

void SencWidgetModel::exportReport(const QString& path)
{
    const QString target = reportFileName(path);
    // Printed beside the target first: only a new, whole file replaces it.
    QTemporaryFile temporary(QDir(path).filePath(QStringLiteral(".senc_report_XXXXXX.pdf")));
    // The folder must already exist; it is not created. Opening the temporary file is what creates
    // it and fixes its unique name.
    bool ok = QFileInfo(path).isDir() && temporary.open();
    if (ok) {
        // Closed because the printer opens the file again by its name; the object still removes
        // the file at the end of the method unless told otherwise.
        temporary.close();
        const QString html = QString::fromStdWString(m_report.html);
        // Tests can put their own printer here. The built-in one always returns true, so its
        // success is judged by the size of the file below.
        ok = m_pdfPrinter ? m_pdfPrinter(html, temporary.fileName()) : [&] {
            // A PDF writer, not a printer object: making one asks the print server for its
            // default printer, and this is the window's thread.
            QTextDocument document;
            document.setHtml(html);
            QPdfWriter writer(temporary.fileName());
            writer.setResolution(1200);
            writer.setPageSize(QPageSize(QPageSize::A4));
            document.print(&writer);
            return true;
        }();
        ok = ok && QFileInfo(temporary.fileName()).size() > 0;
        // rename(2) replaces an older report in one step.
        if (ok) {
            // The temporary file lies in the target's folder and so on the same file system, which
            // rename needs. If it fails, an older report stays as it was and the temporary file is
            // removed.
            ok = ::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) ==
                 0;
            // The file now is the report and no longer a temporary one, so the object must not
            // remove it.
            if (ok)
                temporary.setAutoRemove(false);
        }
    }
    emit showInfo(ok ? tr("Export completed.") : tr("Export failed."));
}

}  // namespace korvel::ecs::gui
