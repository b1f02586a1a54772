import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
// Stands in for QtQuick.Effects (mask and shadow) on Qt versions without it.
import Qt5Compat.GraphicalEffects

// The welcome window: a header with the illustration and the product's
// lockup, a few words, the newsletter sign-up, the maker's other products
// from the store catalogue, two lasting switches and a footer. Everything it
// shows of the application comes from the bridge "welcome", and every change
// goes back through it.
ApplicationWindow {
    id: win

    property url assets: "qrc:/icons/"
    readonly property string site: "https://" + welcome.siteDomain
    readonly property string signupUrl: site + "/api/newsletter/signup"
    readonly property string signupSource: "quilvaron_app"
    readonly property string storeUrl: site + "/api/v1/store?app=quilvaron"
        + "&version=" + encodeURIComponent(welcome.version)
        + "&platform=" + encodeURIComponent(Qt.platform.os)
        + "&source=" + signupSource

    readonly property color brand: "#267ac8"
    readonly property color brandInk: "#ffffff"
    readonly property color brandText: "#5aa6ee"
    readonly property color brandBright: "#45a8ff"
    readonly property color stage: "#151514"
    readonly property color card: "#1e1e1c"
    readonly property color hairline: Qt.rgba(1, 1, 1, 0.08)
    readonly property color ink: "#ffffff"
    readonly property color inkMuted: Qt.rgba(1, 1, 1, 0.68)
    readonly property color inkFaint: Qt.rgba(1, 1, 1, 0.46)
    readonly property color errorRed: "#ff6b5e"
    readonly property int pad: 28
    readonly property string face: "Satoshi"
    readonly property int strong: Font.Bold
    readonly property int medium: Font.Medium

    readonly property var fallbackProducts: [
        {
            app: "tavromine", name: "tavromine",
            tagline: qsTr("Screen captures and recordings, marked up and shared in a click."),
            url: site + "/", cta: qsTr("Try it free"), tag: "",
            mac: true, windows: true, background: "#3449c6", foreground: "#fff6ee", markUrl: "", loopUrl: ""
        },
        {
            app: "drevanok", name: "drevanok",
            tagline: qsTr("Your trash bin in the menu bar: drop files on it, empty it with one click."),
            url: site + "/drevanok/", cta: qsTr("Get it free"), tag: qsTr("Free"),
            mac: true, windows: true, background: "#00ff79", foreground: "#000000", markUrl: "", loopUrl: ""
        }
    ]
    property var products: fallbackProducts
    property string signupState: "idle"
    property string signupError: ""
    property real brandWidth: 0
    property real loopAspect: 550 / 120

    // The footer's links: label, address and campaign.
    readonly property var links: [
        { label: qsTr("Website"), address: site + "/quilvaron/", campaign: "welcome" },
        { label: qsTr("GitHub"), address: "https://github.com/veltragonics/quilvaron", campaign: "" },
        { label: qsTr("Privacy"), address: site + "/docs/tavromine/legal/privacy-policy/", campaign: "welcome" }
    ]

    title: qsTr("Welcome to quilvaron")
    // On macOS the content runs up under a title bar without a background of
    // its own, so the header is the title bar.
    flags: Qt.platform.os === "osx" ? (Qt.Dialog | Qt.ExpandedClientAreaHint | Qt.NoTitleBarBackgroundHint) : Qt.Dialog
    width: 560
    minimumWidth: 560
    maximumWidth: 560
    height: page.implicitHeight
    minimumHeight: page.implicitHeight
    maximumHeight: page.implicitHeight
    color: stage
    visible: false

    // Qt can report one showing twice in the same turn (a hiding that it
    // reports late, then the showing): the store is asked once.
    onVisibleChanged: if (visible) Qt.callLater(loadProducts)

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: win.close()
    }

    function fitBrand(w) {
        if (w > brandWidth)
            brandWidth = w
    }

    function fitLoop(aspect) {
        if (aspect < loopAspect)
            loopAspect = aspect
    }

    // A store text member: absent gives the fallback, anything but a string
    // makes the whole answer unusable.
    function textOf(value, fallback) {
        if (value === undefined || value === null)
            return fallback
        if (typeof value !== "string")
            throw new TypeError("not a text")
        return value
    }

    function builtInBand(app) {
        for (let i = 0; i < fallbackProducts.length; ++i) {
            if (fallbackProducts[i].app === app)
                return fallbackProducts[i]
        }
        return null
    }

    function bandFrom(item, extras) {
        const banner = item.banner || {}
        const known = builtInBand(item.app)
        const band = {
            app: textOf(item.app, ""),
            name: textOf(item.name, ""),
            background: textOf(banner.background, "") || (known ? known.background : "#2a2a28"),
            foreground: textOf(banner.foreground, "") || (known ? known.foreground : "#ffffff"),
            markUrl: textOf(banner.markUrl, ""),
            loopUrl: textOf(banner.webpUrl, "")
        }
        for (const key in extras)
            band[key] = extras[key]
        return band
    }

    // The bands a store answer gives: the paid product first, then every
    // free one in the answer's order. Throws on an answer of the wrong shape.
    function bandsFrom(answer) {
        if (answer === null || typeof answer !== "object")
            throw new TypeError("not a catalogue")
        const all = answer.products === undefined ? [] : answer.products
        if (!Array.isArray(all))
            throw new TypeError("products is not a list")
        const bands = []
        const rank = entry => (entry.order || 99)
        const paid = all.filter(entry => entry && entry.app === "tavromine" && entry.kind === "paid")
        paid.sort((a, b) => rank(a) - rank(b))
        if (paid.length > 0) {
            const copy = answer.copy && answer.copy.tavromine ? answer.copy.tavromine : {}
            const promotion = answer.promotion || {}
            bands.push(bandFrom(paid[0], {
                name: "tavromine", tagline: textOf(copy.tagline, ""), url: site + "/",
                cta: qsTr("Try it free"), tag: textOf(promotion.label, ""), mac: true, windows: true
            }))
        }
        for (const entry of all) {
            if (!entry || entry.kind !== "free" || entry.app === "quilvaron" || !textOf(entry.url, ""))
                continue
            const systems = entry.links || {}
            bands.push(bandFrom(entry, {
                tagline: textOf(entry.tagline, ""), url: entry.url, cta: qsTr("Get it free"),
                tag: textOf(entry.price, "") || qsTr("Free"), mac: !!systems.mac, windows: !!systems.windows
            }))
        }
        return bands
    }

    // Asks the store for its catalogue; only a usable answer replaces the bands.
    function loadProducts() {
        const request = new XMLHttpRequest()
        request.onreadystatechange = function() {
            if (request.readyState !== XMLHttpRequest.DONE || request.status !== 200)
                return
            try {
                const bands = bandsFrom(JSON.parse(request.responseText))
                if (bands.length > 0)
                    products = bands
            } catch (error) {
                // An answer of another shape keeps the bands shown.
            }
        }
        request.open("GET", storeUrl)
        request.send()
    }

    function subscribe() {
        const address = emailField.text.trim()
        if (address === "") {
            emailField.forceActiveFocus()
            return
        }
        if (signupState === "sending")
            return
        signupState = "sending"
        signupError = ""
        const request = new XMLHttpRequest()
        request.onreadystatechange = function() {
            if (request.readyState !== XMLHttpRequest.DONE)
                return
            if (request.status === 202) {
                signupState = "sent"
                welcome.newsletterSubmitted()
                return
            }
            let message = qsTr("Something went wrong. Please try again in a moment.")
            try {
                const answer = JSON.parse(request.responseText)
                if (answer && typeof answer === "object" && typeof answer.message === "string"
                        && answer.message !== "" && answer.message !== "check_inbox")
                    message = answer.message
            } catch (error) {
                // Not JSON (an empty body, a proxy's page): the generic message.
            }
            signupError = message
            signupState = "error"
        }
        request.open("POST", signupUrl)
        request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded")
        request.setRequestHeader("Accept", "application/json")
        request.send("email=" + encodeURIComponent(address) + "&source=" + encodeURIComponent(signupSource)
                     + "&newsletter-confirm=")
    }

    component Eyebrow: Text {
        font.family: win.face
        font.weight: win.strong
        font.pixelSize: 11
        font.letterSpacing: 1.1
        font.capitalization: Font.AllUppercase
        color: win.inkFaint
    }

    component Copy: Text {
        Layout.fillWidth: true
        font.family: win.face
        font.pixelSize: 13
        lineHeight: 1.3
        lineHeightMode: Text.ProportionalHeight
        wrapMode: Text.Wrap
        color: win.inkMuted
    }

    // A flat face on fire: the flames rise off its top edge when hovered.
    component FillButton: AbstractButton {
        id: fb

        property color fill: win.brand
        property color label: win.brandInk
        property real heat: fb.hovered && fb.enabled ? 1 : 0
        property real clock: 0

        implicitHeight: 38
        implicitWidth: fbText.implicitWidth + 32
        padding: 0
        hoverEnabled: true
        opacity: enabled ? 1 : 0.45

        Behavior on heat {
            NumberAnimation { duration: 420; easing.type: Easing.OutCubic }
        }
        // Ten minutes and round again, so the shaders' time stays small.
        NumberAnimation on clock {
            objectName: "clockAnimation"
            from: 0
            to: 600
            duration: 600000
            loops: Animation.Infinite
            running: win.visible
        }

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        contentItem: Text {
            id: fbText
            text: fb.text
            font.family: win.face
            font.weight: win.strong
            font.pixelSize: 13
            color: fb.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        background: Item {
            ShaderEffect {
                objectName: "fire"
                readonly property real side: 1.0 * fb.height
                readonly property real above: 2.4 * fb.height
                readonly property real below: 1.0 * fb.height
                property real time: fb.clock
                property real heat: fb.heat
                property real radius: 9
                property size size: Qt.size(width, height)
                property rect face: Qt.rect(side, above, fb.width, fb.height)
                property color color: fb.fill

                x: -side
                y: -above
                width: fb.width + 2 * side
                height: above + fb.height + below
                fragmentShader: "qrc:/shaders/buttonfire.frag.qsb"
            }
            ShaderEffect {
                objectName: "face"
                property real time: fb.clock
                property real heat: fb.heat
                property real press: fb.down ? 1 : 0
                property real radius: 9
                property size size: Qt.size(width, height)
                property color color: fb.fill

                anchors.fill: parent
                fragmentShader: "qrc:/shaders/buttonface.frag.qsb"
            }
        }
    }

    component GhostButton: AbstractButton {
        id: gb

        implicitHeight: 34
        implicitWidth: gbText.implicitWidth + 28
        padding: 0
        hoverEnabled: true

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        contentItem: Text {
            id: gbText
            text: gb.text
            font.family: win.face
            font.weight: win.medium
            font.pixelSize: 13
            color: win.ink
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            radius: 9
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.18)
            color: gb.down ? Qt.rgba(1, 1, 1, 0.10) : gb.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
        }
    }

    // A setting the menu also has: a switch, its name and what it does. It
    // shows `on`, never the click: the owner decides through `flipped`.
    component SettingSwitch: RowLayout {
        id: setting

        property bool on
        property string label
        property string detail
        signal flipped(bool on)

        Layout.fillWidth: true
        spacing: 12

        Switch {
            id: toggle
            Layout.alignment: Qt.AlignTop
            padding: 0
            implicitWidth: 34
            implicitHeight: 20
            contentItem: Item {}
            checked: setting.on
            onToggled: {
                setting.flipped(checked)
                checked = Qt.binding(() => setting.on)
            }

            HoverHandler { cursorShape: Qt.PointingHandCursor }

            indicator: Rectangle {
                implicitWidth: 34
                implicitHeight: 20
                radius: 10
                color: toggle.checked ? win.brand : Qt.rgba(1, 1, 1, 0.18)
                Behavior on color { ColorAnimation { duration: 140 } }

                Rectangle {
                    objectName: "knob"
                    width: 16
                    height: 16
                    radius: 8
                    y: 2
                    x: toggle.checked ? parent.width - 16 - 2 : 2
                    color: toggle.checked ? win.brandInk : "#ffffff"
                    Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                text: setting.label
                font.family: win.face
                font.weight: win.medium
                font.pixelSize: 13
                color: win.ink
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: setting.flipped(!toggle.checked) }
            }
            Copy {
                text: setting.detail
                color: win.inkFaint
                font.pixelSize: 11
            }
        }
    }

    // One of the maker's products: its mark or name, a slanted panel with
    // its animation (or what it does), a tag, and a tile that opens it.
    // Placed by hand inside: the band, the tile beside it and the tagline
    // under it (the layouts' attached sizes are not honoured inside this
    // component on Qt 6.4).
    component ProductBand: Item {
        id: row

        required property var product
        readonly property color bg: product.background
        readonly property color fg: product.foreground
        readonly property bool hasLoop: loop.status === Image.Ready
        readonly property bool saleTag: product.app === "tavromine" && product.tag !== ""
        property string loopFile: product.loopUrl !== "" ? welcome.cachedFile(product.loopUrl) : ""
        // The panel's width, worked out from the band's own width (the row
        // less the tile and the gap) so that the band's height, which
        // follows from it, does not wait on the row's layout.
        readonly property real panelWidth: width - 112 - 8 - 2 - (16 + win.brandWidth + 14) + 12 / 2

        implicitHeight: band.height + (taglineUnder.visible ? 6 + taglineUnder.implicitHeight : 0)

        Connections {
            target: welcome
            function onFileCached(url, localUrl) {
                if (url === row.product.loopUrl)
                    row.loopFile = localUrl
            }
        }

        Item {
            width: row.width
            height: band.height

            Rectangle {
                id: band
                objectName: "band"
                width: row.width - 112 - 8
                height: Math.round(row.panelWidth / win.loopAspect) + 2 * 2
                radius: 10
                color: row.bg

                Column {
                    id: brand
                    x: 16
                    width: win.brandWidth
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Item {
                        id: markBox
                        height: 18
                        width: markSource.implicitHeight > 0 ? 18 * markSource.implicitWidth / markSource.implicitHeight : 0
                        visible: row.product.markUrl !== "" && markSource.status === Image.Ready
                        onWidthChanged: win.fitBrand(width)

                        Image {
                            id: markSource
                            anchors.fill: parent
                            source: row.product.markUrl
                            sourceSize.height: 72
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            visible: false
                        }
                        Rectangle {
                            id: markInk
                            anchors.fill: parent
                            color: row.fg
                            visible: false
                        }
                        // The mark as a stencil in the band's ink, whatever its file's colours.
                        OpacityMask {
                            anchors.fill: parent
                            source: markInk
                            maskSource: markSource
                        }
                    }

                    Text {
                        id: nameText
                        visible: !markBox.visible
                        text: row.product.name
                        font.family: win.face
                        font.weight: win.strong
                        font.pixelSize: 18
                        font.letterSpacing: -0.3
                        color: row.fg
                        onImplicitWidthChanged: if (visible) win.fitBrand(implicitWidth)
                        onVisibleChanged: if (visible) win.fitBrand(implicitWidth)
                        Component.onCompleted: if (visible) win.fitBrand(implicitWidth)
                    }

                    Rectangle {
                        objectName: "saleLabel"
                        visible: row.saleTag
                        width: saleText.implicitWidth + 10
                        height: 16
                        radius: 4
                        color: "#f83b56"

                        Text {
                            id: saleText
                            anchors.centerIn: parent
                            text: row.product.tag.toUpperCase()
                            font.family: win.face
                            font.weight: win.strong
                            font.pixelSize: 9
                            font.letterSpacing: 0.6
                            color: "#ffffff"
                        }
                    }
                }

                Item {
                    id: media
                    objectName: "panel"
                    readonly property real inset: 2
                    readonly property real slant: 12
                    readonly property real r: band.radius - inset

                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    anchors.margins: inset
                    width: row.panelWidth
                    layer.enabled: true
                    layer.effect: OpacityMask { maskSource: mediaMask }

                    Rectangle {
                        anchors.fill: parent
                        color: row.hasLoop ? "#2b2b2a" : Qt.darker(row.bg, 1.35)
                    }

                    AnimatedImage {
                        id: loop
                        anchors.fill: parent
                        source: row.loopFile
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: false
                        playing: win.visible && status === Image.Ready
                        onStatusChanged: {
                            if (status === Image.Ready && implicitHeight > 0)
                                win.fitLoop(implicitWidth / implicitHeight)
                        }
                    }

                    Text {
                        objectName: "panelTagline"
                        visible: !row.hasLoop
                        x: media.slant + 10
                        width: media.width - x - 34
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.product.tagline
                        font.family: win.face
                        font.pixelSize: 11
                        lineHeight: 1.15
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: row.fg
                        opacity: 0.9
                    }

                    Item {
                        objectName: "ribbon"
                        visible: row.product.tag !== "" && !row.saleTag
                        width: 46
                        height: 46
                        anchors.top: parent.top
                        anchors.right: parent.right

                        Rectangle {
                            width: 92
                            height: 14
                            x: (parent.width - width) / 2 + 6
                            y: (parent.height - height) / 2 - 6
                            rotation: 45
                            color: row.bg
                            antialiasing: true

                            Text {
                                anchors.centerIn: parent
                                text: row.product.tag.toUpperCase()
                                font.family: win.face
                                font.weight: win.strong
                                font.pixelSize: 8
                                font.letterSpacing: 0.6
                                color: row.fg
                            }
                        }
                    }
                }

                // The panel's outline: a slanted left edge and rounded right corners.
                Shape {
                    id: mediaMask
                    x: media.x
                    y: media.y
                    width: media.width
                    height: media.height
                    visible: false
                    antialiasing: true
                    layer.enabled: true
                    layer.samples: 4

                    ShapePath {
                        fillColor: "white"
                        strokeColor: "transparent"
                        startX: media.slant
                        startY: 0
                        PathLine { x: media.width - media.r; y: 0 }
                        PathArc { x: media.width; y: media.r; radiusX: media.r; radiusY: media.r }
                        PathLine { x: media.width; y: media.height - media.r }
                        PathArc { x: media.width - media.r; y: media.height; radiusX: media.r; radiusY: media.r }
                        PathLine { x: 0; y: media.height }
                        PathLine { x: media.slant; y: 0 }
                    }
                }
            }

            Rectangle {
                id: cta
                objectName: "cta"
                x: band.width + 8
                width: 112
                height: band.height
                radius: 10
                color: ctaTap.pressed ? Qt.darker(row.bg, 1.12) : ctaHover.hovered ? Qt.lighter(row.bg, 1.1) : row.bg
                Behavior on color { ColorAnimation { duration: 120 } }

                Column {
                    anchors.centerIn: parent
                    spacing: 6

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: row.product.cta
                        font.family: win.face
                        font.weight: win.strong
                        font.pixelSize: 13
                        color: row.fg
                    }
                    PlatformMarks {
                        anchors.horizontalCenter: parent.horizontalCenter
                        mac: row.product.mac
                        windows: row.product.windows
                        size: 11
                        color: row.fg
                        opacity: 0.8
                        visible: row.product.mac || row.product.windows
                    }
                }

                HoverHandler {
                    id: ctaHover
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    id: ctaTap
                    onTapped: {
                        welcome.promoClicked(row.product.app)
                        welcome.openLink(row.product.url, "welcome")
                    }
                }
            }
        }

        Text {
            id: taglineUnder
            x: 2
            y: band.height + 6
            width: row.width - 2
            visible: row.hasLoop && row.product.tagline !== ""
            text: row.product.tagline
            font.family: win.face
            font.pixelSize: 12
            wrapMode: Text.Wrap
            color: win.inkMuted
        }
    }

    Rectangle {
        id: page
        width: win.width
        height: implicitHeight
        implicitHeight: hero.height + body.implicitHeight + footer.height
        color: win.stage

        Item {
            id: hero
            objectName: "hero"
            width: page.width
            height: 164
            clip: true

            // The header stands for the title bar: a drag on it moves the window.
            DragHandler {
                target: null
                onActiveChanged: if (active) win.startSystemMove()
            }

            Image {
                anchors.fill: parent
                source: win.assets + "splash.jpg"
                sourceSize.width: 1040
                fillMode: Image.PreserveAspectCrop
                verticalAlignment: Image.AlignVCenter
                smooth: true
            }

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.55) }
                    GradientStop { position: 0.24; color: Qt.rgba(0, 0, 0, 0) }
                    GradientStop { position: 0.55; color: Qt.rgba(0, 0, 0, 0) }
                    GradientStop { position: 1.0; color: win.stage }
                }
            }

            VeltragonicsWordmark {
                id: wordmark
                objectName: "wordmark"
                color: win.brandBright
                width: 84
                height: 84 * viewHeight / viewWidth
                x: win.pad
                anchors.verticalCenter: panel.verticalCenter
                layer.effect: DropShadow {
                    color: "#000000"
                    radius: 16
                    samples: 33
                    spread: 0.06
                    opacity: 0.85
                    transparentBorder: true
                }
            }

            Item {
                id: panel
                objectName: "heroPanel"
                readonly property real inset: 12
                readonly property real slant: 0.36 * height

                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 26
                width: slant + inset + Math.max(lockup.width, version.implicitWidth) + inset
                height: inset + lockup.height + 1 + version.implicitHeight + inset - 4

                Shape {
                    anchors.fill: parent
                    antialiasing: true
                    layer.enabled: true
                    layer.samples: 4

                    ShapePath {
                        fillColor: win.brand
                        strokeColor: "transparent"
                        startX: 0
                        startY: 0
                        PathLine { x: panel.width; y: 0 }
                        PathLine { x: panel.width; y: panel.height }
                        PathLine { x: panel.slant; y: panel.height }
                        PathLine { x: 0; y: 0 }
                    }
                }

                Row {
                    id: lockup
                    spacing: 5
                    anchors.right: parent.right
                    anchors.rightMargin: panel.inset
                    y: panel.inset - 2

                    QuilvaronMark {
                        color: win.brandInk
                        width: 22
                        height: 22
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    QuilvaronLogotype {
                        color: win.brandInk
                        height: 19
                        width: 19 * viewWidth / viewHeight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                Text {
                    id: version
                    objectName: "version"
                    text: "v" + welcome.version
                    color: win.brandInk
                    font.family: win.face
                    font.weight: win.medium
                    font.pixelSize: 11
                    anchors.right: lockup.right
                    anchors.top: lockup.bottom
                    anchors.topMargin: 1
                }
            }
        }

        ColumnLayout {
            id: body
            anchors.top: hero.bottom
            anchors.topMargin: -2
            x: win.pad
            width: page.width - 2 * win.pad
            spacing: 0

            Text {
                Layout.fillWidth: true
                text: qsTr("Soothe your brain with dancing audio in your menu bar.")
                font.family: win.face
                font.weight: win.strong
                font.pixelSize: 24
                font.letterSpacing: -0.5
                wrapMode: Text.Wrap
                color: win.ink
            }

            Copy {
                Layout.topMargin: 8
                text: qsTr("quilvaron morphs your system audio into a dancing audio visualization that ASMRs your eyeballs. 💃 It is free and open source, made with care by veltragonics.")
            }

            Text {
                objectName: "captureStatus"
                Layout.fillWidth: true
                Layout.topMargin: 6
                visible: text !== ""
                text: welcome.captureStatus
                font.family: win.face
                font.pixelSize: 11
                wrapMode: Text.Wrap
                color: win.inkFaint
            }

            Rectangle {
                objectName: "newsletter"
                Layout.fillWidth: true
                Layout.topMargin: 20
                implicitHeight: signup.implicitHeight + 36
                radius: 14
                color: win.card
                border.width: 1
                border.color: win.hairline

                ColumnLayout {
                    id: signup
                    x: 20
                    y: 18
                    width: parent.width - 40
                    spacing: 0

                    Eyebrow {
                        text: qsTr("Don't miss the drop")
                        color: win.brandText
                    }

                    Copy {
                        Layout.topMargin: 8
                        text: qsTr("Rocking product drops and a weird thing or two. 😂 One click to confirm, unsubscribe whenever.")
                    }

                    // Under its siblings, so that the button's flames rise behind the texts.
                    RowLayout {
                        objectName: "entryRow"
                        Layout.topMargin: 14
                        Layout.fillWidth: true
                        spacing: 8
                        visible: win.signupState !== "sent"
                        z: -1

                        TextField {
                            id: emailField
                            objectName: "emailField"
                            Layout.fillWidth: true
                            z: 1
                            implicitHeight: 38
                            leftPadding: 12
                            rightPadding: 12
                            placeholderText: qsTr("you@example.com")
                            placeholderTextColor: win.inkFaint
                            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                            font.family: win.face
                            font.pixelSize: 14
                            color: win.ink
                            selectionColor: win.brand
                            selectedTextColor: win.brandInk
                            verticalAlignment: TextInput.AlignVCenter
                            enabled: win.signupState !== "sending"
                            onAccepted: win.subscribe()

                            background: Rectangle {
                                radius: 9
                                color: "#121211"
                                border.width: emailField.activeFocus ? 2 : 1
                                border.color: emailField.activeFocus ? win.brand : Qt.rgba(1, 1, 1, 0.14)
                            }
                        }

                        FillButton {
                            objectName: "subscribeButton"
                            text: win.signupState === "sending" ? qsTr("Sending…") : qsTr("Subscribe")
                            enabled: win.signupState !== "sending"
                            onClicked: win.subscribe()
                        }
                    }

                    RowLayout {
                        objectName: "confirmationRow"
                        Layout.topMargin: 14
                        Layout.fillWidth: true
                        spacing: 10
                        visible: win.signupState === "sent"

                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 22
                            implicitHeight: 22
                            radius: 11
                            color: win.brand

                            Shape {
                                anchors.centerIn: parent
                                width: 10
                                height: 8
                                antialiasing: true
                                layer.enabled: true
                                layer.samples: 4

                                ShapePath {
                                    strokeColor: win.brandInk
                                    strokeWidth: 2
                                    fillColor: "transparent"
                                    capStyle: ShapePath.RoundCap
                                    joinStyle: ShapePath.RoundJoin
                                    startX: 0.5
                                    startY: 4
                                    PathLine { x: 3.8; y: 7 }
                                    PathLine { x: 9.5; y: 1 }
                                }
                            }
                        }

                        Copy {
                            text: qsTr("Check your inbox: one click on the link we sent and you're in.")
                            color: win.ink
                            font.weight: win.medium
                        }
                    }

                    Copy {
                        objectName: "signupError"
                        Layout.topMargin: 10
                        visible: win.signupState === "error"
                        text: win.signupError
                        color: win.errorRed
                        font.pixelSize: 12
                    }
                }
            }

            Eyebrow {
                Layout.topMargin: 22
                text: qsTr("More from veltragonics")
            }

            ColumnLayout {
                objectName: "productList"
                Layout.topMargin: 10
                Layout.fillWidth: true
                spacing: 10

                Repeater {
                    model: win.products
                    delegate: ProductBand {
                        required property var modelData
                        Layout.fillWidth: true
                        product: modelData
                    }
                }
            }

            SettingSwitch {
                objectName: "openAtLoginSwitch"
                Layout.topMargin: 20
                visible: welcome.openAtLoginAvailable
                on: welcome.openAtLogin
                label: qsTr("Open at login")
                detail: qsTr("Start quilvaron when you log in. Also in the menu, as Open at Login.")
                onFlipped: on => welcome.openAtLogin = on
            }

            SettingSwitch {
                objectName: "usageDataSwitch"
                Layout.topMargin: welcome.openAtLoginAvailable ? 14 : 20
                visible: welcome.analyticsAvailable
                on: welcome.analyticsEnabled
                label: qsTr("Share anonymous usage data")
                detail: qsTr("Which look and colours you pick — never anything the app hears. Also in the menu, as Send Anonymous Usage Data.")
                onFlipped: on => welcome.analyticsEnabled = on
            }

            Item { implicitHeight: 22 }
        }

        Rectangle {
            id: footer
            anchors.bottom: page.bottom
            width: page.width
            height: 56
            color: Qt.rgba(0, 0, 0, 0.22)

            Rectangle {
                width: parent.width
                height: 1
                color: win.hairline
            }

            Row {
                anchors.left: parent.left
                anchors.leftMargin: win.pad
                anchors.verticalCenter: parent.verticalCenter
                spacing: 18

                Repeater {
                    model: win.links
                    delegate: Text {
                        required property var modelData
                        objectName: "link:" + modelData.label
                        text: modelData.label
                        font.family: win.face
                        font.weight: win.medium
                        font.pixelSize: 12
                        color: linkHover.hovered ? win.ink : win.inkFaint
                        HoverHandler { id: linkHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: welcome.openLink(modelData.address, modelData.campaign) }
                    }
                }
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: win.pad
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16

                CheckBox {
                    id: atStartup
                    objectName: "atStartup"
                    anchors.verticalCenter: parent.verticalCenter
                    checked: welcome.showAtStartup
                    // The setting is the one the menu shows too: write it,
                    // then follow it again.
                    onToggled: {
                        welcome.showAtStartup = checked
                        checked = Qt.binding(() => welcome.showAtStartup)
                    }
                    padding: 0
                    spacing: 8

                    HoverHandler { cursorShape: Qt.PointingHandCursor }

                    indicator: Rectangle {
                        implicitWidth: 16
                        implicitHeight: 16
                        x: atStartup.leftPadding
                        y: (atStartup.height - height) / 2
                        radius: 4
                        color: atStartup.checked ? win.brand : "transparent"
                        border.width: atStartup.checked ? 0 : 1.5
                        border.color: atStartup.hovered ? win.inkMuted : win.inkFaint
                        Behavior on color { ColorAnimation { duration: 120 } }

                        Shape {
                            anchors.fill: parent
                            visible: atStartup.checked
                            antialiasing: true
                            layer.enabled: true
                            layer.samples: 4

                            ShapePath {
                                strokeColor: win.brandInk
                                strokeWidth: 2
                                fillColor: "transparent"
                                capStyle: ShapePath.RoundCap
                                joinStyle: ShapePath.RoundJoin
                                startX: 4
                                startY: 8.2
                                PathLine { x: 6.8; y: 11 }
                                PathLine { x: 12; y: 5.2 }
                            }
                        }
                    }

                    contentItem: Text {
                        text: qsTr("Show at startup")
                        leftPadding: atStartup.indicator.width + atStartup.spacing
                        font.family: win.face
                        font.weight: win.medium
                        font.pixelSize: 12
                        color: atStartup.hovered ? win.ink : win.inkFaint
                        verticalAlignment: Text.AlignVCenter
                    }
                }

                GhostButton {
                    objectName: "doneButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Done")
                    onClicked: win.close()
                }
            }
        }
    }
}
