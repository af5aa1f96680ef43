/*
 * Turns argument names and values into a form body or an encoded URL. Names and values are paired
 * by position, and a name without a value is sent with an empty one. The path substitution keeps a
 * mask of the same length as the URL, which lets its final check tell the template's own text from
 * text that came from values.
 */
#include "services/tarvelo/RequestEncoding.h"

#include <QUrl>

namespace services::tarvelo::RequestEncoding {

QByteArray formEncode(const QStringList &names, const QStringList &values)
{
    QByteArray out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i)
            out += '&';
        out += QUrl::toPercentEncoding(names[i]);
        out += '=';
        out += QUrl::toPercentEncoding(i < values.size() ? values[i] : QString());
    }
    return out;
}

std::optional<QByteArray> substitutePath(const QString &urlTemplate, const QStringList &names, const QStringList &values)
{
    // The template itself is ours and plain ASCII; only the values need encoding.
    QByteArray url = urlTemplate.toUtf8();
    // Marks where substituted bytes went, to tell which segments they make up.
    QByteArray fromValue(url.size(), '\0');
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray placeholder = '{' + names[i].toUtf8() + '}';
        // Braces are encoded too, so a value holding {id} is not taken for a later placeholder.
        const QByteArray encoded = QUrl::toPercentEncoding(i < values.size() ? values[i] : QString());
        for (qsizetype at = url.indexOf(placeholder); at >= 0; at = url.indexOf(placeholder, at + encoded.size())) {
            url.replace(at, placeholder.size(), encoded);
            fromValue.replace(at, placeholder.size(), QByteArray(encoded.size(), '\1'));
        }
    }
    // Segments of the path only: after "scheme://host".
    const qsizetype authority = url.indexOf("://");
    const qsizetype pathStart = authority < 0 ? 0 : url.indexOf('/', authority + 3);
    if (pathStart < 0)
        return url;
    qsizetype segmentStart = pathStart + 1;
    // Runs one step past the last byte, so that a final segment without a closing slash is checked
    // as well.
    for (qsizetype i = segmentStart; i <= url.size(); ++i) {
        if (i < url.size() && url[i] != '/' && url[i] != '?' && url[i] != '#')
            continue;
        const QByteArray segment = url.mid(segmentStart, i - segmentStart);
        // One byte from a value is enough: for {id}{comment}, two values of "." together make
        // "..", which is refused.
        const bool touched = fromValue.mid(segmentStart, i - segmentStart).contains('\1');
        if (touched && (segment == "." || segment == ".."))
            return std::nullopt;
        if (i < url.size() && url[i] != '/')
            break;
        segmentStart = i + 1;
    }
    return url;
}

} // namespace services::tarvelo::RequestEncoding
