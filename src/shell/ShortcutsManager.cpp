/*
 * Holds the list of shortcut handlers, moves their bindings to and from JSON, and runs the
 * matching handler when the watched window gets a key or mouse press. load() and open() both go
 * through apply(), which parses a file, has the builder make handlers and hands them to
 * setHandlers(). That call fills two lists sharing the same objects: m_handlers, which the event
 * filter searches and currentConfig() saves, and m_visible, whose positions are the row numbers of
 * the settings page. Edits change a handler in place, report the changed rows and then save. While
 * m_loss is set, each save to the user's own file carries a record of it, so it must be cleared
 * before the save that should drop the record.
 */
#include "shell/ShortcutsManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "settings/Settings.h"
#include "core/utils/FileReader.h"

// The manager's lines carry its own tag.
#define ECS_SHORTCUTS_LOG(severity) KLOG_AT(static_cast<::korvel::logger::LogSeverity>(severity), "ShortcutsManager")

namespace korvel::ecs::gui {

namespace {

// A key as a binding names it. The keypad's "+" and "-" are the main keys' signs. A sign or digit
// needs Shift on one layout and not on another, so Shift says nothing about it; letters and
// function keys keep it.
std::pair<int, unsigned> boundKey(int key, unsigned modifiers)
{
    // Example: keypad "+" with Ctrl arrives as Key_Plus with Ctrl and Keypad set, and becomes
    // Key_Plus with Ctrl, the same pair as the main "+" key with Ctrl.
    modifiers &= ~static_cast<unsigned>(Qt::KeypadModifier);
    // Qt codes in this range equal their ASCII values. Space lies just below it and function keys
    // far above, so Shift+Space and Shift+F7 keep their Shift, while Shift+7 is treated like 7.
    const bool printable = key >= Qt::Key_Exclam && key <= Qt::Key_AsciiTilde;
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    if (printable && !letter)
        modifiers &= ~static_cast<unsigned>(Qt::ShiftModifier);
    return {key, modifiers};
}

// A whole number of type T from a JSON number or boolean; a fraction is dropped, a value out of
// T's range (or not finite) is refused.
template<class T> T shortcutNumber(const nlohmann::json& json, const char* name)
{
    const auto member = json.find(name);
    if (member == json.end())
        throw std::invalid_argument(std::string("missing member \"") + name + "\"");
    // true counts as 1 and false as 0; both fit every integer type, so the range check is skipped.
    if (member->is_boolean())
        return member->get<bool>() ? 1 : 0;
    // All number kinds are widened to one type so that a single range check serves them, whatever
    // T is.
    long double value = 0;
    if (member->is_number_unsigned())
        value = static_cast<long double>(member->get<std::uint64_t>());
    else if (member->is_number_integer())
        value = static_cast<long double>(member->get<std::int64_t>());
    else if (member->is_number_float())
        value = std::trunc(static_cast<long double>(member->get<double>()));
    else
        throw std::invalid_argument(std::string("member \"") + name + "\" is not a number");
    // The check must come before the cast, because converting a floating value that does not fit
    // the integer type is undefined. For int, 2.9 has already become 2 and passes, while
    // 2147483648 is refused; for the unsigned modifiers, -1 is refused.
    if (!std::isfinite(value) || value < static_cast<long double>(std::numeric_limits<T>::min()) ||
        value > static_cast<long double>(std::numeric_limits<T>::max()))
        throw std::out_of_range(std::string("member \"") + name + "\" is out of range");
    return static_cast<T>(value);
}

// The member of the officer's file that remembers bindings lost with a damaged file.
constexpr const char* kLossMember = "REPLACED_UNTIL_SET";
// Used both to post the message and to remove it, so the two calls must keep sharing this key.
constexpr const char* kLossMessageKey = "ShortcutsReplaced";
// Bounds, in characters, the texts taken back from the file's loss record, since they end up in a
// message to the user.
constexpr int kLongestReason = 300;

// Turns the file's text into bindings or throws. The list is returned only when every entry
// converted, so one bad item refuses the whole file rather than leaving some actions unbound.
ShortcutsConfig parseShortcuts(const QByteArray& text)
{
    const nlohmann::json document = nlohmann::json::parse(text.constData(), text.constData() + text.size());
    // null, {} and [] all stop here, before the test for an object. The exception text is blank
    // because apply() words the reason itself.
    if (document.is_null() || document.empty())
        throw std::invalid_argument("");
    if (!document.is_object())
        throw std::invalid_argument("the document is not an object");
    // An empty "items" array passes and gives a configuration with no bindings at all; only a
    // missing or differently typed member is refused.
    const auto items = document.find("items");
    if (items == document.end() || !items->is_array())
        throw std::invalid_argument("\"items\" is not an array");
    ShortcutsConfig config;
    config.items.reserve(items->size());
    for (const nlohmann::json& entry : *items)
        config.items.push_back(entry.get<ShortcutsConfigItem>());
    return config;
}

}  // namespace

// The JSON library finds this function and from_json() by the argument's type, which is why they
// stand in the item's namespace and not in the unnamed one. The member names here must match those
// read below.
void to_json(nlohmann::json& json, const ShortcutsConfigItem& item)
{
    json = nlohmann::json{{"key", item.key},
                          {"modifiers", item.modifiers},
                          {"handler_id", item.handler_id},
                          {"mouse_buttons", item.mouse_buttons}};
}

// All four members are required, and others are ignored. A throw halfway leaves the item partly
// filled, so the caller must discard it, as parseShortcuts() does.
void from_json(const nlohmann::json& json, ShortcutsConfigItem& item)
{
    if (!json.is_object())
        throw std::invalid_argument("an item is not an object");
    item.key = shortcutNumber<int>(json, "key");
    item.modifiers = shortcutNumber<std::uint32_t>(json, "modifiers");
    item.handler_id = shortcutNumber<int>(json, "handler_id");
    item.mouse_buttons = shortcutNumber<int>(json, "mouse_buttons");
}

bool serialize::to_json(const ShortcutsConfig& config, std::ostream& out, std::string& error)
{
    try {
        const nlohmann::json document{{"items", config.items}};
        out << document.dump(4) << '\n';
        out.flush();
        if (out.bad()) {
            error = "write error";
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

ShortcutsManager::ShortcutsManager(QObject* parent, QString fileName, std::shared_ptr<ShortcutHandlersBuilder> builder)
    : QObject(parent), m_fileName(std::move(fileName)), m_builder(std::move(builder))
{
    // A null builder means the stock one, so the rest of the class can use m_builder without
    // checking it.
    if (!m_builder)
        m_builder = std::make_shared<ShortcutHandlersBuilder>();
}

bool ShortcutsManager::initialize(QWindow* window)
{
    if (!window)
        return false;
    // The bindings are loaded before the filter goes in, so the first event already finds them. No
    // handler runs even then until setReady(true), as m_enabled starts false.
    load();
    window->installEventFilter(this);
    return true;
}

// The directory and the file name are joined with nothing between them, so the separator has to
// come with one of the two.
QString ShortcutsManager::userFilePath() const
{
    settings::Settings* all = lookup::settings(lookup::quiet);
    const QString dir = all ? all->getCurrentUserDir() : QString();
    return dir.isEmpty() ? QString() : dir + m_fileName;
}

void ShortcutsManager::load()
{
    // Without settings the handlers already in place stay as they were; not even the factory
    // bindings are installed.
    if (!lookup::settings(lookup::quiet)) {
        ECS_SHORTCUTS_LOG(4) << "settings nullptr";
        return;
    }
    const QString path = userFilePath();
    if (path.isEmpty()) {
        // No user directory: never the host's working directory; the factory bindings hold
        // until a user exists.
        ECS_SHORTCUTS_LOG(4) << "no current user directory: the default shortcuts are kept in memory only";
        setHandlers(m_builder->construct(defaultShortcuts()));
    } else {
        // Three outcomes follow: no file, a file that gives no bindings, and a file that does.
        // Only the first two write the file, so a good one is not rewritten at start.
        const FileRead read = readFile(path, filekinds::userShortcuts);
        QString why;
        if (read.missing()) {
            // A first start: the factory bindings become the officer's file.
            setHandlers(m_builder->construct(defaultShortcuts()));
            save();
        } else if (!apply(read, why)) {
            // The reader kept aside what it refused; what it read but no binding came of goes
            // aside here, before the factory bindings are written in its place.
            const QString copy = read.refused() ? read.keptAs : keepAside(path);
            ECS_SHORTCUTS_LOG(3) << path << " could not be read (" << why << "), "
                                 << (copy.isEmpty() ? QStringLiteral("not kept aside") : "kept as " + copy)
                                 << "; the factory bindings are in force";
            // Set before save() below, because saveAs() puts the record into the file only while
            // m_loss holds a value. When no copy was kept, the name is empty and tellLoss() leaves
            // out the sentence about it.
            m_loss = Loss{why, QFileInfo(copy).fileName()};
            setHandlers(m_builder->construct(defaultShortcuts()));
            save();
        } else {
            // A loss of an earlier start the officer has not acted on yet.
            m_loss.reset();
            // parseShortcuts() returns the bindings alone, so the text is parsed a second time to
            // look for the record. A member of the wrong type makes value() throw, and the record
            // is then passed over while the bindings stay in force.
            try {
                const nlohmann::json document =
                    nlohmann::json::parse(read.data.constData(), read.data.constData() + read.data.size());
                const auto record = document.find(kLossMember);
                // A record without a reason counts as none.
                if (record != document.end() && record->is_object() && record->value("reason", "").size() > 0)
                    m_loss = Loss{QString::fromStdString(record->value("reason", "")).left(kLongestReason),
                                  QString::fromStdString(record->value("copy", "")).left(kLongestReason)};
            } catch (const std::exception&) {
                // apply() read it: it parses.
            }
        }
        if (m_loss)
            tellLoss();
    }
    ECS_SHORTCUTS_LOG(0) << path << ":";
    for (const ShortcutHandlerPtr& handler : m_handlers)
        ECS_SHORTCUTS_LOG(0) << handler->getKeySequence() << " " << handler->getDescription();
}

// The set takes effect in memory. The user's file is written from here only when a loss was
// pending, through settleLoss(); otherwise saving is a separate call. On false the bindings in
// force are unchanged.
bool ShortcutsManager::open(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    // The user's own file is kept aside when refused; a set to import is left where it lies.
    const FileRead read = readFile(name, name == userFilePath() ? filekinds::userShortcuts : filekinds::shortcuts);
    if (read.missing())
        return false;
    QString why;
    if (!apply(read, why))
        return false;
    // The officer took a set: the bindings are his again.
    settleLoss();
    return true;
}

// Works in two stages, parsing the text and then building the handlers. The old handlers are
// replaced only after both have succeeded, so load() can still choose what to install after a
// failure.
bool ShortcutsManager::apply(const FileRead& read, QString& why)
{
    ShortcutsConfig config;
    try {
        // A failed read is thrown so that it shares the log line and the exit of a failed parse.
        if (!read.ok())
            throw std::runtime_error(read.told().toStdString());
        config = parseShortcuts(read.data);
    } catch (const std::exception& e) {
        ECS_SHORTCUTS_LOG(4) << "open shorcut config error: " << e.what();
        // The parser's own wording goes to the log only. For a file that was read but not
        // understood the user gets the translated sentence; for a failed read, the reader's
        // reason.
        why = read.ok() ? tr("it holds no bindings this console can read") : read.reason;
        return false;
    }
    try {
        setHandlers(m_builder->construct(config));
    } catch (const std::exception& e) {
        ECS_SHORTCUTS_LOG(4) << e.what();
        why = QString::fromStdString(e.what());
        return false;
    }
    return true;
}

void ShortcutsManager::tellLoss()
{
    IMessageSink* messages = lookup::messages();
    if (!messages || !m_loss)
        return;
    // The three values are passed in one arg() call, which fills the markers in a single pass.
    // Chained calls would also replace a "%3" that happened to stand inside the file name or the
    // reason. The answer's number is ignored, since there is just one button.
    messages->addQuestion(
        QString::fromLatin1(kLossMessageKey),
        tr("Keyboard shortcuts: %1 could not be read (%2): the factory bindings are in force until "
           "set on the Shortcuts page.%3")
            .arg(m_fileName, m_loss->reason,
                 m_loss->copy.isEmpty() ? QString() : tr(" The file as it was is kept beside it; the log names it.")),
        {tr("Seen")}, this, [this](int) { settleLoss(); });
}

// Clears the loss in memory and takes the message down, but leaves the file alone. setShortcut(),
// setMouseButtons() and reset() call it right before their own save(), which avoids writing the
// file twice.
void ShortcutsManager::dropLoss()
{
    if (!m_loss)
        return;
    m_loss.reset();
    if (IMessageSink* messages = lookup::messages(lookup::quiet))
        messages->removePermanentMessage(QString::fromLatin1(kLossMessageKey));
}

// For the paths that do not save by themselves. With no loss pending it returns early and writes
// nothing.
void ShortcutsManager::settleLoss()
{
    if (!m_loss)
        return;
    // Has to come before save(), or saveAs() would write the record again.
    dropLoss();
    // The record goes from the file.
    save();
}

// Reads m_handlers, not m_visible, so hidden actions are saved too. An action whose binding was
// removed is kept with key 0 and so stays unbound after a restart, instead of dropping out of the
// table.
ShortcutsConfig ShortcutsManager::currentConfig() const
{
    ShortcutsConfig config;
    config.items.reserve(m_handlers.size());
    for (const ShortcutHandlerPtr& handler : m_handlers)
        config.items.push_back({handler->key, handler->modifiers, handler->handler_id, handler->mouse_buttons});
    return config;
}

bool ShortcutsManager::save() const
{
    if (!lookup::settings(lookup::quiet)) {
        ECS_SHORTCUTS_LOG(4) << "settings nullptr";
        return false;
    }
    const QString path = userFilePath();
    if (path.isEmpty()) {
        ECS_SHORTCUTS_LOG(4) << "no current user directory: the shortcuts are not saved";
        return false;
    }
    return saveAs(path.toStdString());
}

bool ShortcutsManager::saveAs(const std::string& path) const
{
    std::ostringstream out;
    std::string error;
    if (!serialize::to_json(currentConfig(), out, error)) {
        ECS_SHORTCUTS_LOG(4) << error;
        return false;
    }
    std::string text = out.str();
    // The serialized text is parsed again so that the record can be added, because the serializer
    // knows only the bindings. The paths are compared as text, so another spelling of the same
    // file counts as an export.
    if (m_loss && QString::fromStdString(path) == userFilePath()) {
        // The officer's own file remembers the loss until he acts, so that the next start tells
        // it too; a set exported holds the bindings alone.
        nlohmann::json document = nlohmann::json::parse(text);
        document[kLossMember] = {{"reason", m_loss->reason.toStdString()}, {"copy", m_loss->copy.toStdString()}};
        text = document.dump(4) + "\n";
    }
    const AtomicWriter::Result written =
        m_writer.write(QString::fromStdString(path), QByteArray(text.data(), static_cast<int>(text.size())));
    if (!written) {
        ECS_SHORTCUTS_LOG(4) << "cannot write " << path << ": " << written.error;
        return false;
    }
    return true;
}

bool ShortcutsManager::reset()
{
    // Fresh handlers start with their changed flag off, so the callback hears nothing of this;
    // whoever shows the rows has to read them again.
    setHandlers(m_builder->construct(defaultShortcuts()));
    // The officer chose the factory bindings.
    dropLoss();
    return save();
}

// The pointer is borrowed from the list and stays good only until the handlers are replaced. An
// index past the end gives null, which the three getters below turn into an empty string.
const ShortcutHandler* ShortcutsManager::visibleAt(unsigned long index) const
{
    return index < m_visible.size() ? m_visible[index].get() : nullptr;
}

bool ShortcutsManager::setShortcut(unsigned long index, int key, unsigned int modifiers)
{
    if (index >= m_visible.size())
        return false;
    // A combination belongs to one action, so any holder loses it first, hidden ones included.
    // With F7 on row 2, giving F7 to row 5 leaves row 2 with key 0 and marks both as changed. Key
    // 0 means removal and skips this, as many actions may be without a key.
    if (key != 0) {
        for (const ShortcutHandlerPtr& handler : m_handlers) {
            if (handler->key == key && handler->modifiers == modifiers) {
                handler->key = 0;
                handler->modifiers = 0;
                handler->changed = true;
            }
        }
    }
    ShortcutHandler& target = *m_visible[index];
    // If the row already had this very combination, the loop above has just cleared it, so it is
    // set again here.
    if (target.key != key || target.modifiers != modifiers) {
        target.key = key;
        target.modifiers = modifiers;
        target.changed = true;
    }
    // The page hears of the change before the file is written. A false return from the save below
    // therefore means the edit is in force but not stored.
    notifyChanged();
    dropLoss();
    return save();
}

bool ShortcutsManager::setMouseButtons(unsigned long index, int buttons)
{
    if (index >= m_visible.size())
        return false;
    if (buttons != 0) {
        for (const ShortcutHandlerPtr& handler : m_handlers) {
            // Compared as a whole value, not as a set of flags: a handler holds one button, and
            // the event filter tests it the same way.
            if (handler->mouse_buttons == buttons) {
                handler->mouse_buttons = 0;
                handler->changed = true;
            }
        }
    }
    ShortcutHandler& target = *m_visible[index];
    if (target.mouse_buttons != buttons) {
        target.mouse_buttons = buttons;
        target.changed = true;
    }
    notifyChanged();
    dropLoss();
    return save();
}

void ShortcutsManager::notifyChanged()
{
    for (unsigned long i = 0; i < m_visible.size(); ++i) {
        if (!m_visible[i]->changed)
            continue;
        // Cleared before the callback runs, so a notifyChanged() made from inside it does not
        // report the same row again. Without a callback the flags are cleared all the same.
        m_visible[i]->changed = false;
        if (m_callback)
            m_callback->onShortcutChanged(i);
    }
}

QString ShortcutsManager::getDescription(unsigned long index) const
{
    const ShortcutHandler* handler = visibleAt(index);
    return handler ? handler->getDescription() : QString();
}

QString ShortcutsManager::getKeySequence(unsigned long index) const
{
    const ShortcutHandler* handler = visibleAt(index);
    return handler ? handler->getKeySequence() : QString();
}

QString ShortcutsManager::getMouseButtons(unsigned long index) const
{
    const ShortcutHandler* handler = visibleAt(index);
    return handler ? handler->getMouseButtons() : QString();
}

void ShortcutsManager::setHandlers(const ShortcutHandlers& handlers)
{
    // Shortcuts are switched off while the lists are rebuilt, and the earlier state is put back at
    // the end, so loading before the window is ready does not enable them.
    const bool enabled = m_enabled.exchange(false);
    m_handlers = handlers;
    // Stable, so handlers with the same id keep the order of the configuration: ids 5, 2, 5 become
    // 2, 5, 5 with the first 5 still ahead. The order matters beyond display, since the event
    // filter runs the first match.
    std::stable_sort(
        m_handlers.begin(), m_handlers.end(),
        [](const ShortcutHandlerPtr& a, const ShortcutHandlerPtr& b) { return a->handler_id < b->handler_id; });
    m_visible.clear();
    for (const ShortcutHandlerPtr& handler : m_handlers) {
        if (!handler->isHide())
            m_visible.push_back(handler);
    }
    m_enabled = enabled;
}

bool ShortcutsManager::typesIntoFocusedField(const QKeyEvent& event)
{
    // Shift and the keypad flag still produce plain characters; Ctrl, Alt or Meta make the press a
    // command, which may run even while a field has the focus.
    const Qt::KeyboardModifiers other = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (other != Qt::NoModifier)
        return false;
    // Function keys carry no text and Enter gives a control character, so neither counts as
    // typing.
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    // Asks the focused object whether it accepts text input. sendEvent() returns after the object
    // has handled the query, so the answer can be read at once; an object that does not answer
    // leaves an invalid value, which reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool ShortcutsManager::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        const auto modifiers = static_cast<unsigned int>(key->modifiers());
        // Capture comes before the handlers and does not depend on m_enabled, so a combination
        // already in use can be picked without running its action.
        if (m_keyCapture) {
            // A modifier pressed alone does not end the capture. For Ctrl+K the Ctrl press is
            // passed over, and the K press then reports K with the Ctrl flag.
            static const std::set<int> ignoredKeys = {0, Qt::Key_unknown, Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt};
            if (!ignoredKeys.count(code)) {
                // Switched off before the callback, which may therefore start another capture.
                m_keyCapture = false;
                if (m_callback)
                    m_callback->onCapture(code, modifiers);
            }
        } else if (m_enabled && code != 0) {
            // Both sides of the comparison go through boundKey(), so a stored binding and a press
            // match even if they differ in the keypad flag or in Shift on a sign.
            const auto pressed = boundKey(code, modifiers);
            ShortcutHandlerPtr found;
            // A binding with no action is as good as none: the key stays the focused item's.
            for (const ShortcutHandlerPtr& handler : m_handlers) {
                if (handler->hasAction() && boundKey(handler->key, handler->modifiers) == pressed) {
                    found = handler;
                    break;
                }
            }
            // Where "+" needs Shift it shares its key with "=": that key unshifted is "+" too,
            // unless "=" has a binding of its own.
            if (!found && code == Qt::Key_Equal && !(modifiers & Qt::ShiftModifier)) {
                // Runs only after the search for "=" itself has failed. Example: Ctrl and the "="
                // key find nothing under "=", are then looked up as Ctrl and "+", and run the
                // action bound to "Ctrl++".
                for (const ShortcutHandlerPtr& handler : m_handlers) {
                    if (handler->hasAction() &&
                        boundKey(handler->key, handler->modifiers) == boundKey(Qt::Key_Plus, modifiers)) {
                        found = handler;
                        break;
                    }
                }
            }
            // A character typed into a field is the field's, never the chart's.
            if (found && !typesIntoFocusedField(*key)) {
                const ShortcutHandlerPtr running = found;  // the action may replace the list
                running->doRequest();
                // Returning true keeps the press from the window, while ignore() leaves the event
                // marked as not accepted.
                event->ignore();
                return true;
            }
        }
    } else if (type == QEvent::MouseButtonPress) {
        const int button = static_cast<int>(static_cast<QMouseEvent*>(event)->button());
        // The left and right buttons neither run an action nor end a capture, so ordinary clicks
        // keep working, including those on the settings page during a capture.
        static const std::set<int> ignoredButtons = {Qt::NoButton, Qt::LeftButton, Qt::RightButton};
        if (!ignoredButtons.count(button)) {
            if (m_mouseCapture) {
                m_mouseCapture = false;
                if (m_callback)
                    m_callback->onMouseCapture(button);
            } else if (m_enabled) {
                for (const ShortcutHandlerPtr& handler : m_handlers) {
                    if (handler->hasAction() && handler->mouse_buttons == button) {
                        // A copy, not a reference into the list: it keeps the handler alive if its
                        // action replaces m_handlers. For the same reason the loop is left right
                        // after the call and not continued.
                        const ShortcutHandlerPtr running = handler;
                        running->doRequest();
                        event->ignore();
                        return true;
                    }
                }
            }
        }
    }
    // The base version returns false, so whatever was not turned into an action goes on to the
    // window, captured presses included.
    return QObject::eventFilter(watched, event);
}

}  // namespace korvel::ecs::gui

#undef ECS_SHORTCUTS_LOG
