// xingyu-cli: the chat on the product's controllers and data folder, for people and scripts.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "cli/cli_app.h"
#include "cli/cli_chat.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/cli_password.h"
#include "utils/coro.h"
#include "word/log_rules.h"

namespace {

QCoro::Task<> run(CliApp *app) {
    // Kept when start() returns false, so a failed start exits with 2.
    int code = kExitUsage;
    try {
        if (co_await app->start()) {
            if (app->options().command == QLatin1String("chat")) {
                // Owned by this coroutine's frame, so the chat lives until its run has finished.
                auto chat = std::make_unique<CliChat>(app);
                code = co_await chat->run();
            } else {
                code = co_await runCommand(app, app->options().command, app->options().args);
            }
        }
    } catch (const std::exception &e) {
        CliOutput::instance().failure(QStringLiteral("发生异常: %1 !").arg(QString::fromUtf8(e.what())));
        code = kExitFailed;
    }
    // Ends the event loop that main entered with exec(); a caught exception arrives here too,
    // otherwise the process would keep waiting.
    QCoreApplication::exit(code);
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral(XINGYU_APP_NAME));
    // The terminal is the user interface: only the commands' own output and warnings reach it.
    installLogRules(false);
    QString error;
    std::optional<CliOptions> options = CliOptions::parse(application.arguments().mid(1), &error);
    if (!options) {
        CliOutput::instance().failure(error);
        return kExitUsage;
    }
    // Installed a second time because the verbose option is known only after parsing.
    if (options->verbose) installLogRules(true);
    // Version and help return before the password prompt and the configuration, so they need
    // neither.
    if (options->version) {
        fputs("xingyu-cli " XINGYU_VERSION "\n", stdout);
        return kExitOk;
    }
    if (options->help) {
        fputs(CliOptions::usage().toUtf8().constData(), stdout);
        return kExitOk;
    }
    if (!completePassword(*options)) return kExitUsage;
    CliApp app(*options);
    try {
        app.configure();
    } catch (const CliConfigError &e) {
        CliOutput::instance().failure(QString::fromUtf8(e.what()));
        return kExitUsage;
    }
    // Deferred until the event loop runs, because exit() has no effect before exec(). The
    // reference to app holds since main stays in exec() meanwhile.
    QTimer::singleShot(0, &app, [&app] { xingyu::detach(run(&app), "xingyu-cli"); });
    return application.exec();
}
