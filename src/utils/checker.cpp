#include "utils/checker.h"

#include <QRegularExpression>

namespace {

// Whole-text match. PCRE's `$` also matches before a final "\n", so the match must end at the end.
bool matchesWhole(const QRegularExpression &re, const QString &text) {
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedEnd() == text.size();
}

}  // namespace

bool Checker::isPhone(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("^(13[0-9]|14[01456879]|15[0-35-9]|16[2567]|17[0-8]|18[0-9]|19[0-35-9])\\d{8}$"));
    return matchesWhole(re, text);
}

bool Checker::isPwd(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^(?=.*[a-zA-Z])(?=.*\\d)[a-zA-Z\\d!@#$%^&*.]+$"));
    return matchesWhole(re, text);
}
