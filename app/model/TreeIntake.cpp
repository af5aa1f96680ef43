#include "model/TreeIntake.h"

#include "model/SiteFacts.h"
#include "services/tarvelo/GzipStream.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include "localstore/LocalSharedStore.h"
#include "localstore/TreeSplitter.h"

#include "text/NameOrder.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>

namespace model {

using services::tarvelo::JsonFilter;

namespace {

// Pieces written in one transaction: large enough to write fast, small enough that memory
// stays flat and a read on the UI thread never waits long for the file.
constexpr std::size_t BatchBytes = 4u << 20;

std::string text(const valueObjects::Text &t) { return std::string(t.utf8()); }

std::string wrapped(std::string_view json)
{
    std::string out;
    out.reserve(json.size() + 2);
    out.push_back('[');
    out.append(json);
    out.push_back(']');
    return out;
}

// The site JSON a piece stands for.
std::string joined(const platform::SitePiece &piece)
{
    if (piece.commentsAt == std::string::npos)
        return piece.head;
    std::string out;
    out.reserve(piece.head.size() + piece.comments.size());
    out.append(piece.head, 0, piece.commentsAt);
    out.append(piece.comments);
    out.append(piece.head, piece.commentsAt);
    return out;
}

// Decodes one site object; nothing when it is not exactly one valid site.
std::optional<valueObjects::SitesPtr> decodeSite(std::string_view json, QString &error)
{
    auto decoded = JsonFilter::decodeList<valueObjects::Sites>(std::string_view(wrapped(json)));
    if (!decoded.ok()) {
        error = decoded.error;
        return std::nullopt;
    }
    if (!decoded.value || decoded.value->size() != 1 || !decoded.value->at(0)) {
        error = QStringLiteral("a site is not one object");
        return std::nullopt;
    }
    return decoded.value->at(0);
}

std::optional<valueObjects::CountriesPtr> decodeCountry(std::string_view json, QString &error)
{
    auto decoded = JsonFilter::decodeList<valueObjects::Countries>(std::string_view(wrapped(json)));
    if (!decoded.ok()) {
        error = decoded.error;
        return std::nullopt;
    }
    if (!decoded.value || decoded.value->size() != 1 || !decoded.value->at(0)) {
        error = QStringLiteral("a country is not one object");
        return std::nullopt;
    }
    return decoded.value->at(0);
}

// A site piece made from the site's JSON, with its facts; counts it into `counts`.
std::optional<platform::SitePiece> makePiece(std::string_view json, QString &error, SiteFacts &facts)
{
    std::optional<platform::SiteSplit> split = platform::splitSite(json);
    if (!split) {
        error = QStringLiteral("a site's comments cannot be told apart");
        return std::nullopt;
    }
    const std::optional<valueObjects::SitesPtr> site = decodeSite(json, error);
    if (!site)
        return std::nullopt;
    facts = SiteFacts::of(**site);
    platform::SitePiece piece;
    piece.countryIndex = text((*site)->country());
    piece.siteIndex = text((*site)->index());
    piece.head = std::move(split->head);
    piece.commentsAt = split->commentsAt;
    piece.comments = std::move(split->comments);
    piece.findings = facts.encode();
    return piece;
}

struct CountryHead
{
    std::string head;
    std::size_t sitesAt = std::string::npos;
};

// A country object without sites of its own cut as the splitter cuts a tree's countries.
std::optional<CountryHead> splitCountry(std::string_view json)
{
    struct One : platform::TreeSplitter::Handler {
        std::optional<CountryHead> found;
        bool site(std::string_view) override { return false; }
        bool country(std::string head, std::size_t sitesAt) override
        {
            if (found)
                return false;
            found = CountryHead{std::move(head), sitesAt};
            return true;
        }
    } one;
    platform::TreeSplitter splitter(one);
    if (!splitter.feed(wrapped(json)) || !splitter.finish())
        return std::nullopt;
    return one.found;
}

// A country's or site's place in the server's order: by name (accents and case aside, then
// the exact bytes), then by number. A new one goes before the first held one placed after it.
struct Place
{
    std::string name;
    std::int64_t index = 0;

    [[nodiscard]] bool before(const Place &other) const
    {
        if (const int byName = tarvelo::text::nameOrderCompare(name, other.name); byName != 0)
            return byName < 0;
        return index < other.index;
    }
};

std::int64_t number(std::string_view digits)
{
    std::int64_t n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n;
}

// The place of a site object's JSON ("site" absent or null sorts as the empty name).
std::optional<Place> sitePlace(simdjson::dom::parser &parser, std::string_view json, std::string_view siteIndex)
{
    simdjson::dom::element site;
    if (parser.parse(json.data(), json.size()).get(site) != simdjson::SUCCESS)
        return std::nullopt;
    std::string_view name;
    const auto field = site["site"];
    if (!field.error() && !field.is_null() && field.get_string().get(name) != simdjson::SUCCESS)
        return std::nullopt;
    return Place{std::string(name), number(siteIndex)};
}

// Where a new record goes among held ones: before the first placed after it.
std::size_t insertionPoint(const std::vector<Place> &held, const Place &place)
{
    std::size_t at = 0;
    while (at < held.size() && !place.before(held[at]))
        ++at;
    return at;
}

void count(TreeIntakeResult &result, const SiteFacts &facts)
{
    ++result.counts.sites;
    result.counts.comments += facts.comments;
    result.findings.append(facts.findings);
}

// The findings and counts of a whole tree from the facts stored beside its pieces.
bool tallyStored(platform::LocalSharedStore &store, TreeIntakeResult &result)
{
    result.findings.clear();
    result.counts = {};
    result.counts.countries = result.index.countries.size();
    const std::optional<std::vector<std::string>> stored = store.readFindings(result.pieces());
    if (!stored) {
        result.error = QStringLiteral("the stored tree's pieces cannot be read");
        return false;
    }
    for (const std::string &bytes : *stored) {
        const std::optional<SiteFacts> facts = SiteFacts::decode(bytes);
        if (!facts) {
            result.error = QStringLiteral("a stored site's facts cannot be read");
            return false;
        }
        count(result, *facts);
    }
    return true;
}

} // namespace


// A whole tree as it streams through the splitter: each site becomes a piece, each country
// an entry of the index with the pieces of its sites.
class TreeIntake::Whole : public platform::TreeSplitter::Handler
{
public:
    explicit Whole(std::shared_ptr<platform::LocalSharedStore> store) : m_store(std::move(store)), m_splitter(*this) {}

    bool site(std::string_view json) override
    {
        SiteFacts facts;
        std::optional<platform::SitePiece> piece = makePiece(json, m_result.error, facts);
        if (!piece)
            return false;
        count(m_result, facts);
        m_batchBytes += piece->head.size() + piece->comments.size();
        m_batch.push_back(std::move(*piece));
        return m_batchBytes < BatchBytes || writeBatch();
    }

    bool country(std::string head, std::size_t sitesAt) override
    {
        if (!decodeCountry(head, m_result.error) || !writeBatch())
            return false;
        ++m_result.counts.countries;
        m_result.index.countries.push_back({std::move(head), sitesAt, std::move(m_sitesOfCountry)});
        m_sitesOfCountry.clear();
        return true;
    }

    bool feed(std::string_view bytes)
    {
        if (m_splitter.feed(bytes))
            return true;
        refuse();
        return false;
    }

    TreeIntakeResult finish()
    {
        if (m_result.ok() && !m_splitter.finish())
            refuse();
        m_result.kind = TreeIntakeResult::Kind::Whole;
        return std::move(m_result);
    }

private:
    void refuse()
    {
        if (m_result.error.isEmpty())
            m_result.error = QString::fromStdString(m_splitter.error());
        if (m_result.error.isEmpty())
            m_result.error = QStringLiteral("the country tree is not valid JSON");
    }

    bool writeBatch()
    {
        if (m_batch.empty())
            return true;
        const std::optional<std::vector<std::int64_t>> ids = m_store->addSitePieces(m_batch);
        if (!ids || ids->size() != m_batch.size()) {
            m_result.error = QStringLiteral("the offline store could not take the tree's pieces");
            return false;
        }
        m_sitesOfCountry.insert(m_sitesOfCountry.end(), ids->begin(), ids->end());
        m_batch.clear();
        m_batchBytes = 0;
        return true;
    }

    std::shared_ptr<platform::LocalSharedStore> m_store;
    platform::TreeSplitter m_splitter;
    TreeIntakeResult m_result;
    std::vector<platform::SitePiece> m_batch;
    std::size_t m_batchBytes = 0;
    std::vector<std::int64_t> m_sitesOfCountry;
};

TreeIntake::TreeIntake(std::shared_ptr<platform::LocalSharedStore> store, platform::TreeIndex held, QByteArray heldTag,
                       bool gzipEncoded, qint64 maxPlainBytes)
    : m_store(std::move(store)), m_held(std::move(held)), m_heldTag(std::move(heldTag)), m_maxPlainBytes(maxPlainBytes)
{
    if (gzipEncoded)
        m_gzip = std::make_unique<services::tarvelo::GzipStream>([this](std::string_view bytes) { return plain(bytes); });
}

TreeIntake::~TreeIntake() = default;

bool TreeIntake::fail(QString error)
{
    if (m_error.isEmpty())
        m_error = std::move(error);
    return false;
}

bool TreeIntake::feed(std::string_view bytes)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_gzip)
        return plain(bytes);
    if (m_gzip->feed(bytes))
        return true;
    m_tooLarge = m_tooLarge || m_gzip->overinflated();
    return fail(m_gzip->error());
}

bool TreeIntake::plain(std::string_view bytes)
{
    if (!m_error.isEmpty())
        return false;
    m_plainBytes += qint64(bytes.size());
    if (m_maxPlainBytes >= 0 && m_plainBytes > m_maxPlainBytes) {
        m_tooLarge = true;
        return fail(QStringLiteral("the answer is larger than %1 bytes").arg(m_maxPlainBytes));
    }
    if (m_shape == Shape::Unknown) {
        // The first byte that is not white space tells a whole tree from a changes answer.
        const std::size_t first = bytes.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos)
            return true;
        if (bytes[first] == '[') {
            m_shape = Shape::Whole;
            m_whole = std::make_unique<Whole>(m_store);
        } else if (bytes[first] == '{' && !m_heldTag.isEmpty()) {
            m_shape = Shape::Changes;
        } else {
            return fail(QStringLiteral("the answer holds no country tree"));
        }
    }
    if (m_shape == Shape::Whole)
        return m_whole->feed(bytes) || fail(QStringLiteral("refused"));
    if (m_changes.size() + bytes.size() > MaxChangesBytes)
        return fail(QStringLiteral("the changes answer is larger than %1 bytes").arg(MaxChangesBytes));
    m_changes.append(bytes);
    return true;
}

TreeIntakeResult TreeIntake::finish()
{
    if (m_error.isEmpty() && m_gzip && !m_gzip->finish()) {
        m_tooLarge = m_tooLarge || m_gzip->overinflated();
        fail(m_gzip->error());
    }
    TreeIntakeResult result;
    if (m_tooLarge) {
        result.error = m_error;
        result.tooLarge = true;
        return result;
    }
    if (m_whole) {
        // The whole tree's own message says best what was wrong with it.
        result = m_whole->finish();
        if (result.ok() && !m_error.isEmpty())
            result.error = m_error;
        return result;
    }
    if (!m_error.isEmpty()) {
        result.error = m_error;
        return result;
    }
    if (m_shape == Shape::Unknown) {
        result.error = QStringLiteral("the answer is empty");
        return result;
    }
    return applyChanges();
}

TreeIntakeResult TreeIntake::applyChanges()
{
    TreeIntakeResult result;
    result.kind = TreeIntakeResult::Kind::Changes;
    result.index = m_held;
    auto refuse = [&result](QString why) {
        result.error = QStringLiteral("the changes answer cannot be applied: %1").arg(why);
        return result;
    };

    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(m_changes).get(root) != simdjson::SUCCESS)
        return refuse(QStringLiteral("it is not valid JSON"));
    simdjson::dom::object object;
    std::string_view since;
    simdjson::dom::array countries;
    simdjson::dom::array sites;
    if (root.get_object().get(object) != simdjson::SUCCESS || object["changesSince"].get_string().get(since)
        || object["countries"].get_array().get(countries) || object["sites"].get_array().get(sites))
        return refuse(QStringLiteral("it lacks changesSince, countries or sites"));
    if (since != std::string_view(m_heldTag.constData(), std::size_t(m_heldTag.size())))
        return refuse(QStringLiteral("it answers another tree than the one held"));

    // The held countries by number, and their places in order.
    std::map<std::string, std::size_t> countryAt;
    std::vector<Place> countryPlaces;
    for (std::size_t i = 0; i < result.index.countries.size(); ++i) {
        QString error;
        const auto country = decodeCountry(result.index.countries[i].head, error);
        if (!country)
            return refuse(QStringLiteral("a held country cannot be read"));
        countryAt.emplace(text((*country)->index()), i);
        countryPlaces.push_back({text((*country)->country()), number((*country)->index().utf8())});
    }
    for (simdjson::dom::element element : countries) {
        if (!element.is_object())
            return refuse(QStringLiteral("a country is not an object"));
        const std::string json = simdjson::minify(element);
        const std::optional<CountryHead> cut = splitCountry(json);
        QString error;
        const auto country = cut ? decodeCountry(cut->head, error) : std::nullopt;
        if (!country)
            return refuse(QStringLiteral("a new country cannot be read, or comes with sites of its own"));
        const std::string countryNumber = text((*country)->index());
        if (countryAt.count(countryNumber))
            continue;
        const Place place{text((*country)->country()), number(countryNumber)};
        const std::size_t at = insertionPoint(countryPlaces, place);
        for (auto &held : countryAt) {
            if (held.second >= at)
                ++held.second;
        }
        countryAt.emplace(countryNumber, at);
        countryPlaces.insert(countryPlaces.begin() + std::ptrdiff_t(at), place);
        result.index.countries.insert(result.index.countries.begin() + std::ptrdiff_t(at), {cut->head, cut->sitesAt, {}});
    }

    // The sites of a country, read once the first change names the country: numbers beside
    // the country's list of pieces, and their places once a new site needs them (their heads
    // are read for their names then). A site written by this answer stands in that list as
    // -(k + 1), k being its place in `pieces`, until the store gives it its id.
    struct HeldSites {
        std::vector<std::string> numbers;
        std::vector<platform::SitePiece> heads;
        std::vector<Place> places;
    };
    std::map<std::size_t, HeldSites> siteAt;
    simdjson::dom::parser headParser;
    std::set<std::pair<std::size_t, std::string>> named;
    std::vector<platform::SitePiece> pieces;
    for (simdjson::dom::element element : sites) {
        if (!element.is_object())
            return refuse(QStringLiteral("a site is not an object"));
        const std::string json = simdjson::minify(element);
        SiteFacts facts;
        QString error;
        std::optional<platform::SitePiece> piece = makePiece(json, error, facts);
        if (!piece)
            return refuse(error);
        const auto country = countryAt.find(piece->countryIndex);
        if (country == countryAt.end())
            return refuse(QStringLiteral("a site names a country that is not held"));
        auto held = siteAt.find(country->second);
        if (held == siteAt.end()) {
            const std::vector<std::int64_t> &ids = result.index.countries[country->second].sites;
            const std::optional<std::vector<platform::SitePiece>> heads = m_store->readSiteHeads(ids);
            if (!heads || heads->size() != ids.size())
                return refuse(QStringLiteral("the held sites cannot be read"));
            HeldSites sitesOfCountry;
            for (const platform::SitePiece &head : *heads)
                sitesOfCountry.numbers.push_back(head.siteIndex);
            sitesOfCountry.heads = std::move(*heads);
            held = siteAt.emplace(country->second, std::move(sitesOfCountry)).first;
        }
        if (!named.insert({country->second, piece->siteIndex}).second)
            return refuse(QStringLiteral("a site is named twice"));
        std::vector<std::int64_t> &ofCountry = result.index.countries[country->second].sites;
        const std::int64_t standIn = -std::int64_t(pieces.size() + 1);
        const auto site = std::find(held->second.numbers.begin(), held->second.numbers.end(), piece->siteIndex);
        if (site == held->second.numbers.end()) {
            // A new site goes where its name puts it; its id is known once it is written.
            if (held->second.places.size() != held->second.numbers.size()) {
                for (const platform::SitePiece &head : held->second.heads) {
                    const std::optional<Place> heldPlace = sitePlace(headParser, head.head, head.siteIndex);
                    if (!heldPlace)
                        return refuse(QStringLiteral("a held site cannot be read"));
                    held->second.places.push_back(*heldPlace);
                }
                held->second.heads.clear();
            }
            const std::optional<Place> place = sitePlace(headParser, json, piece->siteIndex);
            if (!place)
                return refuse(QStringLiteral("a new site's name cannot be read"));
            const std::size_t at = insertionPoint(held->second.places, *place);
            held->second.numbers.insert(held->second.numbers.begin() + std::ptrdiff_t(at), piece->siteIndex);
            held->second.places.insert(held->second.places.begin() + std::ptrdiff_t(at), *place);
            ofCountry.insert(ofCountry.begin() + std::ptrdiff_t(at), standIn);
            pieces.push_back(std::move(*piece));
            continue;
        }
        const std::size_t position = std::size_t(site - held->second.numbers.begin());
        const std::int64_t heldId = ofCountry.at(position);
        if (heldId < 0)
            return refuse(QStringLiteral("a site is named twice"));
        // A held site: the new fields, and the new comments before the held ones.
        const std::optional<std::string> comments = m_store->readSiteComments(heldId);
        if (!comments)
            return refuse(QStringLiteral("a held site's comments cannot be read"));
        if (piece->commentsAt == std::string::npos && !comments->empty())
            return refuse(QStringLiteral("a changed site has no comments list"));
        if (!piece->comments.empty() && !comments->empty())
            piece->comments.push_back(',');
        piece->comments.append(*comments);
        const std::optional<valueObjects::SitesPtr> merged = decodeSite(joined(*piece), error);
        if (!merged)
            return refuse(error);
        piece->findings = SiteFacts::of(**merged).encode();
        ofCountry.at(position) = standIn;
        pieces.push_back(std::move(*piece));
    }

    if (!pieces.empty()) {
        const std::optional<std::vector<std::int64_t>> ids = m_store->addSitePieces(pieces);
        if (!ids || ids->size() != pieces.size())
            return refuse(QStringLiteral("the offline store could not take the pieces"));
        for (const auto &touched : siteAt) {
            for (std::int64_t &id : result.index.countries[touched.first].sites) {
                if (id < 0)
                    id = (*ids)[std::size_t(-id - 1)];
            }
        }
    }
    if (!tallyStored(*m_store, result))
        return result;
    return result;
}

TreeIntakeResult TreeIntake::unchanged(platform::LocalSharedStore &store, platform::TreeIndex held)
{
    TreeIntakeResult result;
    result.kind = TreeIntakeResult::Kind::Unchanged;
    result.index = std::move(held);
    tallyStored(store, result);
    return result;
}

TreeIntakeResult TreeIntake::whole(std::shared_ptr<platform::LocalSharedStore> store, std::string_view json)
{
    TreeIntake intake(std::move(store), {}, {}, false);
    intake.feed(json);
    return intake.finish();
}

} // namespace model
