#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "ai_chat/export/conversation_exporter.h"
#include "ai_chat/model/message.h"
#include "app/services.h"
#include "components/views/qml_singleton.h"

class AiChatBloc;
class AuthBloc;
class HistoryController;
class ShareSheet;

// "导出" for the views: a saved session (the history row's menu, the session page's menu) or the
// messages chosen in select mode. It asks for the format (formatRequested → chooseFormat), on
// desktops for the folder (folderRequested → answerFolder / dismissFolder), writes the file and
// says "导出成功" or why it failed; phones hand the file to the share sheet instead. One export at a
// time: a new one while a file is written waits its turn with a toast.
class ExportAdaptor : public QObject, public QmlSingleton<ExportAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(Export)
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    struct Devices {
        AiChatBloc *chat = nullptr;
        AuthBloc *auth = nullptr;
        HistoryController *history = nullptr;
        ShareSheet *shareSheet = nullptr;  // phones
        HighlightService *highlight = nullptr;
        PdfPrinter printPdf{};
        QString supportDir{};  // phones: where the shared file is written
        MathService *math = nullptr;
    };
    ExportAdaptor(AppServices services, Devices devices, QObject *parent = nullptr);
    ~ExportAdaptor() override;

    bool busy() const { return _busy; }

    // A saved session by its id and title.
    Q_INVOKABLE void exportSession(qint64 sessionId, const QString &title);
    // The chat's selection (select mode).
    Q_INVOKABLE void exportChatSelection();
    // A saved session page's selection (its HistorySession).
    Q_INVOKABLE void exportSessionSelection(QObject *session, const QString &title);
    // 0 Markdown, 1 HTML, 2 PDF; anything else cancels.
    Q_INVOKABLE void chooseFormat(int format);
    Q_INVOKABLE void answerFolder(const QString &path);
    Q_INVOKABLE void dismissFolder();
    // Where the folder dialog opens: the user's documents (XINGYU_EXPORT_FOLDER overrides it).
    Q_INVOKABLE QString startFolder() const;

    // Starts the questions for these messages.
    void start(QString title, QList<Message> messages);

signals:
    void busyChanged();
    void formatRequested(const QString &title);
    void folderRequested(const QString &title);
    // An export ended: the file written, or "" (failed or cancelled).
    void finished(const QString &path);

private:
    QCoro::Task<> write(QString folder);
    void setBusy(bool busy);
    QString askerName() const;

    AppServices _services;
    Devices _devices;
    std::unique_ptr<ConversationExporter> _exporter;
    std::optional<ConversationToExport> _pending;
    ExportFormat _format = ExportFormat::Markdown;
    bool _busy = false;
};
