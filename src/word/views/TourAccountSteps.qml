import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Upgrade
import Xingyu.Word

// The screen tour's account steps: login, registration with the stack's SMS code, the user pages,
// coins, avatar and logout. show() answers -1 for a step that is not its own.
QtObject {
    required property var tour
    // A new account registered with the stack's SMS code, its pages, coins, avatar and logout.
    readonly property var steps: ["register-countdown", "register-done", "user-online", "account",
        "nickname", "nickname-saved", "clip", "clip-saved", "about", "redeem", "redeem-done", "redeem-again",
        "invite", "user-coins", "logout-dialog", "logged-out"]
    // Both layouts run against one stack: one new account each.
    readonly property string phone: tour && tour.desk ? "13800138000" : "13900139000"
    readonly property string password: "xingyu2024"
    function show(step) {
        // The stack's welcome notice comes with the first login page opened from the app.
        if (steps.indexOf(step) > 0)
            tour.upgradeDialogs.closeNotices()
        const page = tour.stack.currentItem
        const push = function (file, properties) {
            Navigator.push(Qt.resolvedUrl(file), "right2left", -1, properties || {})
        }
        if (step === "login-password") {
            push("../Authentication/PwgLoginPage.qml")
            tour.stack.currentItem.fill(phone, password)
            return 900
        }
        if (step === "register-invalid") {
            Navigator.pop()
            push("../Authentication/RegisterPage.qml")
            tour.stack.currentItem.fill(phone, "", "abc", "abc")
            tour.stack.currentItem.submit()
            return 900
        }
        if (step === "register-countdown") {
            push("../Authentication/LoginPage.qml", { showBack: true })
            push("../Authentication/RegisterPage.qml")
            tour.stack.currentItem.fill(phone, "", password, password)
            tour.stack.currentItem.accept()
            tour.stack.currentItem.sendCode()
            return 2500
        }
        if (step === "register-done") {
            page.fill(phone, page.expectedCode.slice(phone.length), password, password)
            page.submit()
            return 5000
        }
        if (step === "user-online" || step === "user-coins") {
            if (step === "user-coins")
                Navigator.pop()
            if (tour.home)
                tour.home.tour("user")
            return 1500
        }
        if (step === "account") {
            push("UserAccountPage.qml")
            return 900
        }
        if (step === "nickname") {
            Navigator.push(Qt.resolvedUrl("UserChangeNamePage.qml"), "fade", 200, { name: UserBloc.username })
            return 900
        }
        if (step === "nickname-saved") {
            UserActions.changeName("小屿同学")
            return 2000
        }
        if (step === "clip") {
            push("ClipImagePage.qml", { source: "image://xy/logo" })
            return 900
        }
        if (step === "clip-saved") {
            page.save()
            return 1500
        }
        if (step === "about") {
            Navigator.pop()
            push("AboutApp.qml")
            return 900
        }
        if (step === "redeem") {
            Navigator.pop()
            push("ConvertPage.qml")
            return 2500
        }
        if (step === "redeem-done" || step === "redeem-again") {
            page.fill("XINGYU-DEMO-1000")
            page.submit()
            return 1200
        }
        if (step === "invite") {
            Navigator.pop()
            push("InvitePage.qml")
            return 4500
        }
        if (step === "logout-dialog") {
            push("UserAccountPage.qml")
            tour.stack.currentItem.tourLogoutDialog()
            return 900
        }
        if (step === "logged-out") {
            UserActions.logout()
            return 2500
        }
        return -1
    }
}
