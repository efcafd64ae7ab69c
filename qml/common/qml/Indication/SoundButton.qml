import QtQuick 2.15
import "qrc:/common/qml/Components"

// The square sound button: the loudspeaker on while alerts may sound, crossed out once they are
// silenced; a tap silences all alerts, and a silenced console offers no second tap.
IndicationBackGround {
    id: button

    property IndicationSource source
    property real side: 50 * sdkView.sf
    readonly property string picture: "qrc:/common/images/Indication/" + styles.paletteString + "/Sound"
                                      + (source.alertsSilenced ? "Off" : "On") + ".png"

    objectName: "soundButton"
    enabled: !source.alertsSilenced
    target: face
    onClicked: source.muteAll()

    ImageColored {
        id: face
        width: button.side
        height: button.side
        imageMargins: 6 * sdkView.sf
        opacity: button.enabled ? 1 : 0.5
        source: button.picture
        color: styles.indicationWidget.colorText
    }
}
