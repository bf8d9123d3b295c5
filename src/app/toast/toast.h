#pragma once

#include <QColor>
#include <QString>
#include <optional>

class ToastSink;

// Short notices in the centre of the window, shown through a ToastSink (the QML overlay, stderr in
// the terminal client, a recorder in tests). A notice never breaks the action that raised it.
class Toast {
public:
    explicit Toast(ToastSink &sink) : _sink(&sink) {}

    static QColor themeColor();    // background of a plain toast
    static QColor successColor();  // green
    static QColor errorColor();    // red
    static QColor warningColor();  // orange
    static constexpr double kDefaultSeconds = 2.0;
    static constexpr double kLongSeconds = 10.0;

    // A plain toast; color defaults to the theme colour, d is in seconds.
    void toast(const QString &text, std::optional<QColor> color = std::nullopt, double d = kDefaultSeconds) const;
    void success(const QString &text) const;
    void error(const QString &text) const;
    void warning(const QString &text) const;
    void successD(const QString &text, double seconds) const;
    // The fixed "downloading in the browser" notice with the official website, 10 s.
    void successLong(const QString &officialWebsite) const;
    static QString successLongText(const QString &officialWebsite);

private:
    ToastSink *_sink;
};
