#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Exit codes of the one-shot commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;         // the service answered with a notice or refused
inline constexpr int kExitUsage = 2;          // bad command line, configuration or input file
inline constexpr int kExitInterrupted = 130;  // stopped with Ctrl-C (128 + SIGINT, as shells count)

// The command line: global options, then a command and its arguments.
struct CliOptions {
    QString dataDir;
    QString deploymentFile;
    QString platform;
    bool json = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    QString command;  // "chat" when none is given
    QStringList args;

    // Parses argv without the program name; on a bad option returns nothing and sets error to
    // the Chinese message.
    static std::optional<CliOptions> parse(const QStringList &arguments, QString *error);
    static QString usage();
};

// Argument count of a command: nothing when the command is unknown.
struct CommandArity {
    int min = 0;
    int max = 0;  // -1: no limit
};
std::optional<CommandArity> commandArity(const QString &command);
