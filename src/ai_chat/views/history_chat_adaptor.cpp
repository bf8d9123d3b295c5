/*
 * Backs one page that shows a saved session: setting the session id starts a read through the
 * controller, and the result fills a HistoryChatModel that QML lists. Selection, text and the
 * menu's actions then work on the rows of that model. The controller is reached through
 * HistoryAdaptor::instance() at each use, and the methods that need it do nothing, or answer
 * false, when there is no instance. The model belongs to this object, the controller does not.
 */
#include "ai_chat/views/history_chat_adaptor.h"

#include <QPointer>

#include "ai_chat/model/message_locate.h"
#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "ai_chat/view_model/history_chat_model.h"
#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/views/history_adaptor.h"
#include "authentication/bloc/auth_bloc.h"
#include "utils/coro.h"

HistoryChatAdaptor::HistoryChatAdaptor(QObject *parent)
    : QObject(parent), _model(std::make_unique<HistoryChatModel>()) {
    // One signal serves selectMode, selectedCount and cancelText, so bindings on all three are
    // read again after any change of the selection.
    connect(_model.get(), &HistoryChatModel::selectionChanged, this, &HistoryChatAdaptor::selectionChanged);
}

// Defined here because the unique_ptr needs the complete HistoryChatModel to delete it, and the
// header has just a forward declaration.
HistoryChatAdaptor::~HistoryChatAdaptor() = default;

void HistoryChatAdaptor::setSessionId(qint64 id) {
    // The first value is -1, so assigning -1 to a new page starts no read, and neither does
    // assigning the id it already has.
    if (id == _sessionId) return;
    _sessionId = id;
    emit sessionIdChanged();
    HistoryAdaptor *history = HistoryAdaptor::instance();
    if (!history) return;
    const auto load = [](QPointer<HistoryChatAdaptor> self, QCoro::Task<QList<Message>> read) -> QCoro::Task<> {
        QList<Message> stored = co_await std::move(read);
        // The page can be closed while the read is under way; from here on self is used without
        // another check, as nothing below waits.
        if (!self) co_return;
        // The rows go in before loaded turns true, so a handler of loadedChanged finds the
        // messages in place. Row numbers from QML count the messages that visible() lets through,
        // not the stored ones.
        self->_model->setMessages(HistoryChatModel::visible(stored));
        self->_loaded = true;
        emit self->loadedChanged();
    };
    xingyu::detach(load(QPointer<HistoryChatAdaptor>(this), history->controller()->sessionMessages(id)),
                   "history-load");
}

QAbstractItemModel *HistoryChatAdaptor::messages() const {
    return _model.get();
}
bool HistoryChatAdaptor::selectMode() const {
    return _model->selectMode();
}
int HistoryChatAdaptor::selectedCount() const {
    return int(_model->selects().size());
}
QString HistoryChatAdaptor::cancelText() const {
    return _model->cancelText();
}
void HistoryChatAdaptor::select(int row) {
    _model->select(row);
}
void HistoryChatAdaptor::cancelSelect() {
    _model->cancelSelect();
}
QString HistoryChatAdaptor::text(int row) const {
    return _model->text(row);
}

QString HistoryChatAdaptor::requirement(int row) const {
    // The search runs over the model's own list, so row means the same message here as in the
    // view.
    return AutoCodeShare::requirementAt(_model->messages(), row);
}

bool HistoryChatAdaptor::menuAllowed() const {
    HistoryAdaptor *history = HistoryAdaptor::instance();
    return history && history->menuAllowed();
}

void HistoryChatAdaptor::useSession() {
    HistoryAdaptor *history = HistoryAdaptor::instance();
    if (!history) return;
    const auto use = [](QPointer<HistoryChatAdaptor> self, QCoro::Task<> task) -> QCoro::Task<> {
        co_await std::move(task);
        if (self) emit self->actionFinished();
    };
    // The messages and the kind of session are passed when the menu entry is confirmed; the lambda
    // then just waits and reports.
    xingyu::detach(use(QPointer<HistoryChatAdaptor>(this),
                       history->controller()->useSession(_model->messages(), _model->isAutoCodeSession())),
                   "history-use");
}

void HistoryChatAdaptor::share() {
    HistoryAdaptor *history = HistoryAdaptor::instance();
    if (!history) return;
    xingyu::detach(history->controller()->share(_model->messages(), history->auth()->state()), "history-share");
}

void HistoryChatAdaptor::detailOpened() {
    if (HistoryAdaptor *history = HistoryAdaptor::instance()) history->controller()->detailOpened();
}

QVariantList HistoryChatAdaptor::selectedMessages() const {
    QVariantList out;
    for (const Message &m : _model->selectedMessages())
        out << QVariantMap{{QStringLiteral("type"), m.type},
                           {QStringLiteral("content"), m.content},
                           {QStringLiteral("subType"), m.subType}};
    // An empty selection gives an empty list.
    return out;
}

int HistoryChatAdaptor::rowOf(qint64 id, const QString &generateId, qint64 createAt) const {
    return int(locateMessage(_model->messages(), id, generateId, createAt));
}

QList<Message> HistoryChatAdaptor::selectedMessageList() const {
    return _model->selectedMessages();
}
