#pragma once
#include <atomic>

#include <QObject>
#include <QString>

namespace korvel::ecs::gui {

// Looks for user-chart files (".db3" anywhere in the name, any letter case) below the media
// root, on the thread it was moved to. Only regular files count: links are neither followed nor
// reported.
class UserChartImportSearcher : public QObject
{
    Q_OBJECT
public:
    // `mediaRoot` empty: the system paths' media root.
    explicit UserChartImportSearcher(const QString& mediaRoot = QString());

signals:
    void resultFound(QString result);
    void searchFinished();

public slots:
    void search();
    // Safe from any thread: the search ends at its next entry and still finishes.
    void stopSearch();

private:
    QString m_root;
    std::atomic<bool> m_running{true};
};

}  // namespace korvel::ecs::gui
