#pragma once

#include <QColor>
#include <QString>
#include <optional>

// Short notices in the centre of the window, through the installed ToastSink (appToastSink()).
class Toast {
public:
    static QColor themeColor();    // background of a plain toast
    static QColor successColor();  // green
    static QColor errorColor();    // red
    static QColor warningColor();  // orange
    static constexpr double kDefaultSeconds = 2.0;
    static constexpr double kLongSeconds = 10.0;

    // A plain toast; color defaults to the theme colour, d is in seconds.
    static void toast(const QString &text, std::optional<QColor> color = std::nullopt, double d = kDefaultSeconds);
    static void success(const QString &text);
    static void error(const QString &text);
    static void warning(const QString &text);
    static void successD(const QString &text, double seconds);
    // The fixed "downloading in the browser" notice with the official website, 10 s.
    static void successLong();
    static QString successLongText();
};
