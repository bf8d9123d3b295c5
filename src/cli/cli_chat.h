#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QCoroTask>

#include "ai_chat/model/ai_chat_state.h"

class CliApp;
class CliInterrupt;
class QSocketNotifier;

// The interactive conversation: lines from stdin (read through a socket notifier, never blocking
// the event loop), answers typed out as they stream in, Ctrl-C to stop an answer (twice when idle
// to leave), and slash commands for everything the chat page and its menus offer.
class CliChat : public QObject {
    Q_OBJECT
public:
    explicit CliChat(CliApp *app, QObject *parent = nullptr);
    ~CliChat() override;

    // Runs until /quit, end of input or a second Ctrl-C; the exit code.
    QCoro::Task<int> run();

private:
    void readInput();
    void onInterrupt();
    void onChatState(const AiChatState &before, const AiChatState &state);
    // A streamed piece of the answer being typed out: prints its new text alone; false when the
    // state is not such a piece.
    bool showPiece(const AiChatState &before, const AiChatState &state);
    void prompt();
    void pump();
    QCoro::Task<> handleLine(QString line);
    QCoro::Task<> slash(QString command, QStringList args);
    void finishLive();
    // More of the answer's thinking, dimmed; its first piece under a heading.
    void showThinking(QStringView more);
    static inline const QString kThinkingHead = QStringLiteral("（思考）");

    CliApp *_app;
    QSocketNotifier *_input = nullptr;
    CliInterrupt *_interrupt = nullptr;
    QByteArray _buffer;
    QStringList _queue;
    bool _running = false;
    bool _eof = false;
    bool _quit = false;
    int _idleInterrupts = 0;
    int _exitCode = 0;
    // Messages already shown, by generateId; the answer being typed out and what of it is shown.
    QSet<QString> _shown;
    QString _liveId;
    GrowingText _liveText;
    GrowingText _liveReasoning;  // the thinking of that answer shown so far (dimmed, before it)
};
