#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace korvel::ecs::gui {

// What the on-screen keyboard needs of the X keyboard extension, over one connection to the
// default display kept from `open` to `close`: the server tells it each change of the layout
// group, so asking for the group never waits for the server (a connection opened per question
// would wait without a bound, and make a server with no other client reset each time).
class XkbBackend
{
public:
    // The parts of the keyboard description the keyboard reads once at start.
    struct Description
    {
        // The number of groups the controls give; empty when the controls could not be read.
        std::optional<int> controlGroups;
        // Which of the four group-name atoms are set.
        std::array<bool, 4> groupNamed{};
        // The text of the symbols name atom ("pc+us+ru:2+inet(evdev)"); empty without one.
        QString symbols;
    };

    virtual ~XkbBackend() = default;
    // Connects and reads the active group once; false without an X server.
    virtual bool open() = 0;
    virtual void close() = 0;
    // The active group of the core keyboard as the server last told it (the changes it sent are
    // taken without waiting); empty when it cannot be told (not open, or the connection broke).
    virtual std::optional<int> group() = 0;
    // Empty when no description (or one without names) could be had; it is freed before return.
    virtual std::optional<Description> describe() = 0;
    // Locks the core keyboard to `group`; true when the request went out (it is then flushed).
    virtual bool lockGroup(int group) = 0;
};

// The backend on libX11 and its keyboard extension.
std::unique_ptr<XkbBackend> makeX11XkbBackend();

// The layout names of a symbols name, in group order: "pc+us+ru:2+inet(evdev)" gives "us", "ru".
// Names start after "+" or "_", are made of letters, lose their "(variant)" and end at any other
// character; the model ("pc") and the "group" and "inet" parts are no layouts.
QStringList xkbLayoutNames(const QString& symbols);

}  // namespace korvel::ecs::gui
