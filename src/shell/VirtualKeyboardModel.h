#pragma once
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "settings/EcsSettings.h"
#include "shell/XkbBackend.h"

namespace korvel::ecs::gui {

// The four key pages of the on-screen keyboard.
struct KbdPathes
{
    QUrl figureSignPage{QStringLiteral("qrc:/common/qml/VirtKeyboard/KbdFigureSign.qml")};
    QUrl signPage{QStringLiteral("qrc:/common/qml/VirtKeyboard/KbdSign.qml")};
    QUrl engPage{QStringLiteral("qrc:/common/qml/VirtKeyboard/KbdEng.qml")};
    QUrl rusPage{QStringLiteral("qrc:/common/qml/VirtKeyboard/KbdRus.qml")};
};

// The on-screen keyboard: when it shows, which key page, shift, and key taps turned into key
// events for the focused item. The letter pages follow the X server's layout group, and the
// language key switches it, so the screen and the hardware keyboard type the same script.
class VirtualKeyboardModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isShiftPressed READ isShiftPressed WRITE setIsShiftPressed NOTIFY isShiftPressedChanged)
    Q_PROPERTY(QUrl kbdSource READ kbdSource WRITE setKbdSource NOTIFY kbdSourceChanged)
    Q_PROPERTY(bool isKeyboardVisible READ isKeyboardVisible WRITE setIsKeyboardVisible NOTIFY isKeyboardVisibleChanged)
    Q_PROPERTY(bool isKeyboardEnabled READ isKeyboardEnabled NOTIFY isKeyboardEnabledChanged)
public:
    // The language key's code (no Qt key).
    static constexpr int kLanguageKey = 9999;

    explicit VirtualKeyboardModel(QObject* parent = nullptr);
    explicit VirtualKeyboardModel(std::unique_ptr<XkbBackend> backend, QObject* parent = nullptr);
    ~VirtualKeyboardModel() override;

    bool initialize();
    void setPathes(const KbdPathes& pathes);

    bool isShiftPressed() const { return m_isShiftPressed; }
    void setIsShiftPressed(bool pressed);
    QUrl kbdSource() const { return m_kbdSource; }
    void setKbdSource(const QUrl& source);
    bool isKeyboardVisible() const { return m_isKeyboardVisible; }
    // A show (true) or hide (false) request, not a plain store.
    void setIsKeyboardVisible(bool visible);
    bool isKeyboardEnabled() const { return m_keyboardEnabled; }

    // The 200 ms step: the page follows the page state and, on the letter pages, the X layout.
    void followLayout();

    const KbdPathes& pathes() const { return m_pathes; }
    int state() const { return m_state; }
    int visibleRequests() const { return m_visibleRequests; }
    int groupCount() const { return m_groupCount; }
    int currentGroup() const { return m_currentGroup; }
    const QStringList& groupNames() const { return m_groupNames; }
    const QTimer& layoutTimer() const { return m_layoutTimer; }
    static const QStringList& supportedSymbols();

public slots:
    void btnClicked(Qt::Key key, const QString& text = QString());
    void forceClose();
    void setState(int state);
    void changeLayout();

signals:
    void isShiftPressedChanged();
    void kbdSourceChanged();
    void isKeyboardVisibleChanged();
    void isKeyboardEnabledChanged();

private slots:
    void onEcsSettingChanged(korvel::ecs::settings::EcsSettings::E_EcsSettings setting);

private:
    void discoverGroups();
    // Reads the active group into m_currentGroup; false when it cannot be read.
    bool readGroup();
    bool activeGroupSupported() const;
    void hide();

    std::unique_ptr<XkbBackend> m_backend;
    // The X connection opened at the start and kept.
    bool m_connected = false;
    bool m_isShiftPressed = false;
    QUrl m_kbdSource;
    QTimer m_layoutTimer;
    int m_state = 0;
    bool m_isKeyboardVisible = false;
    int m_visibleRequests = 0;
    bool m_keyboardEnabled = false;
    KbdPathes m_pathes;
    quint8 m_groupCount = 1;
    quint8 m_currentGroup = 0;
    QStringList m_groupNames;
};

}  // namespace korvel::ecs::gui
