import QtQuick
import QtQuick.Shapes

// A line icon drawn from a 24 × 24 outline: chat, warning, info, chevron, check, lock, shield,
// globe, house, person, upload, back, radioOn, radioOff, apps, search, close, plus, family,
// lockClock, devices, copy; and for the household: refresh, pencil, trash, arrow, power, router,
// split, sync; for the banners: systemUpdate, hourglass.
Item {
    id: root
    property string name
    property color color
    property real size: 18

    readonly property var _paths: ({
        chat: "M4 5h16a1 1 0 0 1 1 1v10a1 1 0 0 1 -1 1h-10l-5 4v-4h-1a1 1 0 0 1 -1 -1v-10a1 1 0 0 1 1 -1z",
        warning: "M12 3.5l9.5 16.5h-19z M12 10v4.5 M12 17.2v0.3",
        info: "M12 3a9 9 0 1 0 0.01 0z M12 11v6 M12 7.6v0.3",
        chevron: "M9.5 6l6 6 -6 6",
        check: "M5 12.5l4.5 4.5 9.5 -10",
        lock: "M6 11h12v9h-12z M8.5 11v-3a3.5 3.5 0 0 1 7 0v3",
        shield: "M12 3l7.5 3v5.5c0 4.5 -3.2 8 -7.5 9.5c-4.3 -1.5 -7.5 -5 -7.5 -9.5v-5.5z",
        globe: "M12 3a9 9 0 1 0 0.01 0z M3 12h18 M12 3c-3 3 -3 15 0 18 M12 3c3 3 3 15 0 18",
        house: "M4 11l8 -7 8 7 M6 9.5v10.5h12v-10.5 M10 20v-5h4v5",
        person: "M12 4a4 4 0 1 0 0.01 0z M4.5 20.5c1 -4 4 -6 7.5 -6s6.5 2 7.5 6",
        upload: "M12 15v-11 M7.5 8.5l4.5 -4.5 4.5 4.5 M5 15v4.5h14v-4.5",
        back: "M19.5 12h-15 M10.5 6l-6 6 6 6",
        radioOn: "M12 3a9 9 0 1 0 0.01 0z M12 9.5a2.5 2.5 0 1 0 0.01 0z M12 10.8a1.2 1.2 0 1 0 0.01 0z",
        radioOff: "M12 3a9 9 0 1 0 0.01 0z",
        apps: "M4 4h6v6h-6z M14 4h6v6h-6z M4 14h6v6h-6z M14 14h6v6h-6z",
        search: "M10.5 4a6.5 6.5 0 1 0 0.01 0z M15.3 15.3l5.2 5.2",
        close: "M7 7l10 10 M17 7l-10 10",
        plus: "M12 5v14 M5 12h14",
        family: "M8 3.5a2.5 2.5 0 1 0 0.01 0z M16.5 6a2 2 0 1 0 0.01 0z M3.5 20c0.4 -4.2 2 -7 4.5 -7s4.1 2.8 4.5 7 M13 20c0.4 -3.2 1.6 -5.2 3.5 -5.2s3.1 2 3.5 5.2",
        lockClock: "M10 3.2a8 8 0 1 0 6.5 3.4 M10 7v4.5l2.5 1.5 M15 15h6v5h-6z M16.5 15v-1.5a1.5 1.5 0 0 1 3 0v1.5",
        devices: "M3 5h13v9h-13z M6.5 18h6 M9.5 14v4 M18 9h3.5v11h-3.5z",
        refresh: "M19.5 12a7.5 7.5 0 1 1 -2.2 -5.3 M19.5 3.5v4h-4",
        pencil: "M4 20l1 -4.5 10.5 -10.5a2.1 2.1 0 0 1 3 3l-10.5 10.5z M13.5 7l3 3",
        copy: "M9 9h10v11h-10z M15 9v-4h-10v11h4",
        trash: "M4.5 7h15 M9.5 7v-2.5h5v2.5 M6.5 7l1 13h9l1 -13 M10.2 11v5.5 M13.8 11v5.5",
        arrow: "M5 12h14 M13 6l6 6 -6 6",
        power: "M12 3.5v8 M7.2 6.6a7 7 0 1 0 9.6 0",
        router: "M3.5 14h17v5.5h-17z M7 16.8h0.3 M10 16.8h0.3 M12 14v-5 M8.5 8.5a5 5 0 0 1 7 0 M6 6a8.5 8.5 0 0 1 12 0",
        split: "M12 21v-8 M12 13c0 -3.5 -3.5 -5.5 -7 -8.5 M12 13c0 -3.5 3.5 -5.5 7 -8.5 M5 9v-4.5h4.5 M19 9v-4.5h-4.5",
        sync: "M4.5 12a7.5 7.5 0 0 1 13.3 -4.8 M18.5 3.5v4h-4 M19.5 12a7.5 7.5 0 0 1 -13.3 4.8 M5.5 20.5v-4h4",
        systemUpdate: "M3 4h18v12h-18z M8.5 20h7 M12 16v4 M12 6.5v6 M9.2 9.8l2.8 2.8 2.8 -2.8",
        hourglass: "M6.5 3h11 M6.5 21h11 M7.5 3c0 5 4.5 6 4.5 9s-4.5 4 -4.5 9 M16.5 3c0 5 -4.5 6 -4.5 9s4.5 4 4.5 9"
    })

    implicitWidth: size
    implicitHeight: size

    Shape {
        width: 24
        height: 24
        transform: Scale { xScale: root.size / 24; yScale: root.size / 24 }
        ShapePath {
            strokeColor: root.color
            strokeWidth: 1.8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: root._paths[root.name] ?? "" }
        }
    }
}
