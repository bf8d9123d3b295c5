#pragma once

#include <QString>
#include <optional>

struct CliOptions;

// A password left out of "login" or "register" is read here, before anything starts, so it never
// stands on the command line where other processes and the shell history see it: from the
// terminal without echo, or one line of standard input when that is not a terminal. False (with a
// message printed) when no password could be read.
bool completePassword(CliOptions &options);

// One line from the terminal with echo off (the prompt on stderr), or from stdin; nothing at the
// end of input.
std::optional<QString> readPassword(const QString &prompt);
