#pragma once
// The X keyboard extension as the on-screen keyboard's tests need it: layout groups, their names
// and the symbols text, the active group (as the server tells it), lock requests, a display that
// does not open or a connection that breaks.
#include <memory>
#include <vector>

#include "shell/XkbBackend.h"

namespace keyboard_test {

struct FakeXkbState
{
    bool displayOpens = true;
    // The connection broke after it was opened (the server went away).
    bool broken = false;
    bool described = true;
    bool stateReadable = true;
    std::optional<int> controlGroups = 2;
    std::array<bool, 4> groupNamed{true, true, false, false};
    QString symbols = QStringLiteral("pc+us+ru:2+inet(evdev)+group(alt_shift_toggle)");
    int group = 0;
    bool lockAccepted = true;
    std::vector<int> locks;
    int opens = 0;
    int closes = 0;
    int describes = 0;
    bool open = false;
};

class FakeXkbBackend final : public korvel::ecs::gui::XkbBackend
{
public:
    explicit FakeXkbBackend(std::shared_ptr<FakeXkbState> state) : m_state(std::move(state)) {}

    bool open() override
    {
        if (!m_state->displayOpens)
            return false;
        ++m_state->opens;
        m_state->open = true;
        m_state->broken = false;
        return true;
    }
    void close() override
    {
        ++m_state->closes;
        m_state->open = false;
    }
    std::optional<int> group() override
    {
        if (!m_state->open || m_state->broken || !m_state->stateReadable)
            return std::nullopt;
        return m_state->group;
    }
    std::optional<Description> describe() override
    {
        ++m_state->describes;
        if (!m_state->open || m_state->broken || !m_state->described)
            return std::nullopt;
        return Description{m_state->controlGroups, m_state->groupNamed, m_state->symbols};
    }
    bool lockGroup(int group) override
    {
        if (!m_state->open || m_state->broken)
            return false;
        m_state->locks.push_back(group);
        if (m_state->lockAccepted)
            m_state->group = group;
        return m_state->lockAccepted;
    }

private:
    std::shared_ptr<FakeXkbState> m_state;
};

}  // namespace keyboard_test
