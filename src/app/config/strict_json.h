#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

struct StrictJsonMember;

// A JSON value that remembers how a number was written. QJsonDocument stores 1 and 1.0 alike,
// but the configuration document tells integers (no fraction, no exponent) from reals.
struct StrictJsonValue {
    enum class Kind { Null, Bool, Integer, Real, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    qint64 integer = 0;
    bool integerOverflow = false;  // an integer literal beyond 64 bits
    double real = 0.0;
    QString string;
    std::vector<StrictJsonValue> array;
    // In document order. A named member type, not std::pair: the pair's traits would need this
    // type complete while it is being defined, which clang's libstdc++ check refuses.
    std::vector<StrictJsonMember> members;

    // The member named key (the last one when repeated), or nullptr.
    const StrictJsonValue *member(const QString &key) const;
    // Its text form: strings as they are, numbers in decimal, the rest as compact JSON.
    QString textForm() const;
    QString toCompactJson() const;

    static const char *kindName(Kind kind);
};

struct StrictJsonMember {
    QString name;
    StrictJsonValue value;
};

class StrictJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses RFC 8259 JSON text; throws StrictJsonError with the offset of the first fault.
StrictJsonValue parseStrictJson(const QString &text);
