#pragma once
// Detached workers of a view model. A worker touches nothing of its model: it works on what it
// was given and returns a step that runs on the model's thread when it ends. If the model is
// gone by then, the step is dropped; the model's destruction waits a bounded time for running
// workers, so none outlives the process's own teardown by much.
#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace korvel::ecs::gui {

class Workers
{
public:
    // What a worker hands back: run on the owner's thread, unless the owner is gone.
    using Step = std::function<void()>;
    using Work = std::function<Step()>;

    explicit Workers(QObject* owner);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // A detached thread with that name (cut to the 15 bytes the system keeps).
    void start(const char* threadName, Work work);
    // A task on the global thread pool.
    void startOnPool(Work work);
    // Drops every later step and waits up to `wait` for running workers.
    void stop(std::chrono::milliseconds wait = std::chrono::seconds(2));
    int running() const;

    static void nameThisThread(const char* name);

private:
    struct State;
    std::function<void()> body(Work work, const char* threadName);

    QObject* m_owner;
    std::shared_ptr<State> m_state;
};

}  // namespace korvel::ecs::gui
