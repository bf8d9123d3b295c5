#include "ai_chat/views/auto_code_example_page_adaptor.h"

#include "utils/coro.h"

namespace {
AutoCodeExampleController::Services &services() {
    static AutoCodeExampleController::Services s;
    return s;
}
}  // namespace

void AutoCodeExamplePageAdaptor::installServices(AutoCodeExampleController::Services s) {
    services() = std::move(s);
}

AutoCodeExamplePageAdaptor::AutoCodeExamplePageAdaptor(QObject *parent) : QObject(parent) {
    rebuild();
}

AutoCodeExamplePageAdaptor::~AutoCodeExamplePageAdaptor() = default;

void AutoCodeExamplePageAdaptor::rebuild() {
    _controller = std::make_unique<AutoCodeExampleController>(_isRecommend, services());
    connect(_controller.get(), &AutoCodeExampleController::changed, this, [this] {
        _model.setList(_controller->list());
        emit changed();
    });
    connect(_controller.get(), &AutoCodeExampleController::hintRequested, this,
            &AutoCodeExamplePageAdaptor::hintRequested);
    _model.setList({});
}

void AutoCodeExamplePageAdaptor::setIsRecommend(bool isRecommend) {
    if (_isRecommend == isRecommend) return;
    _isRecommend = isRecommend;
    rebuild();
    emit isRecommendChanged();
    emit changed();
    if (_complete) xingyu::detach(_controller->load(), "gallery-load");
}

void AutoCodeExamplePageAdaptor::componentComplete() {
    _complete = true;
    xingyu::detach(_controller->load(), "gallery-load");
}

QString AutoCodeExamplePageAdaptor::phase() const {
    switch (_controller->phase()) {
        case AutoCodeExampleController::Phase::list:
            return QStringLiteral("list");
        case AutoCodeExampleController::Phase::error:
            return QStringLiteral("error");
        case AutoCodeExampleController::Phase::loading:
            break;
    }
    return QStringLiteral("loading");
}

QString AutoCodeExamplePageAdaptor::error() const {
    return _controller->error();
}
QStringList AutoCodeExamplePageAdaptor::actions() const {
    return _controller->actions();
}
void AutoCodeExamplePageAdaptor::retry() {
    xingyu::detach(_controller->retry(), "gallery-retry");
}
void AutoCodeExamplePageAdaptor::remove(const QString &md5) {
    xingyu::detach(_controller->remove(md5), "gallery-delete");
}
void AutoCodeExamplePageAdaptor::pin(const QString &md5) {
    xingyu::detach(_controller->pin(md5), "gallery-pin");
}
void AutoCodeExamplePageAdaptor::share(const QString &md5) {
    _controller->share(md5);
}
void AutoCodeExamplePageAdaptor::copyPrompt(const QString &md5) {
    _controller->copyPrompt(md5);
}
void AutoCodeExamplePageAdaptor::openInBrowser(const QString &md5) {
    _controller->openInBrowser(md5);
}
