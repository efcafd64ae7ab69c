/*
 * Drives a QML window from C++ as an officer would, by sending key and mouse events and calling
 * the models behind the pages, and reports each outcome on stderr. Models are found by their
 * context property name, items by object name, and calls and many connections go by string, so a
 * renamed property, signal or method fails at run time and not in the build. Work that needs the
 * scenes waits for the Gui object's scenesReady signal, queued, and then goes on in single-shot
 * timers or in slots the models' signals reach. A demonstration is therefore a chain: one step
 * starts something, and the slot for its status starts the next.
 */
#include "ModuleDriver.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include "BackupDemo.h"
#include "RouteDemo.h"
#include "core/utils/HandOver.h"

#include <cstdio>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QKeySequence>
#include <QMetaEnum>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

namespace host {

namespace {

// Pages a loader made hang in the item tree, not always in the object tree.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    // A null start gives a null result, so lookups can be chained, as tap does, with one check at
    // the end.
    if (!item)
        return nullptr;
    // The item itself is tried before its children, depth first. With duplicate names the first in
    // child order wins.
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

ModuleDriver::ModuleDriver(QQuickWindow* window, std::function<void()> installed, QObject* parent)
    : QObject(parent), m_window(window), m_installed(std::move(installed))
{
}

// Null when the window or its engine is missing, when no such property is set, or when it holds no
// object; an invalid QVariant converts to a null pointer. Callers need only the one check.
QObject* ModuleDriver::contextObject(const QString& name) const
{
    QQmlEngine* engine = m_window ? qmlEngine(m_window) : nullptr;
    return engine ? engine->rootContext()->contextProperty(name).value<QObject*>() : nullptr;
}

// Writes the MMSI and the name only where no MMSI is set yet: a vessel already registered makes it
// return false with nothing changed. An empty `mmsi` is refused too, while an empty name is let
// through.
bool ModuleDriver::registerOwnShip(const QString& mmsi, const QString& name)
{
    QObject* settings = contextObject(QStringLiteral("Settings"));
    QObject* vessel = settings ? settings->property("Vessel").value<QObject*>() : nullptr;
    QQmlEngine* engine = m_window ? qmlEngine(m_window) : nullptr;
    if (!vessel || !engine || mmsi.isEmpty())
        return false;
    const QMetaObject* meta = vessel->metaObject();
    // A missing enumerator has index -1, which gives an invalid QMetaEnum whose keyToValue is -1
    // as well, so the check on the two keys below also covers a missing enumeration.
    const QMetaEnum keys = meta->enumerator(meta->indexOfEnumerator("E_VesselSettings"));
    const int mmsiKey = keys.keyToValue("MMSI");
    const int nameKey = keys.keyToValue("SHIP_NAME");
    if (mmsiKey < 0 || nameKey < 0)
        return false;
    // Through QML, as the registration page calls it (the keys are numbers there).
    QQmlContext values(engine->rootContext());
    // The texts are handed over as context properties and not pasted into the script, so a quote
    // in a ship's name cannot break it; only the numeric keys go into the source.
    values.setContextProperty(QStringLiteral("mmsi"), mmsi);
    values.setContextProperty(QStringLiteral("name"), name);
    QQmlExpression current(&values, nullptr, QStringLiteral("Settings.Vessel.getSetting(%1)").arg(mmsiKey));
    if (!current.evaluate().toString().isEmpty())
        return false;
    QQmlExpression write(&values, nullptr,
                         QStringLiteral("Settings.Vessel.setSetting(%1, mmsi); Settings.Vessel.setSetting(%2, name)")
                             .arg(mmsiKey)
                             .arg(nameKey));
    write.evaluate();
    // True means that both calls ran without a script error; what setSetting itself returned is
    // not looked at.
    return !write.hasError();
}

// Only notes the page and arms the connection; openPendingPage does the opening once the scenes
// are ready. The name may be a path, such as "Settings/Backup/demo": the page, then what to do on
// it.
bool ModuleDriver::openPage(const QString& name)
{
    QObject* gui = contextObject(QStringLiteral("Gui"));
    // A QML function without typed parameters appears in the meta-object with QVariant ones, so
    // the signature has to be spelled exactly so. Looking now lets the caller hear of a missing
    // function at once.
    if (!gui || !m_window || m_window->metaObject()->indexOfMethod("openWidget(QVariant)") < 0)
        return false;
    m_page = name;
    return connect(gui, SIGNAL(scenesReady()), this, SLOT(openPendingPage()), Qt::QueuedConnection);
}

// Each entry is a key combination, such as "Ctrl+F", or a tap, such as "Click panel/button";
// pressNextKey tells them apart when the entry's turn comes.
bool ModuleDriver::pressKeys(const QStringList& combinations)
{
    QObject* gui = contextObject(QStringLiteral("Gui"));
    if (!gui || !m_window)
        return false;
    m_keys = combinations;
    return connect(gui, SIGNAL(scenesReady()), this, SLOT(startKeys()), Qt::QueuedConnection);
}

void ModuleDriver::startKeys()
{
    // After the pages the command line opens.
    QTimer::singleShot(2000, this, &ModuleDriver::pressNextKey);
}

// Splits a combination into key and modifiers; key 0 stands for "no such key". "Ctrl+F" parses to
// 0x04000046, which gives key 0x46 (F) and the modifier bit 0x04000000 (Ctrl).
std::pair<int, Qt::KeyboardModifiers> ModuleDriver::keyOf(const QString& combination)
{
    const QString text = combination.trimmed();
    // A modifier key pressed alone is no combination to parse, so this one is matched by its
    // literal text.
    if (text == QLatin1String("Win L"))
        return {Qt::Key_Super_L, Qt::NoModifier};
    // Empty text gives a count of 0 and a sequence such as "Ctrl+K, Ctrl+C" a count of 2; the
    // check below refuses both.
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // One combination, whose key is known.
    if (sequence.count() != 1 || (sequence[0] & ~int(Qt::KeyboardModifierMask)) == Qt::Key_unknown)
        return {0, Qt::NoModifier};
    return {sequence[0] & ~int(Qt::KeyboardModifierMask),
            Qt::KeyboardModifiers(sequence[0] & int(Qt::KeyboardModifierMask))};
}

// "Click panel/button" gives {"panel", "button"}. An empty list means "not a tap": a path with an
// empty part, such as "Click a//b", gives one too, and pressNextKey then tries the text as a key.
QStringList ModuleDriver::clickPath(const QString& step)
{
    const QString text = step.trimmed();
    if (!text.startsWith(QLatin1String("Click ")))
        return {};
    const QStringList path = text.mid(6).trimmed().split(QLatin1Char('/'));
    for (const QString& name : path)
        if (name.isEmpty())
            return {};
    return path;
}

// Each name is looked for anywhere below the item found for the name before it, so a path needs
// only the names that tell the item apart, not each level of the tree. The caller has checked
// m_window.
bool ModuleDriver::tap(const QStringList& path)
{
    QQuickItem* item = m_window->contentItem();
    for (const QString& name : path)
        item = findItem(item, name);
    if (!item || !item->isVisible())
        return false;
    // Only the nearest enclosing flickable is scrolled, so that the item starts a third of the way
    // down its view. In a view 600 high, an item at 900 gives a contentY of 700; one at 50 would
    // give -150 and is held at 0.
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable")) {
            auto* content = p->property("contentItem").value<QQuickItem*>();
            // Measured in the content item, which moves with the scrolling, so the present scroll
            // position does not enter into the result.
            const QPointF at = item->mapToItem(content, QPointF(0, 0));
            p->setProperty("contentY", std::max(0.0, at.y() - p->height() / 3));
            break;
        }
    }
    return pressAndRelease(item);
}

// Clicks the middle of the item through the window, so the scene itself decides who receives it,
// as with a real mouse. Returns whether the item, or a part of it, took the press.
bool ModuleDriver::pressAndRelease(QQuickItem* item)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = m_window->mapToGlobal(at.toPoint());
    // The same point serves as local and window position, because scene coordinates are the
    // window's own.
    QMouseEvent down(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &down);
    // The press is the item's only when it, or a part of it, took it: an item drawn over it (a
    // dialog, a banner) or none at all would leave the press without its effect.
    QQuickItem* taker = m_window->mouseGrabberItem();
    // The taker is often an inner part, such as a mouse area within a button, so its parents are
    // walked up to the item. Reaching the top without meeting it leaves null: something else had
    // the press.
    while (taker && taker != item)
        taker = taker->parentItem();
    // Sent even when something else took the press, so that no item is left held down. The buttons
    // argument is the state after the event, hence none.
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &up);
    return taker != nullptr;
}

// Handles one entry for each call and sets a timer for the next, so the event loop runs between
// them and the window can react. An entry that fails is reported and the rest still go on.
void ModuleDriver::pressNextKey()
{
    if (m_keys.isEmpty() || !m_window)
        return;
    const QString text = m_keys.takeFirst().trimmed();
    const auto [key, modifiers] = keyOf(text);
    if (const QStringList path = clickPath(text); !path.isEmpty()) {
        if (tap(path))
            std::fprintf(stderr, "ecs-host: tapped %s\n", qPrintable(path.join(QLatin1Char('/'))));
        else
            std::fprintf(stderr, "ecs-host: nothing took the tap on %s\n", qPrintable(path.join(QLatin1Char('/'))));
    } else if (key == 0) {
        std::fprintf(stderr, "ecs-host: no key %s to press\n", qPrintable(text));
    } else {
        sendKey(key, modifiers);
        std::fprintf(stderr, "ecs-host: pressed %s\n", qPrintable(text));
    }
    if (!m_keys.isEmpty())
        QTimer::singleShot(1000, this, &ModuleDriver::pressNextKey);
}

void ModuleDriver::openPendingPage()
{
    if (m_page.isEmpty())
        return;
    // "Settings/Sensors/x" opens the page "Settings" and leaves "Sensors" and "x" for the steps
    // further down.
    const QStringList path = m_page.split('/');
    // Cleared before anything is opened, so that another scenesReady finds nothing pending and
    // does not open the page again.
    m_page.clear();
    QQuickItem* panel = findItem(m_window->contentItem(), QStringLiteral("basement"));
    // The window may have reopened this page of the last run: opening it again would close it.
    if (!panel || !panel->property("opened").toBool() || panel->property("currentName").toString() != path.first())
        QMetaObject::invokeMethod(m_window, "openWidget", Q_ARG(QVariant, QVariant(path.first())));
    // Room for a few rows, as an officer would drag the panel up; a page that asks for more room by
    // default opens at its default, which follows the page (its height is read from its parts,
    // once its first frame has laid it out).
    if (panel) {
        // In a window 900 high this is 300. A page that prefers 420 is then put back to 0, its
        // default, after the first frame; one that prefers 250 keeps the 300.
        panel->setProperty("storedHeight", m_window->height() / 3);
        // The lambda is made before connect returns the handle it must disconnect, so both share a
        // holder that is filled in afterwards.
        auto laidOut = std::make_shared<QMetaObject::Connection>();
        // The render thread emits it, and may free the call once it is disconnected.
        *laidOut = connect(m_window, &QQuickWindow::frameSwapped, this, korvel::ecs::handedOver([this, panel, laidOut] {
                               // Once only: on later frames this would override a height the
                               // officer has dragged the panel to since.
                               disconnect(*laidOut);
                               if (panel->property("pagePreferredHeight").toDouble() >
                                   panel->property("storedHeight").toDouble())
                                   panel->setProperty("storedHeight", 0);
                           }));
    }
    if (path.size() > 1 && path.first() == QLatin1String("Settings"))
        openSettingsPage(panel, path.mid(1));
    if (path.size() > 1 && path.first() == QLatin1String("navtexWidget") && path.at(1) == QLatin1String("read"))
        readNavtexMessage();
    if (path.first() == QLatin1String("waterpostsWidget"))
        showWaterLevels();
    if (path.size() > 1 && path.first() == QLatin1String("alertsWidget") && path.at(1) == QLatin1String("hazards")) {
        if (QObject* alerts = panelPage(panel, QStringLiteral("alertsWidget")))
            alerts->setProperty("showHazards", true);
    }
    // Once the dialog has opened and given its field the focus.
    if (path.size() > 1 && path.first() == QLatin1String("adminPassDialog")) {
        // Joined again because the text itself may hold a slash: "adminPassDialog/a/b" types
        // "a/b".
        const QString text = path.mid(1).join('/');
        QTimer::singleShot(1000, this, [this, text] { typeText(text); });
    }
    if (path.size() > 1 && path.first() == QLatin1String("Help"))
        QTimer::singleShot(1000, this, [this, number = path.at(1).toInt()] { openManual(number); });
    // Any second part chooses the ship and scrolls to the button; only "endDistress" also presses
    // it.
    if (path.size() > 1 && path.first() == QLatin1String("TargetsTableWidget"))
        endDistress(path.at(1) == QLatin1String("endDistress"));
    if (path.size() > 1 && path.first() == QLatin1String("Routes") && !(new RouteDemo(*this, this))->start(path[1]))
        std::fprintf(stderr, "ecs-host: no route demonstration %s\n", qPrintable(path[1]));
    // The page loads its tree when it comes up.
    korvel::ecs::postTo(this, [this] { expandChartCollection(); });
}

// Asks the panel for the loader of the named page and returns what that has loaded. Null when the
// panel is null, when it gives no loader, or when the loader holds no item.
QObject* ModuleDriver::panelPage(QObject* panel, const QString& name) const
{
    QVariant loader;
    if (panel)
        QMetaObject::invokeMethod(panel, "page", Q_RETURN_ARG(QVariant, loader), Q_ARG(QVariant, QVariant(name)));
    return loader.value<QObject*>() ? loader.value<QObject*>()->property("item").value<QObject*>() : nullptr;
}

// Looks again every half second until the station reports a distress target and the table has a
// row for it, then chooses that row and brings the button into view. `press` decides whether the
// button is pressed as well.
void ModuleDriver::endDistress(bool press)
{
    QObject* station = contextObject(QStringLiteral("UswStationModel"));
    QObject* table = contextObject(QStringLiteral("TargetsTableModel"));
    auto* rows = qobject_cast<QAbstractItemModel*>(contextObject(QStringLiteral("TargetsTableProxyModel")));
    // Roles are found by name, since their numbers belong to the model. With no model or no such
    // role this is -1, and the search below does not run.
    const int source = rows ? rows->roleNames().key("SourceRole", -1) : -1;
    int row = -1;
    if (station && station->property("hasDistressTarget").toBool())
        for (int r = 0; source >= 0 && r < rows->rowCount() && row < 0; ++r)
            if (rows->index(r, 0).data(source).toString() == QLatin1String("DSC"))
                row = r;
    if (row < 0 || !table) {
        QTimer::singleShot(500, this, [this, press] { endDistress(press); });
        return;
    }
    QMetaObject::invokeMethod(table, "selectTargetFromTable", Q_ARG(uint, static_cast<uint>(row)));
    std::fprintf(stderr, "ecs-host: the ship in distress chosen in the targets table\n");
    // Once its page has laid the ship out.
    QTimer::singleShot(1500, this, [this, press] {
        // Guarded, because the page may be rebuilt in the second between finding the button and
        // pressing it.
        QPointer<QQuickItem> button = findItem(m_window->contentItem(), QStringLiteral("endDistressButton"));
        if (!button || !button->isVisible()) {
            std::fprintf(stderr, "ecs-host: no \"End distress\" on the ship's page\n");
            return;
        }
        QQuickItem* view = button->parentItem();
        while (view && !view->inherits("QQuickFlickable"))
            view = view->parentItem();
        auto* content = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
        if (content) {
            // Puts the button's lower edge 8 above the bottom of the view. With a view 600 high
            // and content of 1100, a button ending at 1000 gives 1008 - 600 = 408; one ending at
            // 1095 would give 503 and is held at 500, the furthest the content scrolls.
            const double bottom = button->mapRectToItem(content, button->boundingRect()).bottom() + 8;
            const double most = view->property("contentHeight").toDouble() - view->height();
            view->setProperty("contentY", std::max(0.0, std::min(bottom - view->height(), most)));
        }
        std::fprintf(stderr, "ecs-host: the ship's page shows \"End distress\"\n");
        if (!press)
            return;
        QTimer::singleShot(1000, this, [this, button] {
            if (!button)
                return;
            if (pressAndRelease(button))
                std::fprintf(stderr, "ecs-host: \"End distress\" pressed\n");
            else
                std::fprintf(stderr, "ecs-host: nothing took the press on \"End distress\"\n");
        });
    });
}

// `number` counts from 1, as on the command line; text that is no number arrives here as 0.
void ModuleDriver::openManual(int number)
{
    QObject* help = panelPage(findItem(m_window->contentItem(), QStringLiteral("basement")), QStringLiteral("Help"));
    const QStringList manuals = help ? help->property("manuals").toStringList() : QStringList();
    // An entry has two parts split by a semicolon, and the second is what openManual takes. A
    // number outside the list yields an empty string, which splits into one part, so the size
    // check catches it together with malformed entries and a missing page.
    const QStringList entry = manuals.value(number - 1).split(';');
    if (entry.size() != 2) {
        std::fprintf(stderr, "ecs-host: no manual %d to open\n", number);
        return;
    }
    QMetaObject::invokeMethod(help, "openManual", Q_ARG(QVariant, entry.at(1)));
}

// The first part of `path` names the settings page, and an optional second part says what to do
// there: a sensor's id, "demo", "restore", "export" or "trace". Nothing of that is tried unless
// the page has opened.
void ModuleDriver::openSettingsPage(QObject* panel, const QStringList& path)
{
    // Stays invalid, and so reads as false, when the Settings page is missing or the call fails;
    // one check covers these and a refusal by the page.
    QVariant opened;
    QObject* settings = panelPage(panel, QStringLiteral("Settings"));
    if (settings)
        QMetaObject::invokeMethod(settings, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, path.first()));
    if (!opened.toBool()) {
        std::fprintf(stderr, "ecs-host: no settings page %s to open\n", qPrintable(path.first()));
        return;
    }
    std::fprintf(stderr, "ecs-host: settings page %s open\n", qPrintable(path.first()));
    if (path.size() > 1 && path.first() == QLatin1String("Sensors"))
        editSensor(path.at(1));
    if (path.size() > 1 && path.first() == QLatin1String("Backup") && path.at(1) == QLatin1String("demo"))
        startBackupDemo();
    if (path.size() > 1 && path.first() == QLatin1String("Backup") && path.at(1) == QLatin1String("restore"))
        startRestoreDemo();
    if (path.size() > 1 && path.first() == QLatin1String("RadarsSettingsWidget") &&
        path.at(1) == QLatin1String("export"))
        exportRadarRecords();
    // The trace button of the log page, as an officer would press it.
    if (path.size() > 1 && path.first() == QLatin1String("Logger") && path.at(1) == QLatin1String("trace")) {
        if (QObject* logger = contextObject(QStringLiteral("LoggerModel")))
            QMetaObject::invokeMethod(logger, "watchSystemlog");
    }
}

// Sent to the window, which passes the key on to the item with the focus. Both events are handled
// before this returns.
void ModuleDriver::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(m_window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(m_window, &release);
}

// Upper and lower case share a key, so "a" and "A" both go out as 0x41 without Shift; the event's
// text carries the difference.
void ModuleDriver::typeText(const QString& text)
{
    if (!m_window)
        return;
    for (const QChar c : text) {
        // Latin letters, digits and signs have their upper-case code as key.
        sendKey(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
    // Only the length is reported, which keeps what was typed into the dialog out of the log.
    std::fprintf(stderr, "ecs-host: typed %d characters\n", int(text.size()));
}

// The page's buttons, as an officer presses them: create, then export the new backup (the
// newest row) to the medium "usb0", then search again.
void ModuleDriver::startBackupDemo()
{
    QObject* backups = contextObject(QStringLiteral("BackupModel"));
    if (!backups) {
        std::fprintf(stderr, "ecs-host: no backup model\n");
        return;
    }
    // Connected before makeBackup is called, so that no status is missed. demoBackupStatus goes on
    // with the export, and demoExportStatus with the search.
    connect(backups, SIGNAL(backupStatusChangedSignal(int)), this, SLOT(demoBackupStatus(int)));
    connect(backups, SIGNAL(exportStatusChangedSignal(int)), this, SLOT(demoExportStatus(int)));
    // Once the routes database has started, as an officer would find it.
    RoutesDatabase::whenSettled(this, [backups] { QMetaObject::invokeMethod(backups, "makeBackup"); });
}

void ModuleDriver::demoBackupStatus(int status)
{
    // Status 0 is passed over without a word; 1 counts as made and any other value as failed,
    // which ends the chain.
    QObject* backups = contextObject(QStringLiteral("BackupModel"));
    if (!backups || status == 0)
        return;
    std::fprintf(stderr, "ecs-host: backup demo: backup %s\n", status == 1 ? "made" : "failed");
    if (status != 1)
        return;
    // The new row follows the status: export once it is listed.
    QTimer::singleShot(1000, this, [this] {
        QObject* model = contextObject(QStringLiteral("BackupModel"));
        QStringList media;
        if (model)
            QMetaObject::invokeMethod(model, "getExportMedia", Q_RETURN_ARG(QStringList, media));
        // Anchored at the end, so "/media/usb0" matches while "/media/usb01" does not. A missing
        // model leaves the list empty, and the export below is then not reached.
        const QStringList sticks = media.filter(QRegularExpression(QStringLiteral("/usb0$")));
        bool started = false;
        // Row 0 is the newest backup. `started` stays false both when there is no such medium and
        // when the model declines, and the one message covers both.
        if (!sticks.isEmpty())
            QMetaObject::invokeMethod(model, "exportBackup", Q_RETURN_ARG(bool, started), Q_ARG(int, 0),
                                      Q_ARG(QString, sticks.first()));
        if (!started)
            std::fprintf(stderr, "ecs-host: backup demo: no export\n");
    });
}

// The search follows a failed export as well as a successful one, so the chain always ends with a
// look at the media.
void ModuleDriver::demoExportStatus(int status)
{
    std::fprintf(stderr, "ecs-host: backup demo: export %s\n", status == 1 ? "done" : "failed");
    if (QObject* backups = contextObject(QStringLiteral("BackupModel"))) {
        bool started = false;
        QMetaObject::invokeMethod(backups, "startSearchBackupOnMedia", Q_RETURN_ARG(bool, started));
    }
}

// The recordings page's "Select all", then "Export" to the medium "usb0".
void ModuleDriver::exportRadarRecords()
{
    QObject* records = contextObject(QStringLiteral("RadarRecordModel"));
    // The list of media comes from the backup model, so this export needs both models although the
    // records belong to the other one.
    QObject* backups = contextObject(QStringLiteral("BackupModel"));
    if (!records || !backups) {
        std::fprintf(stderr, "ecs-host: no radar record model\n");
        return;
    }
    // Connected ahead of the export, so that its first progress text is printed too.
    connect(records, SIGNAL(exportProcessChanged(QString)), this, SLOT(demoRecordExport(QString)));
    QStringList media;
    QMetaObject::invokeMethod(backups, "getExportMedia", Q_RETURN_ARG(QStringList, media));
    const QStringList sticks = media.filter(QRegularExpression(QStringLiteral("/usb0$")));
    if (sticks.isEmpty()) {
        std::fprintf(stderr, "ecs-host: radar record demo: no medium usb0\n");
        return;
    }
    QMetaObject::invokeMethod(records, "refresh");
    QMetaObject::invokeMethod(records, "selectAll");
    std::fprintf(stderr, "ecs-host: radar record demo: exporting %d record(s)\n",
                 qobject_cast<QAbstractItemModel*>(records) ? qobject_cast<QAbstractItemModel*>(records)->rowCount()
                                                            : 0);
    QMetaObject::invokeMethod(records, "exportSelected", Q_ARG(QString, sticks.first()));
}

void ModuleDriver::demoRecordExport(const QString& text)
{
    std::fprintf(stderr, "ecs-host: radar record demo: %s\n", qPrintable(text));
}

// The page's search, then its restore of the newest row, as an officer presses them.
void ModuleDriver::startRestoreDemo()
{
    QObject* backups = contextObject(QStringLiteral("BackupModel"));
    if (!backups) {
        std::fprintf(stderr, "ecs-host: no backup model\n");
        return;
    }
    // Once the routes database has started, as an officer would find it.
    RoutesDatabase::whenSettled(this, [this, backups] {
        // Connected only once the database has settled, so the status of an earlier search does
        // not set off a restore.
        connect(backups, SIGNAL(searchStatusChangedSignal(int)), this, SLOT(demoSearchStatus(int)));
        connect(backups, SIGNAL(restoreStatusChangedSignal(int)), this, SLOT(demoRestoreStatus(int)));
        bool started = false;
        QMetaObject::invokeMethod(backups, "startSearchBackupOnMedia", Q_RETURN_ARG(bool, started));
    });
}

// Restores at most once in a run: m_restoreAsked is set by the first successful search, even one
// that finds nothing, and later searches are ignored.
void ModuleDriver::demoSearchStatus(int status)
{
    auto* backups = qobject_cast<QAbstractItemModel*>(contextObject(QStringLiteral("BackupModel")));
    if (!backups || status != 1 || m_restoreAsked)
        return;
    m_restoreAsked = true;
    if (backups->rowCount() == 0) {
        std::fprintf(stderr, "ecs-host: backup demo: nothing to restore\n");
        return;
    }
    // Needed for the printed name only. Without the role the name is empty, and the restore still
    // goes by row.
    const int fileRole = backups->roleNames().key("FileRole", -1);
    std::fprintf(stderr, "ecs-host: backup demo: restoring %s\n",
                 qPrintable(backups->index(0, 0).data(fileRole).toString()));
    QMetaObject::invokeMethod(backups, "restoreBackup", Q_ARG(int, 0));
}

// Here 0 means started, 1 done and 2 failed; the range check keeps any other status from indexing
// past the words.
void ModuleDriver::demoRestoreStatus(int status)
{
    static const char* const words[] = {"started", "done", "failed"};
    std::fprintf(stderr, "ecs-host: backup demo: restore %s\n", status >= 0 && status <= 2 ? words[status] : "?");
}

// Opens the editor for the first row whose id matches exactly. A missing model or role ends in the
// same message as an unknown id.
void ModuleDriver::editSensor(const QString& id)
{
    auto* sensors = qobject_cast<QAbstractItemModel*>(contextObject(QStringLiteral("SensorsSettings")));
    const int idRole = sensors ? sensors->roleNames().key("idRole", -1) : -1;
    for (int row = 0; sensors && row < sensors->rowCount(); ++row) {
        if (sensors->index(row, 0).data(idRole).toString() == id) {
            QMetaObject::invokeMethod(sensors, "editDevice", Q_ARG(int, row));
            return;
        }
    }
    std::fprintf(stderr, "ecs-host: no sensor %s to edit\n", qPrintable(id));
}

void ModuleDriver::readNavtexMessage()
{
    QObject* editor = contextObject(QStringLiteral("ManualUpdatesObjectEditorModel"));
    QObject* navtex = contextObject(QStringLiteral("NavtexModel"));
    QObject* view = nullptr;
    if (navtex)
        QMetaObject::invokeMethod(navtex, "getSortFilterProxyModel", Q_RETURN_ARG(QObject*, view));
    auto* rows = qobject_cast<QAbstractItemModel*>(view);
    if (!editor || !rows) {
        std::fprintf(stderr, "ecs-host: no NAVTEX model or object editor\n");
        return;
    }
    // The line's template is loaded before the message is read, so that there is a line to receive
    // the points.
    QMetaObject::invokeMethod(editor, "loadObjectTemplate", Q_ARG(QString, QStringLiteral("Mariners Objects")),
                              Q_ARG(QString, QStringLiteral("Mariner line")));
    bool done = false;
    QMetaObject::invokeMethod(navtex, "refreshHeaders", Q_RETURN_ARG(bool, done));
    // The survey area's message, whose corners become the line's points.
    const int numberRole = rows->roleNames().key("NumberRole", -1);
    // The number is compared as text: "05" matches and "5" would not. The headers are refreshed
    // first, so the rows searched are the current ones.
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->index(row, 0).data(numberRole).toString() != QLatin1String("05"))
            continue;
        QMetaObject::invokeMethod(navtex, "loadMessage", Q_RETURN_ARG(bool, done), Q_ARG(int, row));
        QMetaObject::invokeMethod(navtex, "parseCoordsToUO", Q_RETURN_ARG(bool, done));
        return;
    }
    std::fprintf(stderr, "ecs-host: no NAVTEX message 05 to read\n");
}

void ModuleDriver::showWaterLevels()
{
    QPointer<QObject> posts = contextObject(QStringLiteral("WaterpostsModel"));
    if (!posts) {
        std::fprintf(stderr, "ecs-host: no water gauge posts model\n");
        return;
    }
    // As the operator would: connect once the source has given its credentials (its answer to
    // the module's start, the address last), then show a post once the list has come; however
    // long a loaded machine takes, up to half a minute.
    auto* watch = new QTimer(this);
    // Started before the lambda copies it, so the copy carries the starting time. `asked` also
    // lives in the lambda and keeps its value from one tick to the next.
    QElapsedTimer waited;
    waited.start();
    connect(watch, &QTimer::timeout, this, [posts, watch, waited, asked = false]() mutable {
        if (!posts) {
            // Deleted later and not here, because the timer is still emitting and owns the lambda
            // that is running.
            watch->deleteLater();
            return;
        }
        // The second post, index 1, is the one shown, hence at least two in the list.
        if (posts->property("postsList").toStringList().size() >= 2) {
            QMetaObject::invokeMethod(posts, "postActivated", Q_ARG(int, 1));
            QMetaObject::invokeMethod(posts, "postSelected", Q_ARG(int, 1));
            QMetaObject::invokeMethod(posts, "centerOnPost", Q_ARG(int, 1));
            watch->deleteLater();
            return;
        }
        // Asks to connect once at most, and only when an address is there and the model is neither
        // connected nor busy connecting, so a connection made elsewhere is left alone.
        if (!asked && !posts->property("address").toString().isEmpty() &&
            !posts->property("waterpostsConnect").toBool() &&
            !posts->property("isWaterPostConnectionRunning").toBool()) {
            asked = true;
            QMetaObject::invokeMethod(posts, "connectDataSource");
        }
        if (waited.elapsed() > 30000) {
            std::fprintf(stderr, "ecs-host: no water gauge posts arrived\n");
            watch->deleteLater();
        }
    });
    watch->start(200);
}

// Expands the top level only. Called when a page opens and again when an installation ends; a page
// without the tree is passed over in silence.
void ModuleDriver::expandChartCollection()
{
    QObject* view = m_window ? findItem(m_window->contentItem(), QStringLiteral("ChartCollectionTree")) : nullptr;
    auto* tree = qobject_cast<QAbstractItemModel*>(contextObject(QStringLiteral("SencTreeModel")));
    if (!view || !tree)
        return;
    for (int row = 0; row < tree->rowCount(); ++row)
        QMetaObject::invokeMethod(view, "expand", Q_ARG(QVariant, QVariant::fromValue(tree->index(row, 0))));
}

// Returns whether the installation started, not how it ended: that comes through
// installingChanged. The unique connections keep a second call from printing each text twice.
bool ModuleDriver::installCharts(const QString& path, const QString& dataset)
{
    m_senc = contextObject(QStringLiteral("SencModel"));
    if (!m_senc)
        return false;
    connect(m_senc, SIGNAL(showInfo(QString)), this, SLOT(printInfo(QString)), Qt::UniqueConnection);
    connect(m_senc, SIGNAL(isInstallingChanged()), this, SLOT(installingChanged()), Qt::UniqueConnection);
    bool started = false;
    QMetaObject::invokeMethod(m_senc, "installCharts", Q_RETURN_ARG(bool, started), Q_ARG(QString, path),
                              Q_ARG(QString, dataset));
    return started;
}

bool ModuleDriver::whenReady(std::function<void()> ready)
{
    QObject* gui = contextObject(QStringLiteral("Gui"));
    if (!gui)
        return false;
    // Kept in a list behind one unique connection, so several callers can wait for the same signal
    // and their functions run in the order they were given.
    m_ready.push_back(std::move(ready));
    return connect(gui, SIGNAL(scenesReady()), this, SLOT(moduleReady()),
                   Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void ModuleDriver::moduleReady()
{
    // The list is emptied before the functions run. One that calls whenReady again adds to the new
    // list, to be run at the next signal, and does not disturb this loop; each function runs once.
    for (const auto& ready : std::exchange(m_ready, {}))
        ready();
}

bool ModuleDriver::importUserChart(const QString& path, std::function<void()> ended)
{
    m_userCharts = contextObject(QStringLiteral("ManualUpdates"));
    if (!m_userCharts)
        return false;
    // Stored, and the signals connected, before the import is started, so that even one that ends
    // within the call is noticed.
    m_imported = std::move(ended);
    connect(m_userCharts, SIGNAL(showInfo(QString)), this, SLOT(userChartInfo(QString)), Qt::UniqueConnection);
    connect(m_userCharts, SIGNAL(importInProcessChanged(bool)), this, SLOT(importChanged(bool)), Qt::UniqueConnection);
    // The list holds just this path, which is why the import below asks for index 0.
    QMetaObject::invokeMethod(m_userCharts, "setImportUserChartPathes", Q_ARG(QStringList, QStringList{path}));
    bool started = false;
    QMetaObject::invokeMethod(m_userCharts, "importUserChart", Q_RETURN_ARG(bool, started), Q_ARG(int, 0));
    return started;
}

void ModuleDriver::userChartInfo(const QString& text)
{
    std::fprintf(stderr, "ecs-host: user chart page: %s\n", qPrintable(text));
}

// Called with true when an import begins and false when it ends. The first starts the clocks; the
// second reports, calls back, and opens a further ten seconds of watching that afterImportEnded
// closes.
void ModuleDriver::importChanged(bool importing)
{
    // The window's thread is watched with a timer of its own: a beat that comes late is time the
    // window did not answer.
    if (importing) {
        m_importClock.start();
        m_sinceBeat.start();
        m_longestGap = 0;
        if (!m_heartbeat) {
            m_heartbeat = new QTimer(this);
            m_heartbeat->setInterval(20);
            connect(m_heartbeat, &QTimer::timeout, this, &ModuleDriver::heartbeat);
        }
        m_heartbeat->start();
        return;
    }
    // One beat by hand, so that the gap still running at the end is counted: if the thread was
    // held until now, no timer beat has recorded it yet.
    heartbeat();
    std::fprintf(stderr, "ecs-host: user chart import ended after %lld ms; the window answered within %lld ms\n",
                 static_cast<long long>(m_importClock.elapsed()), static_cast<long long>(m_longestGap));
    if (m_imported)
        m_imported();
    // What the chart costs once it holds the objects: its frames and the window's answer.
    m_longestGap = 0;
    // Reset after the callback, but m_sinceBeat runs on, so the time the callback holds the thread
    // counts towards the second report.
    m_framesAfter = 0;
    m_slowestFrame = 0.0;
    m_watchingAfter = true;
    // The main chart may sit in any of the application's windows, so each is searched for an item
    // named "main".
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(window))
            if (QQuickItem* main = quick->findChild<QQuickItem*>(QStringLiteral("main")))
                connect(main, SIGNAL(frameRendered(double)), this, SLOT(frameRendered(double)), Qt::UniqueConnection);
    QTimer::singleShot(10000, this, &ModuleDriver::afterImportEnded);
}

void ModuleDriver::frameRendered(double ms)
{
    // The connection outlives the ten seconds, so this flag keeps later frames out of the figures.
    if (!m_watchingAfter)
        return;
    ++m_framesAfter;
    m_slowestFrame = std::max(m_slowestFrame, ms);
}

void ModuleDriver::afterImportEnded()
{
    // Closes the last gap before the figures are printed, as at the end of the import.
    heartbeat();
    m_watchingAfter = false;
    if (m_heartbeat)
        m_heartbeat->stop();
    std::fprintf(stderr,
                 "ecs-host: in the 10 s after the import: %d frames of the main chart, the slowest %.0f ms; the "
                 "window answered within %lld ms\n",
                 m_framesAfter, m_slowestFrame, static_cast<long long>(m_longestGap));
}

// Keeps the longest time between two beats. With a beat every 20 ms an idle window shows about 20;
// a thread held for half a second shows about 500.
void ModuleDriver::heartbeat()
{
    m_longestGap = std::max(m_longestGap, m_sinceBeat.restart());
}

void ModuleDriver::printMessages()
{
    m_messages = contextObject(QStringLiteral("MessagesModel"));
    if (m_messages) {
        // Connected first and then read once by hand, so that no message falls between the two.
        connect(m_messages, SIGNAL(showMessage(QString)), this, SLOT(messagesChanged()), Qt::UniqueConnection);
        connect(m_messages, SIGNAL(permanentMessagesListChanged()), this, SLOT(standingMessagesChanged()),
                Qt::UniqueConnection);
        // Those the module set up before this.
        standingMessagesChanged();
    }
    // Apart from the messages: the safety depth is followed even when there is no messages model.
    whenReady([this] { followSafetyDepth(); });
}

// Compares the list with the one seen last and prints the difference: from {A, B} to {B, C} it
// reports C as standing and A as gone. Messages are told apart by their text alone.
void ModuleDriver::standingMessagesChanged()
{
    const QStringList now = m_messages->property("permanentMessagesList").toStringList();
    for (const QString& text : now)
        if (!m_standing.contains(text))
            std::fprintf(stderr, "ecs-host: standing message: %s\n", qPrintable(text));
    for (const QString& text : qAsConst(m_standing))
        if (!now.contains(text))
            std::fprintf(stderr, "ecs-host: standing message gone: %s\n", qPrintable(text));
    m_standing = now;
}

// Looks up to 20 times, half a second apart, so it gives up about 9.5 seconds after the first
// look.
void ModuleDriver::followSafetyDepth()
{
    // The indication panel's cell, top or side, as the officer reads it.
    QObject* cell = m_window ? findItem(m_window->contentItem(), QStringLiteral("safetyDepthCell")) : nullptr;
    if (!cell) {
        // The indication panel comes with the window's first layout after the scenes.
        if (++m_safetyDepthLooks < 20)
            QTimer::singleShot(500, this, &ModuleDriver::followSafetyDepth);
        else
            std::fprintf(stderr, "ecs-host: no SAFE DPTH cell in the main window\n");
        return;
    }
    connect(cell, SIGNAL(valueChanged()), this, SLOT(safetyDepthShown()), Qt::UniqueConnection);
    // Set before the call below, which reads the value from it; that call prints the depth already
    // on show.
    m_safetyDepthCell = cell;
    safetyDepthShown();
}

// Prints only when the text differs from the last one, since the signal may repeat a value.
// Without a cell the value is empty, and an empty first value prints nothing.
void ModuleDriver::safetyDepthShown()
{
    const QString value = m_safetyDepthCell ? m_safetyDepthCell->property("value").toString() : QString();
    if (value == m_safetyDepthShown)
        return;
    m_safetyDepthShown = value;
    std::fprintf(stderr, "ecs-host: SAFE DPTH %s\n", qPrintable(value));
}

// From 2 to 3 messages prints the newest. From 3 to 2 prints nothing but is remembered, so that
// the next rise to 3 counts as new again. Several added before one signal show only the newest.
void ModuleDriver::messagesChanged()
{
    // The signal also comes when a message times out: only a longer list holds a new one.
    int count = 0;
    QMetaObject::invokeMethod(m_messages, "messageCount", Q_RETURN_ARG(int, count));
    if (count > m_messageCount) {
        QString text;
        QMetaObject::invokeMethod(m_messages, "newestMessage", Q_RETURN_ARG(QString, text));
        std::fprintf(stderr, "ecs-host: message: %s\n", qPrintable(text));
    }
    m_messageCount = count;
}

void ModuleDriver::printBattery()
{
    whenReady([this] {
        m_battery = findItem(m_window ? m_window->contentItem() : nullptr, QStringLiteral("batteryText"));
        if (!m_battery) {
            std::fprintf(stderr, "ecs-host: no battery readout\n");
            return;
        }
        // The label is a QML type: its text's change signal is found by the property.
        const QMetaProperty text = m_battery->metaObject()->property(m_battery->metaObject()->indexOfProperty("text"));
        // The signal is known only as a meta-method, and connect then wants the slot as one too.
        // It is looked up by its signature, so batteryChanged must stay a declared slot.
        const QMetaMethod changed = metaObject()->method(metaObject()->indexOfSlot("batteryChanged()"));
        // Without a change signal, the text is printed once as it stands and not followed.
        if (text.hasNotifySignal())
            connect(m_battery, text.notifySignal(), this, changed, Qt::UniqueConnection);
        batteryChanged();
    });
}

void ModuleDriver::batteryChanged()
{
    if (m_battery)
        std::fprintf(stderr, "ecs-host: battery shown: %s\n", qPrintable(m_battery->property("text").toString()));
}

void ModuleDriver::printInfo(const QString& text)
{
    std::fprintf(stderr, "ecs-host: chart data page: %s\n", qPrintable(text));
}

// The signal comes at the start as well as at the end; only the end, with isInstalling false, goes
// on. The tree is expanded before the caller's function runs, which may be empty.
void ModuleDriver::installingChanged()
{
    if (!m_senc || m_senc->property("isInstalling").toBool())
        return;
    expandChartCollection();
    if (m_installed)
        m_installed();
}

}  // namespace host
