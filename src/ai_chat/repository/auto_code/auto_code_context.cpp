/*
 * Runs one turn of the page dialogue. The chat method picks the open spell out of the conversation
 * and chooses between the requirement and the feedback prompt; _generateAIResult then sends the
 * request and turns the reply into a page, a failure or a passed-on marker. The public fields
 * carry the turn's state between these steps and stay in use while the request is suspended, so
 * one object can serve only one turn at a time.
 */
#include "ai_chat/repository/auto_code/auto_code_context.h"

#include <QJsonDocument>

#include "ai_chat/model/chat_session.h"
#include "ai_chat/repository/auto_code/auto_code_texts.h"
#include "ai_chat/repository/repository_log.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/system_message/system_message.h"

namespace {

// The generation prompt: pieces joined around two fences, so the answer names each file on its own
// line before a fenced block (the format AutoCodeParse::parseChat reads).
const char *const kGeneratePromptHead =
    "You will write a very long answer. \n"
    "Make sure that every detail of the architecture is, in the end, implemented as code.\n"
    "Then you will output the content of each file including ALL code.\n"
    "\n"
    "Each file must strictly follow a markdown code block format, where the following tokens must be replaced such "
    "that\n"
    "FILENAME is the lowercase file name including the file extension.\n"
    "LANG is the markup code block language for the code's language, and CODE is the code:\n"
    "\n"
    "FILENAME\n";
const char *const kGeneratePromptFence = "```";
const char *const kGeneratePromptBlock = "LANG\nCODE\n";
const char *const kGeneratePromptTail =
    "\n"
    "Please note that the code should be fully functional. No placeholders.You will always write out all the code.\n"
    "Before you finish, double check that all parts of the architecture is present in the files.\n"
    "\n"
    "You will always write html/javascript/css.  \n"
    "You always create an appropriate index.html file.\n"
    "You always let all file in same dir.\n"
    "\n"
    "You always try to use js libraries for coding. Here are some recommended js libraries:\n"
    "- Bootstrap\n"
    "- jQuery\n"
    "- Three.js\n"
    "- Moment.js\n"
    "- D3.js\n"
    "- Underscore.js\n"
    "- Chart.js\n"
    "- Anime.js\n"
    "- P5.js\n"
    "- pixijs\n"
    "- Phaser.js\n"
    "- Reveal.js\n"
    "- lodash.js\n";

// The user sees a failure text while the model's own words stay in realResult; cost and
// translation carry over from the answer.
OpenAiAnswer failedAnswer(const AppServices &services, const OpenAiAnswer &answer, const QString &modelText) {
    return answer.copyWith(Message::kSubTypeAutoCodeFailed,
                           {.showResult = randomOneCopywritingMessage(services.platform, services.random,
                                                                      QStringLiteral("kSystemResultErrorHintCKey"),
                                                                      QStringLiteral("法术生成失败，请检查咒语！")),
                            .realResult = modelText});
}

}  // namespace

AutoCodeContext::AutoCodeContext(AppServices services, QString supportDir)
    : repository(services), _services(services), _files(std::move(supportDir), services.deployment) {}

// The order matters: the pieces join to a FILENAME line, then ```LANG, CODE and a closing ```,
// which is the layout the parser needs in the answer.
QString AutoCodeContext::defaultGeneratePrompt() {
    return QString::fromUtf8(kGeneratePromptHead) + QString::fromUtf8(kGeneratePromptFence) +
           QString::fromUtf8(kGeneratePromptBlock) + QString::fromUtf8(kGeneratePromptFence) +
           QString::fromUtf8(kGeneratePromptTail);
}

QString AutoCodeContext::generatePrompt(const PlatformInfo &platform, Random &random) {
    return randomOneCopywritingMessage(platform, random, QStringLiteral("kPGenerateValueGPT351CKey"),
                                       defaultGeneratePrompt());
}

QString AutoCodeContext::requirementPrompt(const QString &input) {
    return QStringLiteral("My requirement is:\n") + input;
}

QString AutoCodeContext::feedbackPrompt(const PlatformInfo &platform, Random &random, const QString &input) {
    return randomOneCopywritingMessageP(
        platform, random, QStringLiteral("kUserFeedbackPromptCKey"),
        QStringLiteral(
            "Based on the code you provided above, I have these feedbacks and requests:\nxxxxx\nPlease solve "
            "these issues and fix the code bugs. Please directly write out the complete code. Do not to give "
            "the process code."),
        input);
}

// With a divisor of 3, counts 1 and 2 give the hint on adjusting the spell, 3 gives the one on
// starting anew, and 4 the first again. A count of 0 also has remainder 0, hence the extra test
// for less than 1. The lower bound of 1 also keeps the remainder from dividing by zero.
QString AutoCodeContext::resultHint(const PlatformInfo &platform, Random &random, int feedBackTimes) {
    // The remote divisor is a count of feedbacks; 0 or less is no valid setting and counts as 1.
    const int every = std::max(1, remoteConfig().autoCodeParam.userFeedBackHintTimes);
    const int r = feedBackTimes % every;
    const QString button = AutoCodeTexts::newSpellButton;
    if (r != 0 || feedBackTimes < 1)
        return randomOneCopywritingMessageP(platform, random, QStringLiteral("kSystemResultHintKey"),
                                            QStringLiteral("法术雏形已生成！\n\n如果有问题，可以继续发送消息，对法术进"
                                                           "行调整！\n\n如果没问题，可以点击 “xxxxx” 按钮！"),
                                            button);
    return randomOneCopywritingMessageP(platform, random, QStringLiteral("kSystemResultHint2CKey"),
                                        QStringLiteral("提示：要开始新的法术，请点击 “xxxxx” 按钮！"), button);
}

// For requirement, page A, feedback, page B, hint this returns requirement, feedback, page B, hint
// and counts one feedback. An older spell before the last requirement is left out.
QList<Message> AutoCodeContext::getLastRealMessageContext(const QList<Message> &messages) {
    QList<Message> autoCode;
    // Ordinary chat has subType 0 and may stand between the spell's messages; it must not reach
    // the request.
    for (const auto &m : messages)
        if (m.subType != 0) autoCode.append(m);

    // Searched from the end, because the newest requirement opens the current spell.
    qsizetype start = -1;
    for (qsizetype i = autoCode.size() - 1; i >= 0; --i) {
        if (autoCode[i].subType == Message::kSubTypeAutoCodeRequirement) {
            start = i;
            break;
        }
    }
    // userInputSubType is left as it was on both empty returns, so the caller has to reset it.
    if (start < 0) {
        userFeedBackTimes = 0;
        return {};
    }
    // Holds at least the requirement, so last() has an element to read. The spell counts as closed
    // only if the end mark is its last message.
    const QList<Message> spell = autoCode.mid(start);
    if (spell.last().subType == Message::kSubTypeAutoCodeEnd) {
        userFeedBackTimes = 0;
        return {};
    }

    userFeedBackTimes = 0;
    qsizetype lastPage = -1;
    for (qsizetype i = 0; i < spell.size(); ++i) {
        if (spell[i].subType == Message::kSubTypeAutoCodeFeedback) ++userFeedBackTimes;
        if (spell[i].subType == Message::kSubTypeAutoCodePage) lastPage = i;
    }
    // Of the generated pages only the newest enters the request: it holds the whole current code.
    QList<Message> chosen;
    for (qsizetype i = 0; i < spell.size(); ++i)
        if (spell[i].subType != Message::kSubTypeAutoCodePage || i == lastPage) chosen.append(spell[i]);
    // Reached only with an open spell: whatever the user types next is feedback on it.
    userInputSubType = Message::kSubTypeAutoCodeFeedback;
    return chosen;
}

QCoro::Task<OpenAiAnswer> AutoCodeContext::chat(QString input, AutoCodeInputData data) {
    const QList<Message> chosen = getLastRealMessageContext(data.messages);
    messageContext = ChatSession::getContextFromMessageList(chosen);
    // Needed because the field may still say feedback from an earlier turn; without a context
    // there is no code to give feedback on.
    if (messageContext.isEmpty()) userInputSubType = Message::kSubTypeAutoCodeRequirement;
    qCDebug(lcAutoCode) << "autoCode turn: phase" << userInputSubType << "feedbacks" << userFeedBackTimes << "context"
                        << messageContext.size();

    // The prompt is a named value: a temporary inside the co_await would be destroyed twice (GCC 12).
    const bool feedback = userInputSubType == Message::kSubTypeAutoCodeFeedback;
    QString prompt = feedback ? feedbackPrompt(_services.platform, _services.random, input) : requirementPrompt(input);
    const int code = feedback ? Message::kSubTypeAutoCodeFeedback : Message::kSubTypeAutoCodeRequirement;
    // The messages were already read above, so data can be moved away here.
    co_return co_await _generateAIResult(std::move(prompt), code, std::move(data));
}

// Exceptions from the update callback or the request pass to the caller; only those raised after
// the answer has arrived become a failed answer.
QCoro::Task<OpenAiAnswer> AutoCodeContext::_generateAIResult(QString prompt, int code, AutoCodeInputData data) {
    // Appended after the history, with the system prompt then put in front, so the request reads
    // system, earlier messages, new prompt.
    if (!prompt.isEmpty()) messageContext.append(ChatEntry::user(prompt));
    messageContext.prepend(ChatEntry::system(generatePrompt(_services.platform, _services.random)));
    // Copied before the first suspension, so the hint below uses this turn's count even if the
    // field changes meanwhile.
    const int feedBackTimes = userFeedBackTimes;
    // Awaited, so the callback has finished with the final prompt and its phase before the request
    // starts.
    if (data.onUpdateUserInput) co_await data.onUpdateUserInput(data.generateId, prompt, code);

    // The context goes by address and must stay unchanged until the stream ends.
    const OpenAiAnswer answer = co_await repository.chatStream(data.onPreCost, data.onChatProcessing, &messageContext,
                                                               data.proxyUrl, data.apiKey, data.useGPT4, data.model);
    // A marker reports a failed request, not model text, so it goes back untouched and no files
    // are made.
    if (OpenAiMarkers::isMarker(answer.showResult)) co_return answer;

    const QString modelText = answer.realResult;
    try {
        const Tuple2 spell = co_await _files.chatToFiles(modelText);
        // An empty folder means the answer held no usable code block.
        if (spell.item1.isEmpty()) co_return failedAnswer(_services, answer, modelText);
        // Said only once the files exist, and before the page answer itself is returned.
        if (data.onAutoSay)
            data.onAutoSay(resultHint(_services.platform, _services.random, feedBackTimes),
                           Message::kSubTypeAutoCodeHint);
        // This pair is what AutoCodeFiles::localCardPage later reads to find the folder again.
        const QString extraJson = QString::fromUtf8(QJsonDocument(spell.toJson()).toJson(QJsonDocument::Compact));
        // Only the subtype and extraJson change; the answer's texts stay as received.
        co_return answer.copyWith(Message::kSubTypeAutoCodePage, {.extraJson = extraJson});
    } catch (const std::exception &e) {
        // A folder that could not be written ends as a failed answer with its own text, keeping
        // the model's words.
        qCWarning(lcAutoCode) << "spell not written:" << e.what();
        co_return answer.copyWith(Message::kSubTypeAutoCodeFailed,
                                  {.showResult = AutoCodeTexts::spellNotWritten, .realResult = modelText});
    }
}
