#include "word/log_rules.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QString>

namespace {

const QString kQuiet = QStringLiteral("*.debug=false\n*.info=false\n");
const QString kVerbose = QStringLiteral("xingyu.*.debug=true\nxingyu.*.info=true\n");

QString userRulesFile() {
    const QString path =
        QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("QtProject/qtlogging.ini"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readAll());
}

QString logRules(bool verbose, const QString &userRules) {
    // Qt applies the user's qtlogging.ini before the rules set here, and QT_LOGGING_CONF and
    // QT_LOGGING_RULES after them; the file's rules are repeated after the default so they win too.
    QString rules = kQuiet;
    if (!userRules.isEmpty()) rules += userRules + QLatin1Char('\n');
    if (verbose) rules += QStringLiteral("[Rules]\n") + kVerbose;
    return rules;
}

}  // namespace

void installLogRules(bool verbose) {
    QLoggingCategory::setFilterRules(logRules(verbose, userRulesFile()));
}
