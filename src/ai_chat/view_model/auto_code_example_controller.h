#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "app/services.h"
#include "authentication/model/auto_code_example_model.h"

class AppWriterRepository;
class TextClipboard;
class UrlOpener;

// The spell gallery of one list (recommended "ravo" or the user's own "我的法术"), without a
// display: loading with its minimum time, the usage hint, and the card actions. The page of a
// list creates one and drops it when it closes; coroutines stop when it is gone.
class AutoCodeExampleController : public QObject {
    Q_OBJECT
public:
    enum class Phase { loading, list, error };

    static inline const QString kGuildSpKey = QStringLiteral("kAutoCodeExamplePageGuild");
    static constexpr int kGuildTimes = 2;

    // What a list reaches beside the app's services: the backend and the device.
    struct Peers {
        AppWriterRepository *repository = nullptr;
        TextClipboard *clipboard = nullptr;
        UrlOpener *urlOpener = nullptr;
        // The logged-in user's id; "" for a visitor or while nobody is logged in.
        std::function<QString()> loggedInUserId;
        // Waits out the rest of the loading minimum; a timer when unset (tests hold it open).
        std::function<QCoro::Task<>(std::chrono::milliseconds)> waitFor{};
    };

    AutoCodeExampleController(AppServices services, bool isRecommend, Peers peers, QObject *parent = nullptr);

    bool isRecommend() const { return _isRecommend; }
    Phase phase() const { return _phase; }
    QString error() const { return _error; }
    const QList<AutoCodeExample> &list() const { return _list; }
    // The strip's actions in their order; the recommended list offers only the last two.
    QStringList actions() const;

    // Loads the list (on open). A visitor gets nothing: the loading view stays.
    QCoro::Task<> load();
    // "点击重试": back to loading, then load again.
    QCoro::Task<> retry();

    // The card actions; an md5 that is not in the list does nothing.
    QCoro::Task<> remove(QString md5);
    QCoro::Task<> pin(QString md5);
    void share(const QString &md5);
    void copyPrompt(const QString &md5);
    // "完整预览" and the desktop card's title: the share link in the browser.
    void openInBrowser(const QString &md5);

    // One second of loadAutoCodeExampleMinDuration; tests shorten it.
    static inline std::chrono::milliseconds secondUnit{1000};

signals:
    void changed();
    // The usage hint for the message panel: title, text, button.
    void hintRequested(const QString &title, const QString &text, const QString &button);

private:
    const AutoCodeExample *find(const QString &md5) const;
    QCoro::Task<> backendShare(AutoCodeExample spell, bool deleted, QString toast);

    AppServices _services;
    bool _isRecommend;
    Peers _peers;
    Phase _phase = Phase::loading;
    QString _error;
    QList<AutoCodeExample> _list;
    QString _userId;
    int _loadSerial = 0;
};
