#pragma once

#include <QList>
#include <QString>
#include <QCoroTask>

#include "ai_chat/model/chat_entry.h"
#include "ai_chat/model/message.h"
#include "ai_chat/model/open_ai_answer.h"
#include "ai_chat/repository/auto_code/auto_code_files.h"
#include "ai_chat/repository/auto_code/auto_code_input_data.h"
#include "ai_chat/repository/auto_code/auto_code_repostory.h"
#include "app/services.h"

// The page-generation dialogue: decides whether the typed text opens a new spell or asks for
// changes to the open one, sends the matching prompt, and turns the answer into a spell. One per
// chat controller; its fields are rebuilt from the messages at the start of every turn.
class AutoCodeContext {
public:
    // supportDir: the application-support folder of the spell folders; empty for AppPaths' folder
    // (see AutoCodeFiles).
    explicit AutoCodeContext(AppServices services, QString supportDir = {});

    AutoCodeRepository repository;
    ChatContext messageContext;
    int userFeedBackTimes = 0;
    int userInputSubType = Message::kSubTypeAutoCodeRequirement;

    QCoro::Task<OpenAiAnswer> chat(QString input, AutoCodeInputData data);

    // The messages of the open spell (empty when none is open); sets userFeedBackTimes and, for an
    // open spell, userInputSubType.
    QList<Message> getLastRealMessageContext(const QList<Message> &messages);

    // The system prompt of every generation request (copywriting override or the built-in text).
    // The copywriting texts are drawn for platform with random.
    static QString generatePrompt(const PlatformInfo &platform, Random &random);
    static QString defaultGeneratePrompt();
    static QString requirementPrompt(const QString &input);
    static QString feedbackPrompt(const PlatformInfo &platform, Random &random, const QString &input);
    // The hint after a generated spell, by the feedback count of the open spell.
    static QString resultHint(const PlatformInfo &platform, Random &random, int feedBackTimes);

    // Where the generated spells are written.
    const AutoCodeFiles &files() const { return _files; }

private:
    QCoro::Task<OpenAiAnswer> _generateAIResult(QString prompt, int code, AutoCodeInputData data);

    AppServices _services;
    AutoCodeFiles _files;
};
