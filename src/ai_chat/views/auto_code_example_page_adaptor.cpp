/*
 * Ties one QML element to a gallery controller built from services shared by the whole process.
 * The constructor and each real change of isRecommend go through rebuild, and the controller's
 * changed signal refreshes the model before it is passed on. Loading waits for componentComplete;
 * after that, a switch of list loads at once. The card actions go to the current controller, the
 * asynchronous ones as detached tasks.
 */
#include "ai_chat/views/auto_code_example_page_adaptor.h"

#include "utils/coro.h"

namespace {

struct Installed {
    std::optional<AppServices> services;
    AutoCodeExampleController::Peers peers;
};

// Created on first use and shared by all adaptors. A controller takes its services when it is
// built, so a later install reaches an existing adaptor only at its next rebuild.
Installed &installed() {
    static Installed s;
    return s;
}

}  // namespace

void AutoCodeExamplePageAdaptor::installServices(std::optional<AppServices> services,
                                                 AutoCodeExampleController::Peers peers) {
    // AppServices holds references: replaced, never assigned.
    installed().services.reset();
    if (services) installed().services.emplace(*services);
    installed().peers = std::move(peers);
}

AutoCodeExamplePageAdaptor::AutoCodeExamplePageAdaptor(QObject *parent) : QObject(parent) {
    rebuild();
}

AutoCodeExamplePageAdaptor::~AutoCodeExamplePageAdaptor() = default;

void AutoCodeExamplePageAdaptor::rebuild() {
    // The old list's rows go first, then its controller; destroying that drops its connections, so
    // it can no longer fill the model for the new list.
    _model.setList({});
    _controller.reset();
    if (!installed().services) return;
    _controller = std::make_unique<AutoCodeExampleController>(*installed().services, _isRecommend, installed().peers);
    connect(_controller.get(), &AutoCodeExampleController::changed, this, [this] {
        // The rows are updated before the signal, so a QML handler that reads the phase finds the
        // matching spells.
        _model.setList(_controller->list());
        emit changed();
    });
    connect(_controller.get(), &AutoCodeExampleController::hintRequested, this,
            &AutoCodeExamplePageAdaptor::hintRequested);
}

void AutoCodeExamplePageAdaptor::setIsRecommend(bool isRecommend) {
    if (_isRecommend == isRecommend) return;
    _isRecommend = isRecommend;
    rebuild();
    emit isRecommendChanged();
    emit changed();
    // With isRecommend set to true in QML, the constructor builds for false, this setter rebuilds
    // for true without loading, and componentComplete starts the single load.
    if (_complete && _controller) xingyu::detach(_controller->load(), "gallery-load");
}

void AutoCodeExamplePageAdaptor::componentComplete() {
    _complete = true;
    if (_controller) xingyu::detach(_controller->load(), "gallery-load");
}

QString AutoCodeExamplePageAdaptor::phase() const {
    if (!_controller) return QStringLiteral("loading");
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
    return _controller ? _controller->error() : QString();
}
QStringList AutoCodeExamplePageAdaptor::actions() const {
    return _controller ? _controller->actions() : QStringList();
}
void AutoCodeExamplePageAdaptor::retry() {
    if (_controller) xingyu::detach(_controller->retry(), "gallery-retry");
}
void AutoCodeExamplePageAdaptor::remove(const QString &md5) {
    if (_controller) xingyu::detach(_controller->remove(md5), "gallery-delete");
}
void AutoCodeExamplePageAdaptor::pin(const QString &md5) {
    if (_controller) xingyu::detach(_controller->pin(md5), "gallery-pin");
}
void AutoCodeExamplePageAdaptor::share(const QString &md5) {
    if (_controller) _controller->share(md5);
}
void AutoCodeExamplePageAdaptor::copyPrompt(const QString &md5) {
    if (_controller) _controller->copyPrompt(md5);
}
void AutoCodeExamplePageAdaptor::openInBrowser(const QString &md5) {
    if (_controller) _controller->openInBrowser(md5);
}
