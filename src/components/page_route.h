#pragma once

#include <QEasingCurve>
#include <QString>

// The three ways a page enters: fade, slide from the right, or at once.
enum class RouteKind { Fade, Right2Left, NoAnim };

struct PageTransition {
    RouteKind kind = RouteKind::Right2Left;
    int durationMs = 0;
    double opacityFrom = 1.0;  // fade starts here
    bool slides = false;       // enters from one page width to the right
    bool opaque = true;        // false: the page below stays painted
};

namespace PageRoute {
constexpr int kFadeMs = 500;
constexpr int kFadeHomeWithoutLoginMs = 400;  // entering the app without logging in
constexpr int kFadeNicknameMs = 200;          // the nickname page
constexpr int kRight2LeftMs = 500;
constexpr double kFadeFrom = 0.1;

// durationMs < 0 takes the kind's own duration.
PageTransition transition(RouteKind kind, int durationMs = -1);
// "fade", "right2left", "none"; anything else is a slide (the ordinary page push).
RouteKind kindFromName(const QString &name);
// Fast-out-slow-in, the curve of every page transition.
QEasingCurve curve();
}  // namespace PageRoute
