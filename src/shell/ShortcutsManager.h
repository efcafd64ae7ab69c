#pragma once
// Keyboard and mouse shortcuts of the main window: the handlers with their bindings, kept in
// the user's "shortcuts.json" (the factory bindings when it is missing or broken: a broken one is
// kept aside and told), the input filter that runs them, and the edits of the shortcut settings
// page. Main thread only.
#include <QObject>
#include <QString>

#include <atomic>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/AtomicWriter.h"
#include "core/utils/FileReader.h"
#include "shell/ShortcutHandlers.h"

class QKeyEvent;
class QWindow;

namespace korvel::ecs::gui {

// What the shortcut settings page hears from the manager.
class IShortcutsManagerCallback
{
public:
    virtual ~IShortcutsManagerCallback() = default;
    // The binding of the visible row `index` changed.
    virtual void onShortcutChanged(unsigned long index) = 0;
    // The key combination pressed during a key capture.
    virtual void onCapture(int key, unsigned int modifiers) = 0;
    // The mouse button pressed during a mouse capture.
    virtual void onMouseCapture(int buttons) = 0;
};

void to_json(nlohmann::json& json, const ShortcutsConfigItem& item);
void from_json(const nlohmann::json& json, ShortcutsConfigItem& item);

namespace serialize {
// The whole configuration as {"items": [...]}, indented by 4, with a final newline; false and
// `error` when the stream fails.
bool to_json(const ShortcutsConfig& config, std::ostream& out, std::string& error);
}  // namespace serialize

class ShortcutsManager : public QObject
{
    Q_OBJECT
public:
    ShortcutsManager(QObject* parent, QString fileName, std::shared_ptr<ShortcutHandlersBuilder> builder);

    bool initialize(QWindow* window);
    // Handlers may fire (set by the GUI root once the main window is up).
    void setReady(bool ready) { m_enabled = ready; }
    bool isReady() const { return m_enabled; }

    void load();
    bool open(const std::string& path);
    bool save() const;
    bool saveAs(const std::string& path) const;
    bool reset();

    // Edits of the visible row `index`; each reports the changed rows and returns whether the
    // user's file was written.
    bool setShortcut(unsigned long index, int key, unsigned int modifiers);
    bool dissable(unsigned long index) { return setShortcut(index, 0, 0); }
    bool setMouseButtons(unsigned long index, int buttons);
    bool dissableMouseHandler(unsigned long index) { return setMouseButtons(index, 0); }
    void notifyChanged();

    unsigned long getCountHandlers() const { return static_cast<unsigned long>(m_visible.size()); }
    QString getDescription(unsigned long index) const;
    QString getKeySequence(unsigned long index) const;
    QString getMouseButtons(unsigned long index) const;

    void setHandlers(const ShortcutHandlers& handlers);
    const ShortcutHandlers& handlers() const { return m_handlers; }

    void setCallback(IShortcutsManagerCallback* callback) { m_callback = callback; }
    IShortcutsManagerCallback* callback() const { return m_callback; }
    void setKeyCapture(bool on) { m_keyCapture = on; }
    bool isKeyCapture() const { return m_keyCapture; }
    void setMouseCapture(bool on) { m_mouseCapture = on; }
    bool isMouseCapture() const { return m_mouseCapture; }

    // The user's file, empty without a user directory.
    QString userFilePath() const;
    // The officer's bindings were lost with a damaged file and the factory ones stand in their
    // place, told until he sets one, takes a set or answers that he has seen it.
    bool bindingsLost() const { return m_loss.has_value(); }
    const AtomicWriter& writer() const { return m_writer; }
    AtomicWriter& writer() { return m_writer; }

    // Turns the main window's key and mouse presses into actions (installed by initialize).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a key press belongs to the text field that has the focus.
    static bool typesIntoFocusedField(const QKeyEvent& event);
    const ShortcutHandler* visibleAt(unsigned long index) const;
    ShortcutsConfig currentConfig() const;
    // Takes the bindings of a file read; false with the reason when it holds none.
    bool apply(const FileRead& read, QString& why);
    void tellLoss();
    // The officer acted: the loss is no longer told (and, settled, no longer in the file).
    void dropLoss();
    void settleLoss();

    struct Loss
    {
        QString reason;
        QString copy;  // the file as it was, beside it (its name); empty when it could not be kept
    };
    std::optional<Loss> m_loss;

    QString m_fileName;
    std::shared_ptr<ShortcutHandlersBuilder> m_builder;
    ShortcutHandlers m_handlers;
    ShortcutHandlers m_visible;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_keyCapture{false};
    std::atomic<bool> m_mouseCapture{false};
    IShortcutsManagerCallback* m_callback = nullptr;
    // Sets are also exported onto removable media.
    AtomicWriter m_writer{AtomicWriter::Links::Replace};
};

}  // namespace korvel::ecs::gui
