/*
 * Implements a tagged value whose type_ decides which of a few shared storage fields has meaning.
 * The factories set the tag together with its field, and the read accessors test the tag before
 * they trust the field. set and append may turn an undefined value into a container, so a tree can
 * be built from a default Value. Equality and describe switch on the same tag and recurse through
 * the dense elements and members, so a new type has to be added to both.
 */
#include "amf/Value.h"

#include <cmath>
#include <cstdio>

namespace amf {

namespace {
// The accessors return references, so a type mismatch needs an object that outlives the call;
// these shared empties serve that purpose.
const std::string kEmptyString;
const std::vector<Value> kEmptyDense;
const std::vector<Member> kEmptyMembers;
} // namespace

Value Value::undefined()
{
    return {};
}

Value Value::null()
{
    Value v;
    v.type_ = Type::Null;
    return v;
}

Value Value::boolean(bool b)
{
    Value v;
    v.type_ = Type::Boolean;
    // Stored as exactly 0 or 1, which lets operator== compare int_ for booleans and integers
    // alike.
    v.int_ = b ? 1 : 0;
    return v;
}

Value Value::integer(std::int64_t i)
{
    Value v;
    v.type_ = Type::Integer;
    v.int_ = i;
    return v;
}

Value Value::number(double d)
{
    Value v;
    v.type_ = Type::Double;
    v.number_ = d;
    return v;
}

Value Value::string(std::string s)
{
    Value v;
    v.type_ = Type::String;
    v.text_ = std::move(s);
    return v;
}

Value Value::date(double millisSinceEpoch)
{
    Value v;
    v.type_ = Type::Date;
    v.number_ = millisSinceEpoch;
    return v;
}

Value Value::byteArray(std::span<const std::uint8_t> bytes)
{
    Value v;
    v.type_ = Type::ByteArray;
    // The length is passed explicitly, so zero bytes inside the data are kept.
    v.text_.assign(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return v;
}

Value Value::xml(std::string text)
{
    Value v;
    v.type_ = Type::Xml;
    v.text_ = std::move(text);
    return v;
}

Value Value::array()
{
    Value v;
    v.type_ = Type::Array;
    return v;
}

Value Value::array(std::vector<Value> dense)
{
    Value v;
    v.type_ = Type::Array;
    v.dense_ = std::move(dense);
    return v;
}

Value Value::object(std::string className)
{
    Value v;
    v.type_ = Type::Object;
    v.text_ = std::move(className);
    return v;
}

bool Value::asBool() const
{
    return type_ == Type::Boolean && int_ != 0;
}

// The 9.0e18 bound lies below 2^63 (about 9.22e18), because casting a double outside the int64
// range is undefined behaviour. 3.0 gives 3, while 3.5 gives 0.
std::int64_t Value::asInteger() const
{
    if (type_ == Type::Integer)
        return int_;
    // Only whole doubles well inside the int64 range convert; NaN and infinities give 0.
    if (type_ == Type::Double && std::isfinite(number_) && std::trunc(number_) == number_
        && std::fabs(number_) < 9.0e18)
        return static_cast<std::int64_t>(number_);
    return 0;
}

double Value::asDouble() const
{
    switch (type_) {
    case Type::Integer:
        // Integers beyond 2^53 may be rounded here, as a double has 53 bits of precision.
        return static_cast<double>(int_);
    case Type::Double:
    case Type::Date:
        return number_;
    default:
        return 0;
    }
}

const std::string &Value::asString() const
{
    return (type_ == Type::String || type_ == Type::Xml) ? text_ : kEmptyString;
}

double Value::dateMillis() const
{
    return type_ == Type::Date ? number_ : 0;
}

std::span<const std::uint8_t> Value::bytes() const
{
    if (type_ != Type::ByteArray)
        return {};
    // The span points into text_, so it must not outlive this value or a change to it.
    return {reinterpret_cast<const std::uint8_t *>(text_.data()), text_.size()};
}

const std::string &Value::className() const
{
    return type_ == Type::Object ? text_ : kEmptyString;
}

const std::vector<Value> &Value::dense() const
{
    return type_ == Type::Array ? dense_ : kEmptyDense;
}

// Returns the stored vector without looking at type_ or changing it; only append turns an
// undefined value into an array.
std::vector<Value> &Value::dense()
{
    return dense_;
}

const std::vector<Member> &Value::members() const
{
    return (type_ == Type::Array || type_ == Type::Object) ? members_ : kEmptyMembers;
}

std::vector<Member> &Value::members()
{
    return members_;
}

// The pointer leads into members_, so appending a member may invalidate it.
const Value *Value::find(std::string_view name) const
{
    if (type_ != Type::Array && type_ != Type::Object)
        return nullptr;
    // From the back: when a decoded object repeats a name, the last assignment wins.
    for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
        if (it->name == name)
            return &it->value;
    }
    return nullptr;
}

Value &Value::set(std::string name, Value v)
{
    if (type_ == Type::Undefined)
        type_ = Type::Object;
    if (type_ != Type::Array && type_ != Type::Object)
        return *this;
    // A linear scan keeps the insertion order, and a replaced member keeps its position. Building
    // an object of n members this way takes on the order of n² name comparisons.
    for (Member &m : members_) {
        if (m.name == name) {
            m.value = std::move(v);
            return *this;
        }
    }
    members_.push_back(Member{std::move(name), std::move(v)});
    return *this;
}

Value &Value::append(Value v)
{
    if (type_ == Type::Undefined)
        type_ = Type::Array;
    // On a value that is neither undefined nor an array, v is dropped and the value stays as it
    // was.
    if (type_ == Type::Array)
        dense_.push_back(std::move(v));
    return *this;
}

const Value *Value::at(std::size_t index) const
{
    if (type_ != Type::Array || index >= dense_.size())
        return nullptr;
    return &dense_[index];
}

bool operator==(const Value &a, const Value &b)
{
    // The tag is compared first, so integer 1 and double 1.0 are different values.
    if (a.type_ != b.type_)
        return false;
    switch (a.type_) {
    case Value::Type::Undefined:
    case Value::Type::Null:
        return true;
    case Value::Type::Boolean:
    case Value::Type::Integer:
        return a.int_ == b.int_;
    case Value::Type::Double:
    case Value::Type::Date:
        return a.number_ == b.number_ || (std::isnan(a.number_) && std::isnan(b.number_));
    case Value::Type::String:
    case Value::Type::ByteArray:
    case Value::Type::Xml:
        return a.text_ == b.text_;
    case Value::Type::Array:
        // Both vectors compare in order, so the same keys inserted in another order make the
        // arrays unequal; the same holds for object members below.
        return a.dense_ == b.dense_ && a.members_ == b.members_;
    case Value::Type::Object:
        return a.text_ == b.text_ && a.members_ == b.members_;
    }
    return false;
}

namespace {

// The whole tree is appended to one string, so the length test below sees the total so far, not
// just the current value.
void describeInto(std::string &out, const Value &v, int depth)
{
    // Tested only on entry to a value, so the result can run somewhat past 4000 characters.
    if (out.size() > 4000) {
        out += "...";
        return;
    }
    // The root has depth 0, so values nested 17 levels down are replaced by dots, which also
    // bounds the recursion.
    if (depth > 16) {
        out += "...";
        return;
    }
    char buf[64];
    auto quoted = [&out](const std::string &s) {
        out += '"';
        // append stops at the end of a shorter string. The limit counts bytes, so the cut may fall
        // inside a multi-byte character.
        out.append(s, 0, 200);
        if (s.size() > 200)
            out += "...";
        out += '"';
    };
    switch (v.type()) {
    case Value::Type::Undefined:
        out += "undefined";
        break;
    case Value::Type::Null:
        out += "null";
        break;
    case Value::Type::Boolean:
        out += v.asBool() ? "true" : "false";
        break;
    case Value::Type::Integer:
        out += std::to_string(v.asInteger());
        break;
    case Value::Type::Double:
        // The trailing d tells doubles from integers: number(1) prints 1d, integer(1) prints 1.
        // Seventeen digits are enough to tell any two different finite doubles apart, and the
        // longest such text, 24 characters, fits buf easily.
        std::snprintf(buf, sizeof buf, "%.17gd", v.asDouble());
        out += buf;
        break;
    case Value::Type::String:
        quoted(v.asString());
        break;
    case Value::Type::Date:
        std::snprintf(buf, sizeof buf, "date(%.17g)", v.dateMillis());
        out += buf;
        break;
    case Value::Type::ByteArray:
        out += "bytes(" + std::to_string(v.bytes().size()) + ")";
        break;
    case Value::Type::Xml:
        out += "xml";
        quoted(v.asString());
        break;
    case Value::Type::Array: {
        out += '[';
        bool first = true;
        // Keys come before dense elements and share the first flag with them, so key a = 1 with
        // dense 2 and 3 prints [a:1,2,3].
        for (const Member &m : v.members()) {
            out += first ? "" : ",";
            first = false;
            out += m.name + ":";
            describeInto(out, m.value, depth + 1);
        }
        for (const Value &e : v.dense()) {
            out += first ? "" : ",";
            first = false;
            describeInto(out, e, depth + 1);
        }
        out += ']';
        break;
    }
    case Value::Type::Object: {
        if (!v.className().empty())
            out += v.className();
        out += '{';
        bool first = true;
        for (const Member &m : v.members()) {
            out += first ? "" : ",";
            first = false;
            out += m.name + ":";
            describeInto(out, m.value, depth + 1);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

std::string describe(const Value &v)
{
    std::string out;
    describeInto(out, v, 0);
    return out;
}

} // namespace amf
