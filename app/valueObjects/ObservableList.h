#pragma once

#include "valueObjects/Listeners.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace valueObjects {

// What changed in an ObservableList.
struct ListChange {
    enum class Kind { Added, Removed, Replaced, Reset };
    Kind kind;
    std::size_t position; // first element concerned; 0 for Reset
    std::size_t count;
};

// An ordered list that tells its listeners of every change to its contents. Record list
// fields hold it by shared pointer: assigning a list to a field holds that very list.
template <class E>
class ObservableList
{
public:
    using value_type = E;

    ObservableList() = default;
    explicit ObservableList(std::vector<E> items) : m_items(std::move(items)) {}
    ObservableList(const ObservableList &) = delete;
    ObservableList &operator=(const ObservableList &) = delete;

    [[nodiscard]] static std::shared_ptr<ObservableList> create(std::vector<E> items = {})
    {
        return std::make_shared<ObservableList>(std::move(items));
    }

    [[nodiscard]] std::size_t size() const { return m_items.size(); }
    [[nodiscard]] bool isEmpty() const { return m_items.empty(); }
    [[nodiscard]] const E &at(std::size_t i) const { return m_items.at(i); }
    [[nodiscard]] const std::vector<E> &items() const { return m_items; }
    [[nodiscard]] auto begin() const { return m_items.begin(); }
    [[nodiscard]] auto end() const { return m_items.end(); }

    void append(E item)
    {
        m_items.push_back(std::move(item));
        m_listeners.notify({ListChange::Kind::Added, m_items.size() - 1, 1});
    }
    void insert(std::size_t position, E item)
    {
        position = std::min(position, m_items.size());
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
        m_listeners.notify({ListChange::Kind::Added, position, 1});
    }
    void removeAt(std::size_t position)
    {
        if (position >= m_items.size())
            return;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
        m_listeners.notify({ListChange::Kind::Removed, position, 1});
    }
    void replace(std::size_t position, E item)
    {
        if (position >= m_items.size())
            return;
        m_items[position] = std::move(item);
        m_listeners.notify({ListChange::Kind::Replaced, position, 1});
    }
    void reset(std::vector<E> items)
    {
        m_items = std::move(items);
        m_listeners.notify({ListChange::Kind::Reset, 0, m_items.size()});
    }
    void reserve(std::size_t n) { m_items.reserve(n); }
    // Building a list before anyone can listen: no notification is due.
    void appendSilently(E item) { m_items.push_back(std::move(item)); }

    ListenerId addChangeListener(std::function<void(ListChange)> callback)
    {
        return m_listeners.add(std::move(callback));
    }
    void removeChangeListener(ListenerId id) { m_listeners.remove(id); }

private:
    std::vector<E> m_items;
    Listeners<ListChange> m_listeners;
};

} // namespace valueObjects
