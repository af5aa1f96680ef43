/*
 * Builds a metrics page by appending to one string, m_text, until take() moves it out. A family's
 * header lines belong before its samples; that order is the caller's to keep, as nothing here
 * checks it. Sample lines go through start(), which writes the name, labels and a space and leaves
 * the value and line break to its caller.
 */
#include "PrometheusText.h"

#include <cmath>
#include <cstdio>

namespace tarvelo::server {

namespace {

// A raw line break would end the line early. Quotes need a backslash only in label values, which
// are themselves quoted, so HELP text passes false.
void appendEscaped(std::string &out, std::string_view value, bool quotes)
{
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' && quotes)
            out += "\\\"";
        else
            out += c;
    }
}

std::string number(double value)
{
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    if (std::isnan(value))
        return "NaN";
    char text[32];
    // Nine significant digits print 0.1 as 0.1, without the tail of its binary rounding.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

void PrometheusText::family(std::string_view name, std::string_view type, std::string_view help)
{
    m_text += "# HELP ";
    m_text += name;
    m_text += ' ';
    appendEscaped(m_text, help, false);
    m_text += "\n# TYPE ";
    m_text += name;
    m_text += ' ';
    m_text += type;
    m_text += '\n';
}

void PrometheusText::start(std::string_view name, Labels labels, std::string_view extraName, std::string_view extraValue)
{
    m_text += name;
    bool first = true;
    const auto label = [&](std::string_view key, std::string_view value) {
        m_text += first ? '{' : ',';
        first = false;
        m_text += key;
        m_text += "=\"";
        appendEscaped(m_text, value, true);
        m_text += '"';
    };
    for (const auto &[key, value] : labels)
        label(key, value);
    if (!extraName.empty())
        label(extraName, extraValue);
    // Without labels no brace was opened, so none is closed.
    if (!first)
        m_text += '}';
    m_text += ' ';
}

void PrometheusText::sample(std::string_view name, Labels labels, std::uint64_t value)
{
    start(name, labels);
    m_text += std::to_string(value);
    m_text += '\n';
}

void PrometheusText::sample(std::string_view name, Labels labels, double value)
{
    start(name, labels);
    m_text += number(value);
    m_text += '\n';
}

void PrometheusText::histogram(std::string_view name, Labels labels, const double *bounds, const std::uint64_t *counts,
                               std::size_t buckets, std::uint64_t overflow, double sum)
{
    const std::string bucket = std::string(name) + "_bucket";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < buckets; ++i) {
        cumulative += counts[i];
        start(bucket, labels, "le", number(bounds[i]));
        m_text += std::to_string(cumulative);
        m_text += '\n';
    }
    cumulative += overflow;
    start(bucket, labels, "le", "+Inf");
    m_text += std::to_string(cumulative);
    m_text += '\n';
    sample(std::string(name) + "_sum", labels, sum);
    sample(std::string(name) + "_count", labels, cumulative);
}

} // namespace tarvelo::server
