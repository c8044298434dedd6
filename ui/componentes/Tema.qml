pragma Singleton
// The theme: colours, fonts, the interface language and the translated texts that every
// component reads. Dark graphite surfaces, ash-white text and one crimson accent.
import QtQuick
import "../reglas/Arranque.js" as Arranque
import "../reglas/Grafico.js" as Grafico
import Velkarn

QtObject {
    id: tema

    // Interface language code; the main window binds it to the player's choice.
    property string idioma: "en"
    // Whether the background moves (embers, the Play button's breathing, pulses): the player's
    // "Background animation" choice, bound by the main window.
    property bool animaciones: true
    // Title font family: the start-up value handed to the engine, else the application's font.
    // (Qt 6.4's type information gives Qt.application no font; it has one at run time.)
    // qmllint disable type
    property string fuenteTitulo: Arranque.valor(tema, "fuenteTitulo") || Qt.application.font.family
    readonly property string fuenteCuerpo: Qt.application.font.family
    // qmllint enable type
    readonly property string fuenteIconos: "Segoe MDL2 Assets"
    // Glyphs are shown only where the icon font is installed.
    readonly property var familias: Qt.fontFamilies()
    readonly property bool hayIconos: familias.indexOf(fuenteIconos) >= 0

    // Colours; eight hex digits are #AARRGGBB.
    readonly property color fondo: "#0b0c0f"
    readonly property color fondoAlto: "#14161b"
    readonly property color lateral: "#0f1014"
    readonly property color panel: "#d9121419"
    readonly property color panelClaro: "#1c1f26"
    readonly property color campo: "#15171c"
    readonly property color borde: "#252932"
    readonly property color bordeClaro: "#3a404c"
    readonly property color oro: "#e0402f"
    readonly property color oroClaro: "#ff8a75"
    readonly property color oroOscuro: "#7a1a12"
    readonly property color rojoClaro: "#ff4a36"
    readonly property color texto: "#eef0f4"
    readonly property color textoSuave: "#a9afba"
    readonly property color textoTenue: "#6a707c"
    readonly property color bien: "#5fd08a"
    readonly property color aviso: "#f0b44a"
    readonly property color mal: "#ff6450"

    // The text of `clave` in the interface language. Reading `idioma` here makes every
    // binding through t follow a change of language.
    function t(clave) {
        return Textos.texto(clave, idioma);
    }

    // t(clave) with its first "%1" replaced by a and its first "%2" by b (each when given).
    // Both places are found in the catalogue text itself, so a value that happens to hold
    // "%2" (a path with "%20", say) is never filled in again.
    function tf(clave, a, b) {
        return rellenar(t(clave), a, b);
    }

    // `plantilla` with its first "%1" replaced by a and its first "%2" by b, as tf does.
    function rellenar(plantilla, a, b) {
        const huecos = [];
        if (a !== undefined) {
            const i = plantilla.indexOf("%1");
            if (i >= 0)
                huecos.push({ en: i, valor: String(a) });
        }
        if (b !== undefined) {
            const j = plantilla.indexOf("%2");
            if (j >= 0)
                huecos.push({ en: j, valor: String(b) });
        }
        huecos.sort((x, y) => x.en - y.en);
        let resultado = "";
        let desde = 0;
        for (const h of huecos) {
            resultado += plantilla.slice(desde, h.en) + h.valor;
            desde = h.en + 2;
        }
        return resultado + plantilla.slice(desde);
    }

    // tf for a count: the catalogue text holds the language's plural forms separated by "|"
    // (English: one|other; Russian: one|few|many), and `n` picks one and fills "%1".
    function tn(clave, n, b) {
        const formas = t(clave).split("|");
        return rellenar(formas[Math.min(formas.length - 1, Textos.formaPlural(idioma, n))], n, b);
    }

    // A size on the disk in the interface language's units and decimal separator.
    function tamano(bytes) {
        const locale = Qt.locale(Grafico.localeDe(idioma, Qt.locale().name));
        return Grafico.tamanoLegible(bytes, t("unidadesTamano").split("|"), locale.decimalPoint);
    }

    // A date of the saves (a copy's or a card save's, as the back-end gives it) in the short form
    // of the player's locale for the interface language; a text that is no date comes back as is.
    function fecha(texto) {
        const d = Grafico.fechaDe(texto);
        return d ? d.toLocaleString(Qt.locale(Grafico.localeDe(idioma, Qt.locale().name)), Locale.ShortFormat)
                 : String(texto === undefined || texto === null ? "" : texto);
    }

    // A play time: "1 h 5 min", "5 min" or "42 s" in the interface language.
    function duracion(segundos) {
        const total = Math.max(0, Math.floor(Number(segundos) || 0));
        const h = Math.floor(total / 3600);
        const m = Math.floor((total % 3600) / 60);
        if (h > 0)
            return tf("horasMinutos", h, m);
        if (m > 0)
            return tf("minutos", m);
        return tf("segundos", total);
    }
}
