/*
 * Works out, file by file, what a set of chart files would change in a dataset, and collects
 * results, log lines and new contents in an InstallPlan without touching the disk copy.
 * planExchangeSet sorts the catalogue's entries so that a cell's base precedes its updates and
 * passes them through checks to planBase or planUpdate; planSenc takes whole cells instead. Both
 * keep a Working per cell in a Run, which starts from the installed edition and update and moves
 * on with each accepted file. finish() must come last, as it hands over the parsed cells.
 */
#include "ChartInstaller.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include "ExchangeSet.h"
#include "EngineFiles.h"

namespace sim {

namespace {

// One cell while the run goes through its files.
struct Working
{
    bool installed = false;
    int edition = 0;
    int update = 0;
    QJsonObject document;  // the installed (or so far changed) cell document
    bool documentRead = false;
    // Stays empty when the document came from this run instead of the live file;
    // keepInstalledAsBase() relies on that.
    QByteArray installedBytes;  // the live cell file, as read
    bool baseKept = false;  // its base is among the files kept beside it
    bool refused = false;  // an earlier file of the cell was refused
    bool changed = false;
    std::shared_ptr<FakeChartCell> parsed;
};

class Run
{
public:
    Run(const InstallInput& input, InstallPlan& plan) : m_input(input), m_plan(plan) {}

    // Fills the cell's entry on first request from the installed dataset, which may be null; later
    // requests see what the run has planned since. The reference survives the adding of other
    // cells, because std::map does not move its nodes.
    Working& cell(const QString& name)
    {
        auto it = m_cells.find(name);
        if (it != m_cells.end())
            return it->second;
        Working& w = m_cells[name];
        if (m_input.installed) {
            for (const auto& installed : m_input.installed->cells) {
                if (installed->name == name) {
                    w.installed = true;
                    w.edition = installed->edition;
                    w.update = installed->update;
                }
            }
        }
        return w;
    }

    // The installed cell's document, read from the live storage the first time it is needed.
    bool document(const QString& name, Working& w, QString& why)
    {
        // accept() sets this flag too, so after a planned base the updates apply to that base and
        // not to the older file on disk.
        if (w.documentRead)
            return true;
        QString unread;
        if (!readEngineFile(QDir(m_input.liveDir).filePath(name + QStringLiteral(".geojson")), w.installedBytes,
                            unread)) {
            why = QStringLiteral("the installed cell does not read: ") + unread;
            return false;
        }
        w.document = QJsonDocument::fromJson(w.installedBytes).object();
        w.documentRead = true;
        w.baseKept = QFileInfo::exists(QDir(m_input.liveDir).filePath(name + "/" + name + QStringLiteral(".000")));
        return true;
    }

    // A cell installed at update 0 without its exchange-set files (the charts a console came
    // with) keeps its document as the base, so that its updates can be undone later.
    void keepInstalledAsBase(const QString& name, Working& w, int installedUpdate)
    {
        // installedUpdate is the number before the current change: a cell installed at update 3
        // has moved past its base and cannot stand in for it.
        if (w.baseKept || installedUpdate != 0 || w.installedBytes.isEmpty())
            return;
        keepSource(name, name + QStringLiteral(".000"), w.installedBytes, false);
        w.baseKept = true;
    }

    // Takes a changed document when it still makes a valid cell.
    bool accept(const QString& name, Working& w, const QJsonObject& document, QString& why)
    {
        // The document is parsed back from the very bytes that will be stored, and nothing in w or
        // the plan changes until that succeeds. change.cells has one entry per cell, overwritten
        // each time: a base and three updates leave one final content.
        const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);
        auto parsed = ChartStore::readCell(bytes, m_input.dataset, &why);
        if (!parsed)
            return false;
        w.document = document;
        w.documentRead = true;
        w.changed = true;
        w.parsed = std::move(parsed);
        m_plan.change.cells[name] = bytes;
        return true;
    }

    // Queues a file for the cell's directory. With fresh a new history starts: files queued
    // earlier are dropped, and freshSources makes the commit leave out the old directory. Without
    // it the file joins those already there.
    void keepSource(const QString& cellName, const QString& fileName, const QByteArray& bytes, bool fresh)
    {
        if (fresh || fileName.endsWith(QStringLiteral(".000")))
            m_cells[cellName].baseKept = true;
        auto& files = m_plan.change.sources[cellName];
        if (fresh) {
            files.clear();
            m_plan.change.freshSources.insert(cellName);
        }
        files.emplace_back(fileName, bytes);
    }

    void log(const QString& file, const QString& text)
    {
        m_plan.logLines.push_back((file + QStringLiteral(": ") + text).toStdString());
    }

    // Records the result and, for an error, blocks the cell's remaining files through w->refused.
    // Pass null when the entry belongs to no known cell.
    void add(CellInstallationResult entry, Working* w)
    {
        if (w && isInstallationError(entry))
            w->refused = true;
        m_plan.entries.push_back(std::move(entry));
    }

    void finish()
    {
        for (auto& [name, w] : m_cells) {
            if (w.changed)
                m_plan.cells[name] = w.parsed;
        }
    }

private:
    const InstallInput& m_input;
    InstallPlan& m_plan;
    std::map<QString, Working> m_cells;
};

CellInstallationResult entryFor(const QString& cell, int edition, int update, InstallationResult result)
{
    CellInstallationResult entry;
    entry.cellName = cell.toStdWString();
    entry.edition = static_cast<uint32_t>(std::max(edition, 0));
    entry.update = static_cast<uint32_t>(std::max(update, 0));
    entry.result = result;
    return entry;
}

// The security verdict the catalogue gives every file; 0 when it lets the file through.
InstallationResult securityOf(const Catalogue& catalogue, SaCertificates certificates, QString& why)
{
    if (catalogue.encrypted && certificates != SaCertificates::Valid) {
        why = certificates == SaCertificates::None ? QStringLiteral("encrypted, and no SA certificate is installed")
                                                   : QStringLiteral("encrypted, and the SA certificate has expired");
        return certificates == SaCertificates::None ? IR_SaCertificateNotAvailable : IR_SaCertificateExpired;
    }
    if (!catalogue.signatureOk) {
        why = QStringLiteral("the signature is invalid");
        return IR_EncSignatureInvalid;
    }
    if (!catalogue.crcOk) {
        why = QStringLiteral("the CRC is incorrect");
        return IR_EncCrcIncorrect;
    }
    return 0;
}

// A newer edition replaces the document whole; the same or an older one gives IR_AlreadyInstalled,
// which is no error, so the updates behind it are still tried. With edition 5 update 2 installed,
// a set of base 5 and updates 1 to 3 skips three files and applies update 3.
void planBase(Run& run, const QString& file, const CellFile& name, const QByteArray& bytes, const InstallInput& input,
              const Catalogue& catalogue)
{
    Working& w = run.cell(name.cell);
    QString why;
    auto parsed = ChartStore::readCell(bytes, input.dataset, &why);
    QJsonObject document = QJsonDocument::fromJson(bytes).object();
    if (parsed && parsed->name != name.cell)
        why = QStringLiteral("it holds cell %1").arg(parsed->name);
    else if (parsed && parsed->update != 0)
        why = QStringLiteral("a base cell has update 0, not %1").arg(parsed->update);
    if (!parsed || !why.isEmpty()) {
        run.log(file, QStringLiteral("not read: ") + why);
        run.add(entryFor(name.cell, parsed ? parsed->edition : 0, 0, IR_EncCrcIncorrect), &w);
        return;
    }
    if (w.installed && parsed->edition <= w.edition) {
        run.log(file, QStringLiteral("edition %1 is installed already").arg(w.edition));
        run.add(entryFor(name.cell, parsed->edition, 0, IR_AlreadyInstalled), &w);
        return;
    }
    prepareBase(document, input.dataset);
    if (!run.accept(name.cell, w, document, why)) {
        run.log(file, QStringLiteral("not read: ") + why);
        run.add(entryFor(name.cell, parsed->edition, 0, IR_EncCrcIncorrect), &w);
        return;
    }
    w.installed = true;
    w.edition = parsed->edition;
    w.update = 0;
    run.keepSource(name.cell, file, bytes, true);
    if (!catalogue.iho)
        run.log(file, QStringLiteral("not authenticated by the IHO"));
    run.add(entryFor(name.cell, parsed->edition, 0, catalogue.iho ? IR_Installed : IR_NotAuthenticatedByIho), &w);
}

// The update must match its file name in cell and number, belong to the installed edition and be
// next in line. It is applied to a copy, so a failure leaves the working document as it was.
void planUpdate(Run& run, const QString& file, const CellFile& name, const QByteArray& bytes,
                const Catalogue& catalogue)
{
    Working& w = run.cell(name.cell);
    CellUpdate update;
    QString why;
    if (readUpdate(bytes, update, &why)) {
        if (update.cell != name.cell)
            why = QStringLiteral("it updates cell %1").arg(update.cell);
        else if (update.update != name.number)
            why = QStringLiteral("it holds update %1").arg(update.update);
    }
    if (!why.isEmpty()) {
        run.log(file, QStringLiteral("not read: ") + why);
        run.add(entryFor(name.cell, update.edition, name.number, IR_EncCrcIncorrect), &w);
        return;
    }
    // Also used for results that are no errors, such as IR_Cancelled: Run::add() decides from the
    // result whether the cell's later files are blocked.
    auto refuse = [&](InstallationResult result, const QString& text) {
        run.log(file, text);
        run.add(entryFor(name.cell, update.edition, update.update, result), &w);
    };
    if (!w.installed)
        return refuse(IR_NonSequentialUpdate, QStringLiteral("non-sequential update, the cell is not installed"));
    if (!run.document(name.cell, w, why))
        return refuse(IR_EncCrcIncorrect, why);
    // Edition 0 marks a cancellation, handled before the edition comparison because 0 would not
    // match the edition of an installed cell.
    if (update.edition == 0) {
        QJsonObject document = w.document;
        applyCancellation(document, update);
        if (!run.accept(name.cell, w, document, why))
            return refuse(IR_EncCrcIncorrect, QStringLiteral("not applied: ") + why);
        run.keepSource(name.cell, file, bytes, false);
        return refuse(IR_Cancelled, QStringLiteral("the cell is cancelled"));
    }
    if (update.edition != w.edition)
        return refuse(
            IR_IncorrectEdition,
            QStringLiteral("update of edition %1, the installed edition is %2").arg(update.edition).arg(w.edition));
    // With update 2 installed, 2 and below are already there, 4 is refused with 3 expected, and 3
    // goes on to be applied.
    if (update.update <= w.update)
        return refuse(IR_AlreadyInstalled, QStringLiteral("update %1 is installed already").arg(update.update));
    if (update.update > w.update + 1)
        return refuse(IR_NonSequentialUpdate, QStringLiteral("non-sequential update, expected %1").arg(w.update + 1));
    QJsonObject document = w.document;
    // Saved because w.update moves before keepInstalledAsBase() is called, and that call needs the
    // number the cell had before this file.
    const int before = w.update;
    if (!applyUpdate(document, update, &why) || !run.accept(name.cell, w, document, why))
        return refuse(IR_EncCrcIncorrect, QStringLiteral("not applied: ") + why);
    w.update = update.update;
    run.keepInstalledAsBase(name.cell, w, before);
    run.keepSource(name.cell, file, bytes, false);
    if (!catalogue.iho)
        run.log(file, QStringLiteral("not authenticated by the IHO"));
    run.add(entryFor(name.cell, update.edition, update.update, catalogue.iho ? IR_Installed : IR_NotAuthenticatedByIho),
            &w);
}

}  // namespace

// Dots and slashes are not in the class, so an accepted name cannot be ".." or lead into another
// directory. Ё and ё are listed apart because U+0401 and U+0451 lie outside the two Cyrillic
// ranges.
bool validDatasetName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Za-z\u0410-\u042F\u0430-\u044F\u0401\u0451_-]{1,40}$"));
    return pattern.match(name).hasMatch();
}

// Besides the overall result this steers the run, since an error blocks the cell's later files. A
// code not listed here counts as an error.
bool isInstallationError(const CellInstallationResult& entry)
{
    switch (entry.result) {
    case IR_Installed:
    case IR_NotAuthenticatedByIho:
    case IR_Cancelled:
    case IR_AlreadyInstalled: return false;
    case IR_NotInstalled: return !entry.warning;
    default: return true;
    }
}

// The first error ends the search; a warning is only remembered, as an error may still follow.
// IR_Installed, IR_AlreadyInstalled, IR_EncCrcIncorrect gives IR_EncCrcIncorrect, and without the
// last entry IR_AlreadyInstalled.
InstallationResult overallResult(const std::vector<CellInstallationResult>& entries)
{
    const CellInstallationResult* warning = nullptr;
    for (const auto& entry : entries) {
        if (isInstallationError(entry))
            return entry.result;
        if (entry.result != IR_Installed && !warning)
            warning = &entry;
    }
    if (entries.empty())
        return IR_NotInstalled;  // nothing installed is no success
    return warning ? warning->result : IR_Installed;
}

// First the entries are checked and sorted, then each is planned in turn. A file that fails adds
// an error entry and the loop goes on, so the return value is true even when nothing could be
// installed.
bool planExchangeSet(const QString& setRoot, const InstallInput& input, InstallPlan& plan, QString* error)
{
    Catalogue catalogue;
    if (!readCatalogue(setRoot, catalogue, error))
        return false;
    Run run(input, plan);

    // Catalogue order, but the files of one cell by ascending number.
    struct Item
    {
        int group;
        int number;
        int order;
        QString entry;
        bool valid;
        QString why;
    };
    std::vector<Item> items;
    std::map<QString, int> firstOfCell;
    for (int i = 0; i < catalogue.files.size(); ++i) {
        Item item{i, 0, i, catalogue.files.at(i), false, QString()};
        item.valid = checkEntryPath(item.entry, &item.why);
        if (item.valid) {
            const CellFile name = cellFileOf(item.entry);
            // emplace keeps the first index stored for a cell, so its files share one group:
            // A.001, B.000, A.000 get groups 0, 1, 0 and sort to A.000, A.001, B.000. A refused
            // path keeps its own index as its group.
            item.group = firstOfCell.emplace(name.cell, i).first->second;
            item.number = name.number;
        }
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.group != b.group ? a.group < b.group : a.number < b.number;
    });

    for (const Item& item : items) {
        if (!item.valid) {
            run.log(item.entry, QStringLiteral("refused: ") + item.why);
            run.add(entryFor(item.entry.section('/', -1), 0, 0, IR_EncCrcIncorrect), nullptr);
            continue;
        }
        const CellFile name = cellFileOf(item.entry);
        const QString file = item.entry.section('/', -1);
        Working& w = run.cell(name.cell);
        // Updates build on each other, so after one refused file the rest of that cell is reported
        // without being opened. Other cells are not affected.
        if (w.refused) {
            run.log(file, QStringLiteral("not installed: an earlier file of the cell was refused"));
            run.add(entryFor(name.cell, w.edition, name.number, IR_NonSequentialUpdate), &w);
            continue;
        }
        QString why;
        if (const InstallationResult verdict = securityOf(catalogue, input.certificates, why)) {
            run.log(file, why);
            run.add(entryFor(name.cell, 0, name.number, verdict), &w);
            continue;
        }
        QByteArray bytes;
        if (!readSetFile(setRoot, item.entry, bytes, &why)) {
            run.log(file, QStringLiteral("not read: ") + why);
            run.add(entryFor(name.cell, 0, name.number, IR_EncCrcIncorrect), &w);
            continue;
        }
        const auto crc = catalogue.crc32.constFind(item.entry);
        if (crc != catalogue.crc32.constEnd() && *crc != crc32Of(bytes)) {
            run.log(file, QStringLiteral("CRC mismatch"));
            run.add(entryFor(name.cell, 0, name.number, IR_EncCrcIncorrect), &w);
            continue;
        }
        if (name.number == 0)
            planBase(run, file, name, bytes, input, catalogue);
        else
            planUpdate(run, file, name, bytes, catalogue);
    }
    run.finish();
    return true;
}

// Each file is a whole cell that may stand at any update, so there is no sequence to keep: it is
// taken when it is ahead of what is installed. There is no catalogue here, hence no security
// verdict.
void planSenc(const QString& sencDir, const InstallInput& input, InstallPlan& plan)
{
    Run run(input, plan);
    for (const QString& file : sencCellFiles(sencDir)) {
        QByteArray bytes;
        QString why;
        const QString name = file.section('.', 0, 0);
        Working& w = run.cell(name);
        std::shared_ptr<FakeChartCell> parsed;
        if (readSetFile(sencDir, file, bytes, &why))
            parsed = ChartStore::readCell(bytes, input.dataset, &why);
        if (parsed && parsed->name != name)
            why = QStringLiteral("it holds cell %1").arg(parsed->name), parsed.reset();
        if (!parsed) {
            run.log(file, QStringLiteral("not read: ") + why);
            run.add(entryFor(name, 0, 0, IR_EncCrcIncorrect), &w);
            continue;
        }
        // With edition 4 update 2 installed, 4/3 and 5/0 are newer, while 4/2 and 3/9 are not.
        const bool newer =
            !w.installed || parsed->edition > w.edition || (parsed->edition == w.edition && parsed->update > w.update);
        if (!newer) {
            run.log(file, QStringLiteral("edition %1 update %2 is installed already").arg(w.edition).arg(w.update));
            run.add(entryFor(name, parsed->edition, parsed->update, IR_AlreadyInstalled), &w);
            continue;
        }
        QJsonObject document = QJsonDocument::fromJson(bytes).object();
        // toObject() returns a copy, so the changed cell object has to be inserted back. The
        // dataset name becomes the one installed into, whatever the file said.
        QJsonObject cell = document.value(QLatin1String("cell")).toObject();
        cell.insert(QLatin1String("dataset"), input.dataset);
        document.insert(QLatin1String("cell"), cell);
        if (!run.accept(name, w, document, why)) {
            run.log(file, QStringLiteral("not read: ") + why);
            run.add(entryFor(name, parsed->edition, parsed->update, IR_EncCrcIncorrect), &w);
            continue;
        }
        w.installed = true;
        w.edition = parsed->edition;
        w.update = parsed->update;
        // Marked fresh without queuing any file, so the commit drops the old cell directory: its
        // base and updates belong to the document just replaced.
        plan.change.freshSources.insert(name);
        run.add(entryFor(name, parsed->edition, parsed->update, IR_Installed), &w);
    }
    run.finish();
}

}  // namespace sim
