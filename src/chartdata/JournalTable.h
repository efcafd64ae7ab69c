#pragma once
// The chart installation journal: the lines of the logbook's chart-installation records between
// two moments, one row per line, read and exported on worker threads of the model's own.
#include <thread>
#include <vector>

#include <QAbstractListModel>
#include <QString>

struct ExportHeader;

namespace korvel::ecs::gui {

class JournalTable : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
public:
    enum Roles { DateRole = Qt::UserRole + 1, ResultRole };

    struct Row
    {
        quint64 timeMs = 0;
        QString text;
        QString date;  // "dd.MM.yyyy hh:mm:ss" and the zone's offset name at that moment
    };

    explicit JournalTable(QObject* parent = nullptr);
    // Waits for its workers; what they would still deliver is dropped.
    ~JournalTable() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool busy);

    // Moments in decimal seconds since the epoch (not a number: 0). Refused while busy.
    Q_INVOKABLE void refresh(const QString& from_int, const QString& to_int);
    // Through the logbook's export into `dir` (a medium's root). Refused while busy.
    Q_INVOKABLE void exportInstallResults(const QString& dir);
    Q_INVOKABLE bool isJournalEmpty() const { return m_rows.empty(); }

    bool getExportHeader(ExportHeader& header) const;
    // GUI thread: the rows take the place of the shown ones inside a model reset.
    void setRows(std::vector<Row> rows);

    // The rows of the records' texts ({"results": [lines]}), each dated at its own moment.
    static std::vector<Row> rowsOf(const std::vector<std::pair<quint64, std::string>>& records);

signals:
    void loadFinished();
    void exportFinished(bool result);
    void isBusyChanged();

private:
    void refreshWork(quint64 fromMs, quint64 toMs);
    // Joins the finished worker before a new one takes its place.
    void startWorker(std::thread& slot, std::thread worker);

    std::vector<Row> m_rows;
    std::thread m_refreshThread;
    std::thread m_exportThread;
    bool m_isBusy = false;
};

}  // namespace korvel::ecs::gui
