import QtQuick
import QtQuick.Controls
import Tarvelo

// Root screen of the Countries tab: the countries of the stored tree, filled 50 ms after the
// screen becomes active. Choosing one remembers its position and opens its Sites screen.
Item {
    id: countries
    objectName: "Countries"

    readonly property string title: qsTr("Countries")
    // No action bar of its own: the title sits on the art's title board.
    property Item navigationContent: null
    readonly property alias controller: controller
    readonly property alias list: list

    function screenActivated() {
        // As on a newly made screen: nothing chosen, the list empty until the timer fires.
        list.currentIndex = -1
        controller.screenActivated()
        siteSearch.refresh()
    }
    StackView.onActivated: screenActivated()

    // A tap on a row, its press action or Return on the current row.
    function choose(row) {
        list.currentIndex = row
        controller.chooseCountry(row)
    }

    CountriesController {
        id: controller
        appDPI: App.appDPI
        device: App.device
        onCountryChosen: (record) => countries.StackView.view.push(nextSites.take() || Qt.resolvedUrl("Sites.qml"),
                                                                   { record: record })
    }
    // The Sites screen, made while this list stands filled and still, so a tap only shows it.
    PreparedScreen {
        id: nextSites
        source: Qt.resolvedUrl("Sites.qml")
        view: countries.StackView.view
        active: countries.StackView.status === StackView.Active && !controller.fillPending && !list.moving
    }

    ArtBackdrop {
        id: art
        objectName: "Tarvelo_Countries"
        anchors.fill: parent
        source: "../assets/Tarvelo_Countries.svg"
    }

    InfoText {
        id: titleText
        objectName: "titleText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: art.py(56) - height / 2
        text: nearMe.shown ? nearMe.title : countries.title
        font.family: Style.lottaScript
        font.pixelSize: controller.titleSize
        color: Style.lightTextColor
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.45)
    }

    AccessibleList {
        id: list
        objectName: "countriesList"
        x: art.panelLeft + 8 * art.artScale
        y: siteSearch.y + siteSearch.fieldHeight + 6
        width: art.panelRight - art.panelLeft - 16 * art.artScale
        height: art.panelBottom - y - 14 * art.artScale
        clip: true
        spacing: 0
        boundsBehavior: Flickable.StopAtBounds
        model: controller.model
        visible: !siteSearch.searching && !nearMe.shown
        Accessible.name: countries.title
        itemScale: controller.itemScaler
        rowTextSize: controller.rowTextSize
        onChosen: (index) => countries.choose(index)

        delegate: ListRow {
            id: row
            required index
            required property string title
            height: countryItem.height * row.list.itemScale
            name: title

            CountriesItem {
                id: countryItem
                width: row.width / row.list.itemScale
                title: row.title
                textSize: row.list.rowTextSize
                pressed: row.pressed
                scale: row.list.itemScale
                transformOrigin: Item.TopLeft
            }
        }
    }

    // Above the list, while something is typed in it its results stand in for the list; it
    // comes after the list in the Tab order, so the keys reach the countries as before.
    SiteSearch {
        id: siteSearch
        objectName: "siteSearch"
        visible: !nearMe.shown
        x: list.x
        y: art.panelTop + 14 * art.artScale
        width: list.width
        height: art.panelBottom - y - 14 * art.artScale
        itemScale: controller.itemScaler
        rowTextSize: controller.rowTextSize
        onSiteChosen: (site) => countries.StackView.view.push(Qt.resolvedUrl("LatestInfo.qml"), { record: site })
    }

    // With nothing stored there is nothing to choose; say why rather than show a blank panel.
    InfoText {
        objectName: "emptyNote"
        visible: list.count === 0 && !controller.fillPending && !siteSearch.searching && !nearMe.shown
        anchors.centerIn: list
        width: list.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("No countries to show yet.")
        font.family: Style.myriadPro
        font.pixelSize: 30 * controller.itemScaler
        color: Style.separatorColor
    }

    // Near me: the sites with a position by distance, over the list's place.
    NearMe {
        id: nearMe
        objectName: "nearMe"
        anchors.fill: parent
        art: art
        listArea: list
        itemScale: controller.itemScaler
        rowTextSize: controller.rowTextSize
        onSiteChosen: (site) => countries.StackView.view.push(Qt.resolvedUrl("LatestInfo.qml"), { record: site })
    }
}
