#pragma once

#include "amf/Amf.h"

#include <QByteArray>
#include <QMetaType>
#include <QtTest/QTest>

#include <initializer_list>
#include <string>
#include <span>
#include <utility>
#include <vector>

// Short builders of AMF values and byte strings for the codec tests.
namespace amftest {

inline amf::Value str(const char *s)
{
    return amf::Value::string(s);
}

inline amf::Value arr(std::initializer_list<amf::Value> items)
{
    return amf::Value::array(std::vector<amf::Value>(items));
}

inline amf::Value obj(std::initializer_list<std::pair<const char *, amf::Value>> members,
                      const char *className = "")
{
    amf::Value o = amf::Value::object(className);
    for (const auto &[name, value] : members)
        o.set(name, value);
    return o;
}

// Hex text with spaces, as written in the wire-format notes.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

inline std::span<const std::uint8_t> bytes(const QByteArray &b)
{
    return {reinterpret_cast<const std::uint8_t *>(b.constData()),
            static_cast<std::size_t>(b.size())};
}

inline QByteArray toQByteArray(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<qsizetype>(v.size()));
}

// An object's member names, in the order they are encoded.
inline std::vector<std::string> memberNames(const amf::Value &object)
{
    std::vector<std::string> names;
    for (const auto &m : object.members())
        names.push_back(m.name);
    return names;
}

} // namespace amftest

Q_DECLARE_METATYPE(amf::Value)

namespace QTest {
// Readable values in QCOMPARE failures.
template<>
inline char *toString(const amf::Value &v)
{
    return qstrdup(amf::describe(v).c_str());
}
} // namespace QTest
