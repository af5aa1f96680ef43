#include "CountryTreeJson.h"

#include "JsonText.h"
#include "SqliteDatabase.h"

namespace tarvelo::server {

namespace {

void appendNumberText(std::string &out, std::int64_t number)
{
    out.push_back('"');
    out.append(std::to_string(number));
    out.push_back('"');
}

} // namespace

std::string CountryTreeJson::build(SqliteDatabase &db)
{
    // One snapshot for all three levels, so a site created meanwhile cannot show up
    // without its country or a comment without its site.
    SqliteReadSnapshot snapshot(db);
    auto countries = db.prepare("SELECT id, name, map_url FROM countries ORDER BY id");
    auto sites = db.prepare(
        "SELECT id, site, location, description, map_url, date, observations"
        " FROM sites WHERE country_id = ?1 ORDER BY id");
    auto comments = db.prepare(
        "SELECT id, author, comment, date FROM comments WHERE site_id = ?1 ORDER BY id DESC");

    std::string out;
    out.push_back('[');
    bool firstCountry = true;
    while (countries.step()) {
        const std::int64_t countryIndex = countries.integer(0);
        if (!firstCountry)
            out.push_back(',');
        firstCountry = false;
        out.append(R"({"site":null,"comments":null,"sessionStatus":"VALID","sites":[)");

        sites.reset();
        sites.bind(1, countryIndex);
        bool firstSite = true;
        while (sites.step()) {
            const std::int64_t siteIndex = sites.integer(0);
            if (!firstSite)
                out.push_back(',');
            firstSite = false;
            out.append(R"({"sessionStatus":"VALID",)");
            JsonText::appendKey(out, "site");
            JsonText::appendOptional(out, sites.optionalText(1));
            out.append(R"(,"index":)");
            appendNumberText(out, siteIndex);
            out.append(R"(,"location":)");
            JsonText::appendOptional(out, sites.optionalText(2));
            out.append(R"(,"description":)");
            JsonText::appendOptional(out, sites.optionalText(3));
            out.append(R"(,"mapURL":)");
            JsonText::appendOptional(out, sites.optionalText(4));
            out.append(R"(,"_explicitType":"valueObjects.Sites","date":)");
            JsonText::appendOptional(out, sites.optionalText(5));
            out.append(R"(,"comments":[)");

            comments.reset();
            comments.bind(1, siteIndex);
            bool firstComment = true;
            while (comments.step()) {
                if (!firstComment)
                    out.push_back(',');
                firstComment = false;
                out.append(R"({"sessionStatus":"VALID","site":)");
                appendNumberText(out, siteIndex);
                out.append(R"(,"author":)");
                JsonText::appendOptional(out, comments.optionalText(1));
                out.append(R"(,"index":)");
                appendNumberText(out, comments.integer(0));
                out.append(R"(,"_explicitType":"valueObjects.Comments","comment":)");
                JsonText::appendOptional(out, comments.optionalText(2));
                out.append(R"(,"date":)");
                JsonText::appendOptional(out, comments.optionalText(3));
                out.push_back('}');
            }
            out.append(R"(],"country":)");
            appendNumberText(out, countryIndex);
            out.append(R"(,"observations":)");
            JsonText::appendOptional(out, sites.optionalText(6));
            out.push_back('}');
        }
        out.append(R"(],"index":)");
        appendNumberText(out, countryIndex);
        out.append(R"(,"mapURL":)");
        JsonText::appendOptional(out, countries.optionalText(2));
        out.append(R"(,"_explicitType":"valueObjects.Countries","country":)");
        JsonText::appendOptional(out, countries.optionalText(1));
        out.push_back('}');
    }
    out.push_back(']');
    return out;
}

} // namespace tarvelo::server
