// The conversation list and the history rows offscreen over the real chat controller (database
// file, chat stream on loopback), driven by mouse and key events at the items' places: the list
// follows a streaming answer while the user is at the end and leaves a user who scrolled up where
// he is; a double click opens the detail; the stop and regenerate spot ignores a click as the two
// swap; the switches draw their marks with the icon font; the buttons behind a swiped history row.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "ai_chat/view_model/chat_page_model.h"
#include "ai_chat/view_model/endpoint_choice.h"
#include "ai_chat/view_model/key_setting_model.h"
#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/view_model/session_list_model.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "ai_chat/views/history_adaptor.h"
#include "ai_chat/views/key_setting_adaptor.h"
#include "ai_chat/views/message_list_model.h"
#include "ai_chat_logic/chat_fixture.h"
#include "app/platform/file_picker.h"
#include "app/platform/storage_permission.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "components/diagram/diagram_service.h"
#include "components/views/app_image_provider.h"
#include "components/views/markdown_block_model.h"
#include "components/views/mermaid_renderer.h"
#include "components/views/page_navigator.h"
#include "components/views/platform_flags.h"
#include "support/web_engine_test.h"
#include "window_items.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)

namespace {

// Closes the dialog with that title. A closed dialog may destroy itself (and others with it), so
// the search stops at the first one rather than walking a list that may hold gone objects.
void closeDialog(QObject *root, const QString &title) {
    for (QObject *o : root->findChildren<QObject *>())
        if (o->inherits("QQuickPopup") && o->property("title").toString() == title) {
            QMetaObject::invokeMethod(o, "close");
            return;
        }
}

QRectF sceneRect(QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QPoint centre(QQuickItem *item) {
    return sceneRect(item).center().toPoint();
}

// Whether the item is wholly inside the visible part of the view.
bool inView(QQuickItem *item, QQuickItem *view) {
    if (!item || !item->isVisible()) return false;
    const QRectF shown = sceneRect(view);
    const QRectF rect = sceneRect(item);
    return rect.top() >= shown.top() - 1 && rect.bottom() <= shown.bottom() + 1;
}

// Whether the item's end is inside the visible part of the view (rows may be taller than it).
bool endInView(QQuickItem *item, QQuickItem *view) {
    if (!item) return false;
    const QRectF shown = sceneRect(view);
    const qreal bottom = sceneRect(item).bottom();
    return bottom >= shown.top() && bottom <= shown.bottom() + 1;
}

// A press, a drag in small steps and a release, as a mouse does it.
void drag(QQuickWindow *window, QPoint from, QPoint to) {
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(window, from + (to - from) * i / steps, 16);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to, 16);
}

// The key test of the chat service: only "sk-good" passes.
FakeResponse keyTestAnswer(const RecordedRequest &request) {
    if (request.header("Authorization") != "Bearer sk-good")
        return FakeResponse::json(401, QJsonObject{{"error", QJsonObject{{"message", "Incorrect API key"}}}});
    return FakeResponse::json(200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"text", "\n"}}}},
                                               {"usage", QJsonObject{{"total_tokens", 3}}}});
}

QString lines(int count, const QString &word) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << word + QString::number(i);
    return out.join('\n');
}

// A conversation of `pairs` questions and answers whose heights differ widely.
QList<Message> conversation(int pairs) {
    QList<Message> out;
    for (int i = 0; i < pairs; ++i) {
        out << Message::ask(QStringLiteral("问") + QString::number(i));
        out << answerMessage(i % 3 == 0 ? lines(25, QStringLiteral("长答")) : QStringLiteral("短答"));
    }
    return out;
}

}  // namespace

class TestChatList : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatFixture> f;
    std::unique_ptr<AuthBloc> auth;
    std::unique_ptr<UserBloc> user;
    std::unique_ptr<ChatPageModel> model;
    std::unique_ptr<SignalFilePicker> picker;
    std::unique_ptr<DesktopStoragePermission> storage;
    std::unique_ptr<ChatPageAdaptor> page;
    std::unique_ptr<MessageListModel> messages;
    std::unique_ptr<UserBlocAdaptor> userAdaptor;
    std::unique_ptr<SessionListModel> sessions;
    std::unique_ptr<HistoryController> history;
    std::unique_ptr<HistoryAdaptor> historyAdaptor;
    std::unique_ptr<KeySettingModel> keySetting;
    std::unique_ptr<EndpointChoice> endpoint;
    std::unique_ptr<KeySettingAdaptor> keyAdaptor;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;

    void show(const QString &file, QSize size = {800, 600}, const QByteArray &source = {}) {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->addImageProvider(QStringLiteral("xy"), new AppImageProvider);
        QQmlComponent component(engine.get());
        if (source.isEmpty())
            component.loadUrl(QUrl(file));
        else
            component.setData(source, QUrl(file));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        root->setParentItem(window->contentItem());
        root->setSize(size);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    QString where() {
        QQuickItem *l = list();
        QQuickItem *lastRow = rowItem(root.get(), messages->rowCount() - 1);
        return QStringLiteral(
                   "contentY %1 height %2 contentHeight %3 originY %4 atBottom %5 lastBottom %6 listBottom %7")
            .arg(l->property("contentY").toReal())
            .arg(l->height())
            .arg(l->property("contentHeight").toReal())
            .arg(l->property("originY").toReal())
            .arg(atEnd())
            .arg(lastRow ? sceneRect(lastRow).bottom() : -1)
            .arg(sceneRect(l).bottom());
    }
    void showChat() { show(QStringLiteral("qrc:/Xingyu/AiChat/AiChatPage.qml")); }
    QQuickItem *list() { return root->findChild<QQuickItem *>(QStringLiteral("chatList")); }
    bool atEnd() { return page->property("atBottom").toBool(); }
    // The conversation on screen, scrolled to its end.
    void converse(const QList<Message> &all) {
        waitForRethrow(f->bloc->useSession(all));
        QTRY_COMPARE(messages->rowCount(), all.size());
        QTRY_VERIFY(rowItem(root.get(), all.size() - 1));
        QTRY_VERIFY2(endInView(rowItem(root.get(), all.size() - 1), list()), qPrintable(where()));
    }
    QCoro::Task<> ask(const QString &question) {
        return f->bloc->send(question, {}, {}, ChatFixture::visitor(QStringLiteral("sk-x")));
    }
    // The answer streams in pieces of several lines each, more than a view holds.
    void answerLong(int pieces, int delayMs) {
        QStringList stream;
        for (int i = 0; i < pieces; ++i)
            stream << lines(4, QStringLiteral("第") + QString::number(i) + QStringLiteral("段"));
        for (QString &piece : stream) piece += '\n';
        f->answerWith(stream, delayMs);
    }

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Basic")); }

    void init() {
        f = std::make_unique<ChatFixture>();
        QVERIFY(f->start());
        auth = std::make_unique<AuthBloc>(f->services(), f->repository.get());
        user = std::make_unique<UserBloc>(f->services(), f->repository.get());
        waitForRethrow(user->init(ChatFixture::visitor(QStringLiteral("sk-x"))));
        model = std::make_unique<ChatPageModel>(f->services(), f->bloc.get(), user.get());
        picker = std::make_unique<SignalFilePicker>();
        storage = std::make_unique<DesktopStoragePermission>(false);
        const ChatLogicContext sendContext{
            .userBloc = user.get(), .aiChatBloc = f->bloc.get(), .appWriterRepository = f->repository.get()};
        page = std::make_unique<ChatPageAdaptor>(f->services(), model.get(), auth.get(), picker.get(), sendContext);
        messages = std::make_unique<MessageListModel>(f->services(), f->bloc.get());
        userAdaptor = std::make_unique<UserBlocAdaptor>(f->services(), user.get(), auth.get());
        sessions = std::make_unique<SessionListModel>(f->bloc.get());
        history =
            std::make_unique<HistoryController>(f->services(), f->bloc.get(), user.get(), picker.get(), storage.get(),
                                                f->dir.path(), f->dir.path(), [this] { return page->busy(); });
        historyAdaptor = std::make_unique<HistoryAdaptor>(history.get(), sessions.get(), picker.get(), auth.get());
        ChatPageAdaptor::install(page.get());
        MessageListModel::install(messages.get());
        UserBlocAdaptor::install(userAdaptor.get());
        HistoryAdaptor::install(historyAdaptor.get());
        keySetting = std::make_unique<KeySettingModel>(f->services(), user.get(), f->bloc.get());
        endpoint = std::make_unique<EndpointChoice>(f->services());
        keyAdaptor = std::make_unique<KeySettingAdaptor>(keySetting.get(), endpoint.get());
        KeySettingAdaptor::install(keyAdaptor.get());
        f->toasts->shown.clear();
    }
    void cleanup() {
        root.reset();
        window.reset();
        engine.reset();
        ChatPageAdaptor::install(nullptr);
        MessageListModel::install(nullptr);
        UserBlocAdaptor::install(nullptr);
        HistoryAdaptor::install(nullptr);
        KeySettingAdaptor::install(nullptr);
        keyAdaptor.reset();
        endpoint.reset();
        keySetting.reset();
        historyAdaptor.reset();
        history.reset();
        sessions.reset();
        userAdaptor.reset();
        messages.reset();
        page.reset();
        storage.reset();
        picker.reset();
        model.reset();
        user.reset();
        auth.reset();
        f.reset();
    }

    void followsTheStreamAtTheEnd_data() {
        QTest::addColumn<int>("pairs");
        QTest::newRow("short conversation") << 1;
        QTest::newRow("2000 messages") << 1000;
    }
    // While the user is at the end, every piece keeps the stop control in view, and the finished
    // answer ends in view with its "重新生成".
    void followsTheStreamAtTheEnd() {
        QFETCH(int, pairs);
        showChat();
        converse(conversation(pairs));
        if (QTest::currentTestFailed()) return;
        answerLong(14, 80);
        auto running = ask(QStringLiteral("长一点"));
        for (int shown : {3, 8, 13}) {
            QTRY_VERIFY_WITH_TIMEOUT(f->last().content.count(QStringLiteral("段0")) >= shown, 20000);
            QTRY_VERIFY(inView(named(root.get(), QStringLiteral("stopSending")), list()));
        }
        waitForRethrow(std::move(running));
        QTRY_VERIFY(inView(named(root.get(), QStringLiteral("action-regenerate")), list()));
    }

    // "对话中渲染 Markdown": the streaming answer grows block by block, a piece builds only the rows
    // of its open block (never the conversation's other answers), and the finished rows equal a
    // fresh render of the stored text. Off again, the answer is its plain text.
    void markdownAnswerGrowsBlockByBlock() {
        page->setMarkdownInChat(true);
        showChat();
        converse(conversation(100));
        if (QTest::currentTestFailed()) return;
        QString answer =
            QStringLiteral("# 标题\n\n一段**加粗**的文字。\n\n```cpp\nint main() {\n  return 0;\n}\n```\n\n");
        for (int i = 0; i < 12; ++i) answer += QStringLiteral("- 第%1项，说明文字\n").arg(i);
        answer += QStringLiteral("\n| 名称 | 值 |\n|---|---|\n| 甲 | 1 |\n\n> 引用的话\n\n最后一段。");
        QStringList pieces;
        for (qsizetype at = 0; at < answer.size(); at += 5) pieces << answer.mid(at, 5);
        f->answerWith(pieces, 15);
        auto running = ask(QStringLiteral("用 Markdown 回答"));
        const int last = int(conversation(100).size()) + 1;
        QTRY_VERIFY_WITH_TIMEOUT(rowItem(root.get(), last) &&
                                     rowItem(root.get(), last)->findChild<QObject *>(QStringLiteral("answerBlocks")),
                                 10000);
        auto *blocks = qobject_cast<MarkdownBlockModel *>(
            rowItem(root.get(), last)->findChild<QObject *>(QStringLiteral("answerBlocks")));
        QVERIFY(blocks);
        int built = blocks->rowsBuilt(), largest = 0, changes = 0, rowsSeen = 0, grewBy = 0;
        QObject::connect(blocks, &MarkdownBlockModel::rowsBuiltChanged, blocks, [&] {
            largest = std::max(largest, blocks->rowsBuilt() - built);
            built = blocks->rowsBuilt();
            ++changes;
            if (blocks->rowCount() > rowsSeen) ++grewBy;
            rowsSeen = std::max(rowsSeen, blocks->rowCount());
        });
        waitForRethrow(std::move(running));
        QTRY_COMPARE(f->last().content, answer);
        QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
        QVERIFY2(changes > 20 && grewBy > 10, qPrintable(QStringLiteral("%1 %2").arg(changes).arg(grewBy)));

        MarkdownBlockModel fresh;
        fresh.setMarkdown(answer);
        QTRY_COMPARE(blocks->rowCount(), fresh.rowCount());
        for (int r = 0; r < fresh.rowCount(); ++r)
            for (auto role : {MarkdownBlockModel::KindRole, MarkdownBlockModel::HtmlRole, MarkdownBlockModel::CodeRole})
                QCOMPARE(blocks->data(blocks->index(r), role), fresh.data(fresh.index(r), role));
        QQuickItem *row = rowItem(root.get(), last);
        QTRY_VERIFY(named(row, QStringLiteral("answerMarkdown")));
        QTRY_VERIFY(named(row, QStringLiteral("codeCopy")));

        page->setMarkdownInChat(false);
        QTRY_VERIFY(!named(row, QStringLiteral("answerMarkdown")));
        QTRY_VERIFY(!named(row, QStringLiteral("codeCopy")));
    }

    // A streamed answer whose mermaid fence closes late: code while it streams, the picture once
    // the fence has closed; "查看源码" / "查看图表" by mouse, and Space or Enter on the focused picture.
    void aStreamedDiagramDrawsAndShowsItsSource() {
        MermaidRenderer renderer;
        DiagramService::instance()->setRenderer(&renderer);
        const auto restore = qScopeGuard([] { DiagramService::instance()->setRenderer(nullptr); });
        page->setMarkdownInChat(true);
        showChat();
        converse(conversation(3));
        if (QTest::currentTestFailed()) return;
        QStringList pieces{QStringLiteral("看这张图：\n\n"), QStringLiteral("```mermaid\ngraph LR\n")};
        for (int i = 0; i < 8; ++i) pieces << QStringLiteral("  步骤%1 --> 步骤%2\n").arg(i).arg(i + 1);
        pieces << QStringLiteral("```\n\n") << QStringLiteral("图到此为止。");
        f->answerWith(pieces, 150);
        auto running = ask(QStringLiteral("画个图"));
        const int last = int(conversation(3).size()) + 1;
        QTRY_VERIFY_WITH_TIMEOUT(rowItem(root.get(), last), 10000);
        QQuickItem *row = rowItem(root.get(), last);
        QTRY_VERIFY_WITH_TIMEOUT(named(row, QStringLiteral("codeText")), 10000);
        QVERIFY(!named(row, QStringLiteral("diagramPicture")));
        QVERIFY(!f->last().content.contains(QStringLiteral("为止")));  // still streaming, the fence open
        waitForRethrow(std::move(running));
        QTRY_VERIFY_WITH_TIMEOUT(named(row, QStringLiteral("diagramPicture")), 90000);
        QQuickItem *picture = named(row, QStringLiteral("diagramPicture"));
        QTRY_COMPARE(picture->property("status").toInt(), 1);  // Image.Ready
        QVERIFY(!named(row, QStringLiteral("codeText")));
        QTRY_VERIFY2(inView(picture, list()), qPrintable(where()));

        auto toggle = [&] { return named(row, QStringLiteral("diagramToggle")); };
        QVERIFY(toggle());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(toggle()));
        QTRY_VERIFY(named(row, QStringLiteral("diagramSource")));
        QVERIFY(!named(row, QStringLiteral("diagramPicture")));
        QCOMPARE(toggle()->property("label").toString(), QStringLiteral("查看图表"));
        QVERIFY(named(row, QStringLiteral("codeText")));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(toggle()));
        QTRY_VERIFY(named(row, QStringLiteral("diagramPicture")));
        QCOMPARE(toggle()->property("label").toString(), QStringLiteral("查看源码"));

        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(named(row, QStringLiteral("diagramPicture"))));
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_VERIFY(named(row, QStringLiteral("diagramSource")));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(named(row, QStringLiteral("diagramPicture")));
        QVERIFY(!named(row, QStringLiteral("diagramSource")));
    }

    // A conversation that is there before the page opens is shown at its newest message, on the
    // phone's narrow, tall page as on the desktop.
    void opensAtTheNewestMessage_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QStringLiteral("linux") << QSize(800, 600);
        QTest::newRow("phone") << QStringLiteral("android") << QSize(360, 640);
    }
    void opensAtTheNewestMessage() {
        QFETCH(QString, os);
        QFETCH(QSize, size);
        const QString was = PlatformFlags::instance()->os();
        PlatformFlags::instance()->setOs(os);
        const auto restore = qScopeGuard([&] { PlatformFlags::instance()->setOs(was); });
        const QList<Message> all = conversation(40);
        waitForRethrow(f->bloc->useSession(all));
        QTRY_COMPARE(messages->rowCount(), all.size());
        show(QStringLiteral("qrc:/Xingyu/AiChat/AiChatPage.qml"), size);
        QTRY_VERIFY(rowItem(root.get(), all.size() - 1));
        QTRY_VERIFY2(endInView(rowItem(root.get(), all.size() - 1), list()), qPrintable(where()));
        QVERIFY(atEnd());
    }

    // A user who drags the list up while the answer streams stays where he is.
    void aUserWhoScrolledUpIsNotPulledDown() {
        showChat();
        converse(conversation(1000));
        if (QTest::currentTestFailed()) return;
        answerLong(12, 120);
        auto running = ask(QStringLiteral("长一点"));
        QTRY_VERIFY_WITH_TIMEOUT(f->last().content.count(QStringLiteral("段0")) >= 2, 20000);
        const QPoint middle = centre(list());
        drag(window.get(), middle - QPoint(0, 150), middle + QPoint(0, 150));
        QTRY_VERIFY(!list()->property("moving").toBool());
        QVERIFY2(!atEnd(), qPrintable(where()));
        const qreal kept = list()->property("contentY").toReal();
        waitForRethrow(std::move(running));
        QTest::qWait(200);  // a last follow would come 50 ms after the last piece
        QCOMPARE(list()->property("contentY").toReal(), kept);
    }

    // Select mode and a growing input bar leave a list that was scrolled up where it is; clicking
    // the input brings the whole newest answer into view.
    void selectModeAndInputKeepThePlace() {
        showChat();
        converse(conversation(30));
        if (QTest::currentTestFailed()) return;
        const QPoint middle = centre(list());
        drag(window.get(), middle - QPoint(0, 200), middle + QPoint(0, 200));
        QTRY_VERIFY(!list()->property("moving").toBool());
        QVERIFY(!atEnd());
        const qreal kept = list()->property("contentY").toReal();

        root->setProperty("selectMode", true);
        QTRY_VERIFY(!named(root.get(), QStringLiteral("chatInput")));
        QCOMPARE(list()->property("contentY").toReal(), kept);
        root->setProperty("selectMode", false);
        QQuickItem *input = nullptr;
        QTRY_VERIFY((input = named(root.get(), QStringLiteral("chatInput"))));
        QCOMPARE(list()->property("contentY").toReal(), kept);

        // The field's focus brings the whole newest answer into view 500 ms later.
        input->forceActiveFocus();
        QTRY_VERIFY(inView(named(root.get(), QStringLiteral("action-regenerate")), list()));
        QVERIFY(atEnd());

        // Scrolled up again, four Ctrl+Enter make the bar four lines higher: the list stays.
        drag(window.get(), middle - QPoint(0, 200), middle + QPoint(0, 200));
        QTRY_VERIFY(!list()->property("moving").toBool());
        const qreal again = list()->property("contentY").toReal();
        const qreal before = list()->height();
        for (int i = 0; i < 4; ++i) QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(list()->height() < before);
        QCOMPARE(list()->property("contentY").toReal(), again);
    }

    // A long answer makes text items only for the segments near the view: scrolled by the wheel
    // from its end to its start and back, the middle of the view always shows its text, the
    // items stay few, and its first and last lines are shown at the two ends.
    void aLongAnswerMakesTextItemsOnlyNearTheView() {
        showChat();
        QStringList text;
        for (int i = 0; i < 800; ++i) text << QStringLiteral("第%1行：流式回答的一段文字，含 words。").arg(i);
        converse({Message::ask(QStringLiteral("写一篇长文")), answerMessage(text.join('\n')),
                  Message::ask(QStringLiteral("问二")), answerMessage(QStringLiteral("答二"))});
        if (QTest::currentTestFailed()) return;
        QQuickItem *answer = nullptr;
        QTRY_VERIFY2((answer = rowItem(root.get(), 1)), qPrintable(where()));
        const auto texts = [&] {
            QList<QQuickItem *> out;
            for (QQuickItem *item : allItems(answer))
                if (item->inherits("QQuickTextEdit") && item->isVisible()) out << item;
            return out;
        };
        const auto shown = [&](const QString &words) {
            for (QQuickItem *item : texts())
                if (item->property("text").toString().contains(words) && sceneRect(item).intersects(sceneRect(list())))
                    return true;
            return false;
        };
        // The text item under the view's middle, where the long answer covers it.
        const auto middleCovered = [&] {
            const QPointF middle = sceneRect(list()).center();
            const QRectF row = sceneRect(answer);
            if (middle.y() < row.top() + 40 || middle.y() > row.bottom() - 40) return true;
            for (QQuickItem *item : texts())
                if (sceneRect(item).contains(QPointF(sceneRect(item).center().x(), middle.y()))) return true;
            return false;
        };
        const int segments = answer->findChild<QAbstractItemModel *>(QStringLiteral("textSegments"))->rowCount();
        QVERIFY2(segments > 15, qPrintable(QString::number(segments)));
        // The list takes a wheel event only when its time is after the last one's.
        ulong time = 1000;
        const auto wheel = [&](int notches) {
            const QPointF at = sceneRect(list()).center();
            QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            event.setTimestamp(time += 1000);
            QGuiApplication::sendEvent(window.get(), &event);
            QTRY_VERIFY(!list()->property("moving").toBool());
        };
        int most = 0;
        const auto step = [&](int notches) {
            wheel(notches);
            QTRY_VERIFY2(middleCovered(), qPrintable(where()));
            most = std::max(most, int(texts().size()));
        };
        for (int i = 0; i < 400 && !shown(QStringLiteral("第0行：")); ++i) step(10);
        QVERIFY2(shown(QStringLiteral("第0行：")), qPrintable(where()));
        for (int i = 0; i < 400 && !shown(QStringLiteral("第799行：")); ++i) step(-10);
        QVERIFY2(shown(QStringLiteral("第799行：")), qPrintable(where()));
        QVERIFY2(most <= 12, qPrintable(QStringLiteral("%1 text items for %2 segments").arg(most).arg(segments)));
    }

    void doubleClickOpensTheDetail_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("target");
        QTest::newRow("question text") << 0 << "text";
        QTest::newRow("answer text") << 1 << "text";
        QTest::newRow("answer bubble edge") << 1 << "edge";
    }
    void doubleClickOpensTheDetail() {
        QFETCH(int, row);
        QFETCH(QString, target);
        showChat();
        converse({Message::ask(QStringLiteral("一个问题")), answerMessage(QStringLiteral("一个很长的回答\n第二行"))});
        QSignalSpy pushed(PageNavigator::instance(), &PageNavigator::operation);
        QQuickItem *item = rowItem(root.get(), row);
        QQuickItem *text = nullptr;
        for (QQuickItem *child : allItems(item))
            if (child->inherits("QQuickTextEdit") && child->isVisible() &&
                !child->property("text").toString().isEmpty())
                text = child;
        QVERIFY(text);
        const QRectF rect = sceneRect(text);
        const QPoint at = target == QLatin1String("text") ? QPoint(int(rect.left() + 10), int(rect.center().y()))
                                                          : QPoint(int(rect.left() - 6), int(rect.top() - 4));
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(pushed.count(), 1);
        QVERIFY(pushed.first().at(1).toUrl().toString().endsWith(QLatin1String("MessageDetailPage.qml")));
    }

    // "停止发送" and "重新生成" take each other's place as an answer ends: a click within 500 ms
    // of the swap is taken for one meant for the control that went, and does nothing.
    void aClickAsTheAnswerEndsDoesNothing() {
        showChat();
        converse({Message::ask(QStringLiteral("问一")), answerMessage(QStringLiteral("答一"))});
        if (QTest::currentTestFailed()) return;
        f->answerWith({QStringLiteral("答"), QStringLiteral("二")}, 150);
        auto running = ask(QStringLiteral("问二"));
        QTRY_VERIFY(named(root.get(), QStringLiteral("stopSending")));
        waitForRethrow(std::move(running));
        QElapsedTimer sinceEnd;
        sinceEnd.start();
        QQuickItem *regenerate = nullptr;
        QTRY_VERIFY((regenerate = named(root.get(), QStringLiteral("action-regenerate"))));
        if (sinceEnd.elapsed() < 300) {  // a loaded machine may be slower than the user
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(regenerate));
            QCOMPARE(f->live().size(), 4);
            QCOMPARE(f->live().last().content, QStringLiteral("答二"));
        }
        // Later the same button regenerates: the answer goes and its question is asked again.
        f->answerWith({QStringLiteral("答三")}, 20);
        auto clickAgain = [&] {
            if (QQuickItem *button = named(root.get(), QStringLiteral("action-regenerate")))
                QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(button));
            return f->live().last().content != QStringLiteral("答二");
        };
        QTRY_VERIFY_WITH_TIMEOUT(clickAgain(), 10000);
    }

    // The marks of the switches come from the icon font, in the switch's text colour.
    void switchMarksAreIconGlyphs() {
        showChat();
        int marks = 0;
        for (QQuickItem *item : allItems(root.get())) {
            if (!item->objectName().startsWith(QLatin1String("switch-")) || !item->isVisible()) continue;
            for (QQuickItem *part : allItems(item)) {
                if (!part->inherits("QQuickText")) continue;
                const QString text = part->property("text").toString();
                QVERIFY2(!text.contains(QChar(0x2714)) && !text.contains(QChar(0x2718)), qPrintable(text));
                if (part->objectName() != QLatin1String("mark")) continue;
                ++marks;
                QCOMPARE(part->property("font").value<QFont>().family(), QStringLiteral("Material Icons"));
            }
        }
        QVERIFY(marks >= 2);
    }

    // The switches float over the end of the list: the newest row ends above them.
    void switchesLeaveTheLastRowClear() {
        showChat();
        converse(conversation(3));
        QQuickItem *last = rowItem(root.get(), 5);
        QQuickItem *chip = named(root.get(), QStringLiteral("switch-context"));
        QVERIFY(chip);
        QTRY_VERIFY2(sceneRect(last).bottom() < sceneRect(chip).top(),
                     qPrintable(where() + QStringLiteral(" chip %1").arg(sceneRect(chip).top())));
    }

    // The desktop settings page keeps its key panel while the popup's panel sets a key: the page
    // shows the new key; a double click on "确认设置" tests the key once.
    void keyPanelsShowTheKeyAndConfirmOnce() {
        f->openAi.handle("POST", QStringLiteral("/v1/completions"), keyTestAnswer);
        show(QStringLiteral("qrc:/keyPanels.qml"), {800, 500},
             "import QtQuick\nimport Xingyu.AiChat\nItem {\n"
             "  KeySettingPanel { objectName: \"page\"; width: 400; height: 500 }\n"
             "  KeySettingPanel { objectName: \"popup\"; x: 400; width: 400; height: 500 }\n}\n");
        QQuickItem *pagePanel = root->findChild<QQuickItem *>(QStringLiteral("page"));
        QQuickItem *popup = root->findChild<QQuickItem *>(QStringLiteral("popup"));
        QQuickItem *pageField = named(pagePanel, QStringLiteral("keyField"));
        QQuickItem *field = named(popup, QStringLiteral("keyField"));
        QVERIFY(pageField && field);
        QCOMPARE(pageField->property("text").toString(), QString());

        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(field));
        QTRY_VERIFY(field->hasActiveFocus());
        for (char c : QByteArrayLiteral("sk-good")) QTest::keyClick(window.get(), c);
        const qsizetype before = f->live().size();
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, centre(named(popup, QStringLiteral("confirmKeyButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(common(user->state()).aiKeyState.status, KeyStatus::success, 10000);
        QTRY_COMPARE(pageField->property("text").toString(), QStringLiteral("sk-good"));
        QTest::qWait(300);  // a second test would answer as fast as the first
        QCOMPARE(f->openAi.requestsTo(QStringLiteral("/v1/completions")).size(), 1);
        QCOMPARE(f->live().size(), before + 1);
        QCOMPARE(f->live().last().content, QStringLiteral("您的密钥已生效，欢迎体验~"));
    }

    void stripButtonsAnswerTheMouse_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("修改") << "修改"
                              << "修改会话";
        QTest::newRow("删除") << "删除"
                              << "删除提示";
    }
    // A history row swiped open: its buttons answer a click, a drag back closes it, and so does a
    // click elsewhere; on desktops the row's right-click menu offers the same.
    void stripButtonsAnswerTheMouse() {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        for (const QString &title : {QStringLiteral("甲"), QStringLiteral("乙")}) {
            waitForRethrow(f->bloc->useSession({Message::ask(title), answerMessage(QStringLiteral("答"))}));
            waitForRethrow(f->bloc->saveSessionAndNewSession(title));
        }
        show(QStringLiteral("qrc:/Xingyu/AiChat/ChatHistory.qml"), {800, 600});
        QQuickItem *rows = root->findChild<QQuickItem *>(QStringLiteral("sessionList"));
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = rowAt(rows, 0)));
        auto position = [&] { return row->property("swipe").value<QObject *>()->property("position").toReal(); };
        auto swipeOpen = [&] {
            const QRectF rect = sceneRect(row);
            drag(window.get(), QPoint(int(rect.right() - 40), int(rect.center().y())),
                 QPoint(int(rect.left() + 40), int(rect.center().y())));
            QTRY_COMPARE(position(), -1.0);
        };
        auto dialogShown = [&](const QString &title) {
            for (QObject *o : root->findChildren<QObject *>())
                if (o->property("title").toString() == title && o->property("opened").toBool()) return true;
            return false;
        };

        // The strip's button.
        swipeOpen();
        auto *behind = row->property("swipe").value<QObject *>()->property("rightItem").value<QQuickItem *>();
        QVERIFY(behind);
        QQuickItem *strip = nullptr;
        for (QQuickItem *child : behind->childItems())
            if (child->objectName() == QStringLiteral("strip-") + button) strip = child;
        QVERIFY(strip);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(strip));
        QTRY_VERIFY(dialogShown(dialog));
        closeDialog(root.get(), dialog);
        QTRY_VERIFY(!dialogShown(dialog));

        // The right-click menu of the row.
        QTest::mouseClick(window.get(), Qt::RightButton, {}, centre(rowAt(rows, 1)));
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = openMenu()));
        QQuickItem *entry = nullptr;
        for (int i = 0; i < 2; ++i) {
            QQuickItem *candidate = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, candidate), Q_ARG(int, i));
            if (candidate && candidate->property("text").toString() == button) entry = candidate;
        }
        QVERIFY(entry);
        QTRY_VERIFY(entry->width() > 0);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(entry));
        QTRY_VERIFY(dialogShown(dialog));
        closeDialog(root.get(), dialog);
        QTRY_VERIFY(!dialogShown(dialog));

        // A drag back closes the strip.
        swipeOpen();
        const QRectF rect = sceneRect(row);
        drag(window.get(), QPoint(int(rect.left() + 60), int(rect.center().y())),
             QPoint(int(rect.right() - 20), int(rect.center().y())));
        QTRY_COMPARE(position(), 0.0);
        // A click on the list's free space closes an open row. (After a close from code, Qt 6.4's
        // swipe crashes when the row is swiped again, so this comes last.)
        swipeOpen();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(int(rect.center().x()), 500));
        QTRY_COMPARE(position(), 0.0);
    }

private:
    QQuickItem *rowAt(QQuickItem *rows, int index) {
        QQuickItem *out = nullptr;
        QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, out), Q_ARG(int, index));
        return out;
    }
    QObject *openMenu() {
        for (QObject *o : root->findChildren<QObject *>(QStringLiteral("sessionMenu")))
            if (o->property("opened").toBool()) return o;
        for (QQuickItem *item : allItems(window->contentItem()))
            for (QObject *o : item->findChildren<QObject *>(QStringLiteral("sessionMenu")))
                if (o->property("opened").toBool()) return o;
        return nullptr;
    }
};

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestChatList test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_chat_list.moc"
#include "support/process_services.h"
