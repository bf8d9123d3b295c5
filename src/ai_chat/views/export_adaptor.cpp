/*
 * Leads a conversation through an export in steps: start stores it in _pending and asks for the
 * format, chooseFormat asks for a folder or, on phones, goes straight to writing, and write takes
 * _pending over and runs the exporter. An answer that arrives with nothing pending is ignored.
 * _busy covers only the writing, not the questions before it. The coroutines hold a QPointer to
 * the adaptor because it may be gone when they resume.
 */
#include "ai_chat/views/export_adaptor.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/views/history_chat_adaptor.h"
#include "app/platform/platform_info.h"
#include "app/platform/share_sheet.h"
#include "authentication/bloc/auth_bloc.h"
#include "utils/coro.h"

namespace {
QString mimeType(ExportFormat format) {
    switch (format) {
        case ExportFormat::Markdown:
            return QStringLiteral("text/markdown");
        case ExportFormat::Html:
            return QStringLiteral("text/html");
        case ExportFormat::Pdf:
            return QStringLiteral("application/pdf");
    }
    return {};
}
}  // namespace

// The exporter is built from _devices, not from the parameter, which has been moved from by then;
// this relies on _devices being declared before _exporter.
ExportAdaptor::ExportAdaptor(AppServices services, Devices devices, QObject *parent)
    : QObject(parent),
      _services(services),
      _devices(std::move(devices)),
      _exporter(
          std::make_unique<ConversationExporter>(services, _devices.highlight, _devices.printPdf, _devices.math)) {}

ExportAdaptor::~ExportAdaptor() = default;

void ExportAdaptor::exportSession(qint64 sessionId, const QString &title) {
    if (!_devices.history) return;
    // The lambda captures nothing: its parameters live in the coroutine's frame, while captures
    // would be gone with the lambda once this function returns.
    const auto load = [](QPointer<ExportAdaptor> self, QString title,
                         QCoro::Task<QList<Message>> read) -> QCoro::Task<> {
        QList<Message> messages = co_await std::move(read);
        if (self) self->start(title, messages);
    };
    xingyu::detach(load(QPointer<ExportAdaptor>(this), title, _devices.history->sessionMessages(sessionId)),
                   "export-session");
}

void ExportAdaptor::exportChatSelection() {
    if (_devices.chat) start(QString(), _devices.chat->state().selectedMessages());
}

void ExportAdaptor::exportSessionSelection(QObject *session, const QString &title) {
    // The cast gives null for any other kind of object, and the call then does nothing.
    if (auto *page = qobject_cast<HistoryChatAdaptor *>(session)) start(title, page->selectedMessageList());
}

void ExportAdaptor::start(QString title, QList<Message> messages) {
    if (_busy) {
        _services.toast().error(QStringLiteral("正在导出，请稍候"));
        return;
    }
    if (messages.isEmpty()) {
        _services.toast().error(QStringLiteral("没有可导出的消息"));
        return;
    }
    ConversationToExport conversation;
    // The chat's selection comes without a title and so gets this default.
    conversation.title = title.isEmpty() ? QStringLiteral("星屿对话") : title;
    conversation.messages = std::move(messages);
    conversation.askerName = askerName();
    // Until writing begins, another start simply replaces the conversation that was waiting for
    // its answers.
    _pending = std::move(conversation);
    emit formatRequested(QStringLiteral("导出为"));
}

void ExportAdaptor::chooseFormat(int format) {
    if (!_pending) return;
    // Checked before the number is cast to the enum; a number out of range drops the pending
    // conversation.
    if (format < 0 || format > 2) {
        _pending.reset();
        return;
    }
    _format = ExportFormat(format);
    if (_services.platform.isMobile()) {
        // Phones share the file from the app's own folder; the previous one is no longer needed.
        QDir folder(QDir(_devices.supportDir).filePath(QStringLiteral("exports")));
        folder.removeRecursively();
        QDir().mkpath(folder.path());
        xingyu::detach(write(folder.path()), "export-share");
        return;
    }
    emit folderRequested(QStringLiteral("选择导出位置"));
}

void ExportAdaptor::answerFolder(const QString &path) {
    if (!_pending) return;
    xingyu::detach(write(path), "export-write");
}

void ExportAdaptor::dismissFolder() {
    _pending.reset();
}

QString ExportAdaptor::startFolder() const {
    const QString configured = qEnvironmentVariable("XINGYU_EXPORT_FOLDER");
    const QString folder =
        configured.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : configured;
    return QUrl::fromLocalFile(folder).toString();
}

QCoro::Task<> ExportAdaptor::write(QString folder) {
    if (!_pending) co_return;
    // Taken out before the wait, so a second folder answer finds nothing pending and cannot write
    // the same conversation twice.
    ConversationToExport conversation = std::move(*_pending);
    _pending.reset();
    QPointer<ExportAdaptor> self(this);
    setBusy(true);
    const ExportOutcome outcome = co_await _exporter->exportTo(folder, _format, std::move(conversation));
    // The adaptor may have been destroyed during the wait, so this comes before any member is
    // touched.
    if (!self) co_return;
    setBusy(false);
    if (!outcome.ok()) {
        _services.toast().error(outcome.error);
    } else if (_services.platform.isMobile()) {
        // _format is still the one written: while busy, start refuses new conversations, and
        // without a pending one chooseFormat returns early.
        if (_devices.shareSheet) _devices.shareSheet->shareFile(outcome.path, mimeType(_format));
    } else {
        _services.toast().success(QStringLiteral("导出成功"));
    }
    emit finished(outcome.ok() ? outcome.path : QString());
}

void ExportAdaptor::setBusy(bool busy) {
    if (_busy == busy) return;
    _busy = busy;
    emit busyChanged();
}

QString ExportAdaptor::askerName() const {
    // The user name is known only in the AuthSuccess state; without it, or without an AuthBloc,
    // the general word below is used.
    if (_devices.auth)
        if (const auto *success = std::get_if<AuthSuccess>(&_devices.auth->state())) return success->result.username;
    return QStringLiteral("你");
}
