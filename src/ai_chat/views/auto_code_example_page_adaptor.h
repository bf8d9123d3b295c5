#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "ai_chat/view_model/auto_code_example_controller.h"
#include "ai_chat/views/auto_code_example_list_model.h"

// One gallery page's list for QML (`AutoCodeExamples { isRecommend: true }`): its phase, the
// spells as a model keyed by md5, and the card actions. The page creates it; the services and
// peers it reaches are the app's, installed once by the wiring before QML loads (without them the
// list stays loading and its actions do nothing).
class AutoCodeExamplePageAdaptor : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(AutoCodeExamples)
    Q_PROPERTY(bool isRecommend READ isRecommend WRITE setIsRecommend NOTIFY isRecommendChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QStringList actions READ actions NOTIFY isRecommendChanged)
    Q_PROPERTY(QAbstractItemModel *spells READ spells CONSTANT)
public:
    static void installServices(std::optional<AppServices> services, AutoCodeExampleController::Peers peers = {});

    explicit AutoCodeExamplePageAdaptor(QObject *parent = nullptr);
    ~AutoCodeExamplePageAdaptor() override;

    bool isRecommend() const { return _isRecommend; }
    void setIsRecommend(bool isRecommend);
    QString phase() const;  // "loading", "list" or "error"
    QString error() const;
    QStringList actions() const;
    QAbstractItemModel *spells() { return &_model; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void remove(const QString &md5);
    Q_INVOKABLE void pin(const QString &md5);
    Q_INVOKABLE void share(const QString &md5);
    Q_INVOKABLE void copyPrompt(const QString &md5);
    Q_INVOKABLE void openInBrowser(const QString &md5);

    void classBegin() override {}
    // Loads once the page has set which list it shows.
    void componentComplete() override;

signals:
    void isRecommendChanged();
    void changed();
    void hintRequested(const QString &title, const QString &text, const QString &button);

private:
    void rebuild();

    bool _isRecommend = false;
    bool _complete = false;
    std::unique_ptr<AutoCodeExampleController> _controller;
    AutoCodeExampleListModel _model;
};
