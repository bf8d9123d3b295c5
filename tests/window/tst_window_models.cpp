// The user's own service in the whole window (Main.qml over the app's wiring and the demo stack on
// loopback, the user's service a compatible one on loopback too), driven by real mouse and key events: a preset fills
// the address, the model list comes from the address, "确认设置" keeps both; a reasoning model's answer types its
// thinking out, folds it to its duration when the answer begins, opens by click and by key, copies; it is still there
// after a restart, and after a backup restored into a fresh folder.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "ai_chat/views/history_adaptor.h"
#include "ai_chat/views/key_setting_adaptor.h"
#include "app/platform/preferences.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "support/compatible_server.h"
#include "support/web_engine_test.h"
#include "utils/coro.h"
#include "word/bloc_wrapper.h"
#include "window_input_support.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_UpgradePlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_WordPlugin)

namespace {

QCoro::Task<> fetchMessages(HistoryController *history, qint64 sessionId, QList<Message> *out, bool *done) {
    *out = co_await history->sessionMessages(sessionId);
    *done = true;
}

QCoro::Task<> saveSession(AiChatBloc *bloc, QString title, bool *done) {
    co_await bloc->saveSessionAndNewSession(title);
    *done = true;
}

QCoro::Task<> useSession(HistoryController *history, QList<Message> messages, bool *done) {
    co_await history->useSession(messages, false);
    *done = true;
}

}  // namespace

// Every length the open thinking block showed while the model was still thinking.
class ThinkingLengths : public QObject {
    Q_OBJECT
public:
    ThinkingLengths(QQuickItem *tail, QQuickItem *title) : _tail(tail), _title(title) {
        connect(tail, SIGNAL(textChanged()), this, SLOT(record()));
    }
    QList<qsizetype> lengths;

private slots:
    void record() {
        if (_title && _title->property("text").toString() == QStringLiteral("思考过程"))
            lengths << _tail->property("text").toString().size();
    }

private:
    QPointer<QQuickItem> _tail;
    QPointer<QQuickItem> _title;
};

class TestWindowModels : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    StackProcess stack;
    // The user's own service, as 通义千问's compatible mode answers.
    CompatibleServer peer{QStringLiteral("/compatible-mode/v1"),
                          QStringLiteral("sk-own-key"),
                          {QStringLiteral("qwen-plus"), QStringLiteral("qwq-plus")}};
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    // What the first answer thought, as stored.
    QString reasoning;

    QQuickItem *named(const QString &name) { return shownNamed(window, name); }
    void click(QQuickItem *item) { QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item)); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(window, k, m); }
    Preferences &preferences() { return gui->wrapper().services().preferences; }
    const Message &lastMessage() { return gui->wrapper().aiChatBloc().state().session.messages.last(); }
    QString title() {
        QQuickItem *item = named(QStringLiteral("thinkingTitle"));
        return item ? item->property("text").toString() : QString();
    }
    // The thinking as the open block shows it.
    QString shownThinking() {
        QQuickItem *tail = named(QStringLiteral("thinkingTail"));
        return tail ? tail->property("text").toString() : QString();
    }
    // A choice box's list is open and placed (a press during its opening may miss).
    static bool popupOpen(QQuickItem *box) {
        const QObject *popup = box ? box->property("popup").value<QObject *>() : nullptr;
        return popup && popup->property("opened").toBool();
    }
    void closeLayers() {
        for (int i = 0; i < 5; ++i) key(Qt::Key_Escape);
    }
    // Past the login page to the chat in private mode (a first start), or straight to it.
    void reachChat() {
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("privateModeLink")) || named(QStringLiteral("chatInput")), 20000);
        if (QQuickItem *link = named(QStringLiteral("privateModeLink"))) click(link);
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("chatInput")), 20000);
        // The page stack takes no presses while the home page slides in.
        QTRY_VERIFY_WITH_TIMEOUT(!named(QStringLiteral("pageStack"))->property("busy").toBool(), 20000);
        closeLayers();
    }

private slots:
    void initTestCase() {
        QVERIFY(peer.start());
        startWholeWindow(dir, stack, gui, engine, window, "linux");
        reachChat();
    }
    void cleanupTestCase() { stopWholeWindow(stack, gui, engine); }

    // Preset, address, model list and the model, then "确认设置": a refused key shows the service's
    // words; the address and model are kept only once the test on that address passes.
    void setsTheEndpointInThePanel() {
        // The private-mode notice's "这里" opens the key panel.
        QTRY_VERIFY(named(QStringLiteral("keyNoticeLink")));
        // A notice of the first start may still come up and take the first press.
        for (int i = 0; i < 5 && !named(QStringLiteral("keyField")); ++i) {
            key(Qt::Key_Escape);
            click(named(QStringLiteral("keyNoticeLink")));
            if (QTest::qWaitFor([this] { return named(QStringLiteral("keyField")) != nullptr; }, 2000)) break;
        }
        QTRY_VERIFY(named(QStringLiteral("keyField")));
        click(named(QStringLiteral("keyField")));
        typeText(window, QStringLiteral("sk-own-key"));

        // A preset only fills the address (a local server's: nothing leaves the machine).
        const QVariantList presets = KeySettingAdaptor::instance()->presets();
        int local = -1;
        for (int i = 0; i < presets.size() && local < 0; ++i)
            if (presets.at(i).toMap().value(QStringLiteral("baseUrl")).toString().startsWith("http://127.0.0.1"))
                local = i;
        QVERIFY(local >= 0);
        // Its list opens by click and is walked by key (the window is too low to show it whole).
        QQuickItem *presetBox = named(QStringLiteral("presetBox"));
        click(presetBox);
        QTRY_VERIFY(popupOpen(presetBox));
        for (int i = presetBox->property("highlightedIndex").toInt(); i < local; ++i) key(Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_COMPARE(named(QStringLiteral("baseUrlField"))->property("text").toString(),
                     presets.at(local).toMap().value(QStringLiteral("baseUrl")).toString());
        QVERIFY(preferences().privateBaseUrl().isEmpty());

        // The user's own service in its place; its list, then its reasoning model.
        click(named(QStringLiteral("baseUrlField")));
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(window, peer.baseUrl());
        click(named(QStringLiteral("refreshModels")));
        QTRY_VERIFY_WITH_TIMEOUT(!KeySettingAdaptor::instance()->models().isEmpty(), 20000);
        QTRY_VERIFY(!KeySettingAdaptor::instance()->modelsBusy());
        QVERIFY2(KeySettingAdaptor::instance()->endpointError().isEmpty(),
                 qPrintable(KeySettingAdaptor::instance()->endpointError()));
        QTRY_COMPARE(KeySettingAdaptor::instance()->models(), (QStringList{"qwen-plus", "qwq-plus"}));
        const QString reasoner = QStringLiteral("qwq-plus");
        QQuickItem *modelBox = named(QStringLiteral("modelBox"));
        click(modelBox->property("indicator").value<QQuickItem *>());
        QTRY_VERIFY(popupOpen(modelBox));
        QTRY_VERIFY(named(QStringLiteral("model-") + reasoner));
        click(named(QStringLiteral("model-") + reasoner));
        QTRY_COMPARE(modelBox->property("editText").toString(), reasoner);

        // A key the service refuses: its own words stay in the panel, nothing is kept.
        click(named(QStringLiteral("keyField")));
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(window, QStringLiteral("sk-wrong"));
        click(named(QStringLiteral("confirmKeyButton")));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("endpointError")), 20000);
        QVERIFY2(
            named(QStringLiteral("endpointError"))->property("text").toString().contains("Your api key is invalid"),
            qPrintable(named(QStringLiteral("endpointError"))->property("text").toString()));
        QVERIFY(preferences().privateBaseUrl().isEmpty());
        QVERIFY(preferences().privateModel().isEmpty());
        QVERIFY(!UserBlocAdaptor::instance()->hasKey());
        QCOMPARE(named(QStringLiteral("baseUrlField"))->property("text").toString(), peer.baseUrl());

        click(named(QStringLiteral("keyField")));
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(window, QStringLiteral("sk-own-key"));
        // A second press within 500 ms of the first is taken for a double click and ignored.
        QTest::qWait(600);
        click(named(QStringLiteral("confirmKeyButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!preferences().privateModel().isEmpty(), 20000);
        QCOMPARE(preferences().privateModel(), reasoner);
        QCOMPARE(preferences().privateBaseUrl(), peer.baseUrl());
        QVERIFY(UserBlocAdaptor::instance()->hasKey());
        // The indicator names the chosen model.
        QTRY_VERIFY(ChatPageAdaptor::instance()->indicatorText().contains(reasoner));
        closeLayers();
    }

    // The thinking types out while the model thinks, folds to its duration once the answer begins,
    // and opens and closes by click, Space and Enter; its own "复制" copies it.
    void thinkingTypesOutAndFolds() {
        QStringList thinking;
        // Short of one settled segment: the open block shows it all in its tail.
        for (int i = 0; i < 60; ++i) thinking << QStringLiteral("第%1步：比较小数。").arg(i + 1);
        peer.answer(thinking, {QStringLiteral("9.8 "), QStringLiteral("更大。")});
        click(named(QStringLiteral("chatInput")));
        typeText(window, QStringLiteral("9.11 和 9.8 哪个大？"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("thinkingTail")), 20000);
        auto recorder = std::make_unique<ThinkingLengths>(named(QStringLiteral("thinkingTail")),
                                                          named(QStringLiteral("thinkingTitle")));
        QTRY_VERIFY_WITH_TIMEOUT(title().startsWith(QStringLiteral("已深度思考")), 20000);
        const QList<qsizetype> lengths = recorder->lengths;
        recorder.reset();
        QVERIFY2(lengths.size() >= 2, qPrintable(QString::number(lengths.size())));
        QVERIFY(std::is_sorted(lengths.cbegin(), lengths.cend()));
        QVERIFY(lengths.constFirst() < lengths.constLast());
        QTRY_VERIFY(!named(QStringLiteral("thinkingTail")));  // folded once the answer began
        QTRY_VERIFY_WITH_TIMEOUT(!ChatPageAdaptor::instance()->busy(), 30000);

        reasoning = lastMessage().reasoning;
        QCOMPARE(reasoning, thinking.join(QString()));
        QCOMPARE(peer.chatRequests().last().json().value(QLatin1String("model")).toString(),
                 QStringLiteral("qwq-plus"));
        QVERIFY(!lastMessage().content.isEmpty());
        QVERIFY(lastMessage().reasoningMs > 0);
        QVERIFY(title().contains(QStringLiteral(" 秒")));

        QQuickItem *header = named(QStringLiteral("thinkingHeader"));
        click(header);
        QTRY_COMPARE(shownThinking(), reasoning);
        // The opened block moves the row while the list keeps its end in view (the list may still be
        // scrolling when the button is found): a click that found the button gone is made again.
        for (int attempt = 0; attempt < 3 && QGuiApplication::clipboard()->text() != reasoning; ++attempt) {
            click(named(QStringLiteral("copyThinking")));
            if (QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == reasoning; }, 1500)) break;
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), reasoning);
        // By keyboard on the header: Space folds, Enter opens.
        header->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        QTRY_VERIFY(!named(QStringLiteral("thinkingTail")));
        key(Qt::Key_Return);
        QTRY_COMPARE(shownThinking(), reasoning);
    }

    // After a restart the answer still has its thinking, folded, and it opens.
    void thinkingSurvivesARestart() {
        QVERIFY(!reasoning.isEmpty());
        stopWholeWindow(stack, gui, engine);
        startWholeWindow(dir, stack, gui, engine, window, "linux");
        reachChat();
        QTRY_VERIFY_WITH_TIMEOUT(title().startsWith(QStringLiteral("已深度思考")), 20000);
        QVERIFY(!named(QStringLiteral("thinkingTail")));
        click(named(QStringLiteral("thinkingHeader")));
        QTRY_COMPARE(shownThinking(), reasoning);
    }

    // Saved, backed up with the app's backup, restored into a fresh folder: the thinking is there
    // and the chat shows it.
    void thinkingSurvivesBackupAndRestore() {
        QVERIFY(!reasoning.isEmpty());
        AiChatBloc &chat = gui->wrapper().aiChatBloc();
        bool saved = false;
        xingyu::detach(saveSession(&chat, QStringLiteral("哪个大"), &saved), "test-save");
        QTRY_VERIFY_WITH_TIMEOUT(saved, 20000);

        QTemporaryDir backups;
        QSignalSpy folder(ChatPageAdaptor::instance(), &ChatPageAdaptor::folderRequested);
        HistoryAdaptor::instance()->confirmBackup();
        QTRY_COMPARE(folder.count(), 1);
        ChatPageAdaptor::instance()->answerFolder(backups.path());
        HistoryController *history = HistoryAdaptor::instance()->controller();
        QTRY_VERIFY_WITH_TIMEOUT(!history->lastBackupFile().isEmpty(), 20000);
        const QString file = history->lastBackupFile();
        QVERIFY(QFile::exists(file));
        closeLayers();
        stopWholeWindow(stack, gui, engine);

        QTemporaryDir fresh;
        StackProcess freshStack;
        startWholeWindow(fresh, freshStack, gui, engine, window, "linux");
        reachChat();
        QSignalSpy picked(HistoryAdaptor::instance(), &HistoryAdaptor::fileRequested);
        HistoryAdaptor::instance()->restore();
        QTRY_COMPARE(picked.count(), 1);
        HistoryAdaptor::instance()->answerPath(file);
        history = HistoryAdaptor::instance()->controller();
        // The restored session, by its title.
        const auto restored = [this] {
            for (const SessionPo &session : gui->wrapper().aiChatBloc().state().sessions)
                if (session.title == QStringLiteral("哪个大")) return session.id;
            return qint64(-1);
        };
        QTRY_VERIFY_WITH_TIMEOUT(restored() >= 0, 20000);
        QTRY_VERIFY(!HistoryAdaptor::instance()->restoring());
        const qint64 id = restored();
        QList<Message> messages;
        bool done = false;
        xingyu::detach(fetchMessages(history, id, &messages, &done), "test-fetch");
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QStringList kept;
        for (const Message &m : messages) kept << m.reasoning;
        QVERIFY2(kept.contains(reasoning), qPrintable(QString::number(messages.size())));
        QVERIFY(!named(QStringLiteral("thinkingHeader")));  // the fresh chat has no answer yet
        bool used = false;
        xingyu::detach(useSession(history, messages, &used), "test-use");
        QTRY_VERIFY_WITH_TIMEOUT(used, 20000);
        closeLayers();
        QTRY_VERIFY_WITH_TIMEOUT(title().startsWith(QStringLiteral("已深度思考")), 20000);
        click(named(QStringLiteral("thinkingHeader")));
        QTRY_COMPARE(shownThinking(), reasoning);
        stopWholeWindow(freshStack, gui, engine);
    }
};

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWindowModels test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_models.moc"
