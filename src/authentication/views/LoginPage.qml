import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// The entry page: register, log in, or go on without an account (private mode).
Rectangle {
    id: root
    property bool showBack: false
    color: Theme.scaffold
    // Read once the start-up load has run: no deployment file and the built-in service silent.
    readonly property bool noService: !showBack && AuthBloc.noServiceConfigured()

    // The start-up login page is known to the relations already; one opened from the app is not.
    Component.onCompleted: {
        if (showBack)
            AuthBloc.openedLoginScreen()
        AuthBloc.shownLoginPage()
        AccountForms.firstStartReload()
    }
    Component.onDestruction: if (showBack) AuthBloc.closedLoginScreen()

    DragToMoveWrapper {
        anchors.fill: parent

        Item {
            id: topBar
            visible: Platform.isDesk
            anchors.top: parent.top
            width: parent.width
            height: visible ? 40 : 0
            WindowButtons {
                anchors.right: parent.right
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Icon {
            visible: root.showBack
            anchors.top: topBar.bottom
            anchors.left: parent.left
            anchors.margins: 16
            name: Icons.back
            size: 24
            ActionArea { anchors.fill: parent; anchors.margins: -6; label: "返回"; showTip: false; onClicked: Navigator.pop() }
        }

        AppLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            y: topBar.height + (parent.height - topBar.height) * 0.18
        }

        NoServiceNotice {
            objectName: "noServiceNotice"
            visible: root.noService
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 48, 520)
            y: Math.min(parent.height * 0.5, parent.height - 72 - height)
        }

        Column {
            visible: !root.noService
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.58
            spacing: 18

            Button {
                objectName: "registerButton"
                text: "立即注册"
                Accessible.name: text
                width: 300
                height: 40
                contentItem: Text {
                    text: "立即注册"
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { radius: 4; color: Theme.primary }
                onClicked: if (AuthBloc.checkOnline())
                    Navigator.push(Qt.resolvedUrl(AccountForms.inviteCodeEnabled ? "PreCodePage.qml" : "RegisterPage.qml"))
            }
            Text {
                objectName: "loginLink"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "已有账号? 去登录"
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                ActionArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    label: parent.text
                    showTip: false
                    Accessible.role: Accessible.Link
                    onClicked: if (AuthBloc.checkOnline()) Navigator.push(Qt.resolvedUrl("PwgLoginPage.qml"))
                }
            }
        }

        ActionArea {
            objectName: "privateModeLink"
            visible: !root.showBack && !Platform.isIOS
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 36
            width: privateText.implicitWidth + 8
            height: privateText.implicitHeight + 8
            label: privateText.text
            showTip: false
            onClicked: AuthBloc.enterPrivateMode()
            Text {
                id: privateText
                anchors.centerIn: parent
                text: "不登录，使用私有模式"
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
    }
}
