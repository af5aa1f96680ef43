import QtQml
import QtQuick
import QtQuick.Controls

// How a form screen leaves its tab's stack and shows the login screen above itself.
QtObject {
    property Item screen: null

    // Pops the screen when it is on top; a screen that is covered or already leaving stays.
    function close() {
        const view = screen ? screen.StackView.view : null
        if (view && view.currentItem === screen)
            view.pop()
    }
    // The login screen stores the token and removes itself; the form then becomes active
    // again and posts.
    function openLogin() {
        const view = screen ? screen.StackView.view : null
        const login = Qt.createComponent("../views/FBLogin.qml")
        if (view && login.status === Component.Ready)
            view.push(login)
    }
}
