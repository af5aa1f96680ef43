import QtQuick
import QtQuick.Controls
import Tarvelo

// The Facebook login: the OAuth dialog in a fresh embedded web view over the wooden
// background. A session stores its token in UserProxy.Token and the screen removes itself;
// when the dialog cannot be shown (also when its page stays silent for a call's time limit),
// or was declined twice, a short message offers "Try again" and "Cancel" (which leaves
// without logging in). A session the social network client already holds
// (social::HeldSession) is taken at once, without a dialog.
Item {
    id: login
    objectName: "FBLogin"

    readonly property bool tabBarVisible: false
    readonly property alias controller: controller
    readonly property Item webView: webLoader.item as Item

    function screenActivated() { controller.activate() }
    StackView.onActivated: screenActivated()

    function leaveScreen() {
        const stack = login.StackView.view
        if (stack && stack.currentItem === login)
            stack.pop()
    }

    // Leaves once the controller's notice has been handled.
    Timer {
        id: leaveLater
        interval: 0
        onTriggered: login.leaveScreen()
    }

    FBLoginController {
        id: controller
        // The offscreen platform (tests, the tour) has no graphics for a web view.
        webViewPossible: Qt.platform.pluginName !== "offscreen" && Qt.platform.pluginName !== "minimal"
        onLeaveRequested: leaveLater.start()
    }

    Image {
        objectName: "woodImage"
        anchors.fill: parent
        source: "../assets/woodBackground.jpg"
        fillMode: Image.PreserveAspectCrop
        Accessible.ignored: true
    }

    BusyIndicator {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        running: controller.stage === "initialising" || (controller.stage === "loggingIn" && webLoader.status === Loader.Loading)
        visible: running
        Accessible.name: qsTr("Loading")
    }

    // One web view per attempt: it goes away with each answer and a new one comes.
    Loader {
        id: webLoader
        objectName: "webLoader"
        anchors.fill: parent
        active: controller.webViewWanted
        source: "../components/LoginWebView.qml"
        onLoaded: {
            item.timeLimit = controller.pageTimeLimit
            item.url = controller.dialogAddress
        }
        onStatusChanged: if (status === Loader.Error) controller.webViewFailed()
    }
    Connections {
        target: webLoader.item
        ignoreUnknownSignals: true
        function onAddressSeen(address) { controller.addressSeen(address) }
        function onPageFailed() { controller.pageFailed() }
    }

    // The message with its two choices.
    Rectangle {
        id: messagePanel
        objectName: "messagePanel"
        visible: controller.stage === "message"
        anchors.centerIn: parent
        width: Math.min(login.width - 48, 520)
        height: column.implicitHeight + 48
        radius: 16
        color: Qt.rgba(0.17, 0.11, 0.06, 0.78)
        border.color: Qt.rgba(1, 0.95, 0.85, 0.25)

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 20

            Text {
                objectName: "messageText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: controller.message
                font.family: Style.myriadPro
                font.pixelSize: Math.max(16, login.width / 24)
                color: Style.lightTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                LoginChoiceButton {
                    objectName: "tryAgainButton"
                    text: qsTr("Try again")
                    font.pixelSize: Math.max(16, login.width / 30)
                    focus: messagePanel.visible
                    onClicked: controller.tryAgain()
                }
                LoginChoiceButton {
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    font.pixelSize: Math.max(16, login.width / 30)
                    onClicked: controller.cancel()
                }
            }
        }
    }
}
