import QtQuick

// The add-site button skin with the 320 pictures.
AddSiteBtnSkin {
    objectName: "AddSiteBtn320Skin"
    normalPicture: "../assets/skinImages/addSiteBtnUp320.svg"
    pressedPicture: "../assets/skinImages/addSiteBtnDown320.svg"
}
