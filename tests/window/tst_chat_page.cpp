// The chat page offscreen over the real chat controller (database file, chat stream and backend on
// loopback): Enter, Ctrl+Enter and the stop control; the item menu, select mode and regenerate on
// the stored conversation; the help panel's entries; the page-generation devices of the window.
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "ai_chat/view_model/chat_page_model.h"
#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/view_model/session_list_model.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "ai_chat/views/history_adaptor.h"
#include "app/platform/storage_permission.h"
#include "ai_chat/views/message_list_model.h"
#include "ai_chat/views/spell_actions_adaptor.h"
#include "ai_chat_logic/chat_fixture.h"
#include "support/file_size_limit.h"
#include "app/platform/file_picker.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "app/process/process_values.h"
#include "app/toast/open_link.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "components/views/app_image_provider.h"
#include "window_items.h"

// Statically linked QML plugins have to be imported by name; otherwise the linker may drop them
// and the engine does not find their types.
Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)

namespace {

// What a row's bubble shows: its visible text items, in order.
QString shownText(QQuickItem *row) {
    QString out;
    for (QQuickItem *item : row ? allItems(row) : QList<QQuickItem *>())
        if (item->isVisible() && item->inherits("QQuickTextEdit")) out += item->property("text").toString();
    return out;
}

// The clipboard and browser of the spell actions, recorded.
struct RecordingDevices : TextClipboard, UrlOpener {
    QString copied;
    QStringList opened;
    void setText(const QString &text) override { copied = text; }
    void openUrl(const QString &url) override { opened << url; }
};

// The chat page with the questions it asks recorded instead of sent.
class RecordingChatPage : public ChatPageAdaptor {
public:
    using ChatPageAdaptor::ChatPageAdaptor;
    QStringList sent;

protected:
    void ask(const QString &text) override { sent << text; }
};

// Sends a real press and release at the item's centre through the window, so an item lying on top
// would take the click. The item must not be null.
void click(QQuickWindow *window, QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

}  // namespace

class TestChatPage : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatFixture> f;
    std::shared_ptr<JsonFilePreferences> filePreferences;
    std::unique_ptr<AuthBloc> auth;
    std::unique_ptr<UserBloc> user;
    std::unique_ptr<ChatPageModel> model;
    std::unique_ptr<SignalFilePicker> picker;
    std::unique_ptr<RecordingChatPage> page;
    std::unique_ptr<MessageListModel> list;
    std::unique_ptr<UserBlocAdaptor> userAdaptor;
    RecordingDevices browser;
    std::unique_ptr<AutoCodeShare> spellProcedures;
    std::unique_ptr<SpellActionsAdaptor> spells;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
    // The whole chat page (list, switches, input bar) in a desktop-sized window.
    void showPage() {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->addImageProvider(QStringLiteral("xy"), new AppImageProvider);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/AiChat/AiChatPage.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        window = std::make_unique<QQuickWindow>();
        window->resize(800, 600);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(800, 600));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    QQuickItem *field() { return named(root.get(), QStringLiteral("chatInput")); }
    void converse(const QList<Message> &messages) { waitForRethrow(f->bloc->useSession(messages)); }
    QStringList storedContents() const {
        QStringList out;
        for (const MessagePo &row : f->storedRows()) out << row.content;
        return out;
    }
    QObject *menuEntry(const QString &text) {
        auto *menu = root->findChild<QObject *>(QStringLiteral("itemMenu"));
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
            if (entry && entry->property("text").toString() == text) return entry;
        }
        return nullptr;
    }
    // The item menu of a row, as a right-click opens it, and one of its entries chosen.
    void choose(int row, const QString &entry) {
        QQuickItem *item = rowItem(root.get(), row);
        QVERIFY(item);
        auto *menu = root->findChild<QObject *>(QStringLiteral("itemMenu"));
        menu->setProperty("target", QVariant::fromValue(item));
        QObject *chosen = menuEntry(entry);
        QVERIFY(chosen);
        QMetaObject::invokeMethod(chosen, "triggered");
    }

private slots:
    // The style has to be chosen before the first QML control is loaded.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Basic")); }

    void init() {
        f = std::make_unique<ChatFixture>();
        QVERIFY(f->start());
        auth = std::make_unique<AuthBloc>(f->services(), f->repository.get());
        // The user's switches kept in a real preferences file where a test needs its writes to fail.
        filePreferences.reset();
        if (QByteArray(QTest::currentTestFunction()) == "unsavedSwitchSaysSo")
            filePreferences =
                std::make_shared<JsonFilePreferences>(f->dir.filePath(QStringLiteral("preferences.json")));
        const AppServices userServices =
            filePreferences
                ? AppServices{appPlatform(),      appClock(),    appRandom(),      *filePreferences, *f->toasts,
                              appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()}
                : f->services();
        user = std::make_unique<UserBloc>(userServices, f->repository.get());
        UserState visitor = ChatFixture::visitor(QStringLiteral("sk-x"));
        waitForRethrow(user->init(std::move(visitor)));
        model = std::make_unique<ChatPageModel>(f->services(), f->bloc.get(), user.get());
        picker = std::make_unique<SignalFilePicker>();
        const ChatLogicContext sendContext{
            .userBloc = user.get(), .aiChatBloc = f->bloc.get(), .appWriterRepository = f->repository.get()};
        page = std::make_unique<RecordingChatPage>(f->services(), model.get(), auth.get(), picker.get(), sendContext);
        list = std::make_unique<MessageListModel>(f->services(), f->bloc.get());
        userAdaptor = std::make_unique<UserBlocAdaptor>(f->services(), user.get(), auth.get());
        browser = {};
        spellProcedures = std::make_unique<AutoCodeShare>(
            AppServices{appPlatform(), appClock(), appRandom(), appPreferences(), appToastSink(), appAnalyticsSink(),
                        testLocalDb(), testDeployment(), appSecrets(), appConfigCache()},
            f->dir.path());
        spells = std::make_unique<SpellActionsAdaptor>(f->bloc.get(), user.get(), f->repository.get(), &browser,
                                                       &browser, spellProcedures.get());
        ChatPageAdaptor::install(page.get());
        MessageListModel::install(list.get());
        UserBlocAdaptor::install(userAdaptor.get());
        SpellActionsAdaptor::install(spells.get());
        showPage();
        f->toasts->shown.clear();
    }
    void cleanup() {
        root.reset();
        window.reset();
        engine.reset();
        ChatPageAdaptor::install(nullptr);
        MessageListModel::install(nullptr);
        UserBlocAdaptor::install(nullptr);
        SpellActionsAdaptor::install(nullptr);
        spells.reset();
        spellProcedures.reset();
        userAdaptor.reset();
        list.reset();
        page.reset();
        picker.reset();
        model.reset();
        user.reset();
        filePreferences.reset();
        auth.reset();
        f.reset();
    }

    void enterSendsAndCtrlEnterBreaksTheLine() {
        QQuickItem *input = field();
        QVERIFY(input);
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());

        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(page->sent, QStringList());
        QCOMPARE(f->toasts->texts(), QStringList{QStringLiteral("请先输入信息!")});

        input->setProperty("text", QStringLiteral("第一行"));
        input->setProperty("cursorPosition", 3);
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(page->sent, QStringList());
        QCOMPARE(input->property("text").toString(), QStringLiteral("第一行\n"));

        QTest::keyClick(window.get(), Qt::Key_X);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(page->sent, QStringList{QStringLiteral("第一行\nx")});
        QTRY_COMPARE(input->property("text").toString(), QString());
    }

    // The field is one line high inside a taller box: a click in the box beside or under the line
    // (where a thumb lands on a phone) puts the cursor in the field, so typed text is not lost.
    void clickAnywhereInTheInputBoxFocusesTheField() {
        QQuickItem *input = field();
        QVERIFY(input);
        QQuickItem *box = input;
        while (box && !box->property("inputActive").isValid()) box = box->parentItem();
        QVERIFY(box);
        QVERIFY(!input->hasActiveFocus());
        const QPointF underTheLine = box->mapToScene(QPointF(box->width() / 3, box->height() - 3));
        QVERIFY(!input->contains(input->mapFromScene(underTheLine)));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, underTheLine.toPoint());
        QTRY_VERIFY(input->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_A);
        QCOMPARE(input->property("text").toString(), QStringLiteral("a"));
    }

    void enterWhileAnswerRunsOnlyWarnsAndStopEndsTheAnswer() {
        f->answerWith({QStringLiteral("慢"), QStringLiteral("慢地"), QStringLiteral("答")}, 400);
        auto running = f->bloc->send(QStringLiteral("问"), {}, {}, ChatFixture::visitor(QStringLiteral("sk-x")));
        QTRY_VERIFY(page->busy());
        // The answer shows its pieces as they arrive.
        const int answerRow = int(f->live().size()) - 1;
        QTRY_COMPARE(shownText(rowItem(root.get(), answerRow)), QStringLiteral("慢慢地"));

        QQuickItem *input = field();
        input->forceActiveFocus();
        input->setProperty("text", QStringLiteral("再问"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(page->sent, QStringList());
        QCOMPARE(f->toasts->texts(), QStringList{QStringLiteral("当前有未完成的发送请求，请先停止发送或等待！")});

        QQuickItem *stop = nullptr;
        QTRY_VERIFY((stop = named(root.get(), QStringLiteral("stopSending"))));
        click(window.get(), stop);
        waitForRethrow(std::move(running));
        QTRY_VERIFY(!page->busy());
        QVERIFY(!named(root.get(), QStringLiteral("stopSending")));
    }

    // An answer the store refused stays readable in its row, in the answer's own colour, with the
    // notice that it was not saved under it: never "发生异常: <answer> !".
    void answerRefusedByTheStoreSaysItWasNotSaved() {
        f->answerWith({QStringLiteral("我是"), QStringLiteral("小屿。")}, 300);
        QSqlQuery q(testLocalDb().database());
        auto running = f->bloc->send(QStringLiteral("你是谁？"), {}, {}, ChatFixture::visitor(QStringLiteral("sk-x")));
        QTRY_COMPARE_WITH_TIMEOUT(f->storedRows().size(), 1, 20000);
        QVERIFY(q.exec("PRAGMA query_only = ON"));
        waitForRethrow(std::move(running));
        QVERIFY(q.exec("PRAGMA query_only = OFF"));

        const int answerRow = int(f->live().size()) - 1;
        QTRY_VERIFY(rowItem(root.get(), answerRow));
        QQuickItem *row = rowItem(root.get(), answerRow);
        QTRY_COMPARE(shownText(row), QStringLiteral("我是小屿。"));
        QQuickItem *notice = named(row, QStringLiteral("notStoredNotice"));
        QVERIFY(notice);
        QVERIFY(notice->property("text").toString().startsWith(QStringLiteral("未能保存：无法写入本地数据")));
        const QColor red(QStringLiteral("#F44336"));
        QCOMPARE(notice->property("color").value<QColor>(), red);
        for (QQuickItem *item : allItems(row))
            if (item->isVisible() && item->inherits("QQuickTextEdit"))
                QVERIFY(item->property("color").value<QColor>() != red);
        // The question's row above it is untouched and carries no notice.
        QVERIFY(!named(rowItem(root.get(), answerRow - 1), QStringLiteral("notStoredNotice")));
    }

    // A switch clicked on a full disk is in force for this run, and the error says it was not saved;
    // the next start finds the choice stored before.
    void unsavedSwitchSaysSo() {
        QQuickItem *context = nullptr;
        QTRY_VERIFY((context = named(root.get(), QStringLiteral("switch-context"))));
        QCOMPARE(context->property("label").toString(), QStringLiteral("上下文 ✔"));
        {
            const FileSizeLimit full(64);
            QVERIFY(full.ok());
            click(window.get(), context);
            QTRY_COMPARE(f->toasts->texts(),
                         QStringList{QStringLiteral("无法保存设置：磁盘空间不足，请清理磁盘后重试")});
        }
        QCOMPARE(f->toasts->shown.last().kind, ToastKind::Error);
        // The row of switches is made anew when one changes.
        const auto label = [this] {
            QQuickItem *chip = named(root.get(), QStringLiteral("switch-context"));
            return chip ? chip->property("label").toString() : QString();
        };
        QTRY_COMPARE(label(), QStringLiteral("上下文 ✘"));
        QVERIFY(!common(user->state()).useContext);

        JsonFilePreferences restarted(filePreferences->path());
        UserBloc again(AppServices{appPlatform(), appClock(), appRandom(), restarted, *f->toasts, appAnalyticsSink(),
                                   testLocalDb(), testDeployment(), appSecrets(), appConfigCache()},
                       f->repository.get());
        waitForRethrow(again.init(ChatFixture::visitor(QStringLiteral("sk-x"))));
        QVERIFY(common(again.state()).useContext);
    }

    void itemMenuAndSelectModeOnTheStore() {
        Message page600 = answerMessage(QStringLiteral("index.html\n```html\n<p>页</p>\n```"));
        page600.subType = Message::kSubTypeAutoCodePage;
        converse({Message::ask(QStringLiteral("问一")), answerMessage(QStringLiteral("答一")),
                  Message::ask(QStringLiteral("问二")), page600});
        QTRY_VERIFY(rowItem(root.get(), 3));

        // A generated page's answer cannot be deleted from its menu; an ordinary one can.
        root->findChild<QObject *>(QStringLiteral("itemMenu"))
            ->setProperty("target", QVariant::fromValue(rowItem(root.get(), 3)));
        QVERIFY(!menuEntry(QStringLiteral("删除"))->property("visible").toBool());
        choose(1, QStringLiteral("删除"));
        const QStringList left{QStringLiteral("问一"), QStringLiteral("问二"), page600.content};
        QTRY_COMPARE(storedContents(), left);
        QCOMPARE(list->rowCount(), 3);

        choose(0, QStringLiteral("复制"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("问一"));
        QCOMPARE(f->toasts->texts(), QStringList{QStringLiteral("复制成功!")});

        // "多选" enters select mode with that message; a tap on another row adds it, a second tap
        // takes it out again; the input bar and the menus are gone meanwhile.
        choose(0, QStringLiteral("多选"));
        QVERIFY(f->bloc->state().selectMode);
        root->setProperty("selectMode", true);
        QTRY_VERIFY(!field());
        click(window.get(), rowItem(root.get(), 1));
        QCOMPARE(f->bloc->state().selects, (QList<int>{0, 1}));
        QVERIFY(list->data(list->index(1), MessageListModel::SelectedRole).toBool());
        click(window.get(), rowItem(root.get(), 1));
        QCOMPARE(f->bloc->state().selects, QList<int>{0});

        // After a restart the deleted message stays deleted.
        waitForRethrow(testLocalDb().closeDb());
        waitForRethrow(testLocalDb().open(f->dbPath()));
        AiChatBloc again(f->services(), f->repository.get());
        waitForRethrow(again.init());
        QStringList reloaded;
        for (const Message &m : again.state().session.messages) reloaded << m.content;
        QCOMPARE(reloaded, left);
    }

    // Opening a message's detail is reported on the online chat page, also in private mode, while
    // the chat page's own events follow the mode.
    void detailEventNamesTheOnlinePageInPrivateMode() {
        converse({Message::ask(QStringLiteral("问")), answerMessage(QStringLiteral("答"))});
        QTRY_VERIFY(rowItem(root.get(), 1));
        f->testServices->setOs(QStringLiteral("android"));  // analytics run on phones only
        setPrivateKeyMode(true);
        choose(1, QStringLiteral("消息详情"));
        choose(1, QStringLiteral("复制"));
        setPrivateKeyMode(false);
        f->testServices->setOs(QStringLiteral("linux"));
        const auto &events = f->testServices->analytics->events;
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).id, QStringLiteral("double_click"));
        QCOMPARE(events.at(0).attributes.value("page_name").toString(), QStringLiteral("chatpage_online"));
        QCOMPARE(events.at(1).id, QStringLiteral("copy"));
        QCOMPARE(events.at(1).attributes.value("page_name").toString(), QStringLiteral("chatpage_offline"));
    }

    void regenerateOnlyUnderTheLastAnswer() {
        converse({Message::ask(QStringLiteral("问一")), answerMessage(QStringLiteral("答一")),
                  Message::ask(QStringLiteral("问二")), answerMessage(QStringLiteral("答二"))});
        QTRY_VERIFY(rowItem(root.get(), 3));
        int shown = 0;
        for (QQuickItem *item : allItems(root.get()))
            if (item->objectName() == QLatin1String("action-regenerate") && item->isVisible()) ++shown;
        QCOMPARE(shown, 1);

        click(window.get(), named(root.get(), QStringLiteral("action-regenerate")));
        QTRY_COMPARE(page->sent, QStringList{QStringLiteral("问二")});
        // The answer and its question go; the question comes back as the send stores it.
        QTRY_COMPARE(storedContents(), (QStringList{QStringLiteral("问一"), QStringLiteral("答一")}));
    }

    void helpEntriesAskOrShow() {
        initLocalSystemMessageNow(*f->prefs, testDeployment());  // the built-in list, as a start loads it
        const QVariantList prompts = page->helpEntries(true);
        const QVariantList questions = page->helpEntries(false);
        QVERIFY(!prompts.isEmpty() && !questions.isEmpty());
        const QVariantMap prompt = prompts.first().toMap();
        const QVariantMap question = questions.first().toMap();
        QVERIFY(prompt.value("isPrompt").toBool() && !question.value("isPrompt").toBool());

        // A prompt asks its text, not its title.
        page->chooseHelp(prompt.value("question").toString(), prompt.value("answer").toString(), true);
        QCOMPARE(page->sent, QStringList{prompt.value("answer").toString()});

        // A question is shown with its answer, and nothing is asked.
        const qsizetype before = f->live().size();
        page->chooseHelp(question.value("question").toString(), question.value("answer").toString(), false);
        QTRY_COMPARE(f->live().size(), before + 2);
        QCOMPARE(f->live().at(before).type, Message::kTypeAsk);
        QCOMPARE(f->live().at(before).content, question.value("question").toString());
        QCOMPARE(f->live().at(before + 1).type, Message::kTypeSystem);
        QCOMPARE(f->live().at(before + 1).content, question.value("answer").toString());
        QCOMPARE(page->sent.size(), 1);
    }

    void phoneMenuRefusedWhileAnswerRuns() {
        f->answerWith({QStringLiteral("慢"), QStringLiteral("答")}, 300);
        auto running = f->bloc->send(QStringLiteral("问"), {}, {}, ChatFixture::visitor(QStringLiteral("sk-x")));
        QTRY_VERIFY(page->busy());
        QSignalSpy titles(page.get(), &ChatPageAdaptor::saveTitleRequested);
        // Each of the three choices has to return false, and each adds its own warning, hence the
        // three equal toasts below.
        for (const char *value : {"save", "help", "share"}) QVERIFY(!page->menuChosen(QString::fromLatin1(value)));
        QCOMPARE(f->toasts->texts(), QStringList(3, QStringLiteral("当前有未完成的发送请求，请先停止发送或等待！")));
        // A refused "save" must not get as far as asking for a title.
        QCOMPARE(titles.count(), 0);
        // The send still uses the bloc, so it has to end before cleanup deletes that.
        waitForRethrow(std::move(running));
    }

    // A page answer is shared with the requirement it answers, not with the conversation's latest
    // one, and a saved session's page with that session's own.
    void spellsAreSharedWithTheirOwnRequirement() {
        const auto requirement = [](const QString &text) {
            Message m = Message::ask(text);
            m.subType = Message::kSubTypeAutoCodeRequirement;
            return m;
        };
        Message spell = answerMessage(QStringLiteral("index.html\n```html\n<p>页</p>\n```"));
        spell.subType = Message::kSubTypeAutoCodePage;
        converse({requirement(QStringLiteral("做计数器")), spell, requirement(QStringLiteral("做时钟")), spell});
        QCOMPARE(list->requirement(1), QStringLiteral("做计数器"));
        QCOMPARE(list->requirement(3), QStringLiteral("做时钟"));
        const QList<Message> saved{Message::ask(QStringLiteral("你好")), requirement(QStringLiteral("做日历")), spell};
        QCOMPARE(AutoCodeShare::requirementAt(saved, 2), QStringLiteral("做日历"));
        QCOMPARE(AutoCodeShare::requirementAt(saved, 0), QString());
    }

    // The history page's dialogs run their database call with the confirm button busy and stay open
    // until it has ended; then they close with the store changed and the button free.
    void historyDialogsStayBusyUntilTheStoreAnswers_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titlesAfter");
        QTest::newRow("rename") << "renameDialog"
                                << "新标题" << QStringList{QStringLiteral("新标题")};
        QTest::newRow("delete") << "deleteDialog" << QString() << QStringList{};
        QTest::newRow("clear all") << "clearDialog" << QString() << QStringList{};
    }
    void historyDialogsStayBusyUntilTheStoreAnswers() {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(QStringList, titlesAfter);
        converse({Message::ask(QStringLiteral("问")), answerMessage(QStringLiteral("答"))});
        waitForRethrow(f->bloc->saveSessionAndNewSession(QStringLiteral("旧标题")));
        const qint64 saved = f->bloc->state().sessions.at(1).id;
        DesktopStoragePermission storage;
        HistoryController controller(f->services(), f->bloc.get(), user.get(), picker.get(), &storage, f->dir.path(),
                                     f->dir.path(), [] { return false; });
        SessionListModel sessions(f->bloc.get());
        HistoryAdaptor history(&controller, &sessions, picker.get(), auth.get());
        HistoryAdaptor::install(&history);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/AiChat/ChatHistory.qml")));
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow historyWindow;
        historyWindow.resize(600, 600);
        page->setParentItem(historyWindow.contentItem());
        page->setSize(QSizeF(600, 600));
        historyWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&historyWindow));

        QObject *popup = page->findChild<QObject *>(dialog);
        QVERIFY(popup);
        popup->setProperty("sessionId", saved);
        if (typed.isEmpty())
            QMetaObject::invokeMethod(popup, "open");
        else
            QMetaObject::invokeMethod(popup, "openWith", Q_ARG(QVariant, QString()));
        QTRY_VERIFY(popup->property("opened").toBool());
        if (!typed.isEmpty()) {
            QQuickItem *input = nullptr;
            for (QQuickItem *item : allItems(historyWindow.contentItem()))
                if (item->property("placeholderText").toString() == QStringLiteral("输入对话标题")) input = item;
            QVERIFY(input);
            input->forceActiveFocus();
            input->setProperty("text", typed);
        }
        QQuickItem *confirm = nullptr;
        for (QQuickItem *item : allItems(historyWindow.contentItem()))
            if (item->property("text").toString() == QStringLiteral("确定") && item->property("busy").isValid() &&
                item->isVisible())
                confirm = item;
        QVERIFY(confirm);
        click(&historyWindow, confirm);
        // The dialog closes once the store's work has ended, and its button is free again (an
        // action that ends within the press must not leave it busy).
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(!confirm->property("busy").toBool());
        QStringList titles;
        for (const SessionPo &s : waitForRethrow(testLocalDb().sessionDao().queryAll()))
            if (s.id != f->bloc->sessionId()) titles << s.title;
        QCOMPARE(titles, titlesAfter);
        page.reset();
        HistoryAdaptor::install(nullptr);
    }

    // A link no browser takes is copied and the user told; an opened one says nothing.
    void linkWithoutBrowserIsCopiedAndNamed() {
        const QString link = QStringLiteral("http://127.0.0.1:9/s.html");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(openLink(link, f->services().toast(), [](const QString &) { return true; }));
        QVERIFY(f->toasts->texts().isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!openLink(link, f->services().toast(), [](const QString &) { return false; }));
        QCOMPARE(f->toasts->texts(), QStringList{kLinkNotOpenedText});
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
    }

    void spellDevicesOfTheWindow() {
        Message spell = answerMessage(QStringLiteral("index.html\n```html\n<p>页</p>\n```"));
        spell.subType = Message::kSubTypeAutoCodePage;
        converse({Message::ask(QStringLiteral("做一个页面")), spell});
        const QString id = f->live().last().generateId;

        // A dismissed name ends save before anything is uploaded or registered.
        QSignalSpy asked(spells.get(), &SpellActionsAdaptor::nameRequested);
        spells->save(spell.content, QString());
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().mid(0, 2),
                 (QList<QVariant>{QStringLiteral("提示"), QStringLiteral("请输入法术名称(可为空)")}));
        spells->dismissName();
        QCOMPARE(f->appwrite.calls(QStringLiteral("Auto-Code-Share")).size(), 0);
        QVERIFY(browser.opened.isEmpty());

        // "使用说明" opens the remote guide in the browser.
        spells->openGuide();
        QCOMPARE(browser.opened, QStringList{remoteConfig().autoCodeParam.autoCodeExampleLink});

        // "手动修改" hands the text to the editor.
        QSignalSpy edit(spells.get(), &SpellActionsAdaptor::editRequested);
        spells->edit(id);
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.first().at(1).toString(), spell.content);
    }
};

QTEST_MAIN(TestChatPage)
#include "tst_chat_page.moc"
#include "support/process_services.h"
