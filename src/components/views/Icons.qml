pragma Singleton
import QtQuick

// Icon names → Material Icons code points (the font is installed with the app).
QtObject {
    readonly property string chat: "\ue0b7"
    readonly property string settings: "\ue8b8"
    readonly property string person: "\ue7fd"
    readonly property string clear: "\ue872"
    readonly property string help: "\ue8fd"
    readonly property string share: "\ue80d"
    readonly property string save: "\ue161"
    readonly property string send: "\ue163"
    readonly property string stop: "\ue047"
    readonly property string key: "\ue0da"
    readonly property string eye: "\ue8f4"
    readonly property string eyeOff: "\ue8f5"
    readonly property string minimize: "\ue15b"
    readonly property string maximize: "\ue3c6"
    readonly property string restore: "\ue3e0"
    readonly property string close: "\ue5cd"
    readonly property string dropDown: "\ue5c5"
    readonly property string refresh: "\ue5d5"
    readonly property string warning: "\ue002"
    readonly property string check: "\ue5ca"
    readonly property string back: "\ue5c4"
    readonly property string more: "\ue5d4"
    readonly property string image: "\ue3f4"
    readonly property string gift: "\ue8f6"
    // keyboard_return: a saved conversation goes back into the chat
    readonly property string useChat: "\ue31b"
}
