#include "word/views/tour_actions.h"

#include <QJsonDocument>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "ai_chat/repository/endpoint/model_catalog.h"
#include "ai_chat/view_model/key_setting_model.h"
#include "app/globals.h"
#include "app/platform/platform_info.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"
#include "word/bloc_wrapper.h"

namespace {

// Two of the demo stack's recommended spells become the user's own, newest last.
QCoro::Task<> registerOwnSpells(AppWriterRepository *repository, QString userId) {
    const Result<AutoCodeExampleModel> recommended = co_await repository->queryAutoCodeExample(userId, true);
    if (!recommended.data) co_return;
    const QList<AutoCodeExample> list = recommended.data->autoCodeExampleList.mid(0, 2);
    for (const AutoCodeExample &e : list) {
        const Result<QString> done =
            co_await repository->autoCodeShare(userId, e.title, e.contentUrl, e.mainPrompt, e.useModel, e.md5, false);
        Q_UNUSED(done);
    }
}

// A finished page-generation dialogue: the requirement, the generated page and its hint.
QList<Message> spellConversation(const QString &hint) {
    Message ask = Message::ask(QStringLiteral("做一个计算器"));
    ask.subType = Message::kSubTypeAutoCodeRequirement;
    Message::AnswerValues page;
    page.content = QStringLiteral(
        "index.html\n```html\n<!DOCTYPE html>\n<html>\n<body style=\"font-family: sans-serif\">\n  <h2>计算器</h2>\n"
        "  <div id=\"screen\" style=\"font-size: 40px; padding: 12px; background: #263238; color: #B9F6CA\">0</div>\n"
        "  <script src=\"app.js\"></script>\n</body>\n</html>\n```\n\napp.js\n```javascript\n"
        "document.getElementById('screen').textContent = 1 + 1;\n```");
    page.subType = Message::kSubTypeAutoCodePage;
    return {ask, Message::answer(MsgStatus::success, page),
            Message::system(hint, MsgStatus::success, Message::kSubTypeAutoCodeHint)};
}

// The generated page's files are written as a real answer's are, so phones can show it inline.
QCoro::Task<> useSpellConversation(AiChatBloc *bloc, AutoCodeFiles spells, QString hint) {
    QList<Message> messages = spellConversation(hint);
    const QString content = messages.at(1).content;
    const Tuple2 files = co_await spells.chatToFiles(content);
    messages[1] = messages.at(1).copyWith(
        {.extraJson = QString::fromUtf8(QJsonDocument(files.toJson()).toJson(QJsonDocument::Compact))});
    co_await bloc->useSession(messages);
}

// Two finished dialogues for the history screens: the first is saved, the second stays in the chat.
QCoro::Task<> useHistoryConversations(AiChatBloc *bloc) {
    const QList<Message> sorting{
        Message::ask(QStringLiteral("用 python 写一个排序")),
        Message::answer(MsgStatus::success,
                        {.content = QStringLiteral("可以用内置的 `sorted`，也可以自己写一个冒泡排序：\n\n```python\n"
                                                   "def bubble_sort(items):\n    items = list(items)\n"
                                                   "    for i in range(len(items)):\n"
                                                   "        for j in range(len(items) - 1 - i):\n"
                                                   "            if items[j] > items[j + 1]:\n"
                                                   "                items[j], items[j + 1] = items[j + 1], items[j]\n"
                                                   "    return items\n```")}),
        Message::ask(QStringLiteral("时间复杂度是多少？")),
        Message::answer(MsgStatus::success,
                        {.content = QStringLiteral("冒泡排序最坏和平均都是 O(n²)，`sorted` 是 O(n log n)。")})};
    co_await bloc->useSession(sorting);
    co_await bloc->saveSessionAndNewSession(QStringLiteral("用 python 写一个排序"));
    const QList<Message> greeting{
        Message::ask(QStringLiteral("你好")),
        Message::answer(MsgStatus::success, {.content = QStringLiteral("你好！我是小屿，有什么可以帮你的吗？")}),
        Message::ask(QStringLiteral("给我讲个笑话")),
        Message::answer(MsgStatus::success,
                        {.content = QStringLiteral("程序员最怕什么？怕需求改了三次，又改回了第一次。")})};
    co_await bloc->useSession(greeting);
}

// The demo stack's key works on its own OpenAI-compatible address too; its reasoning model is the
// one that thinks aloud.
const QString kDemoKey = QStringLiteral("sk-xingyu-demo");

QCoro::Task<> useDemoEndpoint(KeySettingModel *keySetting, QString baseUrl) {
    const ModelList list = co_await ModelCatalog::fetch(baseUrl, kDemoKey);
    QString model = list.models.isEmpty() ? QString() : list.models.constFirst();
    for (const QString &id : list.models)
        if (id.contains(QLatin1String("reason"), Qt::CaseInsensitive)) model = id;
    keySetting->confirm(kDemoKey, baseUrl, model);
}

// An answer with each rich part in one screen: inline and display math with Chinese, a table,
// code and a diagram's source.
QList<Message> richConversation() {
    return {Message::ask(QStringLiteral("圆的面积怎么算？")),
            Message::answer(
                MsgStatus::success,
                {.content = QStringLiteral("半径为 $r$ 的圆，面积是 $S = \\pi r^2$（价格 $5 and $10 不是公式）：\n\n"
                                           "$$\\text{面积} = \\int_0^{r} 2\\pi t\\,dt = \\pi r^2$$\n\n"
                                           "| 半径 | 面积 |\n|---|---|\n| 1 | 3.14 |\n| 2 | 12.57 |\n\n"
                                           "```python\nimport math\nprint(math.pi * 2 ** 2)  # 12.57\n```\n\n"
                                           "```mermaid\ngraph LR\n  半径 --> 面积\n```")})};
}

}  // namespace

TourActions::TourActions(BlocWrapper &wrapper, KeySettingModel &keySetting)
    : _wrapper(wrapper), _keySetting(keySetting) {}

int TourActions::step(const QString &step) {
    if (step == QLatin1String("tour-login")) {
        // One demo account per layout: both tours run against the same stack.
        const QString phone =
            _wrapper.services().platform.isDesk() ? QStringLiteral("13800000101") : QStringLiteral("13800000102");
        _wrapper.authBloc().add(AuthRegisterByPhone{phone, QStringLiteral("xingyu-tour-pass"), QString(), QString()});
        return 4000;
    }
    if (step == QLatin1String("tour-own-spells")) {
        xingyu::detach(registerOwnSpells(&_wrapper.repository(), currentUserId()), "tour-own-spells");
        return 2000;
    }
    if (step == QLatin1String("history-second")) {
        // Main.qml goes home and waits for the shot.
        xingyu::detach(useHistoryConversations(&_wrapper.aiChatBloc()), "tour-history");
        return -1;
    }
    if (step == QLatin1String("chat-rich")) {
        // Main.qml turns "对话中渲染 Markdown" on and waits for the formulas and the colours.
        xingyu::detach(_wrapper.aiChatBloc().useSession(richConversation()), "tour-rich");
        return -1;
    }
    if (step == QLatin1String("spell")) {
        // Main.qml closes the panels and waits for the shot.
        xingyu::detach(useSpellConversation(
                           &_wrapper.aiChatBloc(), _wrapper.autoCodeShare().files(),
                           AutoCodeContext::resultHint(_wrapper.services().platform, _wrapper.services().random, 0)),
                       "tour-spell");
        return -1;
    }
    if (step == QLatin1String("key-endpoint-set")) {
        xingyu::detach(useDemoEndpoint(&_keySetting, _wrapper.services().deployment.proxyUrl), "tour-endpoint");
        return 3000;
    }
    if (step == QLatin1String("key-endpoint-cleared")) {
        _keySetting.confirm(kDemoKey);
        return 2500;
    }
    return -1;
}
