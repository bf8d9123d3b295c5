/*
 * Supplies the values that describe a page change, namely duration, opacity, slide and easing, and
 * leaves running the animation to the caller.
 */
#include "components/page_route.h"

#include <QPointF>

namespace PageRoute {

PageTransition transition(RouteKind kind, int durationMs) {
    PageTransition t;
    t.kind = kind;
    switch (kind) {
        case RouteKind::Fade:
            // Zero is a valid duration and is kept; only a negative one selects the default.
            t.durationMs = durationMs < 0 ? kFadeMs : durationMs;
            t.opacityFrom = kFadeFrom;
            break;
        case RouteKind::Right2Left:
            t.durationMs = durationMs < 0 ? kRight2LeftMs : durationMs;
            t.slides = true;
            break;
        // A duration passed in is ignored for this kind.
        case RouteKind::NoAnim:
            t.durationMs = 0;
            t.opaque = false;
            break;
    }
    return t;
}

RouteKind kindFromName(const QString &name) {
    if (name == QLatin1String("fade")) return RouteKind::Fade;
    if (name == QLatin1String("none")) return RouteKind::NoAnim;
    return RouteKind::Right2Left;
}

QEasingCurve curve() {
    QEasingCurve c(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) implicitly and has to end at (1, 1) to cover the whole progress.
    c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return c;
}

}  // namespace PageRoute
