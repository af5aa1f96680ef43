// One row per field of every record and every codec it goes through. The field lists below
// are written out by hand, apart from the records' own lists: a field dropped from a record,
// or moved to another place in its declared order, fails the rows named after it.
#include "model/RemotingAnswer.h"
#include "model/proxy/StoreItemsJson.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/RecordJson.h"
#include "valueObjects/SetSightingReturn.h"
#include "valueObjects/Sites.h"

#include "amf/Codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <vector>

using namespace valueObjects;
using services::tarvelo::JsonFilter;

namespace {

// What a record is expected to hold at one place of its declared order.
struct ExpectedField {
    // Serves as the JSON key and as the name in the metadata. The row's position in its list is
    // the expected place in the declared order.
    const char *name;
    const char *type;        // as the metadata names it
    const char *elementType; // list fields only
    // Whether the record counts the field as invalid while it is absent.
    bool required;
    const char *json;  // a sample value as the data service and the store write it; null: a text
    const char *shown; // the sample as it reads back; null: a text
};

// Texts get a sample of their own name, so no two fields share a value.
QByteArray sampleJson(const ExpectedField &f) { return f.json ? QByteArray(f.json) : "\"" + QByteArray(f.name) + " sample\""; }
// Must stay in step with sampleJson(): for "site" that gives the JSON text "site sample" in
// quotes, and this gives the same words without them.
QString sampleShown(const ExpectedField &f)
{
    return f.shown ? QString::fromUtf8(f.shown) : QString::fromLatin1(f.name) + QStringLiteral(" sample");
}

// The type names as propertyType() returns them, compared letter by letter.
constexpr const char *TextType = "String";
constexpr const char *ListType = "ArrayCollection";

// The order of the rows is part of the test. An empty list such as `sites` reads as "0 records",
// which differs from "<absent>", so a present but empty list cannot pass for a missing one.
const std::vector<ExpectedField> countriesFields = {
    {"site", TextType, nullptr, true, nullptr, nullptr},
    {"comments", ListType, "String", true, R"(["a"])", "[a]"},
    {"sessionStatus", TextType, nullptr, true, nullptr, nullptr},
    {"sites", ListType, "valueObjects.Sites", true, "[]", "0 records"},
    {"index", TextType, nullptr, true, nullptr, nullptr},
    {"mapURL", TextType, nullptr, true, nullptr, nullptr},
    {"_explicitType", TextType, nullptr, true, nullptr, nullptr},
    {"country", TextType, nullptr, true, nullptr, nullptr},
};

// The coordinates are the only fields here that are not required. Their samples, 37.25 and -6.5,
// are exact in binary, so they read back digit for digit. `date` takes a nested object, to show
// that inner lists and booleans come through.
const std::vector<ExpectedField> sitesFields = {
    {"sessionStatus", TextType, nullptr, true, nullptr, nullptr},
    {"site", TextType, nullptr, true, nullptr, nullptr},
    {"index", TextType, nullptr, true, nullptr, nullptr},
    {"location", TextType, nullptr, true, nullptr, nullptr},
    {"description", TextType, nullptr, true, nullptr, nullptr},
    {"mapURL", TextType, nullptr, true, nullptr, nullptr},
    {"_explicitType", TextType, nullptr, true, nullptr, nullptr},
    {"date", "Object", nullptr, true, R"({"d":[1,true]})", R"({"d":[1,true]})"},
    {"comments", ListType, "valueObjects.Comments", true, "[]", "0 records"},
    {"country", TextType, nullptr, true, nullptr, nullptr},
    {"observations", TextType, nullptr, true, nullptr, nullptr},
    {"latitude", "Number", nullptr, false, "37.25", "37.25"},
    {"longitude", "Number", nullptr, false, "-6.5", "-6.5"},
};

// Here `date` is a plain text, unlike the object of the same name in sitesFields.
const std::vector<ExpectedField> commentsFields = {
    {"sessionStatus", TextType, nullptr, true, nullptr, nullptr},
    {"site", TextType, nullptr, true, nullptr, nullptr},
    {"author", TextType, nullptr, true, nullptr, nullptr},
    {"index", TextType, nullptr, true, nullptr, nullptr},
    {"_explicitType", TextType, nullptr, true, nullptr, nullptr},
    {"comment", TextType, nullptr, true, nullptr, nullptr},
    {"date", TextType, nullptr, true, nullptr, nullptr},
};

// Its `comments` are plain texts as in countriesFields, not records as in sitesFields.
const std::vector<ExpectedField> setSightingReturnFields = {
    {"sessionStatus", TextType, nullptr, true, nullptr, nullptr},
    {"site", TextType, nullptr, true, nullptr, nullptr},
    {"index", TextType, nullptr, true, nullptr, nullptr},
    {"mapURL", TextType, nullptr, true, nullptr, nullptr},
    {"_explicitType", TextType, nullptr, true, nullptr, nullptr},
    {"comments", ListType, "String", true, R"(["a"])", "[a]"},
};

// Pairs a record's name with its list. The name also selects the record type in
// everyFieldThroughEveryCodec, whose last branch takes whatever is not matched before it, so a new
// entry needs a branch there too.
const std::vector<std::pair<const char *, const std::vector<ExpectedField> *>> records = {
    {"Countries", &countriesFields},
    {"Sites", &sitesFields},
    {"Comments", &commentsFields},
    {"SetSightingReturn", &setSightingReturnFields},
};

// A field's value as the metadata gives it, in one comparable text.
QString shown(const QVariant &value)
{
    // Comes first, so that a missing value of any type gives the same marker. The type checks
    // below then tell the lists, numbers and objects apart, and texts fall through to toString().
    if (!value.isValid() || value.isNull())
        return QStringLiteral("<absent>");
    if (value.metaType() == QMetaType::fromType<TextListPtr>()) {
        QStringList texts;
        for (const Text &t : *value.value<TextListPtr>())
            texts << (t.isAbsent() ? QStringLiteral("<absent>") : t.toString());
        return '[' + texts.join(QStringLiteral(", ")) + ']';
    }
    // For record lists the count is enough, since the samples are empty lists.
    if (value.metaType() == QMetaType::fromType<SitesListPtr>())
        return QStringLiteral("%1 records").arg(value.value<SitesListPtr>()->size());
    if (value.metaType() == QMetaType::fromType<CommentsListPtr>())
        return QStringLiteral("%1 records").arg(value.value<CommentsListPtr>()->size());
    // The shortest form that reads back to the same number, so 37.25 gives "37.25" without padding
    // zeros.
    if (value.metaType() == QMetaType::fromType<double>())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    return value.toString();
}

// Overloads on the pointer type, so the checkField template can write any of the four records with
// one call. The writers take lists, so the record is wrapped in a list of one.
std::string writeOne(const CountriesPtr &r) { return RecordJson::writeCountries(*CountriesList::create({r})); }
std::string writeOne(const SitesPtr &r) { return RecordJson::writeSites(*SitesList::create({r})); }
std::string writeOne(const CommentsPtr &r) { return RecordJson::writeComments(*CommentsList::create({r})); }
std::string writeOne(const SetSightingReturnPtr &r)
{
    return RecordJson::writeSetSightingReturns(*SetSightingReturnList::create({r}));
}

// The one record of a JSON list, or a failure naming why not.
template <class R>
std::shared_ptr<R> decodeOne(const QByteArray &json, QString &error)
{
    // The view borrows the caller's bytes for the length of the decoding.
    const auto decoded = JsonFilter::decodeList<R>(std::string_view(json.constData(), std::size_t(json.size())));
    if (!decoded.ok()) {
        error = decoded.error;
        return nullptr;
    }
    // Settled before at(0), so an empty list ends in a readable error and not in an access out of
    // range.
    if (decoded.value->size() != 1) {
        error = QStringLiteral("not one record");
        return nullptr;
    }
    return decoded.value->at(0);
}

// Every field of the list reads as expected: the sample in field `at`, absent elsewhere.
template <class R>
QString mismatch(R &record, const std::vector<ExpectedField> &fields, std::size_t at)
{
    // Stops at the first difference and describes it; an empty result means that all fields agree.
    // With `at` 2 for Countries, sessionStatus must read "sessionStatus sample" and the other
    // seven "<absent>", which also catches a value that lands in a neighbouring field.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto value = record.metadata().value(QString::fromLatin1(fields[i].name));
        if (!value.ok())
            return value.error;
        const QString want = i == at ? sampleShown(fields[i]) : QStringLiteral("<absent>");
        if (shown(*value.value) != want)
            return QStringLiteral("%1 reads %2, not %3").arg(QLatin1String(fields[i].name), shown(*value.value), want);
    }
    return {};
}

// The three ways a field is tested: decoding an object with that one key, a round trip through the
// written form, and access by name through the metadata.
enum class Codec { RestJson, StoreJson, Metadata };

// Tests one field of one record type through one codec. The QVERIFY and QCOMPARE macros return
// from this function on failure, so later checks may build on earlier ones, such as a decoded
// record not being null.
template <class R>
void checkField(Codec codec, const std::vector<ExpectedField> &fields, std::size_t at)
{
    const ExpectedField &f = fields[at];
    const QString name = QString::fromLatin1(f.name);
    switch (codec) {
    case Codec::RestJson: {
        QString error;
        // The object holds a single key, for example [{"site":"site sample"}], so every other
        // field has to stay absent after decoding.
        const auto record = decodeOne<R>("[{\"" + QByteArray(f.name) + "\":" + sampleJson(f) + "}]", error);
        QVERIFY2(record, qPrintable(error));
        const QString wrong = mismatch(*record, fields, at);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        break;
    }
    case Codec::StoreJson: {
        auto record = std::make_shared<R>();
        // The sample is put in a one-element array, because a JSON document needs an array or
        // object at the top; at(0) takes it out again. An empty text from setValue means that the
        // value was accepted.
        const QJsonDocument sample = QJsonDocument::fromJson("[" + sampleJson(f) + "]");
        QCOMPARE(record->metadata().setValue(name, sample.array().at(0).toVariant()), QString());
        // Every field in declared order, null but for the sample.
        QByteArray expected = "[{";
        // For Comments and `at` 1 this gives [{"sessionStatus":null,"site":"site
        // sample","author":null and so on, with no spaces. The comparison is byte for byte, so a
        // change of order fails as surely as a lost value.
        for (std::size_t i = 0; i < fields.size(); ++i)
            expected += (i ? "," : "") + ("\"" + QByteArray(fields[i].name) + "\":") + (i == at ? sampleJson(f) : "null");
        expected += "}]";
        const std::string written = writeOne(record);
        QCOMPARE(QByteArray::fromStdString(written), expected);
        QString error;
        // Reading back also shows that the nulls just written turn into absent fields, not into
        // empty texts.
        const auto back = decodeOne<R>(QByteArray::fromStdString(written), error);
        QVERIFY2(back, qPrintable(error));
        const QString wrong = mismatch(*back, fields, at);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        break;
    }
    case Codec::Metadata: {
        R record;
        auto &m = record.metadata();
        // indexOf gives -1 for an unknown name, so this catches a missing field as well as a moved
        // one.
        QCOMPARE(m.dataProperties().indexOf(name), qsizetype(at));
        // When the metadata gives no value, value_or puts in a visible marker, so the mismatch
        // shows up as text in the report.
        QCOMPARE(m.propertyType(name).value.value_or(QStringLiteral("<refused>")), QString::fromLatin1(f.type));
        QCOMPARE(m.requiredProperties().contains(name), f.required);
        QCOMPARE(m.collectionProperties().contains(name), f.elementType != nullptr);
        // Asking a field that is not a list for its element type has to be refused, so the marker
        // is the expected answer there.
        QCOMPARE(m.collectionBase(name).value.value_or(QStringLiteral("<refused>")),
                 f.elementType ? QString::fromLatin1(f.elementType) : QStringLiteral("<refused>"));
        // Absent, the field fails validity exactly when it is required; its sample passes.
        QCOMPARE(*m.isFieldValid(name).value, !f.required);
        const QJsonDocument sample = QJsonDocument::fromJson("[" + sampleJson(f) + "]");
        QCOMPARE(m.setValue(name, sample.array().at(0).toVariant()), QString());
        QCOMPARE(*m.isFieldValid(name).value, true);
        // Looks for this field's message alone. The other required fields are still absent, so the
        // list of messages need not be empty.
        QCOMPARE(m.validationFailureMessages().contains(name + QStringLiteral(" is required")), false);
        break;
    }
    }
}

// A store item's fields by hand, with the member each one fills.
const std::vector<std::pair<const char *, Text StoreItem::*>> storeItemFields = {
    {"title", &StoreItem::title},   {"description", &StoreItem::description}, {"link", &StoreItem::link},
    {"image1", &StoreItem::image1}, {"image2", &StoreItem::image2},           {"dvd", &StoreItem::dvd},
    {"book", &StoreItem::book},     {"pack", &StoreItem::pack},               {"sessionStatus", &StoreItem::sessionStatus},
};

// The sample in field `at` of the item, absent elsewhere.
QString storeItemMismatch(const StoreItem &item, std::size_t at)
{
    // Reads each text through its pointer to member, straight from the item, so neither codec has
    // a part in the checking.
    for (std::size_t i = 0; i < storeItemFields.size(); ++i) {
        const Text &t = item.*storeItemFields[i].second;
        const QString got = t.isAbsent() ? QStringLiteral("<absent>") : t.toString();
        const QString want = i == at ? QString::fromLatin1(storeItemFields[i].first) + QStringLiteral(" sample") : QStringLiteral("<absent>");
        if (got != want)
            return QStringLiteral("%1 reads %2, not %3").arg(QLatin1String(storeItemFields[i].first), got, want);
    }
    return {};
}

} // namespace

// Placed outside the unnamed namespace because the macro specializes a Qt template, which must
// happen at global scope. QTest needs the type registered to carry a Codec in a column.
Q_DECLARE_METATYPE(Codec)

class TestRecordFields : public QObject
{
    Q_OBJECT

private slots:
    // One row for each pair of field and codec: 8, 13, 7 and 6 fields make 34, and three codecs
    // make 102 rows. A name like "Countries.site via REST JSON" shows in a failure which field and
    // path broke.
    void everyFieldThroughEveryCodec_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("at");
        QTest::addColumn<Codec>("codec");
        const std::pair<Codec, const char *> codecs[] = {
            {Codec::RestJson, "REST JSON"}, {Codec::StoreJson, "store JSON"}, {Codec::Metadata, "metadata"}};
        for (const auto &[record, fields] : records)
            for (std::size_t i = 0; i < fields->size(); ++i)
                for (const auto &[codec, codecName] : codecs)
                    QTest::addRow("%s.%s via %s", record, (*fields)[i].name, codecName)
                        << QString::fromLatin1(record) << int(i) << codec;
    }
    // Turns the record's name from the row into a template argument, since the type has to be
    // known at compile time.
    void everyFieldThroughEveryCodec()
    {
        QFETCH(QString, record);
        QFETCH(int, at);
        QFETCH(Codec, codec);
        const std::size_t i = std::size_t(at);
        if (record == QLatin1String("Countries"))
            checkField<Countries>(codec, countriesFields, i);
        else if (record == QLatin1String("Sites"))
            checkField<Sites>(codec, sitesFields, i);
        else if (record == QLatin1String("Comments"))
            checkField<Comments>(codec, commentsFields, i);
        else
            checkField<SetSightingReturn>(codec, setSightingReturnFields, i);
    }

    // A field added to a record but not to the lists above is caught too.
    void recordsHoldNoOtherField_data()
    {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<int>("expected");
        QTest::newRow("Countries") << Countries().metadata().dataProperties() << int(countriesFields.size());
        QTest::newRow("Sites") << Sites().metadata().dataProperties() << int(sitesFields.size());
        QTest::newRow("Comments") << Comments().metadata().dataProperties() << int(commentsFields.size());
        QTest::newRow("SetSightingReturn") << SetSightingReturn().metadata().dataProperties() << int(setSightingReturnFields.size());
    }
    void recordsHoldNoOtherField()
    {
        QFETCH(QStringList, actual);
        QFETCH(int, expected);
        // Comparing the counts is enough here, because the codec rows already tie each listed name
        // to its place.
        QCOMPARE(actual.size(), qsizetype(expected));
    }

    // Store items travel over AMF from the gateway and sit in the offline store as JSON.
    void everyStoreItemFieldThroughEveryCodec_data()
    {
        // Nine fields by two ways give 18 rows; `at` is the index into storeItemFields.
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("amf");
        for (std::size_t i = 0; i < storeItemFields.size(); ++i) {
            QTest::addRow("StoreItem.%s via AMF", storeItemFields[i].first) << int(i) << true;
            QTest::addRow("StoreItem.%s via store JSON", storeItemFields[i].first) << int(i) << false;
        }
    }
    void everyStoreItemFieldThroughEveryCodec()
    {
        QFETCH(int, at);
        QFETCH(bool, amf);
        // `name` is the key on the wire or in the JSON, `member` the place in StoreItem where its
        // value must arrive.
        const auto &[name, member] = storeItemFields[std::size_t(at)];
        const std::string sample = std::string(name) + " sample";
        StoreItemList items;
        if (amf) {
            // Builds the answer by hand as an array of one object with one property, then sends it
            // through the AMF3 encoder and decoder, so storeItems() gets a value that has passed
            // through real bytes.
            amf::Value item = amf::Value::object();
            item.set(name, amf::Value::string(sample));
            amf::Value answer = amf::Value::array();
            answer.append(std::move(item));
            const auto decoded = amf::decodeAmf3(amf::encodeAmf3(answer));
            QVERIFY(decoded.ok());
            items = model::RemotingAnswer::storeItems(decoded.value());
        } else {
            StoreItem item;
            item.*member = Text::owned(sample);
            const std::string written = model::proxy::StoreItemsJson::write({item});
            // The written text is checked by itself: a key misspelt the same way in the writer and
            // the reader would survive the round trip unnoticed.
            QVERIFY2(QByteArray::fromStdString(written).contains("\"" + QByteArray(name) + "\":\"" + QByteArray::fromStdString(sample) + "\""),
                     written.c_str());
            QString error;
            const StoreItemListPtr read = model::proxy::StoreItemsJson::read(written, &error);
            QVERIFY2(read, qPrintable(error));
            items = *read;
        }
        // Must hold before front() is used, which is undefined on an empty list.
        QCOMPARE(items.size(), std::size_t(1));
        const QString wrong = storeItemMismatch(items.front(), std::size_t(at));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_GUILESS_MAIN(TestRecordFields)
#include "tst_recordfields.moc"
