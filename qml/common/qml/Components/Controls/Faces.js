.pragma library

// Whether `item` stands on a dialog's face (some item above it is a dialog): the dialogs' face
// is dark in every palette, so a text there takes the dialog's text colour, not the panels'.
function onDialog(item) {
    for (var p = item ? item.parent : null; p; p = p.parent) {
        if (p.dialogFace === true)
            return true
    }
    return false
}
