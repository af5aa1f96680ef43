#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace valueObjects {

using ListenerId = int;

// Listener storage that costs one null pointer until the first subscription, so a tree of
// a hundred thousand records pays nothing for notifications nobody listens to.
template <class... Args>
class Listeners
{
public:
    using Callback = std::function<void(Args...)>;

    ListenerId add(Callback callback)
    {
        if (!m_slots)
            m_slots = std::make_unique<Slots>();
        const ListenerId id = ++m_slots->lastId;
        m_slots->entries.push_back({id, std::move(callback)});
        return id;
    }

    void remove(ListenerId id)
    {
        if (!m_slots)
            return;
        auto &entries = m_slots->entries;
        std::erase_if(entries, [id](const Entry &e) { return e.id == id; });
    }

    [[nodiscard]] bool isEmpty() const { return !m_slots || m_slots->entries.empty(); }

    void notify(Args... args) const
    {
        if (isEmpty())
            return;
        // A listener may unsubscribe itself while being called: iterate over a copy.
        const auto entries = m_slots->entries;
        for (const Entry &e : entries)
            e.callback(args...);
    }

private:
    struct Entry {
        ListenerId id;
        Callback callback;
    };
    struct Slots {
        ListenerId lastId = 0;
        std::vector<Entry> entries;
    };
    std::unique_ptr<Slots> m_slots;
};

} // namespace valueObjects
