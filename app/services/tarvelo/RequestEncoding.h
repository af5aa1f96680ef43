#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace services::tarvelo {

// Builds the parts of a data service request from an operation's argument names and values.
namespace RequestEncoding {

// "name=value&..." in application/x-www-form-urlencoded form; every byte outside the
// unreserved set is percent-encoded, so '+', '&' and '=' in a value stay data.
[[nodiscard]] QByteArray formEncode(const QStringList &names, const QStringList &values);

// Replaces each "{name}" of `urlTemplate` by its value, percent-encoded as part of one path
// segment: a '/' in a value is sent as %2F and cannot add a segment. A segment that would
// become "." or ".." (which servers resolve as a step up) is refused: nullopt.
[[nodiscard]] std::optional<QByteArray> substitutePath(const QString &urlTemplate, const QStringList &names,
                                                       const QStringList &values);

} // namespace RequestEncoding

} // namespace services::tarvelo
