import QtQuick

// The add-site button skin with the 160 pictures.
AddSiteBtnSkin {
    objectName: "AddSiteBtn160Skin"
    normalPicture: "../assets/skinImages/addSiteBtnUp160.svg"
    pressedPicture: "../assets/skinImages/addSiteBtnDown160.svg"
}
