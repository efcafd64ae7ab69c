#pragma once
// The row lists of the network models are read under their mutex, never while a model signal
// is emitted (views call data() from those signals): the lookups here lock only for their own run.
#include <mutex>

#include <QList>

namespace korvel::ecs::gui::lockedrows {

// The entry at that row (a copy of its shared pointer); null outside the list.
template<class T> T at(std::mutex& mutex, const QList<T>& list, int row)
{
    std::lock_guard<std::mutex> lock(mutex);
    return row >= 0 && row < list.size() ? list.at(row) : T();
}

// The first row whose entry satisfies `matches`; -1 when none does.
template<class T, class Matches> int find(std::mutex& mutex, const QList<T>& list, Matches matches)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int row = 0; row < list.size(); ++row) {
        if (matches(list.at(row)))
            return row;
    }
    return -1;
}

}  // namespace korvel::ecs::gui::lockedrows
