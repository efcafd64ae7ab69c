#pragma once
// The GUI root: creates the view models of its table, publishes them and itself to the QML
// engine, opens the main window through the subclass and offers the chart windows' scene items
// (IGuiRoot), on-screen messages (IMessageSink), the service privileges and screenshots to the
// rest of the module. The table of the module's view models is the composition root's
// (src/plugin/ViewModels.cpp).
#include <QGeoCoordinate>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "core/GuiRoot.h"
#include "core/MessageSink.h"
#include "core/ShortcutTargets.h"
#include "gui/ViewModelTable.h"
#include "settings/EcsSettings.h"

class QQmlApplicationEngine;
class QQmlContext;
class QQuickFramebufferObject;
class QQuickWindow;
class QTimer;

namespace korvel::ecs::gui {

class TolvekWindow;
class ScreenScale;
class BrightnessControl;
class StandardDisplay;
class ShortcutsManager;
class MessagesModel;

class GuiBase : public QObject, public IGuiRoot, public IMessageSink, public IShortcutGuiActions
{
    Q_OBJECT
    Q_PROPERTY(double scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY scaleFactorChanged)
    Q_PROPERTY(int scaleBarRightBorderPos READ scaleBarRightBorderPos WRITE setScaleBarRightBorderPos NOTIFY
                   scaleBarRightBorderPosChanged)
    Q_PROPERTY(bool isAdminPrivilegesEnabled READ isAdminPrivilegesEnabled WRITE setIsAdminPrivilegesEnabled NOTIFY
                   isAdminPrivilegesEnabledChanged FINAL)
    // The lock screen is up: the main menu closes.
    Q_PROPERTY(bool isScreenBlocked READ isScreenBlocked WRITE setIsScreenBlocked NOTIFY isScreenBlockedChanged)
public:
    // Key of the permanent message that announces the service privileges.
    static const QString kServicePrivilegesKey;

    // Makes the models of `rows` in their order.
    explicit GuiBase(QObject* parent = nullptr, ViewModelTable rows = {});
    ~GuiBase() override;

    virtual bool initialize(QQmlApplicationEngine* engine);
    virtual void postInitialize();
    virtual bool activateSTDDisplay();
    virtual bool deactivateSTDDisplay();
    virtual bool initializeWindow(QQmlApplicationEngine* engine) = 0;
    virtual void shutdown();
    // Deletes the windows the engine loaded, and with them every page.
    void closeWindows();

    QQuickWindow* getQuickWindow(unsigned index) const override;
    TolvekWindow* getWindow(unsigned index) const;
    // The first framebuffer item named `name` inside window `index`, or null.
    QObject* getScene(const QString& name, unsigned index) const override;
    void showWidget(const QString& name) override { emit openWidget(name); }
    void toggleMainMenu() override { emit openMenu(); }
    void showInformation(const QString& text) override { emit showInfoDialog(text); }
    void announceScenesReady() override { emit scenesReady(); }

    // Messages: safe from any thread (a call off the main thread is queued to it).
    Q_INVOKABLE void addMessage(const QString& message, int liveTimeSeconds) override;
    Q_INVOKABLE void addMessage(const QString& message);
    Q_INVOKABLE void addPermanentMessage(const QString& key, const QString& message) override;
    Q_INVOKABLE void removePermanentMessage(const QString& key) override;
    void addQuestion(const QString& key, const QString& message, const QStringList& answers, QObject* context,
                     std::function<void(int)> answered) override;

    double scaleFactor() const override;
    void setScaleFactor(double scaleFactor);
    int scaleBarRightBorderPos() const;
    void setScaleBarRightBorderPos(int pos);
    Q_INVOKABLE double screenFactor() const;
    Q_INVOKABLE void setScreenFactor(double screenFactor);
    Q_INVOKABLE double dpi() const;
    void initializeScreen();
    void calcScaleBarRightBorderPos();
    Q_INVOKABLE void processDisplayBright() override;
    int setMonitorBright(double brightness, const std::string& output);

    Q_INVOKABLE QStringList getDefaultLanguages() const;
    Q_INVOKABLE void clearCache();
    QImage grabScreen() override;
    // The whole primary screen; null without one.
    static QImage grabPrimaryScreen();

    Q_INVOKABLE bool isAdminPrivilegesEnabled() const override { return m_isAdminPrivilegesEnabled; }
    Q_INVOKABLE void setIsAdminPrivilegesEnabled(bool newIsAdminPrivilegesEnabled) override;
    bool isScreenBlocked() const { return m_isScreenBlocked; }
    void setIsScreenBlocked(bool blocked);

    Q_INVOKABLE void sceneScaleChanged(const QString& scene, double scale);
    Q_INVOKABLE void scenePositionChanged(const QString& scene, const QGeoCoordinate& position);
    Q_INVOKABLE int getApplicationType() const;
    Q_INVOKABLE bool setSTDDisplayEnabled(bool enabled) override;
    Q_INVOKABLE bool getSTDDisplayEnabled() const override;

    QQmlApplicationEngine* engine() const { return m_engine; }
    ScreenScale* screenScale() const { return m_screen; }
    BrightnessControl* brightnessControl() const { return m_bright; }
    StandardDisplay* standardDisplay() const { return m_std; }

    // The subclass's shortcut manager, handed to the shortcuts model; none in the base.
    virtual ShortcutsManager* shortcutsManager() const { return nullptr; }

    // The messages model behind the message sink (null when it could not be made).
    MessagesModel* messagesModel() const { return m_messagesModel; }
    CommonModel* commonModel() const override;
    SettingsModel* settingsModel() const override;

    // The model the table published as (or keyed by) `name`, or null.
    QObject* viewModel(std::string_view name) const override;
    template<class T> T* viewModel(std::string_view name) const { return static_cast<T*>(viewModel(name)); }
    // Puts `model` in the place of the model keyed `name`, which the caller gets back (tests: as
    // if an allocation had failed, or a small model in place of one not built yet).
    QObject* replaceViewModel(std::string_view name, QObject* model);

signals:
    void scaleFactorChanged(double scaleFactor);
    void scaleBarRightBorderPosChanged(int scaleBarRightBorderPos);
    void isAdminPrivilegesEnabledChanged();
    void isScreenBlockedChanged();
    void stdDisplayEnabledChanged(bool enabled);
    void dpiChanged(double dpi);
    // Opens the page or dialog of that name in the main window.
    void openWidget(QString widget);
    void openMenu();
    void showInfoDialog(QString text);
    void scenesReady();

protected:
    // The table's steps, for the rows of this root and of the subclass: creation in row order,
    // publication and post-initialisation in the order the rows give.
    void createViewModels(const ViewModelTable& rows);
    void publishViewModels(const ViewModelTable& rows, QQmlContext* context);
    void initializeViewModels(const ViewModelTable& rows);
    void onScreenSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value);
    void resetChartOrientationAfterVoyage(bool active);

    QQmlApplicationEngine* m_engine = nullptr;
    bool m_isAdminPrivilegesEnabled = false;
    bool m_isScreenBlocked = false;
    // Created by the subclass; without it the privileges last until switched off.
    QTimer* m_servicePrivilegesTimer = nullptr;
    int m_servicePrivilegesMinutesLeft = 0;

    ScreenScale* m_screen = nullptr;
    BrightnessControl* m_bright = nullptr;
    StandardDisplay* m_std = nullptr;

private:
    void onScenesReady();

    // Scene items found, kept while each still stands in its window under its name: the search
    // walks the window's whole tree, and own ship's every position asks for the scenes.
    struct FoundScene
    {
        QPointer<QQuickWindow> window;
        QString name;
        QPointer<QQuickFramebufferObject> item;
    };
    mutable std::mutex m_scenesMutex;
    mutable std::vector<FoundScene> m_scenes;

    ViewModelTable m_rows;
    std::map<std::string, QObject*, std::less<>> m_models;
    MessagesModel* m_messagesModel = nullptr;
    bool m_postInitialized = false;
};

}  // namespace korvel::ecs::gui
