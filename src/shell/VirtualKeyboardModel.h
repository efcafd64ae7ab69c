#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// The on-screen keyboard: allowed by the SYSTEM_VIRTUALKBD setting, shown on request.
class VirtualKeyboardModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isKeyboardEnabled READ isKeyboardEnabled NOTIFY isKeyboardEnabledChanged)
    Q_PROPERTY(bool isKeyboardVisible READ isKeyboardVisible WRITE setIsKeyboardVisible NOTIFY isKeyboardVisibleChanged)
public:
    explicit VirtualKeyboardModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();

    bool isKeyboardEnabled() const { return m_enabled; }
    bool isKeyboardVisible() const { return m_visible; }
    // Showing needs the setting on; switching the setting off hides the keyboard.
    void setIsKeyboardVisible(bool visible);

signals:
    void isKeyboardEnabledChanged();
    void isKeyboardVisibleChanged();

private:
    void setEnabled(bool enabled);
    bool m_enabled = false;
    bool m_visible = false;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
