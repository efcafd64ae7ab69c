#pragma once
// The actions a key combination or an extra mouse button can trigger: one small class per
// action, carrying its binding, and the builder that makes them from a list of bindings.
// Main thread only.
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace korvel::ecs::gui {

// One binding: Qt key code, Qt modifier flags, the action id and the Qt mouse button.
struct ShortcutsConfigItem
{
    int key = 0;
    unsigned int modifiers = 0;
    int handler_id = 0;
    int mouse_buttons = 0;

    bool operator==(const ShortcutsConfigItem& other) const
    {
        return key == other.key && modifiers == other.modifiers && handler_id == other.handler_id &&
               mouse_buttons == other.mouse_buttons;
    }

    // "F1", "Shift+F7", "Ctrl++", "Win L", "Ctrl+Win L"; "" for no key.
    static QString toString(int key, unsigned int modifiers);
    // "Middle Button", "Button #64"; "" for none.
    static QString mouseButtonsToString(int buttons);
};

struct ShortcutsConfig
{
    std::vector<ShortcutsConfigItem> items;
};

// The factory bindings, 33 of them.
const ShortcutsConfig& defaultShortcuts();

class ShortcutHandler
{
public:
    ShortcutHandler(int handlerId, const ShortcutsConfigItem& item)
        : key(item.key), modifiers(item.modifiers), handler_id(handlerId), mouse_buttons(item.mouse_buttons)
    {
    }
    virtual ~ShortcutHandler() = default;

    virtual QString getMouseButtons() const;
    virtual QString getKeySequence() const;
    virtual QString getDescription() const = 0;
    // Hidden actions are matched but left out of the shortcut table.
    virtual bool isHide() const { return false; }
    // A binding with nothing to run takes no key or button: the focused field or table keeps it.
    virtual bool hasAction() const { return true; }
    virtual void doRequest() const = 0;

    // The binding, edited in place by the shortcut manager, which sets `changed`.
    int key = 0;
    unsigned int modifiers = 0;
    int handler_id = 0;
    int mouse_buttons = 0;
    bool changed = false;
};

using ShortcutHandlerPtr = std::shared_ptr<ShortcutHandler>;
using ShortcutHandlers = std::deque<ShortcutHandlerPtr>;

// Makes the handlers of a configuration; every build step is virtual so that a test can
// record or replace the actions.
class ShortcutHandlersBuilder
{
public:
    virtual ~ShortcutHandlersBuilder() = default;

    virtual ShortcutHandlerPtr buildOpenHelpHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildOpenSettingsHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildAdminPrivelegesHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildActivateMobHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildAheadHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildStandardDisplayHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildAckAlertHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildAddEventMarkHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildDayPaletteHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildDuskPaletteHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildNightPaletteHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaOverlayHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildZoomInHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildZoomOutHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildOpenMainMenuHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildSwitchChartOrientationHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaGainInHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaGainOutHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaClutterInHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaClutterOutHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaSeaInHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaSeaOutHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildRangeRingsHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildOpenTargetTableHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildEnableArpaHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaRangeUpHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildArpaRangeDownHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildResetUiConfigHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildFixScaleHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildResetAppConfigHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildServiceHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildOpenRoutesHandler(const ShortcutsConfigItem& item) const;
    virtual ShortcutHandlerPtr buildSilenceAlertsHandler(const ShortcutsConfigItem& item) const;

    // One handler per item with a known action id, in item order; unknown ids are skipped.
    ShortcutHandlers construct(const ShortcutsConfig& config) const;
};

// Asks the host to end the application with that code (event 43); nothing without a
// dispatcher. Returns whether it was posted.
bool postExitRequest(int exitCode);

}  // namespace korvel::ecs::gui
