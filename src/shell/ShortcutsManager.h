#pragma once
// Keyboard and mouse shortcuts of the main window: reads its configuration file and filters the
// window's input once the GUI root marks it ready.
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QWindow;

namespace korvel::ecs::gui {

class ShortcutsModel;

// Builds the handlers the configured shortcuts run.
// LATER(shortcut handlers): the handlers; none is built.
class ShortcutHandlersBuilder
{
public:
    virtual ~ShortcutHandlersBuilder() = default;
};

class ShortcutsManager : public QObject
{
    Q_OBJECT
public:
    ShortcutsManager(QObject* parent, QString fileName, std::shared_ptr<ShortcutHandlersBuilder> builder);

    bool initialize(QWindow* window);
    void setReady(bool ready) { m_ready = ready; }
    bool isReady() const { return m_ready; }

    void registerModel(ShortcutsModel* model);
    const std::vector<ShortcutsModel*>& models() const { return m_models; }
    const QString& fileName() const { return m_fileName; }
    const QJsonObject& configuration() const { return m_configuration; }
    // Key and mouse events seen while ready.
    int inputEventsSeen() const { return m_inputSeen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_fileName;
    std::shared_ptr<ShortcutHandlersBuilder> m_builder;
    std::vector<ShortcutsModel*> m_models;
    QJsonObject m_configuration;
    std::atomic<bool> m_ready{false};
    int m_inputSeen = 0;
};

}  // namespace korvel::ecs::gui
