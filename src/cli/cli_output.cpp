/*
 * Writes the client's text and JSON lines to stdout and stderr, masking registered secrets as the
 * last step before each write. The text methods for people build a coloured string and pass it to
 * err, while toast feeds both err and event, so in JSON mode one toast appears on both streams.
 * The stateJson overloads only turn a controller's state into an object, tagged by changed, and
 * leave the writing to the caller. Colour and dimming depend on what the streams were when the
 * single instance was built.
 */
#include "cli/cli_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <unistd.h>

#include "ai_chat/model/message.h"

// The streams are tested separately because either can be redirected alone: with stdout sent to a
// file, notices on stderr keep their colours while thinking written to the file gets no escape
// codes.
CliOutput::CliOutput() : _colour(isatty(STDERR_FILENO) != 0), _stdoutTty(isatty(STDOUT_FILENO) != 0) {}

// Built on the first call, so the terminal checks run once and hold for the rest of the process.
CliOutput &CliOutput::instance() {
    static CliOutput output;
    return output;
}

// A secret must be registered before a text that holds it is printed, as masking happens at write
// time. With the limit of 4, "abc" is ignored and "abcd" is kept; a duplicate is dropped.
void CliOutput::addSecret(const QString &secret) {
    // Very short texts would blank ordinary words; the checks of keys and passwords reject them anyway.
    if (secret.size() >= 4 && !_secrets.contains(secret)) _secrets.append(secret);
}

// Works on its own copy, so the caller's text stays unmasked. The match is case-sensitive and hits
// inside longer words too: with "abcd" registered, "key=abcd" becomes "key=***".
QString CliOutput::redact(QString text) const {
    for (const QString &secret : _secrets) text.replace(secret, QStringLiteral("***"));
    return text;
}

// Takes an ANSI colour number such as "31" and ends with the reset code, so later output is plain
// again. The test is the one made for stderr, so use it only for text that goes to err.
QString CliOutput::colour(const char *code, const QString &text) const {
    if (!_colour) return text;
    return QStringLiteral("\x1b[%1m").arg(QLatin1String(code)) + text + QStringLiteral("\x1b[0m");
}

void CliOutput::out(const QString &text) {
    fputs(redact(text).toUtf8().constData(), stdout);
    fputc('\n', stdout);
    // Into a pipe stdout is block-buffered; without the flush a reading script would get the line
    // late.
    fflush(stdout);
}

void CliOutput::outRaw(const QString &text) {
    fputs(redact(text).toUtf8().constData(), stdout);
    // Without a newline even a terminal may hold the text back, so streamed pieces need the flush
    // to show at once.
    fflush(stdout);
}

void CliOutput::err(const QString &text) {
    fputs(redact(text).toUtf8().constData(), stderr);
    fputc('\n', stderr);
    fflush(stderr);
}

void CliOutput::notice(const QString &text) {
    err(colour("36", text));
}

void CliOutput::failure(const QString &text) {
    err(colour("31", text));
}

void CliOutput::thinking(const QString &text, bool toStderr) {
    // The test must match the stream chosen: _colour stands for stderr, _stdoutTty for stdout.
    const bool dim = !_json && (toStderr ? _colour : _stdoutTty);
    // Each piece carries its own start and reset, so output written between two pieces is not
    // dimmed.
    const QString shown = dim ? QStringLiteral("\x1b[2m") + text + QStringLiteral("\x1b[0m") : text;
    fputs(redact(shown).toUtf8().constData(), toStderr ? stderr : stdout);
    fflush(toStderr ? stderr : stdout);
}

void CliOutput::toast(ToastKind kind, const QString &text) {
    // The preset also covers a value outside the enumeration, which toastKindName likewise treats
    // as plain.
    const char *code = "37";
    switch (kind) {
        case ToastKind::Success:
            code = "32";
            break;
        case ToastKind::Warning:
            code = "33";
            break;
        case ToastKind::Error:
            code = "31";
            break;
        case ToastKind::Plain:
            code = "37";
            break;
    }
    // The bracketed name is the same word as the event's kind field, for example "[warning] "
    // before the text.
    err(colour(code, QStringLiteral("[%1] ").arg(toastKindName(kind)) + text));
    // The event gets the text without colour codes, and event itself drops it when JSON mode is
    // off.
    event({{QStringLiteral("event"), QStringLiteral("toast")},
           {QStringLiteral("kind"), toastKindName(kind)},
           {QStringLiteral("text"), text}});
}

void CliOutput::event(QJsonObject object) {
    if (!_json) return;
    // The compact form holds no line breaks, which keeps the rule of one object per line.
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    fputs(redact(QString::fromUtf8(line)).toUtf8().constData(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// These words are part of the JSON output, so changing one breaks scripts that compare it. Plain
// leaves the switch and shares the final return with unknown values.
QString CliOutput::toastKindName(ToastKind kind) {
    switch (kind) {
        case ToastKind::Success:
            return QStringLiteral("success");
        case ToastKind::Warning:
            return QStringLiteral("warning");
        case ToastKind::Error:
            return QStringLiteral("error");
        case ToastKind::Plain:
            break;
    }
    return QStringLiteral("plain");
}

// A status that matches no case is reported as "error", like a real error.
QString CliOutput::keyStatusName(KeyStatus status) {
    switch (status) {
        case KeyStatus::empty:
            return QStringLiteral("empty");
        case KeyStatus::exist:
            return QStringLiteral("exist");
        case KeyStatus::success:
            return QStringLiteral("success");
        case KeyStatus::checking:
            return QStringLiteral("checking");
        case KeyStatus::error:
            break;
    }
    return QStringLiteral("error");
}

namespace {

// Sets the two fields that the state lines share. Insert overwrites an existing key, so a state
// must not use "event" or "controller" for its own data.
QJsonObject changed(const QString &controller, QJsonObject state) {
    state.insert(QStringLiteral("event"), QStringLiteral("stateChanged"));
    state.insert(QStringLiteral("controller"), controller);
    return state;
}

}  // namespace

QJsonObject CliOutput::stateJson(const AppState &state) {
    QJsonObject o{{QStringLiteral("dbPath"), state.dbPath}, {QStringLiteral("version"), state.appConfig.version}};
    // An unset value is written as null instead of being left out, so a reader can tell "not known
    // yet" from false.
    o.insert(QStringLiteral("initialized"), state.initialized ? QJsonValue(*state.initialized) : QJsonValue());
    return changed(QStringLiteral("AppBloc"), o);
}

// Tests the alternatives in turn; get_if gives null for those not held, so at most one branch
// fills the object. If none matched, the line would carry just the event and controller fields.
QJsonObject CliOutput::stateJson(const AuthState &state) {
    QJsonObject o;
    if (const auto *s = std::get_if<AuthInitial>(&state)) {
        o = {{QStringLiteral("state"), QStringLiteral("AuthInitial")},
             {QStringLiteral("sessionExpired"), s->sessionExpired}};
    } else if (const auto *l = std::get_if<AuthLoading>(&state)) {
        // A tag other than login is written as "register".
        o = {{QStringLiteral("state"), QStringLiteral("AuthLoading")},
             {QStringLiteral("tag"), l->tag == AuthTag::login ? QStringLiteral("login") : QStringLiteral("register")}};
    } else if (const auto *ok = std::get_if<AuthSuccess>(&state)) {
        o = {{QStringLiteral("state"), QStringLiteral("AuthSuccess")}, {QStringLiteral("userId"), ok->result.userId}};
    } else if (const auto *f = std::get_if<AuthFailure>(&state)) {
        o = {{QStringLiteral("state"), QStringLiteral("AuthFailure")}, {QStringLiteral("message"), f->message}};
    }
    return changed(QStringLiteral("AuthBloc"), o);
}

QJsonObject CliOutput::stateJson(const UserState &state) {
    const UserStateBase &c = common(state);
    // Key values are secrets: only their statuses leave the process.
    QJsonObject o{
        {QStringLiteral("state"), isVisitor(state) ? QStringLiteral("VisitorState") : QStringLiteral("UserAuthState")},
        {QStringLiteral("aiKeyState"), keyStatusName(c.aiKeyState.status)},
        {QStringLiteral("serverKeyState"), keyStatusName(c.serverKeyState.status)},
        {QStringLiteral("useContext"), c.useContext},
        {QStringLiteral("useNet"), c.useNet},
        {QStringLiteral("useGPT4"), c.useGPT4},
        {QStringLiteral("useApp"), c.useApp},
        {QStringLiteral("usePrivateKey"), usePrivateKey(state)}};
    // The account fields exist for a logged-in user alone. On a visitor's line the keys are
    // absent, not null, so a reader should look at the state field first.
    if (const auto *user = std::get_if<UserAuthState>(&state)) {
        o.insert(QStringLiteral("userId"), user->performance.userId);
        o.insert(QStringLiteral("username"), user->performance.username);
        o.insert(QStringLiteral("coin"), user->performance.coin);
        o.insert(QStringLiteral("coinVip"), user->performance.coinVip);
    }
    return changed(QStringLiteral("UserBloc"), o);
}

QJsonObject CliOutput::stateJson(const AiChatState &state) {
    // Runs on every streamed piece: the size, the last header and the streaming text's length only.
    const MessageList &messages = state.session.messages;
    QJsonObject o{{QStringLiteral("messages"), int(messages.size())},
                  {QStringLiteral("sessions"), int(state.sessions.size())},
                  {QStringLiteral("sessionMessageCost"), state.sessionMessageCost},
                  {QStringLiteral("selectMode"), state.selectMode}};
    // An empty conversation has no last message to read, so the "last" key is left out.
    if (!messages.isEmpty()) {
        const Message &last = messages.lastHeader();
        // While text is streaming its length comes from the growing buffer; with a null pointer
        // the stored content is measured instead. Reasoning has its own pointer and falls back on
        // its own, so one may be streaming while the other is already stored.
        const GrowingText *text = messages.streamingText();
        const qsizetype length = text ? text->size() : last.content.size();
        const GrowingText *thinking = messages.streamingReasoning();
        o.insert(QStringLiteral("last"), QJsonObject{{QStringLiteral("type"), last.type},
                                                     {QStringLiteral("status"), msgStatusText(last.status)},
                                                     {QStringLiteral("subType"), last.subType},
                                                     {QStringLiteral("length"), int(length)},
                                                     {QStringLiteral("reasoningLength"),
                                                      int(thinking ? thinking->size() : last.reasoning.size())},
                                                     {QStringLiteral("generateId"), last.generateId}});
    }
    return changed(QStringLiteral("AiChatBloc"), o);
}
