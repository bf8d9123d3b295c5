// xingyu-devstack: every external service of the app, doubled on 127.0.0.1 for demos and tests.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "dev_stack.h"
#include "stack_log.h"
#include "word/log_rules.h"

namespace {

// The signal handler writes to end 1 and the event loop watches end 0. Both are -1 until main()
// creates the pair.
int gSignalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

bool isLoopbackName(const QString &address) {
    return address == QLatin1String("127.0.0.1") || address == QLatin1String("localhost");
}

}  // namespace

// Runs in a fixed order: parse and check the options, set up the signal path, start the stack,
// then sit in the event loop until a signal ends it. Option values rejected here return 2, a
// failed socket pair or start returns 1, and a normal stop returns the code of the event loop.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xingyu-devstack"));
    // Log rules are in place before parsing begins and are installed again below once --verbose is
    // known.
    installLogRules(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local demo stack of the Xingyu app: doubles of the model proxies, web search, fallback store, Appwrite "
        "backend and object store on 127.0.0.1. A development tool, not a production server."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder of the SQLite state (default: memory only)."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption portOption(QStringLiteral("port-base"),
                                        QStringLiteral("Services listen on N+1..N+7 (default 38100); 0 takes a free "
                                                       "block and prints it in the listening line."),
                                        QStringLiteral("N"), QStringLiteral("38100"));
    const QCommandLineOption bindOption(QStringLiteral("bind"),
                                        QStringLiteral("Listen address; only 127.0.0.1 is accepted."),
                                        QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption paceOption(QStringLiteral("pace-ms"),
                                        QStringLiteral("Milliseconds between streamed pieces (default 33)."),
                                        QStringLiteral("MS"), QStringLiteral("33"));
    const QCommandLineOption coinsOption(QStringLiteral("daily-coins"),
                                         QStringLiteral("Free coins refilled each day (default 20000)."),
                                         QStringLiteral("N"), QStringLiteral("20000"));
    const QCommandLineOption keyOption(QStringLiteral("demo-key"),
                                       QStringLiteral("A model key accepted besides the issued ones (repeatable)."),
                                       QStringLiteral("KEY"));
    const QCommandLineOption clockOption(
        QStringLiteral("clock-offset-hours"),
        QStringLiteral(
            "Run the stack's clock this many hours ahead (negative: behind), for demos of the next day (default 0)."),
        QStringLiteral("H"), QStringLiteral("0"));
    const QCommandLineOption fixedClockOption(
        QStringLiteral("clock-fixed"),
        QStringLiteral("Stop the stack's clock at this local time: a date and time (2025-03-01T12:00) or a time of "
                       "today (12:00), so day-dependent behaviour does not depend on when it runs."),
        QStringLiteral("TIME"));
    const QCommandLineOption announceOption(
        QStringLiteral("announce-version"),
        QStringLiteral("Offer this newer version to the app (update dialog and a package to download)."),
        QStringLiteral("VER"));
    const QCommandLineOption guideOption(QStringLiteral("guide"), QStringLiteral("Switch the ravo guide on."));
    const QCommandLineOption printOption(QStringLiteral("print-deployment"),
                                         QStringLiteral("Print the deployment settings for the app and exit."));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"),
        QStringLiteral("Log what the services do (accounts created, objects stored) on stderr."));
    parser.addOptions({dataOption, portOption, bindOption, paceOption, coinsOption, keyOption, clockOption,
                       fixedClockOption, announceOption, guideOption, printOption, verboseOption});
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // only a command line that parsed.
    parser.process(app);
    if (parser.isSet(verboseOption)) installLogRules(true);

    DevStackOptions options;
    bool ok = false;
    options.portBase = parser.value(portOption).toInt(&ok);
    // The highest service port is the base plus 7, so 65528 is the last base that fits: 65528 + 7
    // = 65535. Without the ok test, text that is no number would turn into 0 and silently ask for
    // a free block.
    if (!ok || options.portBase < 0 || options.portBase > 65535 - 7) {
        std::fprintf(stderr, "xingyu-devstack: --port-base must be a number from 0 to 65528\n");
        return 2;
    }
    // Answered before anything starts or listens. Base 0 is refused because its real ports are
    // known only once a stack has chosen them.
    if (parser.isSet(printOption)) {
        if (options.portBase == 0) {
            std::fprintf(stderr, "xingyu-devstack: --print-deployment needs the port base of a running stack\n");
            return 2;
        }
        QJsonObject json = DevStack::deploymentFor(options.portBase).toJson();
        // The stack uses the built-in secrets; leaving them out keeps them out of files and logs
        // (an absent field keeps its default).
        for (const QString &field : DeploymentSettings::fieldNames())
            if (DeploymentSettings::isSecretField(field)) json.remove(field);
        std::fputs(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), stdout);
        return 0;
    }
    const QString bind = parser.value(bindOption);
    if (!isLoopbackName(bind)) {
        std::fprintf(stderr, "xingyu-devstack: refusing to listen on %s: the demo stack binds 127.0.0.1 only\n",
                     qPrintable(bind));
        return 2;
    }
    options.dataDir = parser.value(dataOption);
    // Out-of-range values are pulled to the limits instead of refused: 5000 becomes 2000. Text
    // that is no number reads as 0, which means no pause between pieces.
    options.paceMs = std::clamp(parser.value(paceOption).toInt(), 0, 2000);
    // A negative or unreadable amount becomes 0 free coins.
    options.dailyFreeCoins = std::max<qint64>(0, parser.value(coinsOption).toLongLong());
    // Without the option the list keeps the default of DevStackOptions; given once or more, the
    // values replace that default.
    if (parser.isSet(keyOption)) options.demoKeys = parser.values(keyOption);
    const double offsetHours = parser.value(clockOption).toDouble(&ok);
    if (!ok || !std::isfinite(offsetHours) || std::abs(offsetHours) > 24.0 * 366) {
        std::fprintf(stderr, "xingyu-devstack: --clock-offset-hours must be a number of hours within one year\n");
        return 2;
    }
    // Fractions are kept: 1.5 hours gives 5400000 ms, and -24 gives -86400000.
    options.clockOffsetMs = qint64(offsetHours * 3600 * 1000);
    if (parser.isSet(fixedClockOption)) {
        const QString value = parser.value(fixedClockOption);
        // A full date and time is tried first. "12:00" fails that and is read as a time, which
        // then gets today's date from the real clock, not from the shifted one.
        QDateTime fixed = QDateTime::fromString(value, Qt::ISODate);
        if (!fixed.isValid()) {
            const QTime time = QTime::fromString(value, Qt::ISODate);
            if (time.isValid()) fixed = QDateTime(QDate::currentDate(), time);
        }
        if (!fixed.isValid()) {
            std::fprintf(stderr,
                         "xingyu-devstack: --clock-fixed must be a local date and time (2025-03-01T12:00) "
                         "or a time of today (12:00)\n");
            return 2;
        }
        options.fixedClockMs = fixed.toMSecsSinceEpoch();
    }
    options.announceVersion = parser.value(announceOption);
    options.guide = parser.isSet(guideOption);

    // The pair has to exist before the handlers are installed, since the handler writes to
    // gSignalPipe[1].
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) {
        std::perror("xingyu-devstack: socketpair");
        return 1;
    }
    QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
    // Runs in the event loop, where Qt calls are allowed again. Switching the notifier off makes
    // the first signal the only one acted on; the byte of a second one stays unread. quit() only
    // ends exec(), and the services are stopped after it returns.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&notifier] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &c, 1);
        notifier.setEnabled(false);
        qCInfo(lcDevstack) << "stopping";
        QCoreApplication::quit();
    });
    // Installed before the stack starts, so a signal during start() is not lost: its byte waits in
    // the socket and stops the program as soon as the event loop runs.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    DevStack stack(options);
    QString error;
    if (!stack.start(&error)) {
        std::fprintf(stderr, "xingyu-devstack: %s\n", qPrintable(error));
        return 1;
    }
    // Read back from the stack and not from the local options, because with --port-base 0 the
    // block is chosen during start(). A base of 38100 prints 38101-38107.
    const int base = stack.options().portBase;
    std::fprintf(stdout, "xingyu-devstack listening on 127.0.0.1:%d-%d (data: %s)\n", base + 1, base + 7,
                 options.dataDir.isEmpty() ? "memory" : qPrintable(options.dataDir));
    // Stdout is buffered in blocks when it goes to a pipe, so without the flush a script waiting
    // for this line would not see it while the stack runs.
    std::fflush(stdout);
    const int rc = QCoreApplication::exec();
    stack.stop();
    std::fprintf(stdout, "xingyu-devstack stopped\n");
    return rc;
}
