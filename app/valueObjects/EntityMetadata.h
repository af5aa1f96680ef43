#pragma once

#include "valueObjects/Listeners.h"
#include "valueObjects/RecordBase.h"
#include "valueObjects/RecordTypes.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace valueObjects {

enum class FieldKind { Text, Untyped, Number, TextList, RecordList };

// One field of a record type: its name, kind and typed access for the metadata companion.
template <class R>
struct FieldDescriptor {
    const char *name;
    FieldKind kind;
    const char *elementTypeName; // list fields only: "String" or "valueObjects.Sites" ...
    bool (*isAbsent)(const R &);
    QVariant (*get)(const R &);
    QString (*set)(R &, const QVariant &, const char *name); // empty when accepted, else the error
    // A field that is not required never fails validity: absent is one of its values.
    bool required = true;
};

// A number field's value: absent for null, the number for a finite numeric value, else
// refused (a text is not read as a number).
inline QString numberFromVariant(const QVariant &value, const char *fieldName, std::optional<double> &out)
{
    if (!value.isValid() || value.isNull()) {
        out.reset();
        return {};
    }
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        if (const double d = value.toDouble(); std::isfinite(d)) {
            out = d;
            return {};
        }
        break;
    default:
        break;
    }
    return QStringLiteral("value of %1 must be a finite number").arg(QLatin1String(fieldName));
}

inline constexpr const char *ListTypeName = "ArrayCollection";

// Converts a dynamically typed value into a list for a list field: an ordered list is held
// itself, a plain array is wrapped into a new list, null clears the field.
template <class E>
QString listFromVariant(const QVariant &value, const char *fieldName, std::shared_ptr<ObservableList<E>> &out)
{
    using ListPtr = std::shared_ptr<ObservableList<E>>;
    const QString refusal = QStringLiteral("value of %1 must be a collection").arg(QLatin1String(fieldName));
    if (!value.isValid() || value.isNull()) {
        out.reset();
        return {};
    }
    if (value.metaType() == QMetaType::fromType<ListPtr>()) {
        out = value.value<ListPtr>();
        return {};
    }
    if (value.metaType() == QMetaType::fromType<QVariantList>() || value.metaType() == QMetaType::fromType<QStringList>()) {
        std::vector<E> items;
        for (const QVariant &element : value.toList()) {
            if constexpr (std::is_same_v<E, Text>) {
                items.push_back(element.isNull() ? Text() : Text(element.toString()));
            } else {
                if (element.metaType() != QMetaType::fromType<E>())
                    return refusal;
                items.push_back(element.value<E>());
            }
        }
        out = ObservableList<E>::create(std::move(items));
        return {};
    }
    return refusal;
}

// Describes a record type's fields and works out the record's validity on demand: a required
// field (every field but the optional numbers) fails while it is absent. Nothing is computed
// before it is asked.
template <class R>
class EntityMetadata
{
public:
    explicit EntityMetadata(R &record) : m_record(record) {}
    EntityMetadata(const EntityMetadata &) = delete;
    EntityMetadata &operator=(const EntityMetadata &) = delete;

    [[nodiscard]] QString entityName() const { return QString::fromLatin1(R::EntityName); }

    [[nodiscard]] QStringList dataProperties() const
    {
        QStringList names;
        for (const auto &f : R::fieldTable())
            names << QString::fromLatin1(f.name);
        return names;
    }
    [[nodiscard]] QStringList requiredProperties() const
    {
        QStringList names;
        for (const auto &f : R::fieldTable())
            if (f.required)
                names << QString::fromLatin1(f.name);
        return names;
    }
    [[nodiscard]] QStringList collectionProperties() const
    {
        QStringList names;
        for (const auto &f : R::fieldTable())
            if (isList(f))
                names << QString::fromLatin1(f.name);
        return names;
    }

    [[nodiscard]] Checked<QString> propertyType(const QString &name) const
    {
        const auto *f = find(name);
        if (!f)
            return Checked<QString>::refused(name + QStringLiteral(" is not a property of ") + entityName());
        switch (f->kind) {
        case FieldKind::Text: return {QStringLiteral("String"), {}};
        case FieldKind::Untyped: return {QStringLiteral("Object"), {}};
        case FieldKind::Number: return {QStringLiteral("Number"), {}};
        default: return {QString::fromLatin1(ListTypeName), {}};
        }
    }

    [[nodiscard]] Checked<QString> collectionBase(const QString &name) const
    {
        const auto *f = find(name);
        if (!f || !isList(*f))
            return Checked<QString>::refused(name + QStringLiteral(" is not a collection property of entity ") + entityName());
        return {QString::fromLatin1(f->elementTypeName), {}};
    }

    // No field depends on another.
    [[nodiscard]] Checked<QStringList> dependants(const QString &name) const
    {
        if (!find(name))
            return Checked<QStringList>::refused(name + QStringLiteral(" is not a data property of entity ") + entityName());
        return {QStringList(), {}};
    }

    [[nodiscard]] Checked<QVariant> value(const QString &name) const
    {
        const auto *f = find(name);
        if (!f)
            return Checked<QVariant>::refused(name + QStringLiteral(" does not exist for entity ") + entityName());
        return {f->get(m_record), {}};
    }

    [[nodiscard]] Checked<bool> isAvailable(const QString &name) const
    {
        if (!find(name))
            return Checked<bool>::refused(name + QStringLiteral(" does not exist for entity ") + entityName());
        return {true, {}};
    }

    // An empty text when the value was assigned, else the error message.
    QString setValue(const QString &name, const QVariant &value)
    {
        const auto *f = find(name);
        if (!f)
            return name + QStringLiteral(" is not a modifiable property of entity ") + entityName();
        return f->set(m_record, value, f->name);
    }

    [[nodiscard]] bool isValid()
    {
        if (!m_recordValid)
            m_recordValid = computeRecordValidity();
        return *m_recordValid;
    }

    // The failing fields' messages in declared field order.
    [[nodiscard]] QStringList validationFailureMessages()
    {
        QStringList messages;
        const auto &fields = R::fieldTable();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!fieldValidity(i))
                messages << QString::fromLatin1(fields[i].name) + QStringLiteral(" is required");
        return messages;
    }

    [[nodiscard]] Checked<bool> isFieldValid(const QString &name)
    {
        const auto &fields = R::fieldTable();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (name == QLatin1String(fields[i].name))
                return {fieldValidity(i), {}};
        return Checked<bool>::refused(name + QStringLiteral(" is not a property of ") + entityName());
    }

    // Called with the field's name, or an empty name for the record as a whole.
    ListenerId addValidityListener(std::function<void(const QString &, bool)> callback)
    {
        return m_validityListeners.add(std::move(callback));
    }
    void removeValidityListener(ListenerId id) { m_validityListeners.remove(id); }

    // The record tells its companion of every change of a field; results already computed
    // are recomputed and their changes announced.
    void fieldAssigned(std::size_t index)
    {
        if (index < m_fieldValid.size() && m_fieldValid[index]) {
            const bool now = judge(R::fieldTable()[index]);
            if (now != *m_fieldValid[index]) {
                m_fieldValid[index] = now;
                m_validityListeners.notify(QString::fromLatin1(R::fieldTable()[index].name), now);
            }
        }
        if (m_recordValid) {
            const bool now = computeRecordValidity();
            if (now != *m_recordValid) {
                m_recordValid = now;
                m_validityListeners.notify(QString(), now);
            }
        }
    }

private:
    static bool isList(const FieldDescriptor<R> &f)
    {
        return f.kind == FieldKind::TextList || f.kind == FieldKind::RecordList;
    }
    const FieldDescriptor<R> *find(const QString &name) const
    {
        for (const auto &f : R::fieldTable())
            if (name == QLatin1String(f.name))
                return &f;
        return nullptr;
    }
    bool judge(const FieldDescriptor<R> &f) const { return !f.required || !f.isAbsent(m_record); }
    bool fieldValidity(std::size_t index)
    {
        if (m_fieldValid.empty())
            m_fieldValid.resize(R::fieldTable().size());
        if (!m_fieldValid[index])
            m_fieldValid[index] = judge(R::fieldTable()[index]);
        return *m_fieldValid[index];
    }
    bool computeRecordValidity()
    {
        bool valid = true;
        for (std::size_t i = 0; i < R::fieldTable().size(); ++i)
            valid = fieldValidity(i) && valid;
        return valid;
    }

    R &m_record;
    std::vector<std::optional<bool>> m_fieldValid;
    std::optional<bool> m_recordValid;
    Listeners<const QString &, bool> m_validityListeners;
};

// Base of every record type: the metadata companion (made when first asked for) and the
// assignment step shared by all setters, which tells the companion of each change.
template <class Self, class Meta>
class Record : public RecordBase
{
public:
    [[nodiscard]] Meta &metadata()
    {
        if (!m_metadata)
            m_metadata = std::make_unique<Meta>(static_cast<Self &>(*this));
        return *m_metadata;
    }
    [[nodiscard]] bool isValid() { return metadata().isValid(); }
    [[nodiscard]] QStringList validationFailureMessages() { return metadata().validationFailureMessages(); }

protected:
    Record() = default;
    ~Record() = default;

    template <class V, class ToVariant>
    void update(V &slot, V &&value, const char *name, std::size_t fieldIndex, ToVariant toVariant)
    {
        if (assign(slot, std::move(value), name, toVariant) && m_metadata)
            m_metadata->fieldAssigned(fieldIndex);
    }
    void updateText(Text &slot, Text &&value, const char *name, std::size_t fieldIndex)
    {
        update(slot, std::move(value), name, fieldIndex, [](const Text &t) { return t.toVariant(); });
    }
    // A non-finite number is no position or measure: it is kept as absent.
    void updateNumber(std::optional<double> &slot, std::optional<double> value, const char *name, std::size_t fieldIndex)
    {
        if (value && !std::isfinite(*value))
            value.reset();
        update(slot, std::move(value), name, fieldIndex,
               [](const std::optional<double> &n) { return n ? QVariant(*n) : QVariant(); });
    }
    template <class ListPtr>
    void updateList(ListPtr &slot, ListPtr &&value, const char *name, std::size_t fieldIndex)
    {
        update(slot, std::move(value), name, fieldIndex,
               [](const ListPtr &p) { return p ? QVariant::fromValue(p) : QVariant(); });
    }

private:
    std::unique_ptr<Meta> m_metadata;
};

// Field table entries built from a record's getter and setter.
template <class R, const Text &(R::*Get)() const, void (R::*Set)(Text)>
constexpr FieldDescriptor<R> textField(const char *name)
{
    return {name, FieldKind::Text, nullptr,
            [](const R &r) { return (r.*Get)().isAbsent(); },
            [](const R &r) { return (r.*Get)().toVariant(); },
            [](R &r, const QVariant &v, const char *) {
                (r.*Set)(v.isNull() ? Text() : Text(v.toString()));
                return QString();
            }};
}

template <class R, std::optional<double> (R::*Get)() const, void (R::*Set)(std::optional<double>)>
constexpr FieldDescriptor<R> optionalNumberField(const char *name)
{
    return {name, FieldKind::Number, nullptr,
            [](const R &r) { return !(r.*Get)().has_value(); },
            [](const R &r) {
                const std::optional<double> n = (r.*Get)();
                return n ? QVariant(*n) : QVariant();
            },
            [](R &r, const QVariant &v, const char *fieldName) {
                std::optional<double> n;
                QString error = numberFromVariant(v, fieldName, n);
                if (error.isEmpty())
                    (r.*Set)(n);
                return error;
            },
            false};
}

template <class R, class E, const std::shared_ptr<ObservableList<E>> &(R::*Get)() const,
          void (R::*Set)(std::shared_ptr<ObservableList<E>>)>
FieldDescriptor<R> listField(const char *name, const char *elementTypeName)
{
    return {name, std::is_same_v<E, Text> ? FieldKind::TextList : FieldKind::RecordList, elementTypeName,
            [](const R &r) { return !(r.*Get)(); },
            [](const R &r) { return (r.*Get)() ? QVariant::fromValue((r.*Get)()) : QVariant(); },
            [](R &r, const QVariant &v, const char *fieldName) {
                std::shared_ptr<ObservableList<E>> list;
                QString error = listFromVariant<E>(v, fieldName, list);
                if (error.isEmpty())
                    (r.*Set)(std::move(list));
                return error;
            }};
}

} // namespace valueObjects
