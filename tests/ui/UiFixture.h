#pragma once

#include "model/proxy/CountriesProxy.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <vector>

// Small country trees for the screen tests, and a temporary home for the offline store and the
// diagnostic log so tests never touch the user's data.
namespace uifixture {

using namespace valueObjects;

// Points HOME and the offline store's folder at a temporary directory for the life of the
// test process; made in main() before the application object.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        qputenv("HOME", m_dir.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_DOCUMENTS_DIR");
        qputenv("TARVELO_DATA_DIR", (m_dir.path() + QStringLiteral("/data")).toUtf8());
    }
    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

inline CommentsPtr comment(Text author, Text date, Text text)
{
    auto c = std::make_shared<Comments>();
    c->setAuthor(std::move(author));
    c->setDate(std::move(date));
    c->setComment(std::move(text));
    return c;
}

inline SitesPtr site(Text name, Text location, Text description = Text(), std::vector<CommentsPtr> comments = {})
{
    auto s = std::make_shared<Sites>();
    s->setSite(std::move(name));
    s->setLocation(std::move(location));
    s->setDescription(std::move(description));
    s->setComments(std::move(comments));
    return s;
}

inline CountriesPtr country(Text name, Text mapURL, std::vector<SitesPtr> sites)
{
    auto c = std::make_shared<Countries>();
    c->setCountry(std::move(name));
    c->setMapURL(std::move(mapURL));
    c->setSites(std::move(sites));
    return c;
}

inline CountryTree tree(std::vector<CountriesPtr> countries)
{
    return CountriesList::create(std::move(countries));
}

// Two countries: Spain with two sites (the first with two comments, the second with an absent
// location and no comments), Kenya with one site whose location is the empty text.
inline CountryTree sample()
{
    return tree({
        country("Spain", "spain.png",
                {site("Do\u00f1ana", "Huelva", "Marshes of the Guadalquivir",
                      {comment("Ana", "1 May", "Spoonbills at the lagoon"), comment(Text(), "2 May", Text())}),
                 site("Monfrag\u00fce", Text(), "Cliffs")}),
        country("Kenya", "kenya.png", {site("Lake Nakuru", "", Text())}),
    });
}

inline void store(CountryTree t)
{
    model::proxy::CountriesProxy::setCountries(std::move(t));
}

} // namespace uifixture
