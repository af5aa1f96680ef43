import QtQuick
import QtWebView

// The embedded web view that shows the social network's login dialog. It reports every
// address it goes to, so the login can take its answer from the redirect, and pages that
// cannot load: also a page that makes no progress for timeLimit milliseconds, as with a
// server that takes the connection and never answers.
WebView {
    id: view
    signal addressSeen(url address)
    signal pageFailed()

    // Zero: no limit of its own.
    property int timeLimit: 0

    onUrlChanged: view.addressSeen(view.url)
    onLoadingChanged: (request) => {
        view.addressSeen(request.url)
        if (request.status === WebView.LoadFailedStatus)
            view.pageFailed()
    }
    // Progress starts the wait afresh, so only silence runs it out.
    onLoadProgressChanged: if (silence.running) silence.restart()

    Timer {
        id: silence
        interval: view.timeLimit
        running: view.timeLimit > 0 && view.loading
        onTriggered: {
            view.stop()
            view.pageFailed()
        }
    }
}
