#pragma once

#include "valueObjects/Listeners.h"
#include "valueObjects/Text.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace valueObjects {

// One property-change notification: the field's name, its old and its new value.
struct PropertyChange {
    QString property;
    QVariant oldValue;
    QVariant newValue;
};

// An answer to a metadata query that may be refused: the value, or the error message.
template <class T>
struct Checked {
    std::optional<T> value;
    QString error;
    [[nodiscard]] bool ok() const { return value.has_value(); }
    [[nodiscard]] static Checked refused(QString message) { return {std::nullopt, std::move(message)}; }
};

// Common base of the birding records: property-change listeners (empty until someone
// listens) and the shared buffer that the decoded texts of the record point into.
class RecordBase
{
public:
    RecordBase() = default;
    RecordBase(const RecordBase &) = delete;
    RecordBase &operator=(const RecordBase &) = delete;

    ListenerId addPropertyChangeListener(std::function<void(const PropertyChange &)> callback)
    {
        return m_propertyListeners.add(std::move(callback));
    }
    void removePropertyChangeListener(ListenerId id) { m_propertyListeners.remove(id); }

    // Keeps alive the bytes that borrowed texts of this record point into.
    void keepTextStorage(std::shared_ptr<const void> storage) { m_textStorage = std::move(storage); }
    [[nodiscard]] const std::shared_ptr<const void> &textStorage() const { return m_textStorage; }

protected:
    ~RecordBase() = default;

    // Stores a new value when it differs from the held one and announces the change.
    // Returns whether anything changed.
    template <class V, class ToVariant>
    bool assign(V &slot, V &&value, const char *name, ToVariant toVariant)
    {
        if (slot == value)
            return false;
        if (m_propertyListeners.isEmpty()) {
            slot = std::move(value);
            return true;
        }
        QVariant oldValue = toVariant(slot);
        slot = std::move(value);
        m_propertyListeners.notify(PropertyChange{QString::fromLatin1(name), std::move(oldValue), toVariant(slot)});
        return true;
    }

private:
    std::shared_ptr<const void> m_textStorage;
    Listeners<const PropertyChange &> m_propertyListeners;
};

} // namespace valueObjects
