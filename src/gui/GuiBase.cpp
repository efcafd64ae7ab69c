/*
 * Creates the view models from a table of rows, publishes them to QML, opens the window through
 * the engine and serves as the front for messages, display scale, brightness and screen grabs. The
 * constructor creates the models, initialize() publishes them and loads the window, and the first
 * scenesReady signal leads to postInitialize(), which sets them up and restores the saved state.
 * Display work is passed to three helper objects, with a fallback value where one could not be
 * made. Message calls may come from another thread and are posted to this object's own. At the end
 * shutdown() stops the scene surveys and closeWindows() deletes the windows.
 */
#include "gui/GuiBase.h"

#include <algorithm>
#include <new>

#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickFramebufferObject>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QtQml>

#include "chart/TolvekWindow.h"
#include "core/App.h"
#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/SystemPaths.h"
#include "core/utils/HandOver.h"
#include "gui/display/BrightnessControl.h"
#include "gui/display/ScreenScale.h"
#include "gui/display/StandardDisplay.h"
#include "sensors/DataServer.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/CommonModel.h"
#include "shell/MessagesModel.h"
#include "shell/SettingsModel.h"
#include "shell/TooltipController.h"
#include "system/Licenses.h"

namespace korvel::ecs::gui {

const QString GuiBase::kServicePrivilegesKey = QStringLiteral("Service privileges");

namespace {

// Gives null instead of throwing when the allocation fails, which is why the helpers made with it
// are tested before each use.
template<class T, class... Args> T* make(Args&&... args)
{
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

void registerQmlTypes()
{
    // The static initialiser runs once per process, so building a second GuiBase does not register
    // the types again.
    static const bool done = [] {
        registerTolvekWindowQmlType();
        // The settings keys, so that QML names them (EcsSettings.SYSTEM_DISPLAY_PALETTE).
        qmlRegisterUncreatableType<settings::EcsSettings>("tolvek.settings", 1, 0, "EcsSettings",
                                                          QStringLiteral("settings object"));
        qmlRegisterUncreatableType<settings::CommonData>("tolvek.settings", 1, 0, "CommonData",
                                                         QStringLiteral("settings object"));
        qmlRegisterUncreatableType<settings::ChartSettings>("tolvek.settings", 1, 0, "ChartSettings",
                                                            QStringLiteral("settings object"));
        // Documents that import "Tooltips" name the abbreviations (TooltipController.COG).
        qmlRegisterType<TooltipController>("Tooltips", 1, 0, "TooltipController");
        return true;
    }();
    Q_UNUSED(done)
}

// The rows that take part in one step, in the order of their places for it.
std::vector<const ViewModelRow*> inOrder(const ViewModelTable& rows, int ViewModelRow::*place)
{
    std::vector<const ViewModelRow*> ordered;
    for (const ViewModelRow& row : rows) {
        // A place of 0 or less keeps the row out of the step.
        if (row.*place > 0)
            ordered.push_back(&row);
    }
    // The sort is stable, so rows that share a place keep their order in the table: places 2, 0,
    // 1, 2 for rows A, B, C, D give C, A, D.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [place](const ViewModelRow* a, const ViewModelRow* b) { return a->*place < b->*place; });
    return ordered;
}

}  // namespace

GuiBase::GuiBase(QObject* parent, ViewModelTable rows) : QObject(parent), m_rows(std::move(rows))
{
    registerQmlTypes();

    // The store behind the message sink; the table publishes it with the other models.
    m_messagesModel = make<MessagesModel>(this);
    // Each row's factory receives this object while it is still under construction: the message
    // store is there, the display helpers are not, and a virtual call reaches GuiBase's version,
    // not a subclass's.
    createViewModels(m_rows);

    m_screen = make<ScreenScale>(this);
    m_bright = make<BrightnessControl>(this);
    m_std = make<StandardDisplay>(this);
    if (m_screen) {
        connect(m_screen, &ScreenScale::scaleFactorChanged, this, &GuiBase::scaleFactorChanged);
        connect(m_screen, &ScreenScale::dpiChanged, this, &GuiBase::dpiChanged);
        connect(m_screen, &ScreenScale::scaleBarRightBorderPosChanged, this, &GuiBase::scaleBarRightBorderPosChanged);
    }
    if (m_std) {
        connect(m_std, &StandardDisplay::stdDisplayEnabledChanged, this, &GuiBase::stdDisplayEnabledChanged);
        // The switch goes through the virtual operations, so that a subclass sees it.
        m_std->setSwitch([this](bool on) { return on ? activateSTDDisplay() : deactivateSTDDisplay(); });
    }

    connect(this, &GuiBase::scenesReady, this, &GuiBase::onScenesReady);
}

GuiBase::~GuiBase() = default;

void GuiBase::onScenesReady()
{
    // The chart window re-creates its scenes; the view models are set up only the first time.
    if (m_postInitialized)
        return;
    // Set before the call, so a scenesReady raised while the models are being set up does not
    // start a second pass.
    m_postInitialized = true;
    postInitialize();
}

// A row without a factory, or whose factory gives null, still gets an entry, so publishing can
// report it as missing. If two rows share a name, the later model takes the slot.
void GuiBase::createViewModels(const ViewModelTable& rows)
{
    for (const ViewModelRow& row : rows)
        m_models[row.name] = row.make ? row.make(*this) : nullptr;
}

// A model reaches QML either through its row's own publish function or, without one, as a context
// property under the row's name. A missing model is logged only when its row has a text for that,
// and the rest go on.
void GuiBase::publishViewModels(const ViewModelTable& rows, QQmlContext* context)
{
    for (const ViewModelRow* row : inOrder(rows, &ViewModelRow::publishAt)) {
        QObject* model = viewModel(row->name);
        if (!model) {
            if (row->missing)
                LOG_E << row->missing;
        } else if (row->publish) {
            row->publish(model, context, *this);
        } else {
            context->setContextProperty(QString::fromLatin1(row->name), model);
        }
    }
}

void GuiBase::initializeViewModels(const ViewModelTable& rows)
{
    for (const ViewModelRow* row : inOrder(rows, &ViewModelRow::initializeAt)) {
        if (QObject* model = viewModel(row->name); model && row->initialize)
            row->initialize(model, *this);
    }
}

// Null covers both an unknown name and a model that could not be made.
QObject* GuiBase::viewModel(std::string_view name) const
{
    const auto it = m_models.find(name);
    return it == m_models.end() ? nullptr : it->second;
}

// The old model is handed back and not deleted, so what becomes of it is up to the caller.
// Publishing reads the slot when it runs: a swap made after initialize() does not change what QML
// already holds. An unknown name gets a new slot, and null comes back.
QObject* GuiBase::replaceViewModel(std::string_view name, QObject* model)
{
    QObject*& slot = m_models[std::string(name)];
    QObject* old = slot;
    slot = model;
    return old;
}

bool GuiBase::initialize(QQmlApplicationEngine* engine)
{
    m_engine = engine;
    if (!m_engine) {
        LOG_E << "QQmlApplicationEngine nullptr";
        return false;
    }
    QQmlContext* context = m_engine->rootContext();
    if (!context) {
        LOG_E << "context is nullptr";
        return false;
    }

    // Names and models go into the context before initializeWindow() at the end, since the
    // document resolves them while it loads.
    context->setContextProperty(QStringLiteral("Gui"), this);
    publishViewModels(m_rows, context);

    // Missing settings or voyage state do not stop the start: the window still opens, only without
    // following their changes.
    if (settings::Settings* all = lookup::settings(lookup::quiet)) {
        if (settings::EcsSettings* ecs = all->ecsSettings())
            connect(ecs, &settings::EcsSettings::settingChanged, this, &GuiBase::onScreenSettingChanged);
    }
    if (IVoyageState* voyage = lookup::voyageState("voyageProcessor is nullptr"))
        voyage->followVoyageActivated(this, [this](bool active) { resetChartOrientationAfterVoyage(active); });

    // The screen helper is set up before the window loads, so that bindings on this object's scale
    // do not start from a state not yet initialised.
    initializeScreen();
    return initializeWindow(m_engine);
}

void GuiBase::onScreenSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value)
{
    // Both helpers get each changed key unfiltered, so picking the keys that matter is left to
    // them.
    if (m_screen)
        m_screen->onEcsSettingChanged(key, value);
    if (m_bright)
        m_bright->onEcsSettingChanged(key, value);
}

// Acts only on the end of a voyage: a stored orientation of 3 goes back to 0, while any other
// value is kept as the user left it.
void GuiBase::resetChartOrientationAfterVoyage(bool active)
{
    if (active)
        return;
    settings::Settings* all = lookup::settings(lookup::quiet);
    settings::EcsSettings* ecs = all ? all->ecsSettings() : nullptr;
    if (!ecs)
        return;
    // Orientation 3 is offered only while a voyage runs.
    if (ecs->getSetting(settings::EcsSettings::CHART_ORIENTATION).toInt() == 3)
        ecs->setSetting(settings::EcsSettings::CHART_ORIENTATION, 0, true);
}

CommonModel* GuiBase::commonModel() const
{
    return viewModel<CommonModel>("CommonModel");
}

SettingsModel* GuiBase::settingsModel() const
{
    return viewModel<SettingsModel>("SettingsModel");
}

// The order matters: models are initialised first, then the input filter and licences are set up,
// and the saved widget and standard display come last because they put the models to use.
void GuiBase::postInitialize()
{
    initializeViewModels(m_rows);

    // As an event filter, the data server sees the main window's events before the window handles
    // them. Without a window or a server this step is skipped.
    if (QQuickWindow* window = getQuickWindow(kMainWindow)) {
        if (DataServer* server = lookup::dataServer("Dataserver is nullptr"))
            window->installEventFilter(server);
    }

    // Root and name are joined as they are, which relies on the root ending in a slash: with the
    // default root and the name "Demo" the result is "/opt/korvel/tamrix/share/licenses/Demo".
    if (auto* licenses = viewModel<Licenses>("LicensesModel")) {
        // The licence texts lie in the licences root plus the application's display name.
        const QString dir = SystemPaths::current().licensesRoot + QGuiApplication::applicationDisplayName();
        if (!licenses->loadLicenses(dir))
            LOG_E << "Failed to load licenses:" << dir.toStdString();
    }

    settings::Settings* all = lookup::settings("settings is nullptr");
    settings::CommonData* common = all ? lookup::present(all->commonData(), "common settings is nullptr") : nullptr;
    if (!common)
        return;
    // An invalid value means nothing was stored and an empty one that no widget is named; the
    // signal is sent for neither.
    const QVariant opened = common->getCommonData(settings::CommonData::OPENED_BASEMENT_WIDGET);
    if (opened.isValid() && !opened.toString().isEmpty())
        emit openWidget(opened.toString());
    const QVariant stdDisplay = common->getCommonData(settings::CommonData::STANDART_DISPLAY_ENABLED);
    if (stdDisplay.isValid() && stdDisplay.toBool())
        activateSTDDisplay();
}

// The switch installed in the constructor ends here unless a subclass overrides it. False also
// stands for a helper that could not be made.
bool GuiBase::activateSTDDisplay()
{
    return m_std ? m_std->activateSTDDisplay() : false;
}

bool GuiBase::deactivateSTDDisplay()
{
    return m_std ? m_std->deactivateSTDDisplay() : false;
}

// Stops the surveys but leaves the windows alive; deleting them is left to closeWindows(). Root
// objects that are no chart window are passed over.
void GuiBase::shutdown()
{
    // The chart windows' scene surveys reach the core from their pools: none may run past it.
    if (m_engine)
        for (QObject* root : m_engine->rootObjects())
            if (auto* window = qobject_cast<TolvekWindow*>(root))
                window->stopSceneInfoCollection();
}

// rootObjects() returns the list by value, so the deletions run over a copy that the engine cannot
// change under them.
void GuiBase::closeWindows()
{
    // The pages' timers and bindings go with their windows, while every model they call is there.
    if (m_engine)
        qDeleteAll(m_engine->rootObjects());
}

// The index counts all root objects, not just windows. With two roots, index 2 gives null, and so
// does the index of a root that is no window.
QQuickWindow* GuiBase::getQuickWindow(unsigned index) const
{
    if (!m_engine)
        return nullptr;
    const auto roots = m_engine->rootObjects();
    if (index >= static_cast<unsigned>(roots.size()))
        return nullptr;
    return qobject_cast<QQuickWindow*>(roots.at(static_cast<int>(index)));
}

TolvekWindow* GuiBase::getWindow(unsigned index) const
{
    return qobject_cast<TolvekWindow*>(getQuickWindow(index));
}

namespace {

// Below the window: a visual descendant (window()) or a QObject descendant.
bool sceneStandsIn(const QQuickItem* item, const QQuickWindow* window)
{
    if (item->window() == window)
        return true;
    // An item not shown in the window may still be owned by it, so the chain of QObject parents is
    // climbed as well.
    for (const QObject* up = item->parent(); up; up = up->parent()) {
        if (up == window)
            return true;
    }
    return false;
}

}  // namespace

// Looks in a cache of earlier finds first and searches the window's object tree only when that
// fails. The result is null when there is no such window or scene.
QObject* GuiBase::getScene(const QString& name, unsigned index) const
{
    QQuickWindow* window = getQuickWindow(index);
    if (!window)
        return nullptr;
    // Held until the return, so that the look-up, the clearing of old entries and the adding of a
    // new one are one step for other threads.
    std::lock_guard<std::mutex> lock(m_scenesMutex);
    for (auto it = m_scenes.begin(); it != m_scenes.end();) {
        QQuickFramebufferObject* item = it->item.data();
        // Entries whose window or item is gone are dropped on the way, which keeps the cache from
        // growing as scenes are re-created. erase() gives the next valid position, hence no
        // increment here.
        if (!it->window || !item) {
            it = m_scenes.erase(it);
            continue;
        }
        if (it->window == window && it->name == name) {
            // A cached item counts only while it still bears the name and still stands in this
            // window. If it was renamed or moved, its entry is erased and the search below decides
            // anew.
            if (item->objectName() == name && sceneStandsIn(item, window))
                return item;
            m_scenes.erase(it);
            break;
        }
        ++it;
    }
    // Items hang below the content item (visual children), not always as QObject children.
    QQuickFramebufferObject* found = nullptr;
    const auto items = window->contentItem()->findChildren<QQuickFramebufferObject*>(name);
    if (!items.isEmpty()) {
        found = items.first();
    } else {
        const auto others = window->findChildren<QQuickFramebufferObject*>(name);
        found = others.isEmpty() ? nullptr : others.first();
    }
    // Only a find is remembered, so a scene created later is still found by the next call.
    if (found)
        m_scenes.push_back({window, name, found});
    return found;
}

// A call from another thread posts itself to this object's thread with copies of its arguments,
// and there passes the thread test and reaches the model. The message is therefore not yet in the
// model when such a call returns, unless the posting itself waits. The other message methods work
// the same way.
void GuiBase::addMessage(const QString& message, int liveTimeSeconds)
{
    if (QThread::currentThread() != thread()) {
        // The message model lives on the main thread.
        postTo(this, [this, message, liveTimeSeconds] { addMessage(message, liveTimeSeconds); });
        return;
    }
    if (m_messagesModel)
        m_messagesModel->addMessage(message, liveTimeSeconds);
}

void GuiBase::addMessage(const QString& message)
{
    addMessage(message, 15);
}

void GuiBase::addPermanentMessage(const QString& key, const QString& message)
{
    if (QThread::currentThread() != thread()) {
        postTo(this, [this, key, message] { addPermanentMessage(key, message); });
        return;
    }
    if (m_messagesModel)
        m_messagesModel->addPermanentMessage(key, message);
}

void GuiBase::removePermanentMessage(const QString& key)
{
    if (QThread::currentThread() != thread()) {
        postTo(this, [this, key] { removePermanentMessage(key); });
        return;
    }
    if (m_messagesModel)
        m_messagesModel->removePermanentMessage(key);
}

void GuiBase::addQuestion(const QString& key, const QString& message, const QStringList& answers, QObject* context,
                          std::function<void(int)> answered)
{
    // The QPointer turns null if the context is destroyed before the posted call runs, so that
    // call never receives a dangling pointer.
    if (QThread::currentThread() != thread()) {
        // The context is only held, never touched here: its owner's thread may be another.
        postTo(this, [this, key, message, answers, context = QPointer<QObject>(context), answered] {
            addQuestion(key, message, answers, context, answered);
        });
        return;
    }
    if (m_messagesModel)
        m_messagesModel->addQuestion(key, message, answers, context, std::move(answered));
}

double GuiBase::scaleFactor() const
{
    return m_screen ? m_screen->scaleFactor() : 1.0;
}

void GuiBase::setScaleFactor(double scaleFactor)
{
    if (m_screen)
        m_screen->setScaleFactor(scaleFactor);
}

int GuiBase::scaleBarRightBorderPos() const
{
    return m_screen ? m_screen->scaleBarRightBorderPos() : 0;
}

void GuiBase::setScaleBarRightBorderPos(int pos)
{
    if (m_screen)
        m_screen->setScaleBarRightBorderPos(pos);
}

double GuiBase::screenFactor() const
{
    return m_screen ? m_screen->screenFactor() : ScreenScale::kDefaultScreenFactor;
}

void GuiBase::setScreenFactor(double screenFactor)
{
    if (m_screen)
        m_screen->setScreenFactor(screenFactor);
}

double GuiBase::dpi() const
{
    return m_screen ? m_screen->dpi() : ScreenScale::kReferenceDpi;
}

void GuiBase::initializeScreen()
{
    if (m_screen)
        m_screen->initializeScreen();
}

void GuiBase::calcScaleBarRightBorderPos()
{
    if (m_screen)
        m_screen->calcScaleBarRightBorderPos();
}

void GuiBase::processDisplayBright()
{
    if (m_bright)
        m_bright->processDisplayBright();
}

int GuiBase::setMonitorBright(double brightness, const std::string& output)
{
    // -1 is the answer when there is no brightness helper.
    return m_bright ? m_bright->setMonitorBright(brightness, output) : -1;
}

QStringList GuiBase::getDefaultLanguages() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return {};
    // The list comes from a dynamic property set on the application object; when it was not set,
    // the value is invalid and the list empty.
    const QVariant languages = app->property("supportedLanguages");
    return languages.isValid() ? languages.toStringList() : QStringList();
}

void GuiBase::clearCache()
{
    // The engine registered with the core goes first, and the one given to initialize() is the
    // fallback. With neither, nothing happens.
    QQmlApplicationEngine* engine = lookup::engine(lookup::quiet);
    if (!engine)
        engine = m_engine;
    if (engine)
        engine->clearComponentCache();
}

QImage GuiBase::grabScreen()
{
    return grabPrimaryScreen();
}

QImage GuiBase::grabPrimaryScreen()
{
    // Without a screen the result is a null image, which callers can tell by isNull().
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // A pixmap lives on this thread only; the picture it gives goes to any.
    return screen->grabWindow(0).toImage();
}

void GuiBase::setIsScreenBlocked(bool blocked)
{
    // Setting the same value again sends no signal, so a binding that writes back what it read
    // does not go round in a loop.
    if (blocked == m_isScreenBlocked)
        return;
    m_isScreenBlocked = blocked;
    emit isScreenBlockedChanged();
}

// Switching off does its whole work each time, even when already off, and signals again. Switching
// on while on changes nothing: with 4 minutes left, a second request leaves 4 and does not start
// again from 10.
void GuiBase::setIsAdminPrivilegesEnabled(bool newIsAdminPrivilegesEnabled)
{
    if (!newIsAdminPrivilegesEnabled) {
        if (m_servicePrivilegesTimer)
            m_servicePrivilegesTimer->stop();
        m_servicePrivilegesMinutesLeft = 0;
        removePermanentMessage(kServicePrivilegesKey);
        m_isAdminPrivilegesEnabled = false;
        emit isAdminPrivilegesEnabledChanged();
        return;
    }
    if (m_isAdminPrivilegesEnabled)
        return;
    // The flag is set before the signal, so a handler that reads it sees the new state.
    m_isAdminPrivilegesEnabled = true;
    emit isAdminPrivilegesEnabledChanged();
    if (m_servicePrivilegesTimer) {
        m_servicePrivilegesMinutesLeft = 10;
        addPermanentMessage(kServicePrivilegesKey,
                            tr("Service privileges are granted for %1 minutes").arg(m_servicePrivilegesMinutesLeft));
        m_servicePrivilegesTimer->start();
    } else {
        addPermanentMessage(kServicePrivilegesKey, tr("Service privileges are granted"));
    }
}

void GuiBase::sceneScaleChanged(const QString& scene, double scale)
{
    if (m_std)
        m_std->sceneScaleChanged(scene, scale);
}

void GuiBase::scenePositionChanged(const QString& scene, const QGeoCoordinate& position)
{
    if (m_std)
        m_std->scenePositionChanged(scene, position);
}

int GuiBase::getApplicationType() const
{
    App* app = lookup::app(lookup::quiet);
    // 0 is returned when there is no application object, so it does not by itself prove which type
    // is running.
    return app ? static_cast<int>(app->m_applicationType) : 0;
}

bool GuiBase::setSTDDisplayEnabled(bool enabled)
{
    return m_std ? m_std->setSTDDisplayEnabled(enabled) : false;
}

bool GuiBase::getSTDDisplayEnabled() const
{
    return m_std ? m_std->getSTDDisplayEnabled() : false;
}

}  // namespace korvel::ecs::gui
