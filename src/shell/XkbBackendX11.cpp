// Built outside the folder's unity sources: Xlib's macros (KeyPress, None, Status, ...) must not
// reach the other files.
#include "shell/XkbBackend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace korvel::ecs::gui {

namespace {

// An X error on our short connection is no reason to end the host, which Xlib's default handler
// would do; the caller sees the failed step.
int ignoreXkbError(Display*, XErrorEvent*)
{
    return 0;
}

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
        m_previousHandler = XSetErrorHandler(ignoreXkbError);
        return true;
    }

    void close() override
    {
        if (!m_display)
            return;
        XCloseDisplay(m_display);
        m_display = nullptr;
        XSetErrorHandler(m_previousHandler);
        m_previousHandler = nullptr;
    }

    std::optional<int> group() override
    {
        XkbStateRec state{};
        if (!m_display || XkbGetState(m_display, XkbUseCoreKbd, &state) != Success)
            return std::nullopt;
        return static_cast<int>(state.group);
    }

    std::optional<Description> describe() override
    {
        if (!m_display)
            return std::nullopt;
        XkbDescPtr keyboard = XkbAllocKeyboard();
        if (!keyboard)
            return std::nullopt;
        XkbGetControls(m_display, XkbAllControlsMask, keyboard);
        XkbGetNames(m_display, XkbSymbolsNameMask, keyboard);
        XkbGetNames(m_display, XkbGroupNamesMask, keyboard);
        std::optional<Description> result;
        if (keyboard->names) {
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
        if (!m_display || !XkbLockGroup(m_display, XkbUseCoreKbd, static_cast<unsigned int>(group)))
            return false;
        XFlush(m_display);
        return true;
    }

private:
    Display* m_display = nullptr;
    XErrorHandler m_previousHandler = nullptr;
};

}  // namespace

std::unique_ptr<XkbBackend> makeX11XkbBackend()
{
    return std::make_unique<X11XkbBackend>();
}

}  // namespace korvel::ecs::gui
