#pragma once
// The engine's writable chart storage, "<root>/enc_storage/<dataset>/": one "<CELL>.geojson" per
// installed cell and, beside it, "<CELL>/" with the exchange-set files applied to it (its base
// and updates, kept for a later rejection). A change is made on a staged copy of the dataset's
// directory and swapped in whole, so an interrupted change leaves the old or the new dataset,
// never a mix; what an interruption leaves behind (".staging-*", ".old-*") is removed unread at
// the next load.
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

namespace sim {

class ChartStorage
{
public:
    enum class Step {
        Stage,  // the staging copy of the dataset is made
        Write,  // a changed file is written into it (asked once per file)
        Swap,  // the staged copy takes the live one's place
        Cleanup,  // the old copy is removed (the change stands whatever happens here)
    };
    // Asked before each step: a non-empty answer fails it with that reason. Tests inject
    // failures and hold a commit at a step this way.
    using Fault = std::function<QString(Step step)>;

    struct DatasetChange
    {
        std::map<QString, QByteArray> cells;  // cell -> its new "<CELL>.geojson"
        // cell -> exchange-set files to keep beside it ("ZZ6SKV01.001", bytes)
        std::map<QString, std::vector<std::pair<QString, QByteArray>>> sources;
        std::set<QString> freshSources;  // cells whose kept files start afresh (new edition)
        std::set<QString> removed;  // cells deleted, with their kept files
        bool empty() const { return cells.empty() && removed.empty(); }
    };

    explicit ChartStorage(const QString& root);

    QString root() const { return m_root; }
    QString storageDir() const;
    QString datasetDir(const QString& dataset) const;
    void setFault(Fault fault) { m_fault = std::move(fault); }

    // Removes the staging and old copies an interrupted change left; makes "enc_storage".
    void prepare();
    // A private directory inside the storage (unpacking an archive); empty on failure.
    QString makeScratchDir() const;

    bool commit(const QString& dataset, const DatasetChange& change, QString* error) const;
    bool removeDataset(const QString& dataset, QString* error) const;

private:
    QString faultAt(Step step) const;

    QString m_root;
    Fault m_fault;
};

// Removes a directory tree; false when something stayed.
bool removeTree(const QString& path);

}  // namespace sim
