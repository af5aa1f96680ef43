#include "amf/AmfTestValues.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace amftest;
using amf::Value;

namespace {

enum class Reader { Amf3, Amf0, Packet };

// The request of one store call, as sent by an AMF3 client.
const char *const R1 = "00 03 00 00 00 01"
                        "00 13 73 74 6F 72 65 2E 67 65 74 53 74 6F 72 65 49 74 65 6D 73"
                        "00 02 2F 31 00 00 00 21 0A 00 00 00 01 11 0A 0B 01"
                        "13 73 65 73 73 69 6F 6E 49 64 06 03 73 0D 75 73 65 72 49 64 06 03 31 01";
// The same call from an AMF0 client.
const char *const R0 = "00 00 00 00 00 01"
                        "00 13 73 74 6F 72 65 2E 67 65 74 53 74 6F 72 65 49 74 65 6D 73"
                        "00 02 2F 31 00 00 00 24 0A 00 00 00 01 03"
                        "00 09 73 65 73 73 69 6F 6E 49 64 02 00 01 73"
                        "00 06 75 73 65 72 49 64 02 00 01 31 00 00 09";
// A success whose result is ["x","y"], length field "unknown".
const char *const A1 = "00 03 00 00 00 01 00 0B 2F 31 2F 6F 6E 52 65 73 75 6C 74"
                        "00 04 6E 75 6C 6C FF FF FF FF 11 09 05 01 06 03 78 06 03 79";
// The fault {level:"error", code:"E1", description:"bad"}, length field "unknown".
const char *const F1 = "00 03 00 00 00 01 00 0B 2F 31 2F 6F 6E 53 74 61 74 75 73"
                        "00 04 6E 75 6C 6C FF FF FF FF 11 0A 0B 01 0B 6C 65 76 65 6C"
                        "06 0B 65 72 72 6F 72 09 63 6F 64 65 06 05 45 31"
                        "17 64 65 73 63 72 69 70 74 69 6F 6E 06 07 62 61 64 01";

Value storeArgument()
{
    return obj({{"sessionId", str("s")}, {"userId", str("1")}});
}

QByteArray repeat(const QByteArray &unit, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// AMF3 U29 header bytes, for building inputs in code.
QByteArray u29(std::uint32_t v)
{
    Value dummy = Value::integer(v);
    const auto encoded = amf::encodeAmf3(dummy);
    return toQByteArray(encoded).mid(1);
}

} // namespace

Q_DECLARE_METATYPE(Reader)

// Wire vectors, round trips and hostile input of the AMF codec.
class TestAmfCodec : public QObject
{
    Q_OBJECT

private slots:
    void amf3Integers_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("0") << Value::integer(0) << hex("04 00");
        QTest::newRow("127, largest 1-byte") << Value::integer(127) << hex("04 7F");
        QTest::newRow("128, smallest 2-byte") << Value::integer(128) << hex("04 81 00");
        QTest::newRow("16383") << Value::integer(16383) << hex("04 FF 7F");
        QTest::newRow("16384, smallest 3-byte") << Value::integer(16384) << hex("04 81 80 00");
        QTest::newRow("2097151") << Value::integer(2097151) << hex("04 FF FF 7F");
        QTest::newRow("2097152, smallest 4-byte") << Value::integer(2097152) << hex("04 80 C0 80 00");
        QTest::newRow("268435455, largest") << Value::integer(268435455) << hex("04 BF FF FF FF");
        QTest::newRow("-1") << Value::integer(-1) << hex("04 FF FF FF FF");
        QTest::newRow("-268435456, smallest") << Value::integer(-268435456) << hex("04 C0 80 80 00");
        QTest::newRow("0.5 double") << Value::number(0.5) << hex("05 3F E0 00 00 00 00 00 00");
    }

    void amf3Integers()
    {
        QFETCH(Value, value);
        QFETCH(QByteArray, wire);
        QCOMPARE(toQByteArray(amf::encodeAmf3(value)), wire);
        const auto decoded = amf::decodeAmf3(bytes(wire));
        QVERIFY2(decoded.ok(), decoded.ok() ? "" : decoded.error().message.c_str());
        QCOMPARE(decoded.value(), value);
    }

    void integersOutside29BitsGoOutAsDoubles_data()
    {
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("268435456, one too big") << qint64(268435456) << hex("05 41 B0 00 00 00 00 00 00");
        QTest::newRow("-268435457, one too small") << qint64(-268435457) << hex("05 C1 B0 00 00 01 00 00 00");
        QTest::newRow("2^32") << qint64(4294967296) << hex("05 41 F0 00 00 00 00 00 00");
    }

    void integersOutside29BitsGoOutAsDoubles()
    {
        QFETCH(qint64, integer);
        QFETCH(QByteArray, wire);
        QCOMPARE(toQByteArray(amf::encodeAmf3(Value::integer(integer))), wire);
        const auto decoded = amf::decodeAmf3(bytes(wire));
        QVERIFY(decoded.ok());
        QVERIFY(decoded.value().isDouble());
        QCOMPARE(decoded.value().asInteger(), integer);
    }

    void amf3Values_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("encodesExactly"); // false: our writer sends it another valid way
        QTest::newRow("\"abc\"") << hex("06 07 61 62 63") << str("abc") << true;
        QTest::newRow("empty string") << hex("06 01") << str("") << true;
        QTest::newRow("{a:\"x\"} anonymous dynamic")
            << hex("0A 0B 01 03 61 06 03 78 01") << obj({{"a", str("x")}}) << true;
        QTest::newRow("[\"x\",\"y\"]") << hex("09 05 01 06 03 78 06 03 79") << arr({str("x"), str("y")})
                                       << true;
        QTest::newRow("[\"x\",\"x\"] string reference")
            << hex("09 05 01 06 03 78 06 00") << arr({str("x"), str("x")}) << true;
        QTest::newRow("[o,o] object reference")
            << hex("09 05 01 0A 0B 01 01 0A 02") << arr({obj({}), obj({})}) << false;
        QTest::newRow("[{a:\"x\"},{a:\"y\"}] traits and name references")
            << hex("09 05 01 0A 0B 01 03 61 06 03 78 01 0A 01 00 06 03 79 01")
            << arr({obj({{"a", str("x")}}), obj({{"a", str("y")}})}) << true;
        QTest::newRow("sealed {sessionId, userId}")
            << hex("0A 23 01 13 73 65 73 73 69 6F 6E 49 64 0D 75 73 65 72 49 64 06 03 73 06 03 31")
            << storeArgument() << false;
        QTest::newRow("null, undefined, booleans")
            << hex("09 09 01 01 00 02 03")
            << arr({Value::null(), Value::undefined(), Value::boolean(false), Value::boolean(true)})
            << true;
        QTest::newRow("date") << hex("08 01 42 71 F7 1F B0 45 00 00")
                              << Value::date(1234567890000.0) << true;
        QTest::newRow("byte array") << hex("0C 07 00 FF 10") << Value::byteArray(bytes(hex("00 FF 10")))
                                    << true;
        QTest::newRow("typed object") << hex("0A 0B 09 42 69 72 64 03 61 04 01 01")
                                      << obj({{"a", Value::integer(1)}}, "Bird") << true;
        QTest::newRow("array with associative part")
            << hex("09 03 03 6B 06 03 76 01 04 05")
            << [] {
                   Value a = arr({Value::integer(5)});
                   a.set("k", str("v"));
                   return a;
               }()
            << true;
        QTest::newRow("XML kept as text") << hex("0B 07 3C 61 2F") << Value::xml("<a/") << true;
        QTest::newRow("legacy XML document") << hex("07 07 3C 61 2F") << Value::xml("<a/") << false;
        QTest::newRow("vector of int")
            << hex("0D 05 00 FF FF FF FF 00 00 00 07") << arr({Value::integer(-1), Value::integer(7)})
            << false;
        QTest::newRow("vector of uint")
            << hex("0E 05 00 FF FF FF FF 00 00 00 07")
            << arr({Value::number(4294967295.0), Value::integer(7)}) << false;
        QTest::newRow("vector of double")
            << hex("0F 03 01 3F E0 00 00 00 00 00 00") << arr({Value::number(0.5)}) << false;
        QTest::newRow("vector of object")
            << hex("10 03 00 03 2A 06 03 78") << arr({str("x")}) << false;
        QTest::newRow("repeated member name: last wins on lookup")
            << hex("0A 0B 01 03 61 04 01 00 04 02 01")
            << [] {
                   Value o = Value::object();
                   o.members().push_back({"a", Value::integer(1)});
                   o.members().push_back({"a", Value::integer(2)});
                   return o;
               }()
            << true;
    }

    void amf3Values()
    {
        QFETCH(QByteArray, wire);
        QFETCH(Value, value);
        QFETCH(bool, encodesExactly);
        const auto decoded = amf::decodeAmf3(bytes(wire));
        QVERIFY2(decoded.ok(), decoded.ok() ? "" : decoded.error().message.c_str());
        QCOMPARE(decoded.value(), value);
        if (encodesExactly)
            QCOMPARE(toQByteArray(amf::encodeAmf3(value)), wire);
        if (QByteArray(QTest::currentDataTag()).startsWith("repeated member"))
            QCOMPARE(decoded.value().find("a")->asInteger(), 2);
    }

    void amf0Values_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("encodesExactly");
        QTest::newRow("\"abc\"") << hex("02 00 03 61 62 63") << str("abc") << true;
        QTest::newRow("1.0") << hex("00 3F F0 00 00 00 00 00 00") << Value::number(1.0) << true;
        QTest::newRow("true") << hex("01 01") << Value::boolean(true) << true;
        QTest::newRow("any non-zero byte is true") << hex("01 07") << Value::boolean(true) << false;
        QTest::newRow("{a:\"x\"}") << hex("03 00 01 61 02 00 01 78 00 00 09") << obj({{"a", str("x")}})
                                   << true;
        QTest::newRow("[\"x\",\"y\"]") << hex("0A 00 00 00 02 02 00 01 78 02 00 01 79")
                                       << arr({str("x"), str("y")}) << true;
        QTest::newRow("reference to the first complex value inside an array")
            << hex("0A 00 00 00 02 03 00 01 61 02 00 01 78 00 00 09 07 00 01")
            << arr({obj({{"a", str("x")}}), obj({{"a", str("x")}})}) << false;
        QTest::newRow("null and undefined") << hex("0A 00 00 00 02 05 06")
                                            << arr({Value::null(), Value::undefined()}) << true;
        QTest::newRow("date, time zone ignored")
            << hex("0B 42 71 F7 1F B0 45 00 00 FF C4") << Value::date(1234567890000.0) << false;
        QTest::newRow("long string") << hex("0C 00 00 00 02 68 69") << str("hi") << false;
        QTest::newRow("typed object") << hex("10 00 04 42 69 72 64 00 01 61 05 00 00 09")
                                      << obj({{"a", Value::null()}}, "Bird") << true;
        QTest::newRow("ECMA array, count only a hint")
            << hex("08 00 00 00 00 00 01 6B 02 00 01 76 00 00 09")
            << [] {
                   Value a = Value::array();
                   a.set("k", str("v"));
                   return a;
               }()
            << false;
        QTest::newRow("XML document kept as text") << hex("0F 00 00 00 03 3C 61 2F") << Value::xml("<a/")
                                                   << true;
        QTest::newRow("switch to AMF3") << hex("11 04 7F") << Value::integer(127) << false;
    }

    void amf0Values()
    {
        QFETCH(QByteArray, wire);
        QFETCH(Value, value);
        QFETCH(bool, encodesExactly);
        const auto decoded = amf::decodeAmf0(bytes(wire));
        QVERIFY2(decoded.ok(), decoded.ok() ? "" : decoded.error().message.c_str());
        QCOMPARE(decoded.value(), value);
        if (encodesExactly)
            QCOMPARE(toQByteArray(amf::encodeAmf0(value)), wire);
    }

    void requestIsByteExact()
    {
        const auto first = amf::encodePacket(amf::makeRequest("store.getStoreItems", 1, storeArgument()));
        QCOMPARE(first.size(), std::size_t(68));
        QCOMPARE(toQByteArray(first), hex(R1));

        // The second call differs only in its response URI.
        QByteArray second = hex(R1);
        second[30] = '2';
        QCOMPARE(toQByteArray(amf::encodePacket(amf::makeRequest("store.getStoreItems", 2, storeArgument()))),
                 second);
    }

    void requestsOfBothClientKindsDecode_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("version");
        QTest::newRow("AMF3 client") << hex(R1) << 3;
        QTest::newRow("AMF0 client") << hex(R0) << 0;
    }

    void requestsOfBothClientKindsDecode()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, version);
        const auto decoded = amf::decodePacket(bytes(wire));
        QVERIFY2(decoded.ok(), decoded.ok() ? "" : decoded.error().message.c_str());
        const amf::Packet &p = decoded.value();
        QCOMPARE(int(p.version), version);
        QVERIFY(p.headers.empty());
        QCOMPARE(p.messages.size(), std::size_t(1));
        QCOMPARE(p.messages[0].targetUri, std::string("store.getStoreItems"));
        QCOMPARE(p.messages[0].responseUri, std::string("/1"));
        const auto args = amf::callArguments(p.messages[0]);
        QCOMPARE(args.size(), std::size_t(1));
        QCOMPARE(args[0], storeArgument());
    }

    void callArgumentsFollowTheBodyShape_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Value>("arguments");
        QTest::newRow("AMF0 strict array, mixed AMF0 and AMF3 elements")
            << hex("0A 00 00 00 02 02 00 01 61 11 04 05") << arr({str("a"), Value::integer(5)});
        QTest::newRow("11 + AMF3 array") << hex("11 09 05 01 06 03 61 04 05")
                                          << arr({str("a"), Value::integer(5)});
        QTest::newRow("any other value is the only argument") << hex("02 00 01 61") << arr({str("a")});
        QTest::newRow("11 + AMF3 object is the only argument") << hex("11 0A 0B 01 01")
                                                                << arr({obj({})});
    }

    void callArgumentsFollowTheBodyShape()
    {
        QFETCH(QByteArray, body);
        QFETCH(Value, arguments);
        const QByteArray wire = hex("00 03 00 00 00 01 00 03 61 2E 62 00 02 2F 31 FF FF FF FF") + body;
        const auto decoded = amf::decodePacket(bytes(wire));
        QVERIFY2(decoded.ok(), decoded.ok() ? "" : decoded.error().message.c_str());
        QCOMPARE(Value::array(amf::callArguments(decoded.value().messages.at(0))), arguments);
    }

    void answersDecodeAndEncode_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<Value>("body");
        QTest::newRow("A1 result") << hex(A1) << "onResult" << arr({str("x"), str("y")});
        QTest::newRow("F1 fault") << hex(F1) << "onStatus"
                                  << obj({{"level", str("error")}, {"code", str("E1")}, {"description", str("bad")}});
    }

    void answersDecodeAndEncode()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QString, suffix);
        QFETCH(Value, body);
        const auto decoded = amf::decodePacket(bytes(wire));
        QVERIFY2(decoded.ok(), decoded.ok() ? "" : decoded.error().message.c_str());
        const amf::Message &m = decoded.value().messages.at(0);
        QCOMPARE(m.responseUri, std::string("null"));
        QCOMPARE(m.body, body);
        const auto target = amf::splitAnswerTarget(m.targetUri);
        QVERIFY(target);
        QCOMPARE(target->responseUri, std::string("/1"));
        QCOMPARE(QString::fromStdString(target->suffix), suffix);

        // Our writer puts the real body length where these captures say "unknown".
        const amf::Packet built = suffix == "onResult"
                                      ? amf::makeResult("/1", body)
                                      : amf::makeFault("/1", amf::makeFaultObject("E1", "bad"));
        QByteArray expected = wire;
        const int lengthAt = 25;
        const auto bodyLength = quint32(wire.size() - lengthAt - 4);
        for (int i = 0; i < 4; ++i)
            expected[lengthAt + i] = char(bodyLength >> (24 - 8 * i));
        QCOMPARE(toQByteArray(amf::encodePacket(built)), expected);
    }

    void answerTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("responseUri");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("result") << "/1/onResult" << true << "/1" << "onResult";
        QTest::newRow("multi-digit counter") << "/12/onStatus" << true << "/12" << "onStatus";
        QTest::newRow("unknown suffix kept") << "/1/onDebugEvents" << true << "/1" << "onDebugEvents";
        QTest::newRow("no suffix") << "/1" << false << "" << "";
        QTest::newRow("not an answer") << "store.getStoreItems" << false << "" << "";
        QTest::newRow("empty") << "" << false << "" << "";
    }

    void answerTargets()
    {
        QFETCH(QString, target);
        QFETCH(bool, valid);
        QFETCH(QString, responseUri);
        QFETCH(QString, suffix);
        const auto split = amf::splitAnswerTarget(target.toStdString());
        QCOMPARE(split.has_value(), valid);
        if (valid) {
            QCOMPARE(QString::fromStdString(split->responseUri), responseUri);
            QCOMPARE(QString::fromStdString(split->suffix), suffix);
        }
    }

    void roundTrips_data()
    {
        QTest::addColumn<Value>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN, infinities and extremes")
            << arr({Value::number(nan), Value::number(inf), Value::number(-inf), Value::number(-0.0),
                    Value::number(1e300), Value::integer(-268435456), Value::integer(268435455)});
        QTest::newRow("non-ASCII text") << arr({str("Águila real"), str("鳥"), str("🦉")});
        QTest::newRow("text over 64 KiB") << str(std::string(70000, 'w').c_str());
        QTest::newRow("store answer shape")
            << arr({obj({{"sessionStatus", str("VALID")}, {"title", str("Birds of Spain")}, {"dvd", str("")}}),
                    obj({{"title", str("Raptors")}, {"dvd", str("1")}}),
                    obj({{"title", str("Waders")}, {"dvd", str("")}}, "StoreItem")});
        QTest::newRow("empty containers") << arr({arr({}), obj({}), obj({}, "T"), Value::array()});
        QTest::newRow("nested mixed")
            << obj({{"list", arr({Value::date(0), Value::byteArray({}), Value::xml("<x/>")})},
                    {"inner", obj({{"deep", arr({arr({arr({Value::boolean(true)})})})}})}});
        QTest::newRow("many distinct and repeated strings")
            << [] {
                   // Enough entries to make the writer's string table grow several times.
                   Value a = Value::array();
                   for (int i = 0; i < 3000; ++i)
                       a.append(obj({{("k" + std::to_string(i % 700)).c_str(),
                                      Value::string("v" + std::to_string(i % 1100))}}));
                   return a;
               }();
        QTest::newRow("member with an empty name")
            << [] {
                   Value o = Value::object("Odd");
                   o.members().push_back({"", Value::integer(1)});
                   o.members().push_back({"b", str("b")});
                   return arr({o, obj({{"b", str("c")}}, "Odd")});
               }();
    }

    void roundTrips()
    {
        QFETCH(Value, value);
        const auto amf3 = amf::decodeAmf3(amf::encodeAmf3(value));
        QVERIFY2(amf3.ok(), amf3.ok() ? "" : amf3.error().message.c_str());
        QCOMPARE(amf3.value(), value);

        // AMF0 has no integer type and writes keyed arrays with their indexes as keys, so its
        // check is that a second round gives the same bytes.
        const auto once = amf::encodeAmf0(value);
        const auto amf0 = amf::decodeAmf0(once);
        QVERIFY2(amf0.ok(), amf0.ok() ? "" : amf0.error().message.c_str());
        QCOMPARE(toQByteArray(amf::encodeAmf0(amf0.value())), toQByteArray(once));

        // Inside a packet, every body format.
        amf::Packet p;
        p.headers.push_back({"Trace", true, obj({{"v", value}}), amf::BodyFormat::Amf0});
        p.messages.push_back({"a.b", "/1", arr({value, value}), amf::BodyFormat::ArgumentList});
        p.messages.push_back({"/1/onResult", "null", value, amf::BodyFormat::Amf3});
        const auto wire = amf::encodePacket(p);
        const auto packet = amf::decodePacket(wire);
        QVERIFY2(packet.ok(), packet.ok() ? "" : packet.error().message.c_str());
        QCOMPARE(packet.value().messages, p.messages);
        QCOMPARE(toQByteArray(amf::encodePacket(packet.value())), toQByteArray(wire));
    }

    void hostileInputFailsCleanly_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("reason");

        QTest::newRow("string says 3 bytes, has 1") << Reader::Amf3 << hex("06 07 61") << QString("unexpected end of data");
        QTest::newRow("string reference, empty table") << Reader::Amf3 << hex("06 02") << QString("string reference out of range");
        QTest::newRow("dense count 268435455, no data") << Reader::Amf3 << hex("09 FF FF FF FF") << QString("array count larger than the data");
        QTest::newRow("externalizable, unknown class") << Reader::Amf3 << hex("0A 07 07 66 6F 6F") << QString("externalizable object of class 'foo' cannot be read");
        QTest::newRow("AMF0 strict array of 2^32-1") << Reader::Amf0 << hex("0A FF FF FF FF") << QString("array count larger than the data");
        QTest::newRow("array containing itself") << Reader::Amf3 << hex("09 03 01 09 00") << QString("reference to a value that is still being read");
        QTest::newRow("object containing itself") << Reader::Amf3 << hex("0A 0B 01 03 61 0A 00 01") << QString("reference to a value that is still being read");
        QTest::newRow("AMF0 array containing itself") << Reader::Amf0 << hex("0A 00 00 00 01 07 00 00") << QString("reference to a value that is still being read");
        QTest::newRow("10000 nested arrays") << Reader::Amf3 << repeat(hex("09 03 01"), 10000) << QString("nesting too deep");
        QTest::newRow("AMF0 nesting through AMF3")
            << Reader::Amf0 << repeat(hex("0A 00 00 00 01"), 40) + repeat(hex("11 09 03 01"), 1)
                                   + repeat(hex("09 03 01"), 40) << QString("nesting too deep");
        {
            // Each array refers twice to the one before: 2^40 values from a few bytes.
            QByteArray chain = hex("09") + u29(41 << 1 | 1) + hex("01 09 01 01");
            for (int k = 1; k <= 40; ++k)
                chain += hex("09 05 01 09") + u29(k << 1) + hex("09") + u29(k << 1);
            QTest::newRow("exponential sharing") << Reader::Amf3 << chain << QString("too many values");
        }
        {
            // 300 references to a 60 000-byte string copy 18 MB of text.
            QByteArray many = hex("09") + u29(301 << 1 | 1) + hex("01 06") + u29(60000 << 1 | 1)
                              + QByteArray(60000, 'a') + repeat(hex("06 00"), 300);
            QTest::newRow("text copied by reference past the cap") << Reader::Amf3 << many << QString("too much text");
        }
        QTest::newRow("object reference out of range") << Reader::Amf3 << hex("09 03 01 0A 04") << QString("reference index out of range");
        QTest::newRow("traits reference out of range") << Reader::Amf3 << hex("0A 05") << QString("traits reference out of range");
        QTest::newRow("AMF0 reference out of range") << Reader::Amf0 << hex("07 00 00") << QString("reference index out of range");
        QTest::newRow("sealed member count larger than the data") << Reader::Amf3 << hex("0A FF FF FF F3 01") << QString("member count larger than the data");
        QTest::newRow("vector count larger than the data") << Reader::Amf3 << hex("0D FF FF FF FF 00") << QString("vector count larger than the data");
        QTest::newRow("dictionary") << Reader::Amf3 << hex("11 03 00 06 03 6B 06 03 76") << QString("AMF3 dictionaries are not supported");
        QTest::newRow("AMF3 unknown marker") << Reader::Amf3 << hex("12") << QString("unknown AMF3 marker");
        QTest::newRow("AMF0 unknown marker") << Reader::Amf0 << hex("12") << QString("unknown AMF0 marker");
        QTest::newRow("AMF0 movieclip") << Reader::Amf0 << hex("04") << QString("AMF0 movieclip marker is reserved");
        QTest::newRow("AMF0 unsupported") << Reader::Amf0 << hex("0D") << QString("AMF0 unsupported marker");
        QTest::newRow("AMF0 recordset") << Reader::Amf0 << hex("0E") << QString("AMF0 recordset marker is reserved");
        QTest::newRow("object end outside an object") << Reader::Amf0 << hex("09") << QString("object end marker outside an object");
        QTest::newRow("empty name not followed by the end") << Reader::Amf0 << hex("03 00 00 02 00 01 78") << QString("empty property name not followed by the object end");
        QTest::newRow("invalid UTF-8") << Reader::Amf3 << hex("06 05 C3 28") << QString("invalid UTF-8 in a string");
        QTest::newRow("overlong UTF-8") << Reader::Amf3 << hex("06 05 C0 AF") << QString("invalid UTF-8 in a string");
        QTest::newRow("UTF-8 surrogate") << Reader::Amf3 << hex("06 07 ED A0 80") << QString("invalid UTF-8 in a string");
        QTest::newRow("AMF0 invalid UTF-8") << Reader::Amf0 << hex("02 00 01 FF") << QString("invalid UTF-8 in a string");
        QTest::newRow("truncated double") << Reader::Amf3 << hex("05 3F F0") << QString("unexpected end of data");
        QTest::newRow("truncated U29") << Reader::Amf3 << hex("04 FF FF") << QString("unexpected end of data");
        QTest::newRow("empty input") << Reader::Amf3 << QByteArray() << QString("unexpected end of data");
        QTest::newRow("trailing bytes") << Reader::Amf3 << hex("01 01") << QString("trailing bytes after the value");
        QTest::newRow("packet with trailing bytes") << Reader::Packet << hex(A1) + hex("00") << QString("trailing bytes after the packet");
        QTest::newRow("17 messages") << Reader::Packet
                                     << hex("00 03 00 00 00 11") + repeat(hex("00 00 00 00 00 00 00 00 05"), 17) << QString("too many messages");
        QTest::newRow("envelope target not UTF-8")
            << Reader::Packet << hex("00 03 00 00 00 01 00 01 FF 00 00 00 00 00 00 05") << QString("invalid UTF-8 in a string");
        QTest::newRow("message body missing") << Reader::Packet << hex("00 03 00 00 00 01 00 00 00 00 00 00 00 00") << QString("unexpected end of data");
    }

    void hostileInputFailsCleanly()
    {
        QFETCH(Reader, reader);
        QFETCH(QByteArray, wire);
        QFETCH(QString, reason);
        std::string error;
        switch (reader) {
        case Reader::Amf3: {
            const auto r = amf::decodeAmf3(bytes(wire));
            QVERIFY2(!r.ok(), r.ok() ? amf::describe(r.value()).c_str() : "");
            error = r.error().message;
            QVERIFY(r.error().offset <= std::size_t(wire.size()));
            break;
        }
        case Reader::Amf0: {
            const auto r = amf::decodeAmf0(bytes(wire));
            QVERIFY2(!r.ok(), r.ok() ? amf::describe(r.value()).c_str() : "");
            error = r.error().message;
            break;
        }
        case Reader::Packet: {
            const auto r = amf::decodePacket(bytes(wire));
            QVERIFY(!r.ok());
            error = r.error().message;
            break;
        }
        }
        QCOMPARE(QString::fromStdString(error), reason);
    }

    void sharingWithinTheLimitsIsCopied()
    {
        // Ten levels of doubling stay far below the node cap and become a full tree.
        QByteArray chain = hex("09") + u29(11 << 1 | 1) + hex("01 09 03 01 04 07");
        for (int k = 1; k <= 10; ++k)
            chain += hex("09 05 01 09") + u29(k << 1) + hex("09") + u29(k << 1);
        const auto r = amf::decodeAmf3(bytes(chain));
        QVERIFY2(r.ok(), r.ok() ? "" : r.error().message.c_str());
        const Value *last = r.value().at(10);
        for (int k = 0; k < 10; ++k)
            last = last->at(1);
        QCOMPARE(*last, arr({Value::integer(7)}));

        amf::DecodeLimits tight;
        tight.maxNodes = 1000;
        QVERIFY(!amf::decodeAmf3(bytes(chain), tight).ok());
    }

    void everyTruncatedPacketFails_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("R1") << hex(R1);
        QTest::newRow("R0") << hex(R0);
        QTest::newRow("A1") << hex(A1);
        QTest::newRow("F1") << hex(F1);
    }

    void everyTruncatedPacketFails()
    {
        QFETCH(QByteArray, wire);
        QVERIFY(amf::decodePacket(bytes(wire)).ok());
        for (int n = 0; n < wire.size(); ++n) {
            const auto r = amf::decodePacket(bytes(wire.left(n)));
            QVERIFY2(!r.ok(), qPrintable(QStringLiteral("prefix of %1 bytes decoded").arg(n)));
        }
    }

    void unrepresentableValuesEncodeToNothing()
    {
        // An AMF0 name is limited to 64 KiB.
        const Value longName = obj({{std::string(70000, 'n').c_str(), Value::null()}});
        QVERIFY(amf::encodeAmf0(longName).empty());
        amf::Packet p = amf::makeRequest(std::string(70000, 't'), 1, Value::null());
        QVERIFY(amf::encodePacket(p).empty());
        QVERIFY(!amf::encodeAmf3(longName).empty());
    }
};

QTEST_APPLESS_MAIN(TestAmfCodec)
#include "tst_amfcodec.moc"
