// Built outside the folder's unity sources: Xlib's macros (KeyPress, None, Status, ...) must not
// reach the other files.
#include "shell/XkbBackend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace korvel::ecs::gui {

namespace {

// An X error on our connection is no reason to end the host, which Xlib's default handler would
// do; the caller sees the failed step.
int ignoreXkbError(Display*, XErrorEvent*)
{
    return 0;
}

// Our handler for the time of one of our requests, whatever the process set otherwise.
class ErrorsIgnored
{
public:
    ErrorsIgnored() : m_previous(XSetErrorHandler(ignoreXkbError)) {}
    ~ErrorsIgnored() { XSetErrorHandler(m_previous); }
    ErrorsIgnored(const ErrorsIgnored&) = delete;
    ErrorsIgnored& operator=(const ErrorsIgnored&) = delete;

private:
    XErrorHandler m_previous;
};

class X11XkbBackend final : public XkbBackend
{
public:
    ~X11XkbBackend() override { close(); }

    bool open() override
    {
        close();
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        m_broken = false;
        // A server that goes away breaks this connection only: Xlib would end the process.
        XSetIOErrorExitHandler(m_display, onBroken, this);
        ErrorsIgnored ignored;
        int opcode = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        if (!XkbQueryExtension(m_display, &opcode, &m_eventBase, &error, &major, &minor)) {
            m_eventBase = -1;
            return true;
        }
        // Told of every change of the group from now on; read once as it is.
        XkbSelectEventDetails(m_display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        XkbStateRec state{};
        if (XkbGetState(m_display, XkbUseCoreKbd, &state) == Success)
            m_group = static_cast<int>(state.group);
        return true;
    }

    void close() override
    {
        if (!m_display)
            return;
        XCloseDisplay(m_display);
        m_display = nullptr;
        m_group.reset();
        m_eventBase = -1;
    }

    std::optional<int> group() override
    {
        if (!usable())
            return std::nullopt;
        ErrorsIgnored ignored;
        // Only what has come: the buffer is flushed and read, nothing is waited for.
        while (!m_broken && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (m_eventBase >= 0 && event.type == m_eventBase) {
                const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
                if (xkb->any.xkb_type == XkbStateNotify)
                    m_group = xkb->state.group;
            }
        }
        return m_broken ? std::nullopt : m_group;
    }

    std::optional<Description> describe() override
    {
        if (!usable())
            return std::nullopt;
        ErrorsIgnored ignored;
        XkbDescPtr keyboard = XkbAllocKeyboard();
        if (!keyboard)
            return std::nullopt;
        XkbGetControls(m_display, XkbAllControlsMask, keyboard);
        XkbGetNames(m_display, XkbSymbolsNameMask, keyboard);
        XkbGetNames(m_display, XkbGroupNamesMask, keyboard);
        std::optional<Description> result;
        if (!m_broken && keyboard->names) {
            Description description;
            if (keyboard->ctrls)
                description.controlGroups = keyboard->ctrls->num_groups;
            for (int i = 0; i < XkbNumKbdGroups; ++i)
                description.groupNamed[static_cast<size_t>(i)] = keyboard->names->groups[i] != 0;
            if (keyboard->names->symbols != 0) {
                if (char* text = XGetAtomName(m_display, keyboard->names->symbols)) {
                    description.symbols = QString::fromLatin1(text);
                    XFree(text);
                }
            }
            result = description;
        }
        XkbFreeKeyboard(keyboard, 0, True);
        return result;
    }

    bool lockGroup(int group) override
    {
        if (!usable())
            return false;
        ErrorsIgnored ignored;
        if (!XkbLockGroup(m_display, XkbUseCoreKbd, static_cast<unsigned int>(group)))
            return false;
        XFlush(m_display);
        return !m_broken;
    }

private:
    static void onBroken(Display*, void* backend) { static_cast<X11XkbBackend*>(backend)->m_broken = true; }
    bool usable() const { return m_display && !m_broken; }

    Display* m_display = nullptr;
    bool m_broken = false;
    int m_eventBase = -1;
    std::optional<int> m_group;
};

}  // namespace

std::unique_ptr<XkbBackend> makeX11XkbBackend()
{
    return std::make_unique<X11XkbBackend>();
}

}  // namespace korvel::ecs::gui
