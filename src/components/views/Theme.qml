pragma Singleton
import QtQuick
import Xingyu.Components

// Colours, radii and fonts of the one light theme.
QtObject {
    readonly property color primary: "#2196F3"
    readonly property color leftBar: "#3975C6"
    readonly property color scaffold: Platform.isDesk ? "#F6F6F7" : "#F2F3F5"
    readonly property color topBar: "#F6F6F7"
    readonly property color appBar: "#FFFFFF"
    readonly property color divider: "#DEE0E2"
    readonly property color highlight: "#1A2196F3"
    readonly property color toast: "#DE000000"
    readonly property color grey: "#9E9E9E"
    readonly property color lightGrey: "#F5F5F5"
    readonly property color red: "#F44336"
    readonly property color green: "#4CAF50"
    readonly property color orange: "#FF9800"
    readonly property color deepPurple: "#673AB7"
    readonly property color letterAvatar: "#515151"
    readonly property color mediumText: "#61000000"
    readonly property color logoText: "#9C9C9C"

    readonly property int dialogRadius: 8
    readonly property int menuRadius: 6
    readonly property int toastRadius: 10
    readonly property int cardRadius: 10
    readonly property int sheetRadius: 15

    readonly property string fontFamily: "wxwk"
    readonly property string monoFamily: "DejaVu Sans Mono"
    readonly property string iconFamily: "Material Icons"

    // Fast-out-slow-in, as a BezierSpline for Easing.bezierCurve.
    readonly property var pageCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
}
