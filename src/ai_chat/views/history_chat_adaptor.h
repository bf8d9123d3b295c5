#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "ai_chat/model/message.h"

class HistoryChatModel;

// One saved session's page: its messages, select mode and menu. Made by QML with a session id; it
// acts through the history page's controller (HistoryAdaptor), which the wiring installs.
class HistoryChatAdaptor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HistorySession)
    Q_PROPERTY(qint64 sessionId READ sessionId WRITE setSessionId NOTIFY sessionIdChanged)
    Q_PROPERTY(QAbstractItemModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool selectMode READ selectMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY selectionChanged)
public:
    explicit HistoryChatAdaptor(QObject *parent = nullptr);
    ~HistoryChatAdaptor() override;

    qint64 sessionId() const { return _sessionId; }
    void setSessionId(qint64 id);
    QAbstractItemModel *messages() const;
    bool loaded() const { return _loaded; }
    bool selectMode() const;
    int selectedCount() const;
    QString cancelText() const;

    Q_INVOKABLE void select(int row);
    Q_INVOKABLE void cancelSelect();
    Q_INVOKABLE QString text(int row) const;
    // The page-generation requirement a page answer at row answers, in this session.
    Q_INVOKABLE QString requirement(int row) const;
    Q_INVOKABLE bool menuAllowed() const;
    // The row of a stored message (a search result), -1 when the page does not show it.
    Q_INVOKABLE int rowOf(qint64 id, const QString &generateId, qint64 createAt) const;
    // "使用对话" confirmed; actionFinished when done.
    Q_INVOKABLE void useSession();
    // "导出分享": the messages as text.
    Q_INVOKABLE void share();
    // Analytics of a double tap: "double_click" on "read_history_log".
    Q_INVOKABLE void detailOpened();
    // The selected messages in ascending order as [{type, content}], for the chat picture.
    Q_INVOKABLE QVariantList selectedMessages() const;
    // The same messages whole, for an export.
    QList<Message> selectedMessageList() const;

signals:
    void sessionIdChanged();
    void loadedChanged();
    void selectionChanged();
    void actionFinished();

private:
    qint64 _sessionId = -1;
    bool _loaded = false;
    std::unique_ptr<HistoryChatModel> _model;
};
