#pragma once

// The chat controller against its real peers: a temp SQLite file, FakeAppwrite for coins and keys,
// a FakeHttpServer speaking the chat-completions stream, and TestServices (in-memory preferences,
// a fake clock, recording toasts).

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/logic/chat_failure_handler.h"
#include "ai_chat/logic/chat_session_store.h"
#include "ai_chat/model/message_po_mapping.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/platform/toast_sink.h"
#include "app/storage/db/local_db.h"
#include "authentication/repository/app_writer_repository.h"
#include "support/coro_test.h"
#include "support/fake_appwrite.h"
#include "support/fake_http_server.h"
#include "support/test_services.h"

// The controller's parts, for tests that drive one step of a send or of the store directly.
struct AiChatBlocTestAccess {
    static ChatSessionStore &store(AiChatBloc &bloc) { return *bloc._store; }
    static ChatFailureHandler &failures(AiChatBloc &bloc) { return *bloc._failures; }
};

// One streamed step of the wire format.
inline QByteArray delta(const QString &text) {
    // For "半" this gives {"choices":[{"delta":{"content":"半"}}]} without the "data: " prefix;
    // scripts that use piece() add the prefix and the blank line themselves.
    const QJsonObject step{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}};
    return QJsonDocument(step).toJson(QJsonDocument::Compact);
}

inline Message answerMessage(const QString &content, int cost = 0, int multiple = 1) {
    Message::AnswerValues values;
    values.content = content;
    values.cost = cost;
    values.multiple = multiple;
    return Message::answer(MsgStatus::success, values);
}

inline QList<QByteArray> answerStream(const QStringList &pieces) {
    QList<QByteArray> out;
    for (const QString &p : pieces) out << delta(p);
    out << "[DONE]";
    return out;
}

struct ChatFixture {
    QTemporaryDir dir;
    // Fresh at start(); the three the tests read are kept at hand.
    std::unique_ptr<TestServices> testServices;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<MemoryPreferences> prefs;
    std::shared_ptr<RecordingToastSink> toasts;
    FakeAppwrite appwrite;
    FakeHttpServer openAi;
    std::unique_ptr<AppWriterRepository> repository;
    // Page folders of the controller's page-generation dialogue go to the fixture's folder.
    std::unique_ptr<AutoCodeContext> spells;
    std::unique_ptr<AiChatBloc> bloc;
    QString userId;
    QString coinDocumentId;

    QString dbPath() const { return dir.filePath(QStringLiteral("xingyu.db")); }
    QString proxy() const { return openAi.baseUrl().toString(); }
    AppServices services() const { return testServices->services(); }

    // Starts the peers, opens the database and runs the controller's init.
    bool start() {
        resetTestProcess();
        testServices = std::make_unique<TestServices>();
        clock = testServices->clock;
        prefs = testServices->preferences;
        toasts = testServices->toasts;
        if (!dir.isValid() || !appwrite.start() || !openAi.start()) return false;
        NetworkParam network;
        network.resendDelay = 0;
        network.streamRequestTimeOutMil = 3000;
        network.streamReceiveTimeOutMil = 3000;
        setRemoteConfig(remoteConfig().copyWith({.projectId = appwrite.projectId(),
                                                 .projectServer = appwrite.endpoint(),
                                                 .proxy = proxy(),
                                                 .proxyUrlList = QStringList{proxy()},
                                                 .networkParam = network}));
        prefs->setString(AiChatBloc::kDynamicProxyUrlSpKey, proxy());
        userId = appwrite.addAccount(QStringLiteral("u@x"), QStringLiteral("pass1234"), QStringLiteral("小明"));
        coinDocumentId = appwrite.addDocument(AppWriterRepository::kCoinCollection,
                                              {{"userId", userId}, {"lumoCoin", 1000}, {"lumoCoinVip", 500}});
        // The daily refill is not due: charges read the document as it is.
        prefs->setInt(AppWriterRepository::kFullCoinUpdateTimeSpKey, clock->nowMs());
        appwrite.onFunction(QStringLiteral("Aliyun-OSS"), [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(0, QStringLiteral("none"));
        });
        repository = std::make_unique<AppWriterRepository>(services());
        repository->initAppWriter();
        waitForRethrow(testLocalDb().open(dbPath()));
        spells = std::make_unique<AutoCodeContext>(services(), dir.path());
        bloc = std::make_unique<AiChatBloc>(services(), repository.get(), nullptr, spells.get());
        waitForRethrow(bloc->init());
        return true;
    }

    ~ChatFixture() {
        bloc.reset();
        waitInCleanup(testLocalDb().closeDb());
    }

    // Pieces apart in time, so the answer streams in over several reads.
    void answerWith(const QStringList &pieces, int delayMs = 20) {
        openAi.route("POST", "/v1/chat/completions").sse(answerStream(pieces), delayMs).chunked();
    }

    // The balances go only into the state handed to the controller; the backend document keeps
    // 1000 and 500. loggedIn(0, 0) therefore tests the local checks while storedCoins() still
    // reads 1500.
    UserAuthState loggedIn(qint64 coin = 1000, qint64 coinVip = 500) const {
        UserAuthState user;
        user.performance.userId = userId;
        user.performance.username = QStringLiteral("小明");
        user.performance.coin = coin;
        user.performance.coinVip = coinVip;
        user.serverKeyState = {KeyStatus::exist, QStringLiteral("sk-server")};
        return user;
    }

    static VisitorState visitor(const QString &key) {
        VisitorState v;
        if (!key.isEmpty()) v.aiKeyState = {KeyStatus::exist, key};
        return v;
    }

    qint64 storedCoins() const {
        const QJsonObject d = appwrite.document(AppWriterRepository::kCoinCollection, coinDocumentId);
        return d.value("lumoCoin").toInteger() + d.value("lumoCoinVip").toInteger();
    }
    int coinUpdates() const {
        return int(
            appwrite.trace().filter(QStringLiteral("PATCH")).filter(AppWriterRepository::kCoinCollection).size());
    }

    QList<MessagePo> storedRows() const { return waitForRethrow(testLocalDb().messageDao().search(bloc->sessionId())); }
    const MessageList &live() const { return bloc->state().session.messages; }
    // A message written and shown as the send pipeline writes one.
    bool saveLast(const Message &message) { return AiChatBlocTestAccess::store(*bloc).saveLast(message); }
    Message last() const { return live().isEmpty() ? Message{} : live().last(); }
};
