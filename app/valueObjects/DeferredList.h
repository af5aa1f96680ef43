#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace valueObjects {

// The source of a list field that is read only when first asked for. The offline store keeps
// a country's sites and a site's comments apart from the country list, so that a start
// decodes only what the first screen shows; the field then reads as if it had always held
// the list, without a change notice.
template <class ListPtr>
class DeferredList
{
public:
    using Source = std::function<ListPtr()>;

    void set(Source source)
    {
        std::lock_guard lock(m_mutex);
        m_source = std::move(source);
        m_pending.store(bool(m_source), std::memory_order_release);
    }
    void drop() { set(nullptr); }
    [[nodiscard]] bool pending() const { return m_pending.load(std::memory_order_acquire); }

    // Fills `slot` from the source, once.
    void resolve(ListPtr &slot) const
    {
        if (!pending())
            return;
        std::lock_guard lock(m_mutex);
        if (!m_source)
            return;
        Source source = std::move(m_source);
        m_source = nullptr;
        slot = source();
        m_pending.store(false, std::memory_order_release);
    }

private:
    mutable std::mutex m_mutex;
    mutable Source m_source;
    mutable std::atomic<bool> m_pending{false};
};

} // namespace valueObjects
