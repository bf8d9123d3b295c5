#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The toast on screen: the newest toast replaces the one showing. The overlay in Main.qml fades
// it in and out and hides it after `seconds`.
class ToastModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY shown)
    Q_PROPERTY(QColor background READ background NOTIFY shown)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY shown)
    Q_PROPERTY(int serial READ serial NOTIFY shown)
public:
    static ToastModel *instance();
    static ToastModel *create(QQmlEngine *, QJSEngine *);

    void show(const QString &text, double seconds, const QColor &background);
    QString text() const { return _text; }
    QColor background() const { return _background; }
    int durationMs() const { return _durationMs; }
    int serial() const { return _serial; }

signals:
    void shown();

private:
    explicit ToastModel(QObject *parent = nullptr) : QObject(parent) {}
    QString _text;
    QColor _background;
    int _durationMs = 0;
    int _serial = 0;
};
