#pragma once
// The GUI root: publishes itself to the QML engine, opens the main window through the subclass
// and offers the chart windows' scene items and on-screen messages to the rest of the module.
#include <QObject>
#include <QString>

class QQmlApplicationEngine;
class QQuickWindow;

namespace korvel::ecs::gui {

class GuiBase : public QObject
{
    Q_OBJECT
public:
    explicit GuiBase(QObject* parent = nullptr);
    ~GuiBase() override;

    virtual bool initialize(QQmlApplicationEngine* engine);
    virtual void postInitialize();
    virtual bool initializeWindow(QQmlApplicationEngine* engine) = 0;
    virtual void shutdown();

    QQuickWindow* getQuickWindow(unsigned index) const;
    // The first framebuffer item named `name` inside window `index`, or null.
    QObject* getScene(const QString& name, unsigned index) const;

    Q_INVOKABLE void addMessage(const QString& message, int liveTimeSeconds = 15);
    Q_INVOKABLE int getApplicationType() const;

signals:
    void scenesReady();
    // Opens the page or dialog of that name in the main window.
    void openWidget(const QString& widget);

protected:
    QQmlApplicationEngine* m_engine = nullptr;

private:
    bool m_postInitialized = false;
    void onScenesReady();
};

}  // namespace korvel::ecs::gui
