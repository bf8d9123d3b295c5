/*
 * Turns each analytics call into one JSON object and hands it to the command line's output. The
 * methods supply only a kind and their own fields; a shared helper adds the common keys.
 */
#include "cli/cli_analytics_sink.h"

#include <QJsonObject>

#include "cli/cli_output.h"

namespace {

// The fields come by value so the common keys can be added to them. A sign-in of user 7 becomes
// event "analytics", kind "signIn", userId "7".
void analytics(const QString &kind, QJsonObject fields) {
    fields.insert(QStringLiteral("event"), QStringLiteral("analytics"));
    fields.insert(QStringLiteral("kind"), kind);
    CliOutput::instance().event(fields);
}

}  // namespace

void CliAnalyticsSink::event(const QString &eventId, const QVariantMap &attributes) {
    // Attributes stay in an object of their own, so one named "kind" cannot clash with the common
    // key.
    analytics(QStringLiteral("event"), {{QStringLiteral("id"), eventId},
                                        {QStringLiteral("attributes"), QJsonObject::fromVariantMap(attributes)}});
}
void CliAnalyticsSink::reportError(const QString &text) {
    analytics(QStringLiteral("error"), {{QStringLiteral("text"), text}});
}
void CliAnalyticsSink::signIn(const QString &userId) {
    analytics(QStringLiteral("signIn"), {{QStringLiteral("userId"), userId}});
}
void CliAnalyticsSink::signOff() {
    analytics(QStringLiteral("signOff"), {});
}
void CliAnalyticsSink::pageStart(const QString &page) {
    analytics(QStringLiteral("pageStart"), {{QStringLiteral("page"), page}});
}
void CliAnalyticsSink::pageEnd(const QString &page) {
    analytics(QStringLiteral("pageEnd"), {{QStringLiteral("page"), page}});
}
