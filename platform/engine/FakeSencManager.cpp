/*
 * Keeps the installed charts in step between a storage on disk and a store in memory, and answers
 * chart, update, certificate and report calls from them. An install, a delete or a rejected update
 * takes m_changeMutex, works from the current store, writes the storage first and then gives a
 * rebuilt store to swapIn, which publishes it and passes it to the live scenes. m_mutex guards the
 * fields and is held briefly; where both locks are needed, m_changeMutex comes first. Gates and
 * failure switches let a test hold an operation or make it fail before it does its work.
 */
#include "FakeSencManager.h"

#include <algorithm>
#include <stdexcept>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "ChartData.h"
#include "ChartInstaller.h"
#include "CertificateStore.h"
#include "ExchangeSet.h"
#include "FakeSDKScene.h"
#include "korvel/event_dispatch/Events.h"
#include "EngineFiles.h"

namespace sim {

QVariantList sceneNames(const std::vector<ISDKScene*>& scenes);

namespace {

// Attributes the object information converts: depths and heights, stored in metres.
constexpr int32_t kInspectedDepth = 3;
constexpr int32_t kInspectedHeight = 2;
constexpr int32_t kInspectedMetres = 19;
constexpr int32_t kInspectedTextFile = 1;
constexpr int32_t kInspectedPicture = 2;
constexpr int32_t kInspectedTidalPanel = 6;

// A list becomes its items joined by commas without spaces, so {1, 3} reads "1,3". An empty list
// or an invalid value gives an empty text.
QString inspectedValueText(const QVariant& value)
{
    if (value.userType() != QMetaType::QVariantList)
        return value.toString();
    QStringList parts;
    for (const QVariant& part : value.toList())
        parts << part.toString();
    return parts.join(QLatin1Char(','));
}

// A file the chart data names: a plain file name beside the cell's file, else nothing.
std::wstring inspectedFilePath(const FakeChartCell& cell, const QString& name)
{
    // The name comes from chart data, so separators and ".." are refused to keep the path in the
    // cell's directory: "NOTE.TXT" in /charts/a gives /charts/a/NOTE.TXT, while "../NOTE.TXT"
    // gives an empty path.
    if (cell.directory.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return {};
    return QDir(cell.directory).filePath(name).toStdWString();
}

ObjectInspectorFeatureAttribute inspectedAttribute(const FakeChartCell& cell, const QString& name,
                                                   const QVariant& value)
{
    static const QSet<QString> depths{"DRVAL1", "DRVAL2", "VALSOU", "VALDCO"};
    static const QSet<QString> heights{"HEIGHT", "VERCLR", "VERCCL", "VERCOP", "HORCLR"};
    ObjectInspectorFeatureAttribute attribute;
    attribute.name = name.toStdWString();
    attribute.value = inspectedValueText(value).toStdWString();
    if (name == QLatin1String("TXTDSC") || name == QLatin1String("PICREP")) {
        attribute.kind = name == QLatin1String("TXTDSC") ? kInspectedTextFile : kInspectedPicture;
        attribute.filePath = inspectedFilePath(cell, value.toString());
    } else if (depths.contains(name) || heights.contains(name)) {
        attribute.quantity = depths.contains(name) ? kInspectedDepth : kInspectedHeight;
        attribute.unit = kInspectedMetres;
    }
    return attribute;
}

// The feature as the object information shows it; its slaves (one level) as related features
// grouped by class.
ObjectInspectorFeature inspectedFeature(const FakeChartCell& cell, const std::shared_ptr<FakeChartObject>& object,
                                        bool withSlaves)
{
    ObjectInspectorFeature feature;
    feature.chartObject = object;
    feature.name = object->acronym.toStdWString();
    // Named attributes are laid down first and the coded ones over them, so a coded value wins
    // where both hold the same acronym. The map also sorts the attributes by acronym; the tidal
    // panel is appended after them, outside that order.
    std::map<QString, QVariant> values(object->namedAttributes.begin(), object->namedAttributes.end());
    for (const QString& acronym : attributeAcronyms()) {
        QVariant value;
        try {
            if (object->attributes.read(attributeCodeOf(acronym), value))
                values[acronym] = value;
        } catch (const std::exception&) {
            // An attribute the engine cannot read is left out.
        }
    }
    // The alias is OBJNAM when the object has one, even an empty one, else the class acronym.
    const auto name = values.find(QStringLiteral("OBJNAM"));
    feature.alias = name != values.end() ? name->second.toString().toStdWString() : feature.name;
    for (const auto& [acronym, value] : values)
        feature.attributes.push_back(inspectedAttribute(cell, acronym, value));
    if (!object->tidalPanel.isEmpty()) {
        ObjectInspectorFeatureAttribute panel;
        panel.name = L"TS_TSP";
        panel.value = object->tidalPanel.toStdWString();
        panel.kind = kInspectedTidalPanel;
        feature.attributes.push_back(std::move(panel));
    }
    // The recursive call below passes false and stops here, so slaves that refer back to each
    // other or to their master cannot recurse without end.
    if (!withSlaves)
        return feature;
    for (int id : object->slaveIds) {
        // Slave ids are looked up in the same cell only. An id with no feature there is passed
        // over, and so is an object that lists itself.
        const auto slave = std::find_if(cell.features.begin(), cell.features.end(),
                                        [id](const auto& other) { return other->id == id; });
        if (slave != cell.features.end() && *slave != object)
            feature.relatedFeatures[(*slave)->acronym.toStdWString()].push_back(inspectedFeature(cell, *slave, false));
    }
    return feature;
}

class FakeChartSourceInfo : public IChartSourceInfo
{
public:
    FakeChartSourceInfo(int kinds, int encryption) : m_kinds(kinds), m_encryption(encryption) {}
    int getChartTypes() const override { return m_kinds; }
    int getEncryption() const override { return m_encryption; }

private:
    int m_kinds;
    int m_encryption;
};

// The exchange set inside an unpacked archive: the shallowest directory with a catalogue, else
// the shallowest "senc" directory.
QString findSetRoot(const QString& top)
{
    // Walks the tree one level at a time. Within a level a catalogue beats a "senc" directory
    // found before it, but a level with a "senc" directory ends the walk: with top/a as "senc" and
    // a catalogue in top/b/c, the answer is top/a. Siblings are read in name order, so the choice
    // between equals does not depend on the file system's order.
    QStringList level{top};
    QString senc;
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString& dir : level) {
            if (hasCatalogue(dir))
                return dir;
            if (senc.isEmpty() && isSencDirectory(dir))
                senc = dir;
            for (const QFileInfo& sub : QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                // A linked directory is left out, so the walk stays inside the unpacked tree and
                // cannot loop through a link to a parent.
                if (!sub.isSymLink())
                    next.append(sub.filePath());
            }
        }
        if (!senc.isEmpty())
            return senc;
        level = next;
    }
    return QString();
}

std::shared_ptr<FakeChartDataSet> findDataset(const ChartStore& store, const QString& name)
{
    for (const auto& dataset : store.datasets()) {
        if (dataset->name == name)
            return dataset;
    }
    return nullptr;
}

// The store with one dataset made anew from its unchanged cells and the changed ones (null
// `dataset` with `drop`: the dataset goes).
std::shared_ptr<const ChartStore> withDataset(const ChartStore& store, const QString& name,
                                              const std::map<QString, std::shared_ptr<FakeChartCell>>& changed,
                                              const std::set<QString>& removed, bool drop)
{
    // Unchanged cells are shared with the old store, not copied, and the old dataset object is
    // left as it was, so readers still holding the old store see no cells appear or vanish.
    std::vector<std::shared_ptr<FakeChartDataSet>> datasets;
    std::shared_ptr<FakeChartDataSet> replacement;
    if (!drop) {
        replacement = std::make_shared<FakeChartDataSet>();
        replacement->name = name;
        if (const auto old = findDataset(store, name)) {
            for (const auto& cell : old->cells) {
                if (!changed.count(cell->name) && !removed.count(cell->name))
                    replacement->cells.push_back(cell);
            }
        }
        for (const auto& entry : changed)
            replacement->cells.push_back(entry.second);
        std::sort(replacement->cells.begin(), replacement->cells.end(),
                  [](const auto& a, const auto& b) { return a->name < b->name; });
    }
    // Inserts by name: with datasets A and C, a new B goes in when the loop reaches C, giving A,
    // B, C, and a new D is appended after the loop. With drop set, placed starts as true, so the
    // null replacement is not inserted.
    bool placed = drop;
    for (const auto& dataset : store.datasets()) {
        if (dataset->name == name)
            continue;
        if (!placed && name < dataset->name) {
            datasets.push_back(replacement);
            placed = true;
        }
        datasets.push_back(dataset);
    }
    if (!placed)
        datasets.push_back(replacement);
    return std::make_shared<ChartStore>(std::move(datasets));
}

// A failure of the whole run: its log line, and false.
bool logRunError(ChartInstallationResults& results, const QString& text)
{
    results.logLines.push_back(text.toStdString());
    return false;
}

// A report cell's date: "yyyy-MM-dd" in UTC, empty for none.
QString reportDate(const QVariant& value)
{
    // A value that is no number, zero or negative counts as no date; 86400000 gives "1970-01-02".
    bool ok = false;
    const qint64 ms = value.toLongLong(&ok);
    return ok && ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd"))
                        : QString();
}

QString currencyText(int status)
{
    switch (status) {
    case IChartCell::UpToDate: return QStringLiteral("Up to date");
    case IChartCell::Outdated: return QStringLiteral("Outdated");
    case IChartCell::Withdrawn: return QStringLiteral("Withdrawn");
    default: return QStringLiteral("Not determined");
    }
}

// The update's place in the cell's history; -1 when it is not there or cannot be rejected (an
// edition's base, or only rejected entries of that number: an update rejected and installed
// again has a later entry that is not).
int rejectableEntry(const FakeChartCell& cell, const DatasetUpdateInfo& update)
{
    if (update.updateNumber == 0)
        return -1;
    // Starts at 1, so the first entry is no candidate. rejectUpdate also uses the returned index
    // on the JSON history in the cell's file, so both must list the entries in the same order.
    for (size_t i = 1; i < cell.history.size(); ++i) {
        const DatasetUpdateInfo& entry = cell.history[i];
        if (!entry.rejected && entry.updateNumber == update.updateNumber && entry.editionNumber == update.editionNumber)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

QJsonValue chartsSection(const std::shared_ptr<const ChartStore>& store)
{
    QJsonArray cells;
    if (store) {
        for (const auto& dataset : store->datasets()) {
            for (const auto& cell : dataset->cells)
                cells.append(QJsonObject{{"cell", cell->name}, {"edition", cell->edition}, {"update", cell->update}});
        }
    }
    return cells;
}

void FakeSencManager::setScenes(const std::vector<ISDKScene*>& scenes)
{
    std::shared_ptr<const ChartStore> store;
    {
        // Scenes are kept as weak references, so the manager does not extend their life. Null
        // pointers and scenes of another type fail the cast and are left out of the list.
        std::lock_guard<std::mutex> lock(m_mutex);
        store = m_store;
        m_scenes.clear();
        for (ISDKScene* scene : scenes) {
            if (auto* fake = dynamic_cast<FakeSDKScene*>(scene))
                m_scenes.push_back(fake->weak_from_this());
        }
    }
    // Uses m_store and not chartStore(), so without a store of its own the manager hands the
    // scenes none. The lock is released first because m_mutex is not recursive: a scene that
    // called back into the manager would deadlock.
    if (store) {
        for (ISDKScene* scene : scenes) {
            if (auto* fake = dynamic_cast<FakeSDKScene*>(scene))
                fake->setChartStore(store);
        }
    }
    m_journal.record(QStringLiteral("ISencManager::setScenes"), sceneNames(scenes));
}

bool FakeSencManager::getDatasets(std::vector<std::shared_ptr<IChartDataSet>>& datasets)
{
    // This call leaves no journal entry. On failure the caller's list is untouched; on success it
    // is replaced, not added to.
    passGate("getDatasets");
    if (m_fail)
        return false;
    const auto store = chartStore();
    if (!store)
        return false;
    datasets.assign(store->datasets().begin(), store->datasets().end());
    return true;
}

bool FakeSencManager::checkChartSource(const std::wstring& directory, std::shared_ptr<IChartSourceInfo>& info)
{
    // info is set only on success. A link is refused even when it leads to a valid directory, as
    // in installChartData.
    const QString dir = QString::fromStdWString(directory);
    m_journal.record(QStringLiteral("ISencManager::checkChartSource"), {dir});
    passGate("checkChartSource");
    const QFileInfo file(dir);
    if (failing("checkChartSource") || file.isSymLink() || !file.isDir())
        return false;
    int kinds = IChartSourceInfo::SENC;
    int encryption = IChartSourceInfo::Unencrypted;
    if (hasCatalogue(dir)) {
        Catalogue catalogue;
        // A catalogue that does not read is still a source: installing it says why.
        if (readCatalogue(dir, catalogue, nullptr)) {
            kinds = catalogue.kinds;
            encryption = catalogue.encrypted ? IChartSourceInfo::Encrypted : IChartSourceInfo::Unencrypted;
        } else {
            kinds = IChartSourceInfo::ENC;
            encryption = IChartSourceInfo::UnknownEncryption;
        }
    } else if (!isSencDirectory(dir)) {
        return false;
    }
    info = std::make_shared<FakeChartSourceInfo>(kinds, encryption);
    return true;
}

bool FakeSencManager::installChartData(const std::wstring& path, const std::wstring& datasetName,
                                       ChartInstallationResults& results)
{
    const QString source = QString::fromStdWString(path);
    const QString dataset = QString::fromStdWString(datasetName);
    m_journal.record(QStringLiteral("ISencManager::installChartData"), {source, dataset});
    // The gate is passed before m_changeMutex is taken, so an install held there does not keep
    // other changes waiting.
    passGate("installChartData");
    if (failing("installChartData"))
        return false;
    auto runError = [&results](const QString& text) { return logRunError(results, text); };
    // Held from reading the current store to swapping in the new one. Two overlapping changes
    // would both start from the same store, and the later swap would undo the other's.
    std::lock_guard<std::mutex> changing(m_changeMutex);
    ArchiveLimits limits;
    const auto storage = writableStorage(results, &limits);
    if (!storage)
        return false;
    if (!validDatasetName(dataset))
        return runError(QStringLiteral("invalid dataset name \"%1\"").arg(dataset));

    const QFileInfo info(source);
    QString setRoot;
    QString scratch;
    struct Scratch
    {
        // Refers to scratch, which is still empty here, and so removes the directory it names on
        // any later return. The directory has to last that long because setRoot may lie inside it
        // and the plan is made from there.
        QString& path;
        ~Scratch()
        {
            if (!path.isEmpty())
                removeTree(path);
        }
    } cleanup{scratch};
    // Tested first because isDir() and isFile() follow links and would accept the link's target.
    if (info.isSymLink()) {
        return runError(source + QStringLiteral(": a symbolic link is not followed"));
    } else if (info.isDir()) {
        setRoot = info.absoluteFilePath();
    } else if (info.isFile() && looksLikeArchive(info.fileName())) {
        scratch = storage->makeScratchDir();
        // Each step runs only while why is empty, so the first problem is the one reported;
        // setRoot is assigned within the last step's condition.
        QString why = scratch.isEmpty() ? QStringLiteral("no room to unpack it") : QString();
        if (why.isEmpty() && !extractArchive(source, scratch, limits, &why))
            return runError(QStringLiteral("archive refused: ") + why);
        if (why.isEmpty() && (setRoot = findSetRoot(scratch)).isEmpty())
            why = QStringLiteral("it holds no exchange set");
        if (!why.isEmpty())
            return runError(QStringLiteral("archive refused: ") + why);
    } else {
        return runError(source + (info.exists() ? QStringLiteral(": neither a directory nor an archive")
                                                : QStringLiteral(": missing")));
    }

    const auto store = chartStore();
    InstallInput input;
    input.dataset = dataset;
    input.installed = store ? findDataset(*store, dataset) : nullptr;
    input.liveDir = storage->datasetDir(dataset);
    input.certificates = certificates();
    InstallPlan plan;
    QString why;
    // A catalogue takes precedence over the "senc" form, as in checkChartSource, so a source is
    // installed as the kind it was reported to be.
    if (isSencDirectory(setRoot) && !hasCatalogue(setRoot))
        planSenc(setRoot, input, plan);
    else if (!planExchangeSet(setRoot, input, plan, &why))
        return runError(QStringLiteral("CATALOG.031: ") + why);
    // Added before the check below, so the plan's messages reach the caller even when nothing is
    // installed.
    results.logLines.insert(results.logLines.end(), plan.logLines.begin(), plan.logLines.end());
    // A set that names no cell installs nothing: no success to report.
    if (plan.entries.empty())
        return runError(QStringLiteral("nothing to install: the set holds no cell"));

    // Starts as true: a plan with entries but no change to write counts as a completed run, and
    // the entries tell the outcome of each cell.
    bool committed = true;
    if (!plan.change.empty()) {
        committed = storage->commit(dataset, plan.change, &why);
        if (committed) {
            // Swapped only after the write succeeded, so a failed commit leaves the scenes on the
            // charts they had.
            swapIn(withDataset(store ? *store : ChartStore(), dataset, plan.cells, {}, false));
        } else {
            results.logLines.push_back(("could not write the chart storage: " + why).toStdString());
            // The plan filled in these results ahead of the write. The three listed here become
            // IR_NotInstalled before overallResult looks at them; other entries keep their own
            // reason.
            for (auto& entry : plan.entries) {
                if (entry.result == IR_Installed || entry.result == IR_NotAuthenticatedByIho ||
                    entry.result == IR_Cancelled) {
                    entry.result = IR_NotInstalled;
                    entry.warning = false;
                }
            }
        }
    }
    results.cells = std::move(plan.entries);
    results.result = overallResult(results.cells);
    return committed;
}

bool FakeSencManager::deleteCharts(const std::shared_ptr<IChartDataSet>& dataset, const IChartCellSP& cell,
                                   ChartInstallationResults& results)
{
    // A null cell means the whole dataset, and a null dataset is refused. Both names are read up
    // front so that the journal entry comes before the gate and the checks.
    std::wstring name;
    std::wstring cellName;
    if (dataset)
        dataset->getName(name);
    if (cell)
        cell->getName(cellName);
    m_journal.record(QStringLiteral("ISencManager::deleteCharts"),
                     {QString::fromStdWString(name), QString::fromStdWString(cellName)});
    passGate("deleteCharts");
    if (failing("deleteCharts") || !dataset || name.empty())
        return false;
    auto runError = [&results](const QString& text) { return logRunError(results, text); };
    std::lock_guard<std::mutex> changing(m_changeMutex);
    const auto storage = writableStorage(results);
    if (!storage)
        return false;
    const QString datasetName = QString::fromStdWString(name);
    const auto store = chartStore();
    const auto installed = store ? findDataset(*store, datasetName) : nullptr;
    if (!installed)
        return runError(QStringLiteral("dataset %1 is not installed").arg(datasetName));
    QString why;
    if (!cell) {
        if (!storage->removeDataset(datasetName, &why))
            return runError(QStringLiteral("could not write the chart storage: ") + why);
        swapIn(withDataset(*store, datasetName, {}, {}, true));
        results.result = IR_Deleted;
        return true;
    }
    const QString removed = QString::fromStdWString(cellName);
    const auto found = std::find_if(installed->cells.begin(), installed->cells.end(),
                                    [&](const auto& c) { return c->name == removed; });
    if (found == installed->cells.end())
        return runError(QStringLiteral("cell %1 is not in dataset %2").arg(removed, datasetName));
    ChartStorage::DatasetChange change;
    change.removed.insert(removed);
    if (!storage->commit(datasetName, change, &why))
        return runError(QStringLiteral("could not write the chart storage: ") + why);
    // Removing the last cell keeps the dataset in the store with no cells; only the branch above
    // drops a dataset.
    swapIn(withDataset(*store, datasetName, {}, change.removed, false));
    CellInstallationResult entry;
    entry.cellName = cellName;
    // found still points into the old dataset, which installed keeps alive after the swap, so
    // these are the numbers of the deleted cell.
    entry.edition = static_cast<uint32_t>((*found)->edition);
    entry.update = static_cast<uint32_t>((*found)->update);
    entry.result = IR_Deleted;
    results.cells = {entry};
    results.result = IR_Deleted;
    return true;
}

bool FakeSencManager::showCells(const std::vector<IChartCellSP>& cells)
{
    return setVisible(cells, true, "showCells");
}

bool FakeSencManager::hideCells(const std::vector<IChartCellSP>& cells)
{
    return setVisible(cells, false, "hideCells");
}

bool FakeSencManager::getObjectInspectorInfo(ISDKScene* scene, const QGeoCoordinate& corner1,
                                             const QGeoCoordinate& corner2, ObjectInspectorInfo& info)
{
    m_journal.record(QStringLiteral("ISencManager::getObjectInspectorInfo"), {scene != nullptr});
    if (failing("getObjectInspectorInfo") || !scene || !corner1.isValid() || !corner2.isValid())
        return false;
    const auto store = chartStore();
    if (!store)
        return false;
    const QRectF rect = cornerBounds(corner1, corner2);
    // x is longitude and y latitude: a rectangle over x 10 to 14 and y 50 to 52 gives latitude 51,
    // longitude 12.
    info.coordinate = QGeoCoordinate(rect.center().y(), rect.center().x());
    const auto& cells = store->cellsByScale();
    // Walks cellsByScale() from its end to its start. Cells and features are appended to whatever
    // info already holds, and an area with nothing in it still answers true.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const auto& cell = *it;
        if (!cell->visible || !boundsTouch(cell->extent(), rect))
            continue;
        info.cells.push_back(cell);
        for (const auto& object : cell->features) {
            if (boundsTouch(object->geometry.bounds, rect))
                info.features.push_back(inspectedFeature(*cell, object, true));
        }
    }
    return true;
}

// Switches what it can: a cell that is null, unnamed or not installed turns the answer to false
// but does not stop the rest. An empty list answers true. The flag is changed on the installed
// cells in place, so no new store is swapped in, and the scenes are told through contentChanged()
// instead.
bool FakeSencManager::setVisible(const std::vector<IChartCellSP>& cells, bool visible, const char* operation)
{
    m_journal.record(QStringLiteral("ISencManager::") + QLatin1String(operation), {static_cast<int>(cells.size())});
    if (failing(operation))
        return false;
    const auto store = chartStore();
    // Handles may come from an earlier store, so they are matched by dataset and cell name. The
    // raw pointers hold as long as store does, to the end of the method.
    std::map<std::pair<QString, QString>, FakeChartCell*> installed;
    if (store) {
        for (const auto& dataset : store->datasets()) {
            for (const auto& c : dataset->cells)
                installed[{dataset->name, c->name}] = c.get();
        }
    }
    bool all = true;
    for (const auto& cell : cells) {
        std::wstring dataset, name;
        if (!cell || !cell->getDatasetName(dataset) || !cell->getName(name)) {
            all = false;
            continue;
        }
        const auto it = installed.find({QString::fromStdWString(dataset), QString::fromStdWString(name)});
        if (it == installed.end()) {
            all = false;
            continue;
        }
        it->second->visible = visible;
    }
    for (const auto& scene : scenes())
        scene->contentChanged();
    return all;
}

// Only records the store. Unlike swapIn it neither passes it to the scenes nor carries display
// switches over. Null makes chartStore() fall back to the shared store.
void FakeSencManager::setChartStore(std::shared_ptr<const ChartStore> store)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_store = std::move(store);
}

std::shared_ptr<const ChartStore> FakeSencManager::chartStore() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_store)
            return m_store;
    }
    return ChartStore::shared();
}

// Sets the storage that installs, deletes and rejected updates need. Preparing and loading run
// under m_changeMutex alone, so readers are not blocked and keep the old store until swapIn.
void FakeSencManager::setDataRoot(const QString& root, QStringList* errors)
{
    std::lock_guard<std::mutex> changing(m_changeMutex);
    auto storage = std::make_unique<ChartStorage>(root);
    storage->prepare();
    auto store = ChartStore::load(root, errors);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        storage->setFault(m_commitFault);
        m_storage = std::move(storage);
    }
    swapIn(std::move(store));
}

QString FakeSencManager::dataRoot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_storage ? m_storage->root() : QString();
}

void FakeSencManager::setFailing(const QString& operation, bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fail)
        m_failing.insert(operation);
    else
        m_failing.erase(operation);
}

void FakeSencManager::setGate(const QString& operation, std::shared_ptr<Gate> gate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (gate)
        m_gates[operation] = std::move(gate);
    else
        m_gates.erase(operation);
}

void FakeSencManager::setArchiveLimits(const ArchiveLimits& limits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limits = limits;
}

void FakeSencManager::setCommitFault(ChartStorage::Fault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept for a storage set later by setDataRoot, and only then moved into the current one;
    // moving first would lose the copy.
    m_commitFault = fault;
    if (m_storage)
        m_storage->setFault(std::move(fault));
}

void FakeSencManager::setCertificatesAppend(bool append)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_certificatesAppend = append;
}

// now() calls the clock with m_mutex held, so the clock must not call back into this manager. It
// gives milliseconds since the epoch; an empty function restores the system clock.
void FakeSencManager::setClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

// Throws when the operation is set to throw, which takes precedence over a plain failure;
// otherwise tells the caller whether to answer false.
bool FakeSencManager::failing(const char* operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_throwing.count(QLatin1String(operation)))
        throw std::runtime_error(std::string(operation) + " failed");
    return m_failing.count(QLatin1String(operation)) > 0;
}

void FakeSencManager::setThrowing(const QString& operation, bool throwing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (throwing)
        m_throwing.insert(operation);
    else
        m_throwing.erase(operation);
}

// The shared pointer is copied so that pass() runs without m_mutex: a gate that waits there does
// not block setGate(), and it outlives its own replacement.
void FakeSencManager::passGate(const char* operation)
{
    std::shared_ptr<Gate> gate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_gates.find(QLatin1String(operation));
        if (it != m_gates.end())
            gate = it->second;
    }
    if (gate)
        gate->pass();
}

std::unique_ptr<ChartStorage> FakeSencManager::writableStorage(ChartInstallationResults& results,
                                                               ArchiveLimits* limits) const
{
    // Hands out a copy, so the caller can do slow file work without holding m_mutex. Null means
    // that no storage is set; this is logged in results here, so callers just return false.
    std::unique_ptr<ChartStorage> storage;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_storage)
            storage = std::make_unique<ChartStorage>(*m_storage);
        if (limits)
            *limits = m_limits;
    }
    if (!storage)
        logRunError(results, QStringLiteral("chart storage is read-only"));
    return storage;
}

// A certificate is valid while its end lies after now: with endMs 1000 and a clock at 1000 it has
// expired. One valid certificate is enough, however many have expired.
SaCertificates FakeSencManager::certificates() const
{
    const std::vector<SACertificate> installed = certificateStore().list();
    if (installed.empty())
        return SaCertificates::None;
    const qint64 at = now();
    const bool valid = std::any_of(installed.begin(), installed.end(),
                                   [at](const SACertificate& certificate) { return certificate.endMs > at; });
    return valid ? SaCertificates::Valid : SaCertificates::OnlyExpired;
}

CertificateStore FakeSencManager::certificateStore() const
{
    // Built anew on each call from the current data root, so it follows setDataRoot(); without a
    // storage the root is empty.
    std::lock_guard<std::mutex> lock(m_mutex);
    return CertificateStore(m_storage ? m_storage->root() : QString());
}

qint64 FakeSencManager::now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

// The strong references keep these scenes alive while the caller works on them outside the lock.
// Dead ones are passed over here but stay in m_scenes until the next setScenes().
std::vector<std::shared_ptr<FakeSDKScene>> FakeSencManager::scenes() const
{
    std::vector<std::shared_ptr<FakeSDKScene>> alive;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& weak : m_scenes) {
        if (auto scene = weak.lock())
            alive.push_back(std::move(scene));
    }
    return alive;
}

// Callers hold m_changeMutex, so no other swap falls between reading the old store and setting the
// new one. They must not hold m_mutex, which is taken here more than once and is not recursive.
void FakeSencManager::swapIn(std::shared_ptr<const ChartStore> store)
{
    std::shared_ptr<const ChartStore> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_store;
    }
    // Cells keep their display switch across a new store: same dataset, same name.
    if (old && store) {
        // Done before the store is published, so the scenes do not get a reloaded cell with its
        // switch reset. Cells new to the store keep the value they came with.
        std::map<std::pair<QString, QString>, bool> visible;
        for (const auto& dataset : old->datasets()) {
            for (const auto& cell : dataset->cells)
                visible[{dataset->name, cell->name}] = cell->visible;
        }
        for (const auto& dataset : store->datasets()) {
            for (const auto& cell : dataset->cells) {
                const auto it = visible.find({dataset->name, cell->name});
                if (it != visible.end())
                    cell->visible = it->second;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_store = store;
    }
    for (const auto& scene : scenes())
        scene->setChartStore(store);
}

}  // namespace sim

namespace sim {

std::shared_ptr<FakeSDKScene> FakeSencManager::sceneNamed(const std::wstring& name) const
{
    for (const auto& scene : scenes()) {
        if (scene->name() == QString::fromStdWString(name))
            return scene;
    }
    return nullptr;
}

// Turns a caller's handle into the cell of the current store by name. A null handle and a dataset
// or cell that is gone all give null, so callers need a single check.
std::shared_ptr<FakeChartCell> FakeSencManager::installedCell(const IChartCellSP& cell) const
{
    std::wstring dataset, name;
    const auto store = chartStore();
    if (!cell || !store || !cell->getDatasetName(dataset) || !cell->getName(name))
        return nullptr;
    const auto found = findDataset(*store, QString::fromStdWString(dataset));
    if (!found)
        return nullptr;
    for (const auto& c : found->cells) {
        if (c->name == QString::fromStdWString(name))
            return c;
    }
    return nullptr;
}

bool FakeSencManager::showCellUpdate(const std::wstring& sceneName, const IChartCellSP& cell, uint32_t firstUpdate,
                                     uint32_t lastUpdate)
{
    m_journal.record(QStringLiteral("ISencManager::showCellUpdate"),
                     {QString::fromStdWString(sceneName), static_cast<int>(firstUpdate), static_cast<int>(lastUpdate)});
    if (failing("showCellUpdate"))
        return false;
    const auto scene = sceneNamed(sceneName);
    const auto installed = installedCell(cell);
    if (!scene || !installed)
        return false;
    std::vector<std::vector<QGeoCoordinate>> records;
    bool any = false;
    // The range is inclusive: 2 to 3 shows updates 2 and 3, without rejected entries. An entry
    // with number 0 is taken only if the range starts at 0.
    for (const DatasetUpdateInfo& entry : installed->history) {
        if (entry.rejected || entry.updateNumber < firstUpdate || entry.updateNumber > lastUpdate)
            continue;
        any = true;
        for (const UpdateRecordInfo& record : entry.records) {
            if (!record.geometry.empty())
                records.push_back(record.geometry);
        }
    }
    // any stands for a matching update, not for a shape: if no record has geometry, the answer is
    // still true and an empty highlight replaces the former one.
    if (!any)
        return false;
    scene->setUpdateHighlight(std::move(records));
    return true;
}

bool FakeSencManager::hideCellUpdate(const std::wstring& sceneName, const IChartCellSP& cell)
{
    m_journal.record(QStringLiteral("ISencManager::hideCellUpdate"), {QString::fromStdWString(sceneName)});
    if (failing("hideCellUpdate") || !cell)
        return false;
    const auto scene = sceneNamed(sceneName);
    if (!scene)
        return false;
    // The highlight is cleared for the scene as a whole; the cell handle is only tested for null.
    scene->setUpdateHighlight({});
    return true;
}

// An update is not undone in place. The cell is rebuilt from its kept base and the kept updates
// before the rejected one, then written and swapped in. Rejecting 2 out of 1, 2, 3 replays update
// 1 and marks both 2 and 3 as rejected. A failure before the commit leaves the live file and the
// store as they were.
bool FakeSencManager::rejectUpdate(const IChartCellSP& cell, const DatasetUpdateInfo& update)
{
    m_journal.record(QStringLiteral("ISencManager::rejectUpdate"), {static_cast<int>(update.updateNumber)});
    passGate("rejectUpdate");
    if (failing("rejectUpdate"))
        return false;
    std::lock_guard<std::mutex> changing(m_changeMutex);
    ChartInstallationResults ignored;
    const auto storage = writableStorage(ignored);
    const auto installed = installedCell(cell);
    if (!storage || !installed)
        return false;
    const int rejected = rejectableEntry(*installed, update);
    if (rejected < 0)
        return false;
    const QString dataset = installed->dataset;
    // The directory named after the cell holds the base as .000 and the updates as .001 and on;
    // the current state is the .geojson file beside it.
    const QString keptDir = storage->datasetDir(dataset) + QLatin1Char('/') + installed->name;
    QByteArray live;
    QString unread;
    QByteArray base;
    if (!readEngineFile(storage->datasetDir(dataset) + QLatin1Char('/') + installed->name + QStringLiteral(".geojson"),
                        live, unread) ||
        !readSetFile(keptDir, installed->name + QStringLiteral(".000"), base, nullptr))
        return false;
    // Taken from the live file because the rebuilt document starts from the base and lacks the
    // rejected and later entries.
    const QJsonArray oldHistory = QJsonDocument::fromJson(live)
                                      .object()
                                      .value(QLatin1String("cell"))
                                      .toObject()
                                      .value(QLatin1String("history"))
                                      .toArray();

    // The base and the kept updates before the rejected one, applied anew.
    QJsonObject document = QJsonDocument::fromJson(base).object();
    prepareBase(document, dataset);
    const uint32_t stop = installed->history[static_cast<size_t>(rejected)].updateNumber;
    // With update 3 rejected, this reads the files ending in .001 and .002. A missing or
    // unreadable one abandons the rejection.
    for (uint32_t number = 1; number < stop; ++number) {
        QByteArray bytes;
        CellUpdate next;
        const QString file = installed->name + QStringLiteral(".%1").arg(number, 3, 10, QLatin1Char('0'));
        if (!readSetFile(keptDir, file, bytes, nullptr) || !readUpdate(bytes, next, nullptr))
            return false;
        if (next.edition == 0)
            applyCancellation(document, next);
        else if (!applyUpdate(document, next, nullptr))
            return false;
    }
    // The rejected update and the later ones stay in the history, marked, after the entries
    // rejected before.
    QJsonObject cellObject = document.value(QLatin1String("cell")).toObject();
    QJsonArray history = cellObject.value(QLatin1String("history")).toArray();
    for (int i = 0; i < oldHistory.size(); ++i) {
        QJsonObject entry = oldHistory.at(i).toObject();
        // Entries in force before the rejected one are skipped, since the replay covers them. With
        // old entries 0, 1, 2, 3 and 2 rejected, 0 and 1 are skipped and 2 and 3 are added with
        // the mark.
        if (i < rejected && !entry.value(QLatin1String("rejected")).toBool())
            continue;
        entry.insert(QLatin1String("rejected"), true);
        history.append(entry);
    }
    cellObject.insert(QLatin1String("history"), history);
    document.insert(QLatin1String("cell"), cellObject);

    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);
    // Parsed before the commit, so a document that the store could not read back is not written.
    auto parsed = ChartStore::readCell(bytes, dataset);
    if (!parsed)
        return false;
    ChartStorage::DatasetChange change;
    change.cells[installed->name] = bytes;
    const auto store = chartStore();
    if (!store || !storage->commit(dataset, change, nullptr))
        return false;
    swapIn(withDataset(*store, dataset, {{installed->name, parsed}}, {}, false));
    return true;
}

// Gives the number of installed certificates, or 0 for a null manager or a failing call. It goes
// through getCertificates(), so it leaves a journal entry and throws when that call is set to
// throw.
QJsonValue certificatesSection(FakeSencManager* senc)
{
    std::vector<SACertificate> installed;
    return senc && senc->getCertificates(installed) ? static_cast<int>(installed.size()) : 0;
}

bool FakeSencManager::getCertificates(std::vector<SACertificate>& certificates)
{
    m_journal.record(QStringLiteral("ISencManager::getCertificates"), {});
    bool append = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        append = m_certificatesAppend;
    }
    std::vector<SACertificate> installed = certificateStore().list();
    // In append mode a failing call still delivers the first certificate along with false;
    // otherwise the caller's list is untouched. For this the certificates are read before the
    // failure is checked.
    if (failing("getCertificates")) {
        if (append && !installed.empty())
            certificates.push_back(installed.front());
        return false;
    }
    if (!append)
        certificates.clear();
    certificates.insert(certificates.end(), installed.begin(), installed.end());
    return true;
}

bool FakeSencManager::readCertificate(const std::wstring& path, SACertificate& certificate)
{
    m_journal.record(QStringLiteral("ISencManager::readCertificate"), {QString::fromStdWString(path)});
    return !failing("readCertificate") && readCertificateFile(QString::fromStdWString(path), certificate);
}

bool FakeSencManager::installCertificateFile(const std::wstring& path, SACertInstallationResults& results)
{
    m_journal.record(QStringLiteral("ISencManager::installCertificateFile"), {QString::fromStdWString(path)});
    if (failing("installCertificateFile"))
        return false;
    {
        // The lock ends before the announcement, so a listener may install or delete certificates
        // from the event without deadlocking on m_changeMutex.
        std::lock_guard<std::mutex> changing(m_changeMutex);
        results.result = certificateStore().install(QString::fromStdWString(path), now(), results.certificate);
    }
    const bool installed = results.result == IR_CertificateInstalled;
    if (installed)
        announceCertificates();
    return installed;
}

bool FakeSencManager::deleteCertificate(const SACertificate& certificate, SACertInstallationResults& results)
{
    m_journal.record(QStringLiteral("ISencManager::deleteCertificate"), {QString::fromStdWString(certificate.name)});
    results.certificate = certificate;
    if (failing("deleteCertificate")) {
        results.result = IR_CertificateInternalError;
        return false;
    }
    bool removed = false;
    {
        std::lock_guard<std::mutex> changing(m_changeMutex);
        removed = certificateStore().remove(certificate);
    }
    results.result = removed ? IR_CertificateDeleted : IR_CertificateInternalError;
    if (removed)
        announceCertificates();
    return removed;
}

void FakeSencManager::setEventSink(EventSink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

void FakeSencManager::announceCertificates()
{
    // Copied so that the sink runs without m_mutex and may call the manager or replace itself.
    EventSink sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    if (sink)
        sink(static_cast<int>(Events::CertificatesChanged), std::any(), korvel::event_dispatch::EventIdentity::empty());
}

bool FakeSencManager::buildReport(int type, const std::vector<std::wstring>& excludedDatasets, SencReport& report)
{
    m_journal.record(QStringLiteral("ISencManager::buildReport"), {type, static_cast<int>(excludedDatasets.size())});
    passGate("buildReport");
    if (failing("buildReport"))
        return false;
    const auto store = chartStore();
    // One time serves the whole report, so the cells are judged at the same moment that creationMs
    // gives.
    const qint64 at = now();
    // Type 0 is the full report; any other value gives the short one, recorded as 1, which leaves
    // out cells that are up to date but keeps those whose status is not determined.
    const bool full = type == 0;
    std::set<QString> excluded;
    for (const auto& name : excludedDatasets)
        excluded.insert(QString::fromStdWString(name));
    QString rows;
    // Without a store the loop runs over an empty list; the report then has the heading row only
    // and still answers true.
    for (const auto& dataset : store ? store->datasets() : std::vector<std::shared_ptr<FakeChartDataSet>>{}) {
        if (excluded.count(dataset->name))
            continue;
        for (const auto& cell : dataset->cells) {
            int status = IChartCell::NotDetermined;
            cell->getCurrency(at, status);
            if (!full && status == IChartCell::UpToDate)
                continue;
            QVariant issue, updated;
            cell->getAttributeValue(CA_IssueDate, issue);
            cell->getAttributeValue(CA_UpdateDate, updated);
            rows +=
                QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td></tr>")
                    .arg(dataset->name.toHtmlEscaped(), cell->name.toHtmlEscaped())
                    .arg(cell->edition)
                    .arg(cell->update)
                    .arg(reportDate(issue), reportDate(updated), currencyText(status));
        }
    }
    report.type = full ? 0 : 1;
    report.creationMs = at;
    report.html = (QStringLiteral("<html><body><h2>ENC Update Status Report (%1)</h2>"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"
                                  "<tr><th>Dataset</th><th>Cell</th><th>Edition</th><th>Update</th>"
                                  "<th>Issue date</th><th>Update date</th><th>Currency</th></tr>")
                       .arg(full ? QStringLiteral("full") : QStringLiteral("short")) +
                   rows + QStringLiteral("</table></body></html>"))
                      .toStdWString();
    return true;
}

}  // namespace sim
