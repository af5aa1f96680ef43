import QtQuick
import QtWebView

// The embedded web view that shows the social network's login dialog. It reports every
// address it goes to, so the login can take its answer from the redirect, and pages that
// cannot load.
WebView {
    id: view
    signal addressSeen(url address)
    signal pageFailed()

    onUrlChanged: view.addressSeen(view.url)
    onLoadingChanged: (request) => {
        view.addressSeen(request.url)
        if (request.status === WebView.LoadFailedStatus)
            view.pageFailed()
    }
}
