#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace amf {

struct Member;

// One AMF value as a tree: primitives, dates, byte arrays, XML kept as text, arrays with a dense
// and an ordered associative part, and objects with a class name and members in insertion order.
class Value
{
public:
    enum class Type : std::uint8_t {
        Undefined,
        Null,
        Boolean,
        Integer,
        Double,
        String,
        Date,
        ByteArray,
        Xml,
        Array,
        Object,
    };

    Value() = default; // undefined

    [[nodiscard]] static Value undefined();
    [[nodiscard]] static Value null();
    [[nodiscard]] static Value boolean(bool b);
    // Written as an AMF3 integer when it fits in 29 signed bits, as a double otherwise.
    [[nodiscard]] static Value integer(std::int64_t i);
    [[nodiscard]] static Value number(double d);
    [[nodiscard]] static Value string(std::string s);
    // Milliseconds since 1970-01-01 UTC.
    [[nodiscard]] static Value date(double millisSinceEpoch);
    [[nodiscard]] static Value byteArray(std::span<const std::uint8_t> bytes);
    // XML is never parsed; its text travels unchanged.
    [[nodiscard]] static Value xml(std::string text);
    [[nodiscard]] static Value array();
    [[nodiscard]] static Value array(std::vector<Value> dense);
    // An empty class name means an anonymous object.
    [[nodiscard]] static Value object(std::string className = {});

    [[nodiscard]] Type type() const { return type_; }
    [[nodiscard]] bool isUndefined() const { return type_ == Type::Undefined; }
    [[nodiscard]] bool isNull() const { return type_ == Type::Null; }
    [[nodiscard]] bool isBoolean() const { return type_ == Type::Boolean; }
    [[nodiscard]] bool isInteger() const { return type_ == Type::Integer; }
    [[nodiscard]] bool isDouble() const { return type_ == Type::Double; }
    [[nodiscard]] bool isNumber() const { return type_ == Type::Integer || type_ == Type::Double; }
    [[nodiscard]] bool isString() const { return type_ == Type::String; }
    [[nodiscard]] bool isDate() const { return type_ == Type::Date; }
    [[nodiscard]] bool isByteArray() const { return type_ == Type::ByteArray; }
    [[nodiscard]] bool isXml() const { return type_ == Type::Xml; }
    [[nodiscard]] bool isArray() const { return type_ == Type::Array; }
    [[nodiscard]] bool isObject() const { return type_ == Type::Object; }

    // Accessors give a neutral value (false, 0, empty) when the type does not match.
    [[nodiscard]] bool asBool() const;
    [[nodiscard]] std::int64_t asInteger() const; // integers, and whole doubles in range
    [[nodiscard]] double asDouble() const;        // integers, doubles and dates
    [[nodiscard]] const std::string &asString() const; // strings and XML text
    [[nodiscard]] double dateMillis() const;
    [[nodiscard]] std::span<const std::uint8_t> bytes() const;
    [[nodiscard]] const std::string &className() const; // objects only

    // Arrays: the dense part.
    [[nodiscard]] const std::vector<Value> &dense() const;
    [[nodiscard]] std::vector<Value> &dense();
    // Objects: the members; arrays: the associative part. Order is kept as written.
    [[nodiscard]] const std::vector<Member> &members() const;
    [[nodiscard]] std::vector<Member> &members();

    // Member (object) or associative key (array) by name; nullptr when absent.
    [[nodiscard]] const Value *find(std::string_view name) const;
    // Sets a member, replacing an existing one in place or appending at the end.
    // Turns an undefined value into an anonymous object first; ignored on other non-containers.
    Value &set(std::string name, Value v);
    // Appends to the dense part; turns an undefined value into an array first.
    Value &append(Value v);
    // Dense element by index; nullptr when out of range or not an array.
    [[nodiscard]] const Value *at(std::size_t index) const;

    // Structural equality. Doubles compare by value, with NaN equal to NaN.
    friend bool operator==(const Value &a, const Value &b);

private:
    Type type_ = Type::Undefined;
    std::int64_t int_ = 0; // boolean and integer
    double number_ = 0;    // double and date
    std::string text_;     // string, XML text, byte array bytes, object class name
    std::vector<Value> dense_;
    std::vector<Member> members_;
};

// A named member of an object, or a key of an array's associative part.
struct Member
{
    std::string name;
    Value value;

    friend bool operator==(const Member &, const Member &) = default;
};

// Short readable text of a value for test failures and debugging; long strings are cut.
[[nodiscard]] std::string describe(const Value &v);

} // namespace amf
