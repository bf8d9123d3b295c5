/*
 * Supplies a password missing from login or register by inserting it into the parsed arguments.
 * completePassword decides whether one is missing, and readPassword reads it from the terminal or
 * a pipe through readLine.
 */
#include "cli/cli_password.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "cli/cli_options.h"
#include "cli/cli_output.h"

namespace {

// End of input before any character gives nothing, while a blank line gives an empty string.
// "abc\r\n" gives "abc".
std::optional<std::string> readLine() {
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(char(c));
    if (c == EOF && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::optional<QString> readPassword(const QString &prompt) {
    if (!isatty(STDIN_FILENO)) {
        const std::optional<std::string> line = readLine();
        if (!line) return std::nullopt;
        return QString::fromStdString(*line);
    }
    // Echo goes off before the prompt shows, so nothing typed after the prompt is ever echoed.
    termios saved{};
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        // Still echoes the Enter key's newline, so later output starts on a new line.
        silent.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    const std::optional<std::string> line = readLine();
    // Restored before the result is checked, so echo also returns at end of input.
    if (quiet) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (!line) return std::nullopt;
    return QString::fromStdString(*line);
}

bool completePassword(CliOptions &options) {
    const bool login = options.command == QLatin1String("login");
    const bool registration = options.command == QLatin1String("register");
    if (!login && !registration) return true;
    // "register PHONE --invite CODE" leaves the password out as well.
    const bool missing =
        options.args.size() == 1 || (registration && options.args.value(1) == QLatin1String("--invite"));
    // With no arguments at all, nothing is asked.
    if (!missing) return true;
    const std::optional<QString> password = readPassword(QStringLiteral("密码 password: "));
    if (!password || password->isEmpty()) {
        CliOutput::instance().failure(QStringLiteral("未输入密码 (no password given)"));
        return false;
    }
    // The password belongs right after the phone: [PHONE, --invite, CODE] becomes [PHONE,
    // password, --invite, CODE].
    options.args.insert(1, *password);
    return true;
}
