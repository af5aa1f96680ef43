#pragma once

#include <QString>
#include <QStringList>

namespace services::tarvelo {

// What the answer of an operation becomes.
enum class ResultType {
    Untyped,           // the decoded value itself (QVariant)
    Sites,             // an ordered list of Sites records
    SetSightingReturn, // an ordered list of SetSightingReturn records
    Countries,         // an ordered list of Countries records: the country tree
};

// How an answer body is decoded.
enum class FilterKind { None, Json, Xml };

enum class HttpMethod { Get, Post };

inline constexpr const char *FormContentType = "application/x-www-form-urlencoded";

// One named operation of the data service: where it goes, what it sends, how its answer is read.
struct Operation {
    QString name;
    QString url;              // full URL; for setSight with {sites}, {id}, {comment} placeholders
    HttpMethod method = HttpMethod::Get;
    QStringList argumentNames; // in call order
    QString contentType;      // declared request content type; empty when none is declared
    FilterKind filter = FilterKind::None;
    ResultType resultType = ResultType::Untyped;
    QStringList urlParameters; // argument names substituted into the URL path
};

} // namespace services::tarvelo
