import QtQuick
import Xingyu.Components

// A generated page inline (phone layouts): exactly `height` high, zoom off. The browser view
// exists only while the card is `active` (its list keeps that true for cards in view).
XyWebView {
    id: root
    property real cardHeight: 500
    zoomEnabled: false
    implicitHeight: cardHeight
    height: cardHeight
}
