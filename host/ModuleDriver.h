#pragma once
// Drives the module's pages as QML would, for demonstrations: opens a page of the bottom panel
// and installs chart data through the chart-data page model, printing what the page shows.
#include <functional>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;
class QTimer;

namespace host {

class ModuleDriver : public QObject
{
    Q_OBJECT
public:
    // `installed` runs when an installation has ended.
    ModuleDriver(QQuickWindow* window, std::function<void()> installed, QObject* parent = nullptr);

    // A context object the module published for its QML; null when there is none.
    QObject* contextObject(const QString& name) const;
    // The main window's own way to a page of the bottom panel, once the module has started
    // its chart window (it then reopens the page of the last run, which would close ours).
    // "Settings/<page>" opens a settings page, "Settings/Sensors/<id>" that sensor's editor,
    // "Routes/Print" and "Routes/Charts" the route pages' demonstrations (RouteDemo.h);
    // "Settings/Backup/demo" makes a backup, exports it to the medium "usb0" and searches again;
    // "Settings/Backup/restore" searches and restores the newest backup found;
    // "adminPassDialog/<text>" types the text into the service password dialog.
    // "Help/<n>" opens the n-th manual of the help page.
    // "TargetsTableWidget/distress" and ".../endDistress": see `endDistress`.
    bool openPage(const QString& name);
    // Writes own ship's MMSI and name into the vessel settings while the MMSI is empty, as the
    // operator does on the registration page at a first start; true when written.
    bool registerOwnShip(const QString& mmsi, const QString& name);
    // Opens every dataset row of the chart collection, as a double click does.
    void expandChartCollection();
    // Runs `ready` once, when the module's chart window and pages are up (in the order asked);
    // false without a GUI.
    bool whenReady(std::function<void()> ready);
    // How many routes the platform's store held when the module started: the route list fills
    // from it after the module's start, so a demonstration waits for them.
    void setStoredRoutes(int count) { m_storedRoutes = count; }
    int storedRoutes() const { return m_storedRoutes; }
    // As the user-chart import page does it, with the file in the page's list: true when the
    // import was started. Prints the page's result and how long the window's thread went without
    // answering while it ran, then, for the 10 s after, the main chart's slowest frame and the
    // window's longest silence; `ended` runs after the import.
    bool importUserChart(const QString& path, std::function<void()> ended);
    // Prints each message the module shows over the chart as it comes, each standing message as
    // it comes and goes, and the safety depth the indication panel shows ("SAFE DPTH") as it
    // changes.
    void printMessages();
    // Prints the battery as the main window's cursor readout shows it, once the module is up
    // and again at each change.
    void printBattery();
    // As the install page does it: true when the installation was started.
    bool installCharts(const QString& path, const QString& dataset);
    // Once the chart window is up, presses these key combinations on the main window one
    // second apart, as the officer would ("F2", "Ctrl+J", "Win L" for the left Windows key).
    bool pressKeys(const QStringList& combinations);
    // The key and modifiers of one combination; key 0 for a text that names none.
    static std::pair<int, Qt::KeyboardModifiers> keyOf(const QString& combination);
    // The item names of a "Click NAME/NAME" step; empty for a text that is none.
    static QStringList clickPath(const QString& step);

private slots:
    void openPendingPage();
    void printInfo(const QString& text);
    void messagesChanged();
    void batteryChanged();
    void standingMessagesChanged();
    void safetyDepthShown();
    void moduleReady();
    void userChartInfo(const QString& text);
    void importChanged(bool importing);
    void heartbeat();
    void frameRendered(double ms);
    void afterImportEnded();
    void installingChanged();
    void startKeys();
    void pressNextKey();
    void demoBackupStatus(int status);
    void demoExportStatus(int status);
    void demoSearchStatus(int status);
    void demoRestoreStatus(int status);
    void demoRecordExport(const QString& text);

private:
    int m_storedRoutes = 0;
    void openSettingsPage(QObject* panel, const QStringList& path);
    void editSensor(const QString& id);
    // The NAVTEX page's demonstration: a message with positions read and its positions handed to
    // a new user-chart line.
    void readNavtexMessage();
    // The water-level page's demonstration: connected, a post selected and activated.
    void showWaterLevels();
    void startBackupDemo();
    void startRestoreDemo();
    void exportRadarRecords();
    // Types the text into whatever has the focus in the main window, one key after another.
    void typeText(const QString& text);
    // One press and release to the main window.
    void sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text = {});
    // Taps the middle of the item, scrolled into view first as the officer scrolls; false when
    // there is none to tap, or the press went to no part of it.
    bool tap(const QStringList& path);
    // A press and release at the item's middle, as the window takes them; whether the item, or a
    // part of it, took the press.
    bool pressAndRelease(QQuickItem* item);
    // The loaded document of that bottom-panel page; null when it is not loaded.
    QObject* panelPage(QObject* panel, const QString& name) const;
    // The help page's button of the n-th manual (from 1), as an officer presses it.
    void openManual(int number);
    void followSafetyDepth();
    // Once a ship is in distress: its row of the targets table chosen as a click chooses it, which
    // brings its page beside the chart; the page pushed up to its "End distress" as a finger
    // pushes it; with `press`, the button pressed where it shows, so that its confirmation stands
    // over the panels.
    void endDistress(bool press);

    QQuickWindow* m_window;
    QPointer<QQuickItem> m_battery;
    std::function<void()> m_installed;
    QObject* m_senc = nullptr;
    QObject* m_messages = nullptr;
    int m_messageCount = 0;
    QStringList m_standing;
    QPointer<QObject> m_safetyDepthCell;
    QString m_safetyDepthShown;
    int m_safetyDepthLooks = 0;
    std::vector<std::function<void()>> m_ready;
    QObject* m_userCharts = nullptr;
    std::function<void()> m_imported;
    QTimer* m_heartbeat = nullptr;
    QElapsedTimer m_importClock;
    QElapsedTimer m_sinceBeat;
    qint64 m_longestGap = 0;
    int m_framesAfter = 0;
    double m_slowestFrame = 0.0;
    bool m_watchingAfter = false;
    QString m_page;
    QStringList m_keys;
    bool m_restoreAsked = false;
};

}  // namespace host
