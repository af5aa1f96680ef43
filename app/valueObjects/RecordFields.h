#pragma once

#include "valueObjects/DeferredList.h"
#include "valueObjects/EntityMetadata.h"
#include "valueObjects/JsonValueText.h"
#include "valueObjects/RecordTypes.h"

#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// A record's fields are declared once, as a list macro naming each field with its kind:
//
//   #define TARVELO_EXAMPLE_FIELDS(TEXT, UNTYPED, OPTIONAL_NUMBER, TEXT_LIST, RECORD_LIST)
//       TEXT(name, Name)                     a text; name() and setName(Text)
//       UNTYPED(date, Date)                  any JSON value, kept as its JSON text
//       OPTIONAL_NUMBER(latitude, Latitude)  a double that may be unknown; not required
//       TEXT_LIST(comments, Comments)        a list of texts
//       RECORD_LIST(sites, Sites, Sites)     a list of records of the last type, read lazily
//                                            when the offline store defers it
//
// and TARVELO_RECORD_FIELDS(Class, TARVELO_EXAMPLE_FIELDS) inside the class makes the
// accessors, the slots and the static fields() tuple of descriptors below, in declared order.
// The metadata companion, the JSON decoder and the store's JSON writer all walk fields().

namespace valueObjects {

// One field of record type R, for the codecs: its name, its place in the declared order, its
// JSON key as the writer puts it after another member (`,"name":`) and typed access.
template <class R>
struct TextField {
    std::string_view name;
    std::size_t index;
    std::string_view jsonKey;
    Text R::*slot;
    const Text &(R::*get)() const;
    void (R::*set)(Text);
};

// Any JSON value, held as its compact JSON text (slot, getJson, setJson) and shown as QVariant.
template <class R>
struct UntypedField {
    std::string_view name;
    std::size_t index;
    std::string_view jsonKey;
    Text R::*slot;
    const Text &(R::*getJson)() const;
    void (R::*setJson)(Text);
    QVariant (R::*get)() const;
    void (R::*set)(const QVariant &);
};

template <class R>
struct OptionalNumberField {
    std::string_view name;
    std::size_t index;
    std::string_view jsonKey;
    std::optional<double> (R::*get)() const;
    void (R::*set)(std::optional<double>);
};

template <class R>
struct TextListField {
    std::string_view name;
    std::size_t index;
    std::string_view jsonKey;
    const TextListPtr &(R::*get)() const;
    void (R::*set)(TextListPtr);
};

// A list of records of type E (the derived record type, e.g. Comments).
template <class R, class E>
struct RecordListField {
    using Element = E;
    using ListPtr = std::shared_ptr<ObservableList<std::shared_ptr<E>>>;
    std::string_view name;
    std::size_t index;
    std::string_view jsonKey;
    const char *elementTypeName;
    const ListPtr &(R::*get)() const;
    void (R::*set)(ListPtr);
};

template <class F>
struct IsRecordListField : std::false_type {};
template <class R, class E>
struct IsRecordListField<RecordListField<R, E>> : std::true_type {};

// The descriptor of R's field number I, as a constant.
template <class R, std::size_t I>
constexpr auto fieldAt()
{
    return std::get<I>(R::fields());
}

// The descriptors of R's fields as one constant, so walks over them fold away.
template <class R>
inline constexpr auto FieldsOf = R::fields();

template <class R>
inline constexpr std::size_t FieldCount = std::tuple_size_v<decltype(R::fields())>;

// Calls `visit` with every field descriptor of R in declared order.
template <class R, class Visit>
void forEachField(Visit &&visit)
{
    std::apply([&](const auto &...field) { (visit(field), ...); }, FieldsOf<R>);
}

// The metadata companion's entry for R's field number I.
template <class R, std::size_t I>
FieldDescriptor<R> describeField()
{
    constexpr auto f = fieldAt<R, I>();
    using F = std::remove_const_t<decltype(f)>;
    if constexpr (std::is_same_v<F, TextField<R>>) {
        return textField<R, f.get, f.set>(f.name.data());
    } else if constexpr (std::is_same_v<F, UntypedField<R>>) {
        return {f.name.data(), FieldKind::Untyped, nullptr,
                [](const R &r) { return (r.*fieldAt<R, I>().getJson)().isAbsent(); },
                [](const R &r) { return (r.*fieldAt<R, I>().get)(); },
                [](R &r, const QVariant &v, const char *) {
                    (r.*fieldAt<R, I>().set)(v);
                    return QString();
                }};
    } else if constexpr (std::is_same_v<F, OptionalNumberField<R>>) {
        return optionalNumberField<R, f.get, f.set>(f.name.data());
    } else if constexpr (std::is_same_v<F, TextListField<R>>) {
        return listField<R, Text, f.get, f.set>(f.name.data(), "String");
    } else {
        static_assert(IsRecordListField<F>::value, "a field kind the metadata does not know");
        return listField<R, std::shared_ptr<typename F::Element>, f.get, f.set>(f.name.data(), f.elementTypeName);
    }
}

// The metadata companion's table of R's fields, made once.
template <class R>
std::span<const FieldDescriptor<R>> fieldTableOf()
{
    static const auto table = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<FieldDescriptor<R>, sizeof...(I)>{describeField<R, I>()...};
    }(std::make_index_sequence<FieldCount<R>>{});
    return table;
}

} // namespace valueObjects

// The pieces TARVELO_RECORD_FIELDS expands a field list into. Setters tell the metadata
// companion of each change by the field's place in the declared order (FieldIndex).
#define TARVELO_FIELD_INDEX(name, ...) name,

#define TARVELO_TEXT_ACCESSORS(name, Cap)                                                           \
public:                                                                                             \
    [[nodiscard]] const Text &name() const { return name##_; }                                     \
    void set##Cap(Text value) { updateText(name##_, std::move(value), #name, FieldIndex::name); } \
                                                                                                    \
private:                                                                                            \
    Text name##_;

// Any decoded JSON value, kept as its compact JSON text; null when absent.
#define TARVELO_UNTYPED_ACCESSORS(name, Cap)                                                           \
public:                                                                                                \
    [[nodiscard]] QVariant name() const { return JsonValueText::toVariant(name##_); }                 \
    [[nodiscard]] const Text &name##Json() const { return name##_; }                                  \
    void set##Cap(const QVariant &value) { set##Cap##Json(JsonValueText::fromVariant(value)); }       \
    void set##Cap##Json(Text json)                                                                     \
    {                                                                                                  \
        update(name##_, std::move(json), #name, FieldIndex::name, JsonValueText::toVariant);          \
    }                                                                                                  \
                                                                                                       \
private:                                                                                               \
    Text name##_;

// Absent when unknown (never 0 for unknown); a non-finite value is kept as absent.
#define TARVELO_OPTIONAL_NUMBER_ACCESSORS(name, Cap)                                                     \
public:                                                                                                  \
    [[nodiscard]] std::optional<double> name() const { return name##_; }                                \
    void set##Cap(std::optional<double> value) { updateNumber(name##_, value, #name, FieldIndex::name); } \
                                                                                                         \
private:                                                                                                 \
    std::optional<double> name##_;

// The list itself is held, not a copy; null makes the field absent. A plain array is wrapped
// into a new list over its elements.
#define TARVELO_TEXT_LIST_ACCESSORS(name, Cap)                                                                  \
public:                                                                                                         \
    [[nodiscard]] const TextListPtr &name() const { return name##_; }                                          \
    void set##Cap(TextListPtr list) { updateList(name##_, std::move(list), #name, FieldIndex::name); }         \
    void set##Cap(std::vector<Text> items) { set##Cap(TextList::create(std::move(items))); }                  \
                                                                                                                \
private:                                                                                                        \
    TextListPtr name##_;

// As a text list, and besides: defer##Cap(source) has the list read from `source` at the
// first read of the field (for the offline store, before anyone else sees the record).
#define TARVELO_RECORD_LIST_ACCESSORS(name, Cap, Element)                                         \
public:                                                                                           \
    [[nodiscard]] const Element##ListPtr &name() const                                           \
    {                                                                                             \
        name##Source_.resolve(name##_);                                                           \
        return name##_;                                                                           \
    }                                                                                             \
    void set##Cap(Element##ListPtr list)                                                          \
    {                                                                                             \
        name##Source_.resolve(name##_);                                                           \
        updateList(name##_, std::move(list), #name, FieldIndex::name);                           \
    }                                                                                             \
    void set##Cap(std::vector<Element##Ptr> items) { set##Cap(Element##List::create(std::move(items))); } \
    void defer##Cap(DeferredList<Element##ListPtr>::Source source) { name##Source_.set(std::move(source)); } \
    [[nodiscard]] bool name##Deferred() const { return name##Source_.pending(); }                \
                                                                                                  \
private:                                                                                          \
    mutable Element##ListPtr name##_;                                                             \
    DeferredList<Element##ListPtr> name##Source_;

#define TARVELO_TEXT_DESCRIPTOR(name, Cap) \
    ::valueObjects::TextField<Self>{#name, FieldIndex::name, ",\"" #name "\":", &Self::name##_, &Self::name, &Self::set##Cap},
#define TARVELO_UNTYPED_DESCRIPTOR(name, Cap)                                                                       \
    ::valueObjects::UntypedField<Self>{#name,           FieldIndex::name, ",\"" #name "\":", &Self::name##_,      \
                                       &Self::name##Json, &Self::set##Cap##Json, &Self::name, &Self::set##Cap},
#define TARVELO_OPTIONAL_NUMBER_DESCRIPTOR(name, Cap) \
    ::valueObjects::OptionalNumberField<Self>{#name, FieldIndex::name, ",\"" #name "\":", &Self::name, &Self::set##Cap},
#define TARVELO_TEXT_LIST_DESCRIPTOR(name, Cap) \
    ::valueObjects::TextListField<Self>{#name, FieldIndex::name, ",\"" #name "\":", &Self::name, &Self::set##Cap},
#define TARVELO_RECORD_LIST_DESCRIPTOR(name, Cap, Element)                                                         \
    ::valueObjects::RecordListField<Self, Element>{#name, FieldIndex::name, ",\"" #name "\":",                     \
                                                   "valueObjects." #Element, &Self::name, &Self::set##Cap},

// Inside a record class: its fields from the list macro `FIELDS`, in declared order.
#define TARVELO_RECORD_FIELDS(Class, FIELDS)                                                                       \
private:                                                                                                           \
    using Self = Class;                                                                                            \
                                                                                                                   \
public:                                                                                                            \
    struct FieldIndex {                                                                                            \
        enum : std::size_t { FIELDS(TARVELO_FIELD_INDEX, TARVELO_FIELD_INDEX, TARVELO_FIELD_INDEX,                 \
                                    TARVELO_FIELD_INDEX, TARVELO_FIELD_INDEX) Count };                             \
    };                                                                                                             \
    FIELDS(TARVELO_TEXT_ACCESSORS, TARVELO_UNTYPED_ACCESSORS, TARVELO_OPTIONAL_NUMBER_ACCESSORS,                   \
           TARVELO_TEXT_LIST_ACCESSORS, TARVELO_RECORD_LIST_ACCESSORS)                                             \
                                                                                                                   \
public:                                                                                                            \
    /* The field descriptors in declared order. */                                                                 \
    [[nodiscard]] static constexpr auto fields()                                                                   \
    {                                                                                                              \
        return std::tuple{FIELDS(TARVELO_TEXT_DESCRIPTOR, TARVELO_UNTYPED_DESCRIPTOR,                              \
                                 TARVELO_OPTIONAL_NUMBER_DESCRIPTOR, TARVELO_TEXT_LIST_DESCRIPTOR,                 \
                                 TARVELO_RECORD_LIST_DESCRIPTOR)};                                                 \
    }                                                                                                              \
    [[nodiscard]] static std::span<const FieldDescriptor<Self>> fieldTable() { return fieldTableOf<Self>(); }
