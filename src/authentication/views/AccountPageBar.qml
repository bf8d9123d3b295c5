import QtQuick
import Xingyu.Components
import Xingyu.Authentication

// The app bar of the account forms: back button, optional title, window buttons on desktops.
CustomAppBar {
    width: parent ? parent.width : 360
    showBack: true
    onBack: Navigator.pop()
    actions: [
        WindowButtons { visible: Platform.isDesk }
    ]
}
