import QtQuick
import QtTest
import Velkarn

// The window as a player reads it: every page, at the window's minimum and default sizes, in
// the nine languages. One window is made; each case sets its language, size and page, lets it
// lay out and walks the visual tree. A case fails on
// - a cut text: wider or taller than its box, or truncated, or running out of what clips it
//   (the window, a clipping parent; a scrolling view only sideways). An elided value (a name, a
//   path) is cut by design; an elided text that is a whole text of the catalogue is not;
// - an overlap: two visible controls or texts (or the notice pill, shown in every case) whose visible parts cover each other (a faint
//   decoration behind the page, under 30 % opaque, is not read and not counted).
TestCase {
    id: prueba

    name: "Maquetacion"
    when: windowShown

    property var ventana: null
    // The catalogue's whole texts of the language checked last, lower case.
    property var fijos: ({})
    property string idiomaFijos: ""

    readonly property var paginas: ["Home", "Install", "Graphics", "Performance", "Controls", "Cheats",
                                    "Other", "Saves", "Accessibility", "Mods"]

    Component {
        id: fabrica
        Main {}
    }

    function initTestCase() {
        ventana = fabrica.createObject(null);
        verify(ventana !== null, fabrica.errorString());
        // The window's first reading of the build's state (which may move it to the Install
        // page) is over before the first case sets a page.
        installer.refreshState();
        tryVerify(() => ventana.visible && ventana.estadoVisto, 30000, "the build's state was not read");
    }

    function cleanupTestCase() {
        if (ventana)
            ventana.destroy();
    }

    function test_pagina_data() {
        const filas = [];
        for (const idioma of ["en", "es", "pt", "tr", "fr", "de", "it", "ru", "zh"]) {
            for (const tam of [[1040, 660], [1280, 760]]) {
                for (let p = 0; p < paginas.length; ++p)
                    filas.push({ tag: idioma + " " + tam[0] + "x" + tam[1] + " " + paginas[p],
                                 idioma: idioma, ancho: tam[0], alto: tam[1], pagina: p });
            }
        }
        return filas;
    }

    function test_pagina(d) {
        ventana.ajustesGuardados.idioma = d.idioma;
        ventana.width = d.ancho;
        ventana.height = d.alto;
        ventana.pagina = d.pagina;
        // The notice pill shown, with the notice of a play that ended well: it may cover nothing.
        const tostada = findChild(ventana.contentItem, "tostada");
        tostada.texto = Tema.tf("terminadoOk", Tema.duracion(3900));
        tostada.opacity = 1;
        tryVerify(() => ventana.width === d.ancho && ventana.height === d.alto, 5000);
        // Two frames: the first polishes the layouts, the second shows what they settled on.
        cuadros.esperar(ventana.contentItem, 1000);
        cuadros.esperar(ventana.contentItem, 1000);
        compare(Tema.idioma, d.idioma);
        // Every page but Home sits in a frame that reads its file when first shown.
        if (d.pagina > 0) {
            const marco = findChild(ventana.contentItem, "paginas").children[d.pagina];
            verify(findChild(marco, "contenidoPagina").item !== null, paginas[d.pagina] + " page not made");
        }

        const faltas = revisar(ventana.contentItem, d.idioma);
        tostada.opacity = 0;
        if (faltas.length > 0)
            fail(faltas.length + " fault(s):\n  " + faltas.join("\n  "));
    }

    // --- the walk ---

    function esTexto(it) {
        return it.truncated !== undefined && it.elide !== undefined && it.wrapMode !== undefined
            && it.lineCount !== undefined && it.text !== undefined;
    }
    function esCampo(it) {
        return it.placeholderText !== undefined && it.cursorPosition !== undefined;
    }
    function esControl(it) {
        return it.background !== undefined && it.contentItem !== undefined && it.hovered !== undefined
            && it.padding !== undefined;
    }
    function esBarra(it) {
        return it.size !== undefined && it.position !== undefined && it.active !== undefined;
    }
    function esDesplazable(it) {
        return it.contentY !== undefined && it.flickableDirection !== undefined;
    }

    function nombre(it) {
        const tipo = String(it).split("(")[0].replace(/_QMLTYPE_\d+|_QML_\d+/, "").replace("QQuick", "");
        return it.objectName ? tipo + "#" + it.objectName : tipo;
    }
    function camino(it) {
        const partes = [];
        for (let p = it; p && partes.length < 6; p = p.parent) {
            if (p.objectName || p === it)
                partes.unshift(nombre(p));
        }
        return partes.join("/");
    }

    function cortar(a, b) {
        const x = Math.max(a.x, b.x), y = Math.max(a.y, b.y);
        const r = Math.min(a.x + a.width, b.x + b.width), abajo = Math.min(a.y + a.height, b.y + b.height);
        return { x: x, y: y, width: Math.max(0, r - x), height: Math.max(0, abajo - y) };
    }

    // The part of a text its glyphs cover, by its alignment, in the root's coordinates.
    function tinta(it, raiz) {
        const w = it.contentWidth, h = it.contentHeight;
        let dx = 0, dy = 0;
        if (it.horizontalAlignment === Text.AlignHCenter)
            dx = (it.width - w) / 2;
        else if (it.horizontalAlignment === Text.AlignRight)
            dx = it.width - w;
        if (it.verticalAlignment === Text.AlignVCenter)
            dy = (it.height - h) / 2;
        else if (it.verticalAlignment === Text.AlignBottom)
            dy = it.height - h;
        return it.mapToItem(raiz, dx, dy, w, h);
    }

    function textosFijos(idioma) {
        if (idiomaFijos === idioma)
            return fijos;
        const conjunto = {};
        for (const clave in Textos.tablas.principal) {
            const texto = Textos.texto(clave, idioma);
            if (texto.indexOf("%1") < 0)
                conjunto[texto.toLowerCase()] = true;
        }
        fijos = conjunto;
        idiomaFijos = idioma;
        return conjunto;
    }

    // Why a text is cut, or "".
    function corte(it, raiz, recorte, recorteV, fijosIdioma) {
        const holgura = 1;
        if (it.truncated) {
            if (it.elide === Text.ElideNone)
                return "truncated";
            if (fijosIdioma[String(it.text).toLowerCase()])
                return "elided, though a whole text of the catalogue";
        } else if (it.elide === Text.ElideNone) {
            if (it.width > 0 && it.contentWidth > it.width + holgura)
                return "wider than its box (" + Math.round(it.contentWidth) + " > " + Math.round(it.width) + ")";
            if (it.height > 0 && it.contentHeight > it.height + holgura + 2 && it.clip)
                return "taller than its clipped box";
        }
        const r = tinta(it, raiz);
        if (r.x < recorte.x - holgura || r.x + r.width > recorte.x + recorte.width + holgura)
            return "runs out sideways";
        if (r.y < recorteV.y - holgura || r.y + r.height > recorteV.y + recorteV.height + holgura)
            return "runs out at the top or bottom";
        return "";
    }

    function revisar(raiz, idioma) {
        const fijosIdioma = textosFijos(idioma);
        const hojas = [];
        const faltas = [];
        const todo = { x: 0, y: 0, width: raiz.width, height: raiz.height };

        // Texts inside a control: only their cut counts (the control is the unit of overlap).
        function dentro(it, recorte, recorteV) {
            if (!it || !it.visible || it.opacity <= 0.01)
                return;
            if (esTexto(it)) {
                if (String(it.text) !== "") {
                    const por = corte(it, raiz, recorte, recorteV, fijosIdioma);
                    if (por)
                        faltas.push("cut: \"" + it.text + "\" (" + camino(it) + "): " + por);
                }
                return;
            }
            for (let i = 0; i < it.children.length; ++i)
                dentro(it.children[i], recorte, recorteV);
        }

        function andar(it, recorte, recorteV) {
            if (!it || !it.visible || it.opacity <= 0.01 || it.width <= 0 && it.height <= 0 && it.children.length === 0)
                return;
            const r = it.mapToItem(raiz, 0, 0, it.width, it.height);
            if (esTexto(it)) {
                // A faint glyph behind the page is a decoration, not a text to read.
                if (String(it.text).trim() === "" || it.color.a < 0.3)
                    return;
                const por = corte(it, raiz, recorte, recorteV, fijosIdioma);
                if (por)
                    faltas.push("cut: \"" + it.text + "\" (" + camino(it) + "): " + por);
                hojas.push({ item: it, rect: cortar(tinta(it, raiz), recorte) });
                return;
            }
            if (esCampo(it) || (esControl(it) && !esBarra(it)) || it.objectName === "tostada") {
                hojas.push({ item: it, rect: cortar(r, recorte) });
                for (let i = 0; i < it.children.length; ++i)
                    dentro(it.children[i], recorte, recorteV);
                return;
            }
            if (esBarra(it))
                return;
            let propio = recorte, propioV = recorteV;
            if (it.clip) {
                propio = cortar(recorte, r);
                propioV = esDesplazable(it) ? { x: propio.x, y: -1e6, width: propio.width, height: 2e6 }
                                            : cortar(recorteV, r);
            }
            for (let i = 0; i < it.children.length; ++i)
                andar(it.children[i], propio, propioV);
        }

        andar(raiz, todo, todo);

        // Overlaps between visible parts.
        const solape = 2;
        for (let i = 0; i < hojas.length; ++i) {
            const a = hojas[i].rect;
            if (a.width <= 0 || a.height <= 0)
                continue;
            for (let j = i + 1; j < hojas.length; ++j) {
                const b = hojas[j].rect;
                const c = cortar(a, b);
                if (c.width > solape && c.height > solape)
                    faltas.push("overlap: " + describir(hojas[i].item) + " and " + describir(hojas[j].item));
            }
        }
        return faltas;
    }

    function describir(it) {
        const texto = it.text !== undefined ? String(it.text) : "";
        return (texto ? "\"" + texto + "\" " : "") + "(" + camino(it) + ")";
    }
}
