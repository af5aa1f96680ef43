#pragma once

#include "model/proxy/CountriesProxy.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <vector>

// Small country trees for the screen tests. Their main() makes a TestHome first, so the
// offline store and the diagnostic log never touch the user's data.
namespace uifixture {

using namespace valueObjects;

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
