/*
 * Drives the on-screen keyboard from show and hide requests, key taps and the layout group
 * reported by the X server. The group names are read once at construction; a timer then re-reads
 * the active group and picks the matching key page. Requests are counted, and the keyboard is
 * visible while the count is above zero; until initialize has found the setting on, they are
 * ignored. Taps either change page state, shift or layout, or are posted as key events to the
 * focused object.
 */
#include "shell/VirtualKeyboardModel.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <cctype>

#include "core/Log.h"
#include "core/Lookup.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

namespace {

// Stores a finished name unless it is empty or one of the parts that are not layouts, and clears
// it in either case, so the next name starts empty.
void completeLayoutName(QString& name, QStringList& names)
{
    if (!name.isEmpty() && name != QLatin1String("group") && name != QLatin1String("inet") &&
        name != QLatin1String("pc"))
        names << name;
    name.clear();
}

}  // namespace

// Collects the names that follow a '+' or '_'; whatever stands before the first separator is
// ignored. "pc+us+ru:2+inet(evdev)" gives us and ru: the ':' ends ru, the 2 is skipped and inet is
// dropped. Order and duplicates are kept, because the position in the list serves as the group
// number.
QStringList xkbLayoutNames(const QString& symbols)
{
    QStringList names;
    QString name;
    bool inName = false;
    for (int i = 0; i < symbols.size(); ++i) {
        const QChar c = symbols.at(i);
        if (c == QLatin1Char('+') || c == QLatin1Char('_')) {
            if (inName)
                completeLayoutName(name, names);
            inName = true;
        } else if (!inName) {
            continue;
        } else if (c.unicode() < 128 && std::isalpha(c.unicode())) {
            name += c;
        } else if (c == QLatin1Char('(')) {
            // The variant ("intl", "evdev") is no part of the layout's name.
            const int end = symbols.indexOf(QLatin1Char(')'), i + 1);
            // An unclosed bracket ends the scan, and the name read so far is still completed after
            // the loop.
            i = end < 0 ? symbols.size() : end;
        } else {
            completeLayoutName(name, names);
            inName = false;
        }
    }
    if (inName)
        completeLayoutName(name, names);
    return names;
}

VirtualKeyboardModel::VirtualKeyboardModel(QObject* parent) : VirtualKeyboardModel(makeX11XkbBackend(), parent) {}

VirtualKeyboardModel::VirtualKeyboardModel(std::unique_ptr<XkbBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
    // QML calls btnClicked with a number for the key.
    qRegisterMetaType<Qt::Key>("Qt::Key");
    discoverGroups();
    m_layoutTimer.setInterval(200);
    connect(&m_layoutTimer, &QTimer::timeout, this, &VirtualKeyboardModel::followLayout);
    m_layoutTimer.start();
}

VirtualKeyboardModel::~VirtualKeyboardModel()
{
    if (m_connected)
        m_backend->close();
}

const QStringList& VirtualKeyboardModel::supportedSymbols()
{
    static const QStringList symbols{QStringLiteral("us"), QStringLiteral("ru"), QStringLiteral("en")};
    return symbols;
}

void VirtualKeyboardModel::discoverGroups()
{
    // One connection for the model's life: the group is then asked without waiting.
    m_connected = m_backend->open();
    if (!m_connected) {
        LOG_W << "Failed to open Display";
        return;
    }
    readGroup();
    const std::optional<XkbBackend::Description> description = m_backend->describe();
    if (!description) {
        LOG_E << "Failed to get keyboard description.";
        return;
    }
    if (description->controlGroups) {
        m_groupCount = static_cast<quint8>(qBound(0, *description->controlGroups, 255));
    } else {
        // Without a count from the controls, named groups are counted up to the first gap: named,
        // named, unnamed, named gives 2.
        m_groupCount = 0;
        while (m_groupCount < description->groupNamed.size() && description->groupNamed[m_groupCount])
            ++m_groupCount;
    }
    if (!description->symbols.isEmpty())
        m_groupNames = xkbLayoutNames(description->symbols);
}

bool VirtualKeyboardModel::readGroup()
{
    const std::optional<int> group = m_backend->group();
    if (!group)
        return false;
    m_currentGroup = static_cast<quint8>(*group);
    return true;
}

bool VirtualKeyboardModel::activeGroupSupported() const
{
    // The bound is tested first because there may be fewer names than groups, or none; a group
    // without a name counts as unsupported.
    return m_currentGroup < m_groupNames.size() && supportedSymbols().contains(m_groupNames.at(m_currentGroup));
}

bool VirtualKeyboardModel::initialize()
{
    settings::Settings* all = lookup::settings("settings nullptr");
    if (!all)
        return false;
    EcsSettings* ecs = all->ecsSettings();
    if (!ecs) {
        LOG_E << "ecsSettings nullptr";
        return false;
    }
    // Dropping the earlier connection lets initialize run again without each change being handled
    // twice.
    disconnect(ecs, &EcsSettings::settingChanged, this, nullptr);
    const bool enabled = ecs->getSetting(EcsSettings::SYSTEM_VIRTUALKBD).toBool();
    if (enabled != m_keyboardEnabled) {
        m_keyboardEnabled = enabled;
        emit isKeyboardEnabledChanged();
    }
    connect(ecs, &EcsSettings::settingChanged, this,
            [this](EcsSettings::E_EcsSettings setting, const QVariant&) { onEcsSettingChanged(setting); });
    return true;
}

void VirtualKeyboardModel::onEcsSettingChanged(EcsSettings::E_EcsSettings setting)
{
    if (setting != EcsSettings::SYSTEM_VIRTUALKBD)
        return;
    settings::Settings* all = lookup::settings("settings nullptr");
    EcsSettings* ecs = all ? all->ecsSettings() : nullptr;
    if (!ecs)
        return;
    const bool enabled = ecs->getSetting(EcsSettings::SYSTEM_VIRTUALKBD).toBool();
    if (enabled != m_keyboardEnabled) {
        m_keyboardEnabled = enabled;
        emit isKeyboardEnabledChanged();
    }
    // Switching it on shows nothing by itself: the next request does.
    if (!enabled)
        hide();
}

void VirtualKeyboardModel::setPathes(const KbdPathes& pathes)
{
    m_pathes = pathes;
}

void VirtualKeyboardModel::setIsShiftPressed(bool pressed)
{
    if (pressed == m_isShiftPressed)
        return;
    m_isShiftPressed = pressed;
    emit isShiftPressedChanged();
}

void VirtualKeyboardModel::setKbdSource(const QUrl& source)
{
    if (source == m_kbdSource)
        return;
    m_kbdSource = source;
    emit kbdSourceChanged();
}

void VirtualKeyboardModel::setIsKeyboardVisible(bool visible)
{
    if (!m_keyboardEnabled)
        return;
    // While a layout the keyboard has no page for is active, the hardware keyboard types.
    // A group that cannot be told (no X server) is no reason to refuse.
    if (m_connected && readGroup() && !activeGroupSupported())
        return;
    // Never below zero: a hide that was not matched by a show must not swallow the next show.
    m_visibleRequests = visible ? m_visibleRequests + 1 : std::max(0, m_visibleRequests - 1);
    // Two shows and one hide leave a count of 1, so the keyboard stays up until the second hide.
    // Requests refused above leave the count as it was.
    m_isKeyboardVisible = m_visibleRequests > 0;
    emit isKeyboardVisibleChanged();
}

void VirtualKeyboardModel::hide()
{
    // Drops all outstanding requests at once, without the enabled and layout checks, so the
    // keyboard closes however many shows came before.
    m_visibleRequests = 0;
    m_isKeyboardVisible = false;
    emit isKeyboardVisibleChanged();
}

void VirtualKeyboardModel::forceClose()
{
    hide();
}

void VirtualKeyboardModel::setState(int state)
{
    m_state = state;
}

void VirtualKeyboardModel::followLayout()
{
    if (m_state == 1) {
        setKbdSource(m_pathes.figureSignPage);
        return;
    }
    if (m_state == 2) {
        setKbdSource(m_pathes.signPage);
        return;
    }
    if (m_state != 0)
        return;
    // When the group cannot be read or has no page, the current page stays.
    if (!m_connected || !readGroup() || !activeGroupSupported())
        return;
    const QString& name = m_groupNames.at(m_currentGroup);
    if (name == QLatin1String("ru"))
        setKbdSource(m_pathes.rusPage);
    else
        setKbdSource(m_pathes.engPage);
}

void VirtualKeyboardModel::changeLayout()
{
    // The zero test also keeps the modulo below from dividing by zero.
    if (!m_connected || m_groupCount == 0)
        return;
    // Steps to the next group and wraps: with 2 groups, group 1 leads to (1 + 1) % 2 = 0.
    // m_currentGroup is not touched here; the next readGroup picks up the change.
    m_backend->lockGroup((m_currentGroup + 1) % m_groupCount);
}

// Control taps are handled before the focus lookup, so they work with no focused item. The page
// texts are compared first and win whatever key code comes with them; the new page appears at the
// next timer step.
void VirtualKeyboardModel::btnClicked(Qt::Key key, const QString& text)
{
    if (text == QLatin1String("abc")) {
        setState(0);
        return;
    }
    if (text == QLatin1String("?123")) {
        setState(1);
        return;
    }
    if (text == QLatin1String("=/<")) {
        setState(2);
        return;
    }
    if (static_cast<int>(key) == kLanguageKey) {
        changeLayout();
        return;
    }
    if (key == Qt::Key_Shift) {
        setIsShiftPressed(text == QLatin1String("true"));
        return;
    }
    QObject* target = QGuiApplication::focusObject();
    if (!target)
        return;
    // postEvent takes ownership of the event, so it must be made with new. Shift sets the modifier
    // alone: the text goes out as given, so its case is up to the caller.
    QCoreApplication::postEvent(
        target,
        new QKeyEvent(QEvent::KeyPress, key, m_isShiftPressed ? Qt::ShiftModifier : Qt::NoModifier, text, false, 1));
}

}  // namespace korvel::ecs::gui
