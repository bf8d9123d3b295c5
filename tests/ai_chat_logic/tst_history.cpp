// The history screens' logic over the real controller and a temp database: the saved-session list
// model, the backup and restore notices, the session page's messages and select mode, and "使用对话".
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>

#include "ai_chat/logic/chat_backup.h"
#include "ai_chat/view_model/history_chat_model.h"
#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/view_model/session_list_model.h"
#include "app/platform/file_picker.h"
#include "app/platform/platform_info.h"
#include "app/platform/storage_permission.h"
#include "authentication/user/user_bloc.h"
#include "chat_fixture.h"

// Each test that needs controllers builds its own Env and must call start() first, since user and
// history are null until then.
class TstHistory : public QObject {
    Q_OBJECT

    struct Env {
        // The order of the members matters: they are destroyed from last to first, so history and
        // user go before the picker, storage, folders and fixture they were given pointers or
        // paths to.
        ChatFixture f;
        RecordingFilePicker picker;
        RecordingStoragePermission storage{false};
        QTemporaryDir folder;
        // Read through the lambda at each query, so a test can change it after start(). The lambda
        // holds this, so an Env must stay where it was created.
        bool busy = false;
        std::unique_ptr<UserBloc> user;
        std::unique_ptr<HistoryController> history;
        // The default is a desktop, where the folder is picked by the user; "android" and "ios"
        // bring the phone rules. Returns false if the fixture does not start, and the controllers
        // then stay null.
        bool start(const QString &os = QStringLiteral("linux")) {
            if (!f.start()) return false;
            f.testServices->setOs(os);
            user = std::make_unique<UserBloc>(f.services(), f.repository.get());
            // Two different folders are passed: the fixture's own, which the iOS notice names, and
            // folder, under which Android backups are written.
            history = std::make_unique<HistoryController>(f.services(), f.bloc.get(), user.get(), &picker, &storage,
                                                          f.dir.path(), folder.path(), [this] { return busy; });
            return true;
        }
        // Saves the working conversation (one question) under title.
        void save(const QString &title) {
            // askSystem gives the conversation its content, and saving then opens a fresh working
            // session, so save() can be called several times in a row.
            f.bloc->askSystem(title + QStringLiteral("?"));
            waitForRethrow(f.bloc->saveSessionAndNewSession(title));
        }
        // Reads the titles by role, as a view would, and takes the model as a parameter so that
        // one built on a restarted controller can be compared too.
        QStringList titles(const SessionListModel &model) const {
            QStringList out;
            for (int i = 0; i < model.rowCount(); ++i)
                out << model.index(i).data(SessionListModel::TitleRole).toString();
            return out;
        }
    };

private slots:
    // The list leaves out the working session and follows saves, renames, deletes and clear-all.
    void sessionListFollowsTheController() {
        Env e;
        QVERIFY(e.start());
        SessionListModel model(e.f.bloc.get());
        // Checks the model's signals and indexes on every change and reports a breach as a test
        // failure, also where the test compares nothing itself.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        e.save(QStringLiteral("一"));
        e.save(QStringLiteral("二"));
        e.save(QStringLiteral("三"));
        // Newest first, so row 0 is the last one saved.
        QCOMPARE(e.titles(model), (QStringList{QStringLiteral("三"), QStringLiteral("二"), QStringLiteral("一")}));
        QVERIFY(!model.index(0).data(SessionListModel::TimeRole).toString().isEmpty());

        // Created after the three saves, so the counts below cover only the rename and the delete.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Row 1 is "二". The rename must touch that row alone and leave it in its place: after row
        // 0 is deleted, "改名" comes before "一".
        waitForRethrow(e.history->rename(model.sessionId(1), QStringLiteral("改名")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        waitForRethrow(e.history->remove(model.sessionId(0)));
        QCOMPARE(removed.size(), 1);
        // Neither change may reset the model, as a reset makes a view lose its selection and
        // current item.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(e.titles(model), (QStringList{QStringLiteral("改名"), QStringLiteral("一")}));
        QCOMPARE(e.f.toasts->texts(), (QStringList{QStringLiteral("修改成功!"), QStringLiteral("删除成功!")}));

        waitForRethrow(e.history->clearAll());
        QCOMPARE(model.rowCount(), 0);
        // Stored: after a restart of the controller the list is still empty.
        AiChatBloc again(e.f.services(), e.f.repository.get());
        // A second controller on the same repository knows only what was stored, so it stands in
        // for a restart.
        waitForRethrow(again.init());
        QCOMPARE(SessionListModel(&again).rowCount(), 0);
    }

    // A rename, a delete, clear-all or a restore that the store refuses says so (never "修改成功!",
    // "删除成功!", nor that the backup file is unreadable), and the list stays as stored, there and
    // after a restart.
    void refusedChangesSayTheStoreRefused_data() {
        // 0 to 3 select the call to make in the test body: rename, delete, clear all, restore.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("told");
        QTest::newRow("rename") << 0 << AiChatBloc::kChangeNotWritableText;
        QTest::newRow("delete") << 1 << AiChatBloc::kChangeNotWritableText;
        QTest::newRow("clear all") << 2 << AiChatBloc::kChangeNotWritableText;
        QTest::newRow("restore") << 3 << HistoryController::kRestoreNotWritableText;
    }
    void refusedChangesSayTheStoreRefused() {
        QFETCH(int, action);
        QFETCH(QString, told);
        Env e;
        QVERIFY(e.start());
        SessionListModel model(e.f.bloc.get());
        e.save(QStringLiteral("一"));
        e.save(QStringLiteral("二"));
        const QStringList titles = e.titles(model);
        // The picker answers twice: first with the folder to write the backup to, then with the
        // file to restore. The backup is made while the store still accepts writes.
        e.picker.setAnswer(e.folder.path());
        QVERIFY(waitForRethrow(e.history->confirmBackup()));
        e.picker.setAnswer(e.history->lastBackupFile());
        e.f.toasts->shown.clear();
        // query_only belongs to one SQLite connection, so the statement has to run on the
        // connection the test's store uses. Reads go on working, and only writes are refused.
        QSqlQuery q(testLocalDb().database());
        QVERIFY(q.exec("PRAGMA query_only = ON"));
        if (action == 0) waitForRethrow(e.history->rename(model.sessionId(0), QStringLiteral("改名")));
        if (action == 1) waitForRethrow(e.history->remove(model.sessionId(0)));
        if (action == 2) waitForRethrow(e.history->clearAll());
        if (action == 3) waitForRethrow(e.history->restore());
        // Switched off before the comparisons: a failing QCOMPARE leaves the function at once and
        // would leave the connection read-only.
        QVERIFY(q.exec("PRAGMA query_only = OFF"));
        // Exactly one toast: a success message beside the refusal would fail here too.
        QCOMPARE(e.f.toasts->texts(), QStringList{told});
        QCOMPARE(e.titles(model), titles);
        AiChatBloc again(e.f.services(), e.f.repository.get());
        waitForRethrow(again.init());
        SessionListModel restarted(&again);
        // The first comparison shows that the list in memory did not run ahead of the store, this
        // one that the store itself is unchanged.
        QCOMPARE(e.titles(restarted), titles);
    }

    void menusRefuseWhileBusy() {
        Env e;
        QVERIFY(e.start());
        QVERIFY(e.history->menuAllowed());
        // Set after the controller was built: the state is asked for at each menu press, not
        // remembered. The single toast below also shows that the allowed press said nothing.
        e.busy = true;
        QVERIFY(!e.history->menuAllowed());
        QCOMPARE(e.f.toasts->texts(), QStringList{QStringLiteral("当前有未完成的发送请求，请先停止发送或等待！")});
    }

    // Backup notices: a cancelled folder choice keeps the dialog, nothing saved yet says so, then a file.
    void backupNotices() {
        Env e;
        QVERIFY(e.start());
        QCOMPARE(e.history->backupNotice(),
                 QStringLiteral("确定后，将选取存储的文件夹后,在 [星屿备份] 中保存备份数据。"));
        // No answer has been set on the picker yet, which counts as a cancelled choice. False
        // tells the dialog to stay open.
        QVERIFY(!waitForRethrow(e.history->confirmBackup()));
        QCOMPARE(e.f.toasts->texts().last(), QStringLiteral("未选取文件夹，请重试!"));

        e.picker.setAnswer(e.folder.path());
        // True although no file is written: the result says that the dialog is done, not that a
        // backup exists.
        QVERIFY(waitForRethrow(e.history->confirmBackup()));
        QCOMPARE(e.f.toasts->texts().last(), QStringLiteral("当前没有需要备份的记录!"));
        // The folder may be missing or present but empty; only a leftover file is wrong.
        QVERIFY(!QDir(e.folder.filePath(QStringLiteral("星屿备份"))).exists() ||
                QDir(e.folder.filePath(QStringLiteral("星屿备份"))).isEmpty());

        e.save(QStringLiteral("一"));
        QVERIFY2(waitForRethrow(e.history->confirmBackup()), qPrintable(e.f.toasts->texts().join('|')));
        QCOMPARE(e.f.toasts->texts().last(), QStringLiteral("备份成功!"));
        const QString file = e.history->lastBackupFile();
        // The file goes into a subfolder of the picked folder, not directly into it.
        QCOMPARE(QFileInfo(file).dir().dirName(), QStringLiteral("星屿备份"));
        QVERIFY(QFileInfo(file).fileName().startsWith(QStringLiteral("星屿备份")));
        QVERIFY(file.endsWith(QStringLiteral(".xybk")));
    }

    void backupFolderByPlatform() {
        Env e;
        QVERIFY(e.start(QStringLiteral("android")));
        QVERIFY(e.history->backupAvailable());
        QCOMPARE(e.history->backupNotice(),
                 QStringLiteral("确定后，备份文件将存储在 [根目录] 的 [星屿备份] 文件夹中，请妥善保存。"));
        // Without the storage permission the "读取权限" dialog comes first; a refusal keeps it missing.
        e.storage.set(false, false);
        QVERIFY(e.history->needsStoragePermission());
        QVERIFY(!waitForRethrow(e.history->requestStoragePermission()));
        QVERIFY(e.history->needsStoragePermission());
        // The second argument is the answer to the next request: false above left the permission
        // missing, true grants it here.
        e.storage.set(false, true);
        QVERIFY(waitForRethrow(e.history->requestStoragePermission()));
        QVERIFY(!e.history->needsStoragePermission());
        // Only the two explicit requests count; asking needsStoragePermission() does not prompt
        // the user.
        QCOMPARE(e.storage.requests(), 2);

        e.save(QStringLiteral("一"));
        QVERIFY(waitForRethrow(e.history->confirmBackup()));
        QVERIFY(e.picker.requests().isEmpty());  // phones write into their storage without asking
        QVERIFY(e.history->lastBackupFile().startsWith(e.folder.path()));
        // Restore opens the picker in the backup folder.
        waitForRethrow(e.history->restore());
        // The picker has no answer, so the restore ends there, but the start folder is recorded.
        // It is the same subfolder the backup was written to.
        QCOMPARE(e.picker.startFolders(), QStringList{QDir(e.folder.path()).filePath(QStringLiteral("星屿备份"))});
        // Changed on a running controller: the notice looks up the platform each time, and for iOS
        // it names the fixture's folder instead.
        e.f.testServices->setOs(QStringLiteral("ios"));
        QCOMPARE(e.history->backupNotice(), QStringLiteral("确定后，备份文件将存储在: \n") + e.f.dir.path() +
                                                QStringLiteral(" 文件夹中，请妥善保存。"));
    }

    // Restore reads ".xybk" files only; a cancelled choice does nothing; a backup comes back with progress.
    void restoreChecksTheExtension() {
        Env e;
        QVERIFY(e.start());
        e.save(QStringLiteral("一"));
        e.picker.setAnswer(e.folder.path());
        QVERIFY(waitForRethrow(e.history->confirmBackup()));
        const QString backup = e.history->lastBackupFile();
        // A copy with identical content, so only the file's extension can be the reason for the
        // refusal.
        const QString renamed = e.folder.filePath(QStringLiteral("backup.json"));
        QVERIFY(QFile::copy(backup, renamed));
        // Leaves just the working session, which is why the count is 1 until the backup is
        // restored.
        waitForRethrow(e.history->clearAll());
        e.f.toasts->shown.clear();

        // Two restores follow, but only one toast is expected: the cancelled one stays silent, the
        // wrong extension is named.
        e.picker.setAnswer(std::nullopt);
        waitForRethrow(e.history->restore());
        e.picker.setAnswer(renamed);
        waitForRethrow(e.history->restore());
        QCOMPARE(e.f.toasts->texts(), QStringList{QStringLiteral("请选择.xybk 格式的备份文件")});
        QCOMPARE(e.picker.startFolders(), (QStringList{QString(), QString()}));  // desktops: the system's choice
        QCOMPARE(e.f.bloc->state().sessions.size(), 1);

        e.picker.setAnswer(backup);
        QSignalSpy progress(e.history.get(), &HistoryController::restoreChanged);
        waitForRethrow(e.history->restore());
        // The working session plus the one brought back from the backup.
        QCOMPARE(e.f.bloc->state().sessions.size(), 2);
        QCOMPARE(e.f.toasts->texts().last(), QStringLiteral("恢复成功!"));
        QVERIFY(progress.size() >= 3);  // started, at least one step, ended
        QVERIFY(!e.history->restoring());
    }

    // The session page drops plain greetings, keeps system messages with a sub-type, and counts
    // its selection in "取消(n/20)"; the picture gets the selection in list order.
    void sessionPageMessagesAndSelection() {
        // Four stored messages, of which the first is a system message without a sub-type and
        // falls out, leaving three.
        QList<Message> stored{
            Message::system(QStringLiteral("你好"), MsgStatus::success),
            Message::system(QStringLiteral("ravo"), MsgStatus::success, Message::kSubTypeAutoCodeHello),
            Message::ask(QStringLiteral("问")), Message::answer(MsgStatus::typing, {.content = QStringLiteral("答")})};
        const QList<Message> shown = HistoryChatModel::visible(stored);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.first().subType, Message::kSubTypeAutoCodeHello);
        // The answer was stored as "typing" but is shown as finished, since nothing will continue
        // it on this page.
        QCOMPARE(shown.last().status, MsgStatus::success);

        HistoryChatModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMessages(shown);
        QVERIFY(model.isAutoCodeSession());
        QVERIFY(!model.selectMode());
        // Picked in the order 2, 0, 1, yet the first selected message below is row 0 and the last
        // is row 2: the order of picking has no influence.
        for (const int row : {2, 0, 1}) model.select(row);
        QVERIFY(model.selectMode());
        QCOMPARE(model.cancelText(), QStringLiteral("取消(3/20)"));
        QCOMPARE(model.selectedMessages().first().content, QStringLiteral("ravo"));
        QCOMPARE(model.selectedMessages().last().content, QStringLiteral("答"));
        // Selecting a selected row takes it out again, so the count falls from 3 to 2.
        model.select(0);
        QCOMPARE(model.cancelText(), QStringLiteral("取消(2/20)"));
        QVERIFY(!model.index(0).data(HistoryChatModel::SelectedRole).toBool());
        model.cancelSelect();
        QVERIFY(!model.selectMode());
        QCOMPARE(model.cancelText(), QStringLiteral("取消(0/20)"));
    }

    void useOutcome_data() {
        QTest::addColumn<bool>("appMode");
        QTest::addColumn<bool>("autoCode");
        QTest::addColumn<bool>("toggles");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visitor");
        // The mode toggles when the current mode and the kind of session differ, here in either
        // direction; equal kinds leave it alone.
        QTest::newRow("ravo on, plain session") << true << false << true << "使用成功，已切换到普通模式!" << false;
        QTest::newRow("ravo off, ravo session")
            << false << true << true << "使用成功，已切换到 \"ravo\" 模式!" << false;
        QTest::newRow("same kind") << false << false << false << "使用成功!" << false;
        QTest::newRow("both ravo") << true << true << false << "使用成功!" << false;
        // The kinds differ here as well, but a visitor does not get ravo, so nothing toggles and
        // the text says why.
        QTest::newRow("visitor, ravo session")
            << false << true << false << HistoryController::kVisitorStaysInChatText << true;
        QTest::newRow("visitor, plain session") << false << false << false << "使用成功!" << true;
    }
    void useOutcome() {
        QFETCH(bool, appMode);
        QFETCH(bool, autoCode);
        QFETCH(bool, toggles);
        QFETCH(QString, text);
        QFETCH(bool, visitor);
        QCOMPARE(HistoryController::useOutcome(appMode, autoCode, visitor),
                 (HistoryController::UseOutcome{toggles, text}));
    }

    // "使用对话" puts the session into the chat and switches to its mode; the saved session stays.
    void useSessionSwitchesMode() {
        Env e;
        QVERIFY(e.start());
        e.save(QStringLiteral("一"));
        // The working session sits at index 0, so the one just saved is at 1.
        const qint64 saved = e.f.bloc->state().sessions.at(1).id;
        HistoryChatModel model;
        model.setMessages(HistoryChatModel::visible(waitForRethrow(e.f.bloc->loadSessionMessages(saved))));
        QList<Message> ravo = model.messages();
        // This sub-typed message makes the copy a ravo session. It also makes the copy one longer
        // than what is stored, which the last check relies on.
        ravo.append(Message::system(QStringLiteral("法术"), MsgStatus::success, Message::kSubTypeAutoCodeEnd));
        // A visitor is told that ravo needs a login and stays in chat mode, nothing stored.
        waitForRethrow(e.history->useSession(ravo, true));
        QVERIFY(!common(e.user->state()).useApp);
        QCOMPARE(e.f.toasts->texts().last(), HistoryController::kVisitorStaysInChatText);
        // The stored flag must stay off too, or the next start would come up in ravo mode.
        QVERIFY(!useAppFlag());
        // Until now the user bloc was not initialised and counted as a visitor; the same call is
        // repeated after the login, so only the login explains the different outcome.
        waitForRethrow(e.user->init(UserState(e.f.loggedIn())));
        waitForRethrow(e.history->useSession(ravo, true));
        QVERIFY(common(e.user->state()).useApp);
        QCOMPARE(e.f.toasts->texts().last(), QStringLiteral("使用成功，已切换到 \"ravo\" 模式!"));
        // The chat holds exactly the given list: the messages replace the conversation and are not
        // added to it.
        QCOMPARE(e.f.live().size(), ravo.size());
        // Loaded again from the store, the saved session still has its original length, without
        // the message appended above.
        QCOMPARE(waitForRethrow(e.f.bloc->loadSessionMessages(saved)).size(), model.messages().size());
    }
};

QTEST_GUILESS_MAIN(TstHistory)
#include "tst_history.moc"
