// The chat page's rules on the real controllers (database file, backend on loopback): which switches
// show for whom, what a press says and changes, the ravo question both ways, the save flow with and
// without a title, the indicator and the input hint.

#include <QSignalSpy>
#include <QTest>

#include "ai_chat/view_model/chat_page_model.h"
#include "authentication/user/user_bloc.h"
#include "chat_fixture.h"

namespace {

Message ask(const QString &text) {
    return Message::ask(text);
}

}  // namespace

class TestChatPageModel : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatFixture> f;
    // Holds a raw pointer to the fixture's repository, so it must be destroyed before f.
    std::unique_ptr<UserBloc> user;
    // Holds raw pointers to both the chat controller in f and to user, so it is always the first
    // to go. The declaration order gives the same sequence on destruction.
    std::unique_ptr<ChatPageModel> model;

    // Fresh controllers; logged in as the fixture's user or a visitor. The three function switches
    // are on for everybody, as the demo's configuration has them, except those named in off.
    void start(bool loggedIn, const QStringList &off = {}) {
        QList<NewFunction> switches;
        for (const QString &key :
             {QStringLiteral("EnableAutoCode"), QStringLiteral("EnableGPT4"), QStringLiteral("EnableNet")})
            switches << fn(key, off.contains(key) ? 0.0 : 1.0);
        model.reset();
        user.reset();
        f = std::make_unique<ChatFixture>();
        QVERIFY(f->start());
        setRemoteConfig(remoteConfig().copyWith({.newFunctionList = switches}));
        user = std::make_unique<UserBloc>(f->services(), f->repository.get());
        if (loggedIn) {
            setCurrentUserId(f->userId);
            UserState state = f->loggedIn();
            waitForRethrow(user->init(std::move(state)));
        } else {
            f->prefs->setString(UserBloc::kPrivateKeyKey, QString());
            UserState state = VisitorState{};
            waitForRethrow(user->init(std::move(state)));
        }
        model = std::make_unique<ChatPageModel>(f->services(), f->bloc.get(), user.get());
        f->toasts->shown.clear();
    }
    // Puts a conversation on the page: the questions with an answer each.
    void converse(const QStringList &questions) {
        QList<Message> messages;
        for (const QString &q : questions) messages << ask(q) << answerMessage(QStringLiteral("答：") + q);
        waitForRethrow(f->bloc->useSession(messages));
    }
    bool press(ChatPageModel::Switch which) { return waitForRethrow(model->toggle(which)); }
    QStringList visible() const {
        QStringList out;
        const char *names[] = {"context", "gpt4", "net", "ravo"};
        for (int i = 0; i < 4; ++i)
            if (model->switchView(ChatPageModel::Switch(i)).visible) out << QString::fromLatin1(names[i]);
        return out;
    }
    static NewFunction fn(const QString &key, double percent) {
        return {key, percent, QStringLiteral("all"), QStringLiteral("0.0.0")};
    }

private slots:
    // Same order as in start(): each object goes before the ones it points to.
    void cleanup() {
        model.reset();
        user.reset();
        f.reset();
    }

    void visibility_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("off");  // function switches turned off for everybody
        QTest::addColumn<bool>("app");
        QTest::addColumn<QStringList>("shown");
        const QStringList none;
        // All three functions are on in the configuration, so it is the missing login that hides
        // GPT4 and ravo.
        QTest::newRow("visitor") << false << none << false << QStringList{"context", "net"};
        QTest::newRow("logged in") << true << none << false << QStringList{"context", "gpt4", "net", "ravo"};
        QTest::newRow("logged in, no AutoCode, no net, no GPT4")
            << true << QStringList{"EnableAutoCode", "EnableNet", "EnableGPT4"} << false << QStringList{"context"};
        // Ravo hides context and net but not GPT4, and stays visible itself so that it can be left
        // again.
        QTest::newRow("in ravo mode") << true << none << true << QStringList{"gpt4", "ravo"};
    }
    void visibility() {
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, off);
        QFETCH(bool, app);
        QFETCH(QStringList, shown);
        start(loggedIn, off);
        // The page has no conversation yet, so ravo is entered without a question and no handler
        // is needed.
        if (app) QVERIFY(press(ChatPageModel::Switch::ravo));
        QCOMPARE(visible(), shown);
    }

    // A switch that is not shown cannot be pressed from any front end: a warning says why.
    void hiddenSwitchIsRefused_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("warning");
        QTest::newRow("ravo for a visitor")
            << false << int(ChatPageModel::Switch::ravo) << QStringLiteral("ravo 需要登录后才能使用，请先登录");
        QTest::newRow("context in ravo mode")
            << true << int(ChatPageModel::Switch::context) << QStringLiteral("ravo 模式下不能切换上下文");
        QTest::newRow("net in ravo mode")
            << true << int(ChatPageModel::Switch::net) << QStringLiteral("ravo 模式下不能联网");
    }
    void hiddenSwitchIsRefused() {
        QFETCH(bool, loggedIn);
        QFETCH(int, which);
        QFETCH(QString, warning);
        start(loggedIn);
        if (loggedIn) QVERIFY(press(ChatPageModel::Switch::ravo));
        f->toasts->shown.clear();
        const UserState before = user->state();
        QVERIFY(!press(ChatPageModel::Switch(which)));
        QCOMPARE(f->toasts->texts(), QStringList{warning});
        QCOMPARE(f->toasts->shown.first().kind, ToastKind::Warning);
        QCOMPARE(common(user->state()).useApp, common(before).useApp);
        QCOMPARE(common(user->state()).useContext, common(before).useContext);
        QCOMPARE(common(user->state()).useNet, common(before).useNet);
    }

    // Each switch with its toast, label, indicator and hint.
    void togglesWithToastsAndHints() {
        start(true);
        converse({QStringLiteral("一"), QStringLiteral("二")});
        // Saved switches are absent: context starts on.
        QCOMPARE(model->switchView(ChatPageModel::Switch::context).label, QStringLiteral("上下文 ✔"));
        QCOMPARE(model->indicatorText(), QStringLiteral("上下文(4条) ✔ | GPT3.5"));
        QCOMPARE(model->indicatorColor(), QStringLiteral("#673AB7"));
        QVERIFY2(model->inputHint().startsWith(QStringLiteral("请输入内容,预计花费")), qPrintable(model->inputHint()));
        QVERIFY(model->inputHint().endsWith(QStringLiteral("屿值(仅供参考)")));
        // Streamed pieces skip the recount; the finished answers are counted and priced all the same.
        const ChatPageModel fresh(f->services(), f->bloc.get(), user.get());
        QCOMPARE(model->inputHint(), fresh.inputHint());
        QCOMPARE(model->realMessageCount(), fresh.realMessageCount());

        QSignalSpy switches(model.get(), &ChatPageModel::switchChanged);
        QVERIFY(press(ChatPageModel::Switch::net));
        QCOMPARE(f->toasts->texts(),
                 QStringList{QStringLiteral("联网后, 将无法联系上下文, 请依照自己的需求进行调整！")});
        QCOMPARE(f->toasts->shown.last().kind, ToastKind::Success);
        QCOMPARE(model->switchView(ChatPageModel::Switch::net).label, QStringLiteral("联网 ✔"));
        QCOMPARE(model->switchView(ChatPageModel::Switch::context).label, QStringLiteral("上下文 ✘"));
        QCOMPARE(switches.size(), 2);  // net and context, nothing else
        QCOMPARE(model->indicatorText(), QStringLiteral("上下文 ✘ | GPT3.5"));
        QCOMPARE(model->indicatorColor(), QStringLiteral("#2196F3"));

        f->toasts->shown.clear();
        QVERIFY(press(ChatPageModel::Switch::net));  // off again: no toast
        QVERIFY(f->toasts->shown.isEmpty());
        QVERIFY(press(ChatPageModel::Switch::context));
        QVERIFY(f->toasts->shown.isEmpty());
        QCOMPARE(model->switchView(ChatPageModel::Switch::context).label, QStringLiteral("上下文 ✔"));

        // GPT4 without a key: a plain toast and no change.
        setGpt4ApiKey(QString());
        QVERIFY(!press(ChatPageModel::Switch::gpt4));
        QCOMPARE(f->toasts->texts(), QStringList{QStringLiteral("暂时无法启用GPT4, 请重启或等待能力开放!")});
        QCOMPARE(f->toasts->shown.last().kind, ToastKind::Plain);
        QVERIFY(!common(user->state()).useGPT4);
        // With a key: the fee warning, context off, the indicator in GPT4's colour.
        f->toasts->shown.clear();
        setGpt4ApiKey(QStringLiteral("sk-gpt4"));
        const QString hintBefore = model->inputHint();
        QVERIFY(press(ChatPageModel::Switch::gpt4));
        QCOMPARE(f->toasts->texts(),
                 QStringList{QStringLiteral("GPT4更聪明，但费用是GPT3.5的") + QString::number(remoteConfig().gpt4Fee) +
                             QStringLiteral("倍左右，默认关闭上下文，请谨慎使用！")});
        QCOMPARE(model->switchView(ChatPageModel::Switch::gpt4).label, QStringLiteral("GPT4 ✔"));
        QCOMPARE(model->indicatorText(), QStringLiteral("上下文 ✘ | GPT4"));
        QCOMPARE(model->indicatorColor(), QStringLiteral("#000000"));
        QVERIFY(model->inputHint() != hintBefore);
    }

    // On the user's own service the indicator names the chosen model; GPT4 and the proxy's key as before.
    void indicatorNamesTheOwnModel() {
        start(true);
        QVERIFY(f->prefs->setPrivateBaseUrl(QStringLiteral("http://127.0.0.1:11434")));
        QVERIFY(f->prefs->setPrivateModel(QStringLiteral("qwen3:8b")));
        QVERIFY(model->indicatorText().endsWith(QStringLiteral(" | GPT3.5")));  // not in private mode yet
        user->toggleUseKey();
        QVERIFY2(model->indicatorText().endsWith(QStringLiteral(" | qwen3:8b")), qPrintable(model->indicatorText()));
        setGpt4ApiKey(QStringLiteral("sk-gpt4"));
        QVERIFY(press(ChatPageModel::Switch::gpt4));
        QCOMPARE(model->indicatorText(), QStringLiteral("上下文 ✘ | GPT4"));
    }

    // The hint says when a reasoning model's thinking is charged too.
    void hintSaysWhenThinkingIsCharged() {
        start(true);
        setRemoteConfig(remoteConfig().copyWith(
            {.newFunctionList = QList<NewFunction>{fn(GlobalRemoteConfig::kChargeReasoningSwitch, 1.0)}}));
        converse({QStringLiteral("一")});
        QVERIFY2(model->inputHint().endsWith(QStringLiteral("屿值(仅供参考，思考过程也计费)")),
                 qPrintable(model->inputHint()));
    }

    // On an empty page the press goes straight through. The ravo hint is a fixed text without a
    // price, and the indicator shows ravo in place of the context part; the hint change is
    // announced exactly once.
    void ravoHintAndIndicator() {
        start(true);
        QSignalSpy hints(model.get(), &ChatPageModel::inputHintChanged);
        QVERIFY(press(ChatPageModel::Switch::ravo));  // nothing on the page: no question
        QVERIFY(common(user->state()).useApp);
        QCOMPARE(model->indicatorText(), QStringLiteral("ravo | GPT3.5"));
        QCOMPARE(model->inputHint(), QStringLiteral("请输入内容..."));
        QCOMPARE(hints.size(), 1);
    }

    // With a conversation on the page, ravo asks "清空" or "保存消息"; entering it drops GPT4.
    void ravoChoice_data() {
        QTest::addColumn<int>("choice");
        QTest::newRow("清空") << int(ChatPageModel::AppChoice::clear);
        QTest::newRow("保存消息") << int(ChatPageModel::AppChoice::save);
        QTest::newRow("closed") << int(ChatPageModel::AppChoice::cancel);
    }
    void ravoChoice() {
        QFETCH(int, choice);
        start(true);
        setGpt4ApiKey(QStringLiteral("sk-gpt4"));
        QVERIFY(press(ChatPageModel::Switch::gpt4));
        converse({QStringLiteral("写一个计算器")});
        f->toasts->shown.clear();
        const qsizetype sessionsBefore = f->bloc->state().sessions.size();

        QStringList asked;
        connect(model.get(), &ChatPageModel::appChoiceRequested, model.get(),
                [&](const QString &title, const QString &text) {
                    asked << title << text;
                    model->answerAppChoice(ChatPageModel::AppChoice(choice));
                });
        QStringList titleAsked;
        connect(model.get(), &ChatPageModel::saveTitleRequested, model.get(),
                [&](const QString &title, const QString &, const QString &initial, const QString &hint) {
                    titleAsked << title << initial << hint;
                    model->answerSaveTitle(QStringLiteral("计算器"));
                });
        const bool changed = press(ChatPageModel::Switch::ravo);
        QCOMPARE(asked,
                 (QStringList{QStringLiteral("清空提示"), QStringLiteral("需要清空或者保存当前消息，是否继续？")}));
        const auto c = ChatPageModel::AppChoice(choice);
        QCOMPARE(changed, c != ChatPageModel::AppChoice::cancel);
        QCOMPARE(common(user->state()).useApp, c != ChatPageModel::AppChoice::cancel);
        QCOMPARE(common(user->state()).useGPT4, c == ChatPageModel::AppChoice::cancel);
        QCOMPARE(model->realMessageCount(), c == ChatPageModel::AppChoice::cancel ? 2 : 0);
        if (c == ChatPageModel::AppChoice::save) {
            QCOMPARE(titleAsked, (QStringList{QStringLiteral("保存对话"), QStringLiteral("写一个计算器"),
                                              QStringLiteral("输入对话标题")}));
            QCOMPARE(f->bloc->state().sessions.size(), sessionsBefore + 1);
            QVERIFY(f->toasts->texts().contains(QStringLiteral("保存成功，可到我的页面查看!")));
        } else {
            QVERIFY(titleAsked.isEmpty());
            QCOMPARE(f->bloc->state().sessions.size(), sessionsBefore);
        }
    }

    // Saving: nothing to save; the prefilled title; dismissed; an empty title kept as it is.
    void saveFlow() {
        start(true);
        QVERIFY(!waitForRethrow(model->saveSession()));
        QCOMPARE(f->toasts->texts(), QStringList{QStringLiteral("请先进行对话！")});
        QVERIFY(!model->clearEnabled());

        const QString question = QStringLiteral("abcdefghijklmnopqrstuvwxyz");  // 26 letters
        converse({question});
        QVERIFY(model->clearEnabled());
        QString prefilled;
        bool dismiss = true;
        QString title;
        connect(model.get(), &ChatPageModel::saveTitleRequested, model.get(),
                [&](const QString &, const QString &message, const QString &initial, const QString &) {
                    QCOMPARE(message, QStringLiteral("点击确定，会将当前对话保存到本地，同时清空页面，是否继续？"));
                    prefilled = initial;
                    if (dismiss)
                        model->dismissSaveTitle();
                    else
                        model->answerSaveTitle(title);
                });
        const qsizetype before = f->bloc->state().sessions.size();
        QVERIFY(!waitForRethrow(model->saveSession()));
        QCOMPARE(prefilled, question.left(20));
        QCOMPARE(f->bloc->state().sessions.size(), before);
        QCOMPARE(model->realMessageCount(), 2);

        dismiss = false;
        int confirmed = 0;
        QVERIFY(waitForRethrow(model->saveSession([&confirmed] { ++confirmed; })));
        QCOMPARE(confirmed, 1);
        QCOMPARE(f->bloc->state().sessions.size(), before + 1);
        bool found = false;
        for (const SessionPo &s : f->bloc->state().sessions)
            if (s.id != f->bloc->sessionId() && s.title.isEmpty()) found = true;
        QVERIFY2(found, "the empty title is stored as given");
        QCOMPARE(model->realMessageCount(), 0);
        QVERIFY(!model->clearEnabled());
    }

    // Clearing while an answer is on its way is refused; busy follows the last message.
    void busyRefusesClear() {
        start(true);
        // Set up before the messages are put in, so the change to busy is caught.
        QSignalSpy busy(model.get(), &ChatPageModel::busyChanged);
        // The waiting answer is the last message, and that alone makes the model busy; no request
        // is running.
        QList<Message> running{ask(QStringLiteral("问")), Message::answer(MsgStatus::waiting)};
        waitForRethrow(f->bloc->useSession(running));
        QVERIFY(model->busy());
        QCOMPARE(busy.size(), 1);
        QVERIFY(!waitForRethrow(model->clear()));
        QCOMPARE(f->toasts->texts(), QStringList{QStringLiteral("当前有未完成的对话，请先停止发送或等待！")});
        // The refusal comes before the choice between clearing and saving, so no handler is needed
        // for this press. The count of 2 shows that it raised the toast a second time.
        QVERIFY(!press(ChatPageModel::Switch::ravo));  // the ravo question is refused the same way
        QCOMPARE(f->toasts->texts().count(QStringLiteral("当前有未完成的对话，请先停止发送或等待！")), 2);
    }

    // The list follows a new state to its end unless select mode changed, there is no real message,
    // or the user has scrolled up while the last question still waits for its answer.
    void followsState_data() {
        QTest::addColumn<QString>("last");  // status of the last real message, "" for none
        QTest::addColumn<bool>("trailingSystem");
        QTest::addColumn<bool>("selectChanged");
        QTest::addColumn<bool>("atBottom");
        QTest::addColumn<bool>("follows");
        QTest::newRow("greeting only") << QString() << true << false << true << false;
        QTest::newRow("waiting, scrolled up") << "waiting" << false << false << false << false;
        QTest::newRow("waiting, at the end") << "waiting" << false << false << true << true;
        QTest::newRow("waiting under a tip, scrolled up") << "waiting" << true << false << false << false;
        QTest::newRow("typing, scrolled up") << "typing" << false << false << false << true;
        QTest::newRow("start, scrolled up") << "start" << false << false << false << true;
        QTest::newRow("success, scrolled up") << "success" << false << false << false << true;
        QTest::newRow("select mode changed") << "success" << false << true << true << false;
    }

    // The end of a streaming answer (typing, then success) leaves a user who scrolled up where he
    // is, and keeps one at the end there.
    void theEndOfAStreamFollowsOnlyAtTheEnd() {
        Message::AnswerValues values;
        values.content = QStringLiteral("答");
        const Message streaming = Message::answer(MsgStatus::waiting, values);
        Message typed = streaming;
        typed.status = MsgStatus::typing;
        Message done = streaming;
        done.status = MsgStatus::success;
        auto state = [](const Message &answer) {
            return AiChatState{}.copyWith({.messages = MessageList({ask(QStringLiteral("问")), answer})});
        };
        for (const auto &[from, to] : {std::pair{streaming, typed}, std::pair{typed, done}}) {
            QVERIFY(!ChatPageModel::followsState(state(from), state(to), false));
            QVERIFY(ChatPageModel::followsState(state(from), state(to), true));
        }
    }
    void followsState() {
        QFETCH(QString, last);
        QFETCH(bool, trailingSystem);
        QFETCH(bool, selectChanged);
        QFETCH(bool, atBottom);
        QFETCH(bool, follows);
        const QHash<QString, MsgStatus> statuses{{"waiting", MsgStatus::waiting},
                                                 {"typing", MsgStatus::typing},
                                                 {"start", MsgStatus::start},
                                                 {"success", MsgStatus::success}};
        QList<Message> messages{Message::system(QStringLiteral("你好"), MsgStatus::success)};
        if (!last.isEmpty()) {
            messages << ask(QStringLiteral("问"));
            Message::AnswerValues values;
            values.content = QStringLiteral("答");
            messages << Message::answer(statuses.value(last), values);
        }
        if (trailingSystem) messages << Message::system(QStringLiteral("提示"), MsgStatus::success);
        AiChatState previous;
        AiChatState current = previous.copyWith({.messages = MessageList(messages), .selectMode = selectChanged});
        QCOMPARE(ChatPageModel::followsState(previous, current, atBottom), follows);
    }
};

// An event loop is needed for the awaited tasks, but no display. The .moc include has to follow
// the class, as its Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestChatPageModel)
#include "tst_chat_page_model.moc"
