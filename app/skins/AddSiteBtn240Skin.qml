import QtQuick

// The add-site button skin with the 240 pictures.
AddSiteBtnSkin {
    objectName: "AddSiteBtn240Skin"
    normalPicture: "../assets/skinImages/addSiteBtnUp240.svg"
    pressedPicture: "../assets/skinImages/addSiteBtnDown240.svg"
}
