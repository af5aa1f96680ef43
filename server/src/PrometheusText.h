#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelo::server {

// Writes the Prometheus text exposition format (version 0.0.4): a family's HELP and TYPE
// lines, then its samples, one a line, label values escaped.
class PrometheusText
{
public:
    static constexpr std::string_view kContentType = "text/plain; version=0.0.4; charset=utf-8";
    using Labels = std::initializer_list<std::pair<std::string_view, std::string_view>>;

    // type: counter, gauge or histogram.
    void family(std::string_view name, std::string_view type, std::string_view help);
    void sample(std::string_view name, Labels labels, std::uint64_t value);
    void sample(std::string_view name, Labels labels, double value);
    // A histogram's lines from per-bucket (not yet cumulative) counts: the _bucket lines
    // cumulative and ending in le="+Inf", then _sum and _count. `labels` go on every line.
    void histogram(std::string_view name, Labels labels, const double *bounds, const std::uint64_t *counts,
                   std::size_t buckets, std::uint64_t overflow, double sum);

    [[nodiscard]] std::string take() { return std::move(m_text); }

private:
    void start(std::string_view name, Labels labels, std::string_view extraName = {}, std::string_view extraValue = {});
    std::string m_text;
};

} // namespace tarvelo::server
