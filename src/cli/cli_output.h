#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "ai_chat/model/ai_chat_state.h"
#include "app/config/app_state.h"
#include "app/platform/toast_sink.h"
#include "authentication/model/auth_state.h"
#include "authentication/user/user_state.h"

// Everything the terminal client prints goes through here: answers and listings on stdout,
// toasts and notices on stderr (coloured on a terminal), and with --json one object per line on
// stdout for every state change, toast and analytics event. Secrets registered with addSecret
// (keys, passwords typed on the command line) are replaced before anything is written.
class CliOutput {
public:
    static CliOutput &instance();

    void setJson(bool json) { _json = json; }
    bool json() const { return _json; }
    void addSecret(const QString &secret);
    QString redact(QString text) const;

    void out(const QString &text);      // stdout, a line
    void outRaw(const QString &text);   // stdout, no newline, flushed
    void err(const QString &text);      // stderr, a line
    void notice(const QString &text);   // system notice, own colour
    void failure(const QString &text);  // an error message of the client itself
    // A reasoning model's thinking, no newline, flushed: dimmed (ANSI) only when that stream is a
    // terminal and --json is off; stdout or stderr.
    void thinking(const QString &text, bool toStderr = false);
    void toast(ToastKind kind, const QString &text);
    void event(QJsonObject object);  // --json only

    static QJsonObject stateJson(const AppState &state);
    static QJsonObject stateJson(const AuthState &state);
    static QJsonObject stateJson(const UserState &state);
    static QJsonObject stateJson(const AiChatState &state);
    static QString keyStatusName(KeyStatus status);
    static QString toastKindName(ToastKind kind);

private:
    QString colour(const char *code, const QString &text) const;

    bool _json = false;
    bool _colour = false;
    bool _stdoutTty = false;
    QStringList _secrets;
    CliOutput();
};
