import QtQuick
import QtTest
import Velkarn
import "../../../ui/reglas/Carga.js" as Carga

// The window as a player reads it: every page, and every dialog and overlay the player can open
// (the window's dialogs, those of the pages, the loading screen in each of its states, the
// on-screen keyboard), at the window's minimum and default sizes and at 1280x800 (a handheld's
// screen), in the nine languages. One window is made; each case sets its language, size and
// page, opens what it checks, lets it lay out and walks the visual tree: the whole window for a
// page, only what lies over the page for a dialog or an overlay. A case fails on
// - a cut text: wider or taller than its box, or truncated, or running out of what clips it
//   (the window, its dialog, a clipping parent; a scrolling view only across its scrolling
//   direction). An elided value (a name, a path) is cut by design; an elided text that is a
//   whole text of the catalogue, or that starts with one and a value after it, is not;
// - an overlap: two visible controls or texts (or the notice pill, shown in every page case)
//   whose visible parts cover each other (a faint decoration behind the page, under 30 %
//   opaque, is not read and not counted);
// - a dialog of no size, outside the window, or smaller than its content; a control outside its
//   dialog.
TestCase {
    id: prueba

    name: "Maquetacion"
    when: windowShown

    property var ventana: null
    // The catalogue's whole texts of the language checked last, lower case.
    property var fijos: ({})
    property string idiomaFijos: ""

    readonly property var idiomas: ["en", "es", "pt", "tr", "fr", "de", "it", "ru", "zh"]
    readonly property var tamanos: [[1040, 660], [1280, 760], [1280, 800]]
    readonly property var paginas: ["Home", "Install", "Graphics", "Performance", "Controls", "Cheats",
                                    "Other", "Saves", "Accessibility", "Mods"]

    Component {
        id: fabrica
        Main {}
    }

    Component {
        id: fabricaPlantado
        DialogoPlantado {}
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

    // Language, size and page set, and two frames shown: the first polishes the layouts, the
    // second shows what they settled on.
    function poner(idioma, ancho, alto, pagina) {
        sinCarga();
        ventana.ajustesGuardados.idioma = idioma;
        ventana.width = ancho;
        ventana.height = alto;
        ventana.pagina = pagina;
        tryVerify(() => ventana.width === ancho && ventana.height === alto, 5000);
        asentar();
        compare(Tema.idioma, idioma);
    }

    // The loading screen a case of test_carga left up, put away (it fades out).
    function sinCarga() {
        const cargador = findChild(ventana.contentItem, "cargaDiferida");
        if (cargador && cargador.item && cargador.item.estado !== "") {
            cargador.item.estado = "";
            tryVerify(() => !cargador.item.visible, 5000);
        }
    }

    function asentar() {
        cuadros.esperar(ventana.contentItem, 1000);
        cuadros.esperar(ventana.contentItem, 1000);
    }

    function filas(nombres) {
        const r = [];
        for (const idioma of idiomas) {
            for (const tam of tamanos) {
                for (let i = 0; i < nombres.length; ++i)
                    r.push({ tag: idioma + " " + tam[0] + "x" + tam[1] + " " + nombres[i],
                             idioma: idioma, ancho: tam[0], alto: tam[1], indice: i, nombre: nombres[i] });
            }
        }
        return r;
    }

    // What the case shows, saved as a picture when the check runs for pictures.
    function capturar(d) {
        const carpeta = cuadros.carpetaCapturas();
        if (carpeta !== "")
            verify(cuadros.guardar(ventana.contentItem, carpeta + "/" + d.tag.replace(/ /g, "-") + ".png"));
    }

    function informar(faltas) {
        if (faltas.length > 0)
            fail(faltas.length + " fault(s):\n  " + faltas.join("\n  "));
    }

    // --- the pages ---

    function test_pagina_data() {
        return filas(paginas);
    }

    function test_pagina(d) {
        poner(d.idioma, d.ancho, d.alto, d.indice);
        // The notice pill shown, with the notice of a play that ended well: it may cover nothing.
        const tostada = findChild(ventana.contentItem, "tostada");
        tostada.texto = Tema.tf("terminadoOk", Tema.duracion(3900));
        tostada.opacity = 1;
        asentar();
        // Every page but Home sits in a frame that reads its file when first shown.
        if (d.indice > 0) {
            const marco = findChild(ventana.contentItem, "paginas").children[d.indice];
            verify(findChild(marco, "contenidoPagina").item !== null, paginas[d.indice] + " page not made");
        }
        capturar(d);
        const faltas = revisar([ventana.contentItem], d.idioma);
        tostada.opacity = 0;
        informar(faltas);
    }

    // --- the dialogs and overlays ---

    // Each opens one dialog or overlay on its page and gives what lies over the page then:
    // { popup } for a dialog, { capa } for an overlay of the window (with what is above it), and
    // `cerrar`, which puts it away again.
    readonly property var dialogosVentana: ["error", "informe", "tarjeta", "actualizacion", "preguntaIdioma",
                                            "preparandoMods"]
    readonly property var dialogosPaginas: ["restablecerTeclas", "capturaTecla", "usarCopia", "cargarPartida",
                                            "borrarCopia", "perfilMods", "tecladoPantalla"]
    readonly property var estadosCarga: ["running", "cancelled", "failed", "done"]

    function diferido(nombre) {
        const hijos = ventana.contentItem.children;
        for (let i = 0; i < hijos.length; ++i) {
            if (hijos[i].nombre === nombre)
                return hijos[i].hacer();
        }
        fail("no dialog " + nombre);
    }

    function paginaHecha(indice) {
        const marco = findChild(ventana.contentItem, "paginas").children[indice];
        const pagina = findChild(marco, "contenidoPagina").item;
        verify(pagina !== null, paginas[indice] + " page not made");
        return pagina;
    }

    // A finished session with tokens in its runtime log, made once.
    property string sesion: ""
    function sesionInforme() {
        if (sesion === "")
            sesion = archivosPrueba.sesion(lanzador.carpetaDatos + "/registros",
                                           "[10 ms] opening <user>/Games/kaldrith.iso\n"
                                           + "[12 ms] update server <ip> refused; contact <email>\n"
                                           + "[40 ms] settings from <path>/settings.ini\n");
        return sesion;
    }

    // A card's reading as lanzador.leerTarjeta gives it, with `n` saves.
    function lectura(n) {
        const slots = [];
        for (let i = 0; i < n; ++i)
            slots.push({ slot: i, nombre: "KALDRITH — Altar of the Northern Gate " + (i + 1),
                         fecha: "14/12/2026 22:0" + i + ":05", segundos: 36000 + 3600 * i, imagen: "" });
        return { existe: true, tarjeta: true, partidas: true, slots: slots };
    }

    function abrir(nombre) {
        switch (nombre) {
        case "error": {
            const dialogo = diferido("dialogoError");
            ventana.mostrarError(Tema.tf("terminadoFallo", "0xC0000005"),
                                 "signal 11 (SIGSEGV) at 0x7f3a2c01d4e0 in kal_native::vu1::run\n"
                                 + "last output: [gs] frame presented, 412 draw calls\n"
                                 + "session: /home/alice/.local/share/kal-native-pc/Launcher/registros/sessions/20261214-220005",
                                 true);
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "informe": {
            sesionInforme();
            const dialogo = diferido("dialogoInforme");
            lanzador.prepararInforme();
            tryVerify(() => dialogo.opened && lanzador.informe.listo, 20000, "the report preview did not open");
            lanzador.informe.seleccionar("runtime.log");
            tryVerify(() => lanzador.informe.listo, 20000);
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "tarjeta": {
            const dialogo = diferido("dialogoTarjeta");
            dialogo.ofrecer("/nowhere", "20261214-220005", "SCUS_904.21");
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "actualizacion": {
            const dialogo = diferido("dialogoActualizar");
            ventana.actualizacion = { version: "9.12.40", url: "https://example.org/kaldrith/releases/9.12.40",
                                      notas: "Faster shader cache, controller fixes." };
            dialogo.open();
            return { popup: dialogo, cerrar: () => { dialogo.close(); ventana.actualizacion = null; } };
        }
        case "preguntaIdioma": {
            const dialogo = diferido("preguntaIdioma");
            dialogo.entradas = [{ language: "en", label: "English — USA" }, { language: "es", label: "Español — Europa" },
                                { language: "ja", label: "日本語 — 日本" }];
            dialogo.open();
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "preparandoMods": {
            const capa = findChild(ventana.contentItem, "capaPreparando");
            capa.visible = true;
            return { capa: capa, cerrar: () => { capa.visible = Qt.binding(() => modeloMods.preparando); } };
        }
        case "restablecerTeclas": {
            const pagina = paginaHecha(4);
            pagina.pedirRestablecer(true);
            const dialogo = findChild(pagina, "confirmarRestablecer");
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "capturaTecla": {
            const pagina = paginaHecha(4);
            pagina.abrirCaptura("qte_stick", 0, false);
            return { popup: findChild(pagina, "captura"), cerrar: () => pagina.cerrarCaptura() };
        }
        case "usarCopia": {
            const pagina = paginaHecha(7);
            pagina.copiaUsar = { nombre: "20261214-220005", etiqueta: "before the gate", fecha: "2026-12-14 22:00:05",
                                 ruta: "/nowhere" };
            pagina.nombreUsar = "20261214-220005";
            pagina.vistaCopia = lectura(2);
            pagina.vistaActual = lectura(3);
            const dialogo = findChild(pagina, "confirmarUsar");
            dialogo.open();
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "cargarPartida": {
            const dialogo = findChild(paginaHecha(7), "confirmarCarga");
            dialogo.open();
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "borrarCopia": {
            const pagina = paginaHecha(7);
            pagina.pedirBorrado({ nombre: "20261214-220005", etiqueta: "before the gate", fecha: "2026-12-14 22:00:05" });
            const dialogo = findChild(pagina, "confirmarBorrado");
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "perfilMods": {
            const pagina = paginaHecha(9);
            const dialogo = findChild(pagina, "dialogoPerfil");
            dialogo.abrir();
            return { popup: dialogo, cerrar: () => dialogo.close() };
        }
        case "tecladoPantalla": {
            // A text field focused from the controller: the keyboard comes up over its dialog.
            const pagina = paginaHecha(9);
            const dialogo = findChild(pagina, "dialogoPerfil");
            const cerrar = () => {
                Navegacion.ocultarTeclado();
                dialogo.close();
                mouseMove(ventana.contentItem, 5, 5);
            };
            ventana.requestActivate();
            tryVerify(() => ventana.active, 5000, "the window is not the active one");
            // A key no item takes, as from the controller.
            Navegacion.pulsar(Qt.Key_F13);
            dialogo.abrir();
            let teclado = null;
            try {
                tryVerify(() => {
                    teclado = findChild(ventana.contentItem, "tecladoPantalla");
                    return teclado && teclado.mostrado && teclado.y === teclado.parent.height - teclado.height;
                }, 10000, "the on-screen keyboard did not come up");
            } catch (e) {
                cerrar();
                throw e;
            }
            return { popup: dialogo, encima: [teclado], cerrar: cerrar };
        }
        }
        fail("no case " + nombre);
    }

    // The page a dialog opens on.
    function paginaDe(nombre) {
        return nombre === "restablecerTeclas" || nombre === "capturaTecla" ? 4
             : nombre === "usarCopia" || nombre === "cargarPartida" || nombre === "borrarCopia" ? 7
             : nombre === "perfilMods" || nombre === "tecladoPantalla" ? 9
             : 0;
    }

    function revisarAbierto(d, nombre) {
        poner(d.idioma, d.ancho, d.alto, paginaDe(nombre));
        const abierto = abrir(nombre);
        let faltas = [];
        try {
            if (abierto.popup)
                tryVerify(() => abierto.popup.opened, 5000, nombre + " did not open");
            asentar();
            capturar(d);
            faltas = abierto.popup ? revisarDialogo(abierto.popup, abierto.encima || [], d.idioma)
                                   : revisar(capasDesde(abierto.capa), d.idioma);
        } finally {
            abierto.cerrar();
            if (abierto.popup)
                tryVerify(() => !abierto.popup.visible, 5000, nombre + " did not close");
        }
        informar(faltas);
    }

    function test_dialogoVentana_data() {
        return filas(dialogosVentana);
    }

    function test_dialogoVentana(d) {
        revisarAbierto(d, d.nombre);
    }

    function test_dialogoPagina_data() {
        return filas(dialogosPaginas);
    }

    function test_dialogoPagina(d) {
        revisarAbierto(d, d.nombre);
    }

    // The loading screen over the window in each of its states, mid-run for a running one.
    function test_carga_data() {
        return filas(estadosCarga);
    }

    function test_carga(d) {
        // One state after the other, without the fade out and in between them.
        ventana.ajustesGuardados.idioma = d.idioma;
        ventana.width = d.ancho;
        ventana.height = d.alto;
        ventana.pagina = 0;
        tryVerify(() => ventana.width === d.ancho && ventana.height === d.alto, 5000);
        const cargador = findChild(ventana.contentItem, "cargaDiferida");
        cargador.active = true;
        const carga = cargador.item;
        carga.plan = Carga.plan("tools,fetch,discs,configure,recomp,sync,build,optimize,native");
        carga.actual = 7;
        carga.hechos = 1840;
        carga.total = 4096;
        carga.inicio = carga.inicioPaso = Date.now() - 754000;
        carga.ahora = Date.now();
        carga.progressValue = 0.62;
        carga.estadoTexto = "[1840/4096] recording function 0x001a3f40 (vu1 microprogram)";
        carga.verRegistro = d.nombre === "failed";
        carga.estado = d.nombre;
        tryVerify(() => carga.opacity === 1, 5000);
        asentar();
        capturar(d);
        compare(Tema.idioma, d.idioma);
        informar(revisar(capasDesde(carga.parent), d.idioma));
    }

    // The check names what it finds: a test-only copy of a confirmation, with a width that
    // comes out negative or with a long Russian label on its button, fails with that dialog or
    // that label named.
    function test_plantado_data() {
        return [
            { tag: "negative width", ancho: -60, etiqueta: "", esperado: ["DialogoPlantado has no size"] },
            { tag: "long Russian label", ancho: 0,
              etiqueta: "Восстановить стандартные назначения клавиш для всех действий",
              esperado: ["\"Восстановить стандартные назначения клавиш для всех действий\""] },
            { tag: "as made", ancho: 0, etiqueta: "", esperado: [] }
        ];
    }

    function test_plantado(d) {
        poner("ru", 1040, 660, 0);
        const dialogo = fabricaPlantado.createObject(ventana.contentItem, {
            anchoPlantado: d.ancho, etiquetaPlantada: d.etiqueta, titulo: Tema.t("restablecerTecladoTitulo"),
            texto: Tema.t("restablecerTecladoTexto"), textoAceptar: Tema.t("tecladoRestablecer")
        });
        dialogo.open();
        tryVerify(() => dialogo.opened, 5000);
        asentar();
        const faltas = revisarDialogo(dialogo, [], "ru");
        dialogo.close();
        dialogo.destroy();
        for (const esperada of d.esperado)
            verify(faltas.some(f => f.indexOf(esperada) >= 0), "not named: " + esperada + "\nfound:\n  " + faltas.join("\n  "));
        if (d.esperado.length === 0)
            compare(faltas, []);
    }

    // The window's own children from `capa` up (by stacking order): what covers the page while
    // that overlay shows.
    function capasDesde(capa) {
        const z = capa.z;
        const r = [];
        const hijos = ventana.contentItem.children;
        for (let i = 0; i < hijos.length; ++i) {
            if (hijos[i].z >= z && hijos[i].visible)
                r.push(hijos[i]);
        }
        return r;
    }

    // A dialog as drawn: its own size and place, then its content walked inside it, with what
    // lies above it (`encima`).
    function revisarDialogo(popup, encima, idioma) {
        const faltas = [];
        const cuerpo = popup.background ? popup.background.parent : popup.contentItem.parent;
        const nombre = nombreDialogo(popup);
        const r = cuerpo.mapToItem(ventana.contentItem, 0, 0, cuerpo.width, cuerpo.height);
        if (!(popup.width > 0 && popup.height > 0))
            faltas.push(nombre + " has no size (" + Math.round(popup.width) + "x" + Math.round(popup.height) + ")");
        if (r.x < -1 || r.y < -1 || r.x + r.width > ventana.width + 1 || r.y + r.height > ventana.height + 1)
            faltas.push(nombre + " outside the window (" + Math.round(r.x) + "," + Math.round(r.y) + " "
                        + Math.round(r.width) + "x" + Math.round(r.height) + ")");
        // Across, a wrapped text's implicit width is its unwrapped line: what is too wide shows
        // as a control outside the dialog or a text running out of it instead.
        if (popup.implicitHeight > popup.height + 1)
            faltas.push(nombre + " smaller than its content (" + Math.round(popup.height) + " high for "
                        + Math.round(popup.implicitHeight) + ")");
        return faltas.concat(revisar([{ item: cuerpo, marco: r }].concat(encima), idioma));
    }

    function nombreDialogo(popup) {
        return String(popup).split("(")[0].replace(/_QMLTYPE_\d+|_QML_\d+/, "")
            + (popup.objectName ? "#" + popup.objectName : "");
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
    function desplazaDeLado(it) {
        return it.flickableDirection === Flickable.HorizontalFlick
            || it.flickableDirection === Flickable.HorizontalAndVerticalFlick
            || (it.flickableDirection === Flickable.AutoFlickDirection && it.contentWidth > it.width + 1);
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

    // The catalogue text `texto` starts with, a separator and a value after it, or "": such a
    // line is a sentence with a value in it, not a value, and is not to be cut.
    function empiezaConFijo(texto, fijosIdioma) {
        const bajo = texto.toLowerCase();
        for (const separador of [" · ", ": ", " — ", " - "]) {
            for (let i = bajo.indexOf(separador); i > 0; i = bajo.indexOf(separador, i + 1)) {
                const antes = bajo.substring(0, i).trim();
                if (antes.length >= 3 && fijosIdioma[antes])
                    return texto.substring(0, i).trim();
            }
        }
        return "";
    }

    // Why a text is cut, or "".
    function corte(it, raiz, recorte, recorteV, fijosIdioma) {
        const holgura = 1;
        if (it.truncated) {
            if (it.elide === Text.ElideNone)
                return "truncated";
            if (fijosIdioma[String(it.text).toLowerCase()])
                return "elided, though a whole text of the catalogue";
            const principio = empiezaConFijo(String(it.text), fijosIdioma);
            if (principio)
                return "elided, though it starts with the catalogue's \"" + principio + "\"";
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

    // The faults of what `raices` hold, in the window's coordinates: each an item, or
    // { item, marco } for the body of a dialog drawn in the rectangle `marco`.
    function revisar(raices, idioma) {
        const raiz = ventana.contentItem;
        const fijosIdioma = textosFijos(idioma);
        const hojas = [];
        const faltas = [];
        const ventanaRect = { x: 0, y: 0, width: raiz.width, height: raiz.height };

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

        function andar(it, recorte, recorteV, marco) {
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
                if (marco && (r.x < marco.x - 1 || r.y < marco.y - 1 || r.x + r.width > marco.x + marco.width + 1
                              || r.y + r.height > marco.y + marco.height + 1))
                    faltas.push("outside its dialog: " + describir(it));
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
                // A view that scrolls sideways too shows its rows' ends by scrolling.
                if (esDesplazable(it) && desplazaDeLado(it))
                    propio = { x: -1e6, y: propio.y, width: 2e6, height: propio.height };
            }
            for (let i = 0; i < it.children.length; ++i)
                andar(it.children[i], propio, propioV, marco);
        }

        // A dialog's or an overlay's body is walked from its children: it is no leaf itself.
        for (const raizRevisada of raices) {
            const inicio = raizRevisada.item !== undefined ? raizRevisada.item : raizRevisada;
            const marco = raizRevisada.marco || null;
            const todo = marco ? cortar(ventanaRect, marco) : ventanaRect;
            if (!inicio || !inicio.visible)
                continue;
            for (let i = 0; i < inicio.children.length; ++i)
                andar(inicio.children[i], todo, todo, marco);
        }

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
