import QtQuick
import QtTest
import Velkarn

// The focus order of every page and of the sidebar, each shown alone in the test window with the
// real back-end objects: every control the pointer can use is a Tab stop, the stops follow the
// reading order, Tab and Shift+Tab walk one chain both ways without a trap, and on the settings
// lists the Down and Up arrows visit the same controls. A confirmation dialog keeps the focus
// inside itself.
TestCase {
    id: prueba

    name: "Foco"
    when: windowShown
    visible: true
    width: 1100
    height: 820

    property int serie: 0
    readonly property var pantalla: ({ ancho: 1920, alto: 1080, hz: 60 })

    Component { id: fabricaAjustes; Ajustes {} }
    Component { id: cInicio; PaginaInicio { width: 1000; height: 760 } }
    Component { id: cInstalar; InstallPage { width: 1000; height: 760 } }
    Component { id: cGrafico; PaginaGrafico { width: 1000; height: 760 } }
    Component { id: cRendimiento; PaginaRendimiento { width: 1000; height: 760 } }
    Component { id: cControles; PaginaControles { width: 1000; height: 760 } }
    Component { id: cTrucos; PaginaTrucos { width: 1000; height: 760 } }
    Component { id: cOtros; PaginaOtros { width: 1000; height: 760 } }
    Component { id: cPartidas; PaginaPartidas { width: 1000; height: 760 } }
    Component { id: cAccesibilidad; AccessibilityPage { width: 1000; height: 760 } }
    Component { id: cMods; PaginaMods { width: 1000; height: 760; modelo: modeloMods } }
    Component { id: cLateral; BarraLateral { height: 760 } }
    Component { id: cEspia; SignalSpy {} }

    // One save on the card and two copies of it, as the back-end lists them.
    readonly property var slotsPrueba: [
        { slot: 0, nombre: "Gate of Ash", fecha: "2026-03-01T10:00:00", segundos: 3600, imagen: "" },
        { slot: 1, nombre: "Ember Keep", fecha: "2026-03-02T10:00:00", segundos: 7200, imagen: "" }
    ]
    // Two copies on the disk, as the back-end lists them: one labelled, one automatic and pinned.
    function carpetaCopias() {
        const relativa = "foco-" + Date.now() + "-" + Math.floor(Math.random() * 1e6);
        const copias = [
            { nombre: "c1", datos: { label: "Before the boss", time: "2026-03-01 10:00:00", source: "launcher" } },
            { nombre: "c2", datos: { label: "", time: "2026-03-02 10:00:00", source: "auto", pinned: true } }
        ];
        for (const c of copias) {
            archivosPrueba.escribir(relativa + "/saves/" + c.nombre + "/save.json",
                                    JSON.stringify(Object.assign({ card: "Mcd001.ps2" }, c.datos)));
            archivosPrueba.escribirTarjeta(relativa + "/saves/" + c.nombre + "/Mcd001.ps2");
        }
        const elf = archivosPrueba.escribir(relativa + "/game/SCUS_904.21", "elf");
        return elf.substring(0, elf.lastIndexOf("/game/")) + "/saves";
    }

    // Each page in a state that shows its optional controls: `ajustes` names the page's settings
    // property (a fresh record, with `valores` written first), `luego` is set once the page
    // exists, `flechas` marks the single-column lists the arrows must walk like Tab.
    function test_orden_data() {
        return [
            { tag: "Home", fabrica: cInicio, ajustes: "ajustes",
              luego: { pantalla: prueba.pantalla, listo: true, mostrarPgo: true,
                       idiomasJuego: [{ language: "en", label: "English \u2014 USA", elf: "a.elf" },
                                      { language: "fr", label: "Fran\u00e7ais \u2014 PAL", elf: "b.elf" }] } },
            { tag: "Install", fabrica: cInstalar,
              luego: { showMore: true,
                       discs: [{ path: "/d/Kaldrith (USA).iso", label: "Kaldrith (USA)", compatible: true,
                                 playable: true, selection: "en" }] } },
            { tag: "Graphics", fabrica: cGrafico, ajustes: "ajustes", flechas: true,
              luego: { pantalla: prueba.pantalla } },
            { tag: "Graphics, advanced and windowed", fabrica: cGrafico, ajustes: "ajustes", flechas: true,
              valores: { verAvanzado: true, modoPantalla: "ventana", pacoteTexturas: "/tex" },
              luego: { pantalla: prueba.pantalla } },
            { tag: "Performance", fabrica: cRendimiento, ajustes: "ajustes", flechas: true,
              luego: { pantalla: prueba.pantalla } },
            { tag: "Controls", fabrica: cControles, ajustes: "ajustes" },
            { tag: "Cheats", fabrica: cTrucos, ajustes: "ajustes", flechas: true },
            { tag: "Other", fabrica: cOtros, ajustes: "ajustes" },
            { tag: "Other, with a cover and two editions", fabrica: cOtros, ajustes: "ajustes",
              valores: { portada: "/nowhere/cover.png" },
              luego: { idiomasJuego: [{ language: "en", label: "English" }, { language: "fr", label: "Fran\u00e7ais" }] } },
            { tag: "Saves", fabrica: cPartidas, luego: { slots: prueba.slotsPrueba, carpeta: prueba.carpetaCopias() } },
            { tag: "Accessibility", fabrica: cAccesibilidad, ajustes: "settings", flechas: true },
            { tag: "Accessibility, hold on", fabrica: cAccesibilidad, ajustes: "settings", flechas: true,
              valores: { qteHold: true } },
            { tag: "Mods", fabrica: cMods, ajustes: "settings", mods: true },
            { tag: "Sidebar", fabrica: cLateral, inicial: { ventana: null }, flechas: true,
              luego: { pagina: 2, listo: true, jugando: true, actualizacion: { version: "9.9.9" } } }
        ];
    }

    function init() {
        Navegacion.vigilar(ventana());
    }

    function cleanup() {
        archivosPrueba.borrar("data/mods");
    }

    function ventana() {
        return prueba.Window.window;
    }

    function dentro(item, ancestro) {
        for (let p = item; p; p = p.parent) {
            if (p === ancestro)
                return true;
        }
        return false;
    }

    function enfocable(item) {
        return item.activeFocusOnTab && item.visible && item.enabled && item.width > 0 && item.height > 0;
    }

    // What the pointer can use in an item, by the type's own properties: buttons (switches and
    // check boxes too), drop-downs, sliders, editable text, and a mouse area or tap handler
    // that shows the pointing hand. A mouse area is reached through the item it covers.
    function clase(item) {
        if (typeof item.autoRepeat === "boolean" && typeof item.checkable === "boolean"
                && typeof item.pressed === "boolean")
            return "button";
        if (typeof item.textRole === "string" && typeof item.currentIndex === "number" && item.popup !== undefined)
            return "combo box";
        if (typeof item.from === "number" && typeof item.to === "number" && typeof item.visualPosition === "number")
            return "slider";
        if (typeof item.cursorPosition === "number" && item.readOnly === false)
            return "text field";
        if (typeof item.containsMouse === "boolean" && typeof item.pressAndHoldInterval === "number"
                && item.cursorShape === Qt.PointingHandCursor)
            return "mouse area";
        return "";
    }

    function interactivos(item, lista) {
        if (!item.visible || !item.enabled)
            return lista;
        const c = clase(item);
        if (c !== "" && item.width > 0 && item.height > 0)
            lista.push({ item: item, clase: c });
        const datos = item.data || [];
        for (let i = 0; i < datos.length; ++i) {
            const o = datos[i];
            if (typeof o.tapCount === "number" && typeof o.gesturePolicy === "number" && o.enabled)
                lista.push({ item: item, clase: "tap handler" });
        }
        const hijos = item.children || [];
        for (let i = 0; i < hijos.length; ++i)
            interactivos(hijos[i], lista);
        return lista;
    }

    function nombre(item) {
        if (!item)
            return "(nothing)";
        const texto = item.text !== undefined && String(item.text) !== "" ? " \"" + item.text + "\"" : "";
        const r = item.mapToItem(null, 0, 0, item.width, item.height);
        return (item.objectName || String(item).split("(")[0]) + texto
            + " at " + Math.round(r.x) + "," + Math.round(r.y);
    }

    function crear(d) {
        const inicial = Object.assign({}, d.inicial || {});
        if (d.ajustes) {
            const s = fabricaAjustes.createObject(prueba, { fileName: "foco-" + (++serie) + "-" + Date.now() + ".conf" });
            verify(s !== null);
            for (const clave in (d.valores || {}))
                s[clave] = d.valores[clave];
            inicial[d.ajustes] = s;
        }
        const pagina = createTemporaryObject(d.fabrica, prueba, inicial);
        verify(pagina !== null, "the page is made");
        for (const clave in (d.luego || {}))
            pagina[clave] = d.luego[clave];
        // The Saves page's copies are listed by the back-end on its own thread.
        if (d.fabrica === cPartidas)
            tryVerify(() => pagina.copias.cuantas === 2 && !pagina.copias.listando, 5000, "the two copies are listed");
        if (d.mods)
            tryCompare(modeloMods, "busy", false, 60000);
        // Laid out before anything is measured.
        cuadros.esperar(pagina);
        return pagina;
    }

    // The items Tab (or Shift+Tab) reaches from `primero` with real key presses, until the focus
    // comes back to `primero`; a focus that stays put or leaves the window fails.
    function recorrer(pagina, primero, atras) {
        primero.forceActiveFocus(Qt.TabFocusReason);
        compare(ventana().activeFocusItem, primero, "the first item takes the focus");
        const vistos = [primero];
        for (let i = 0; i < 400; ++i) {
            if (atras)
                keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            else
                keyClick(Qt.Key_Tab);
            const item = ventana().activeFocusItem;
            if (item === primero)
                return vistos;
            verify(item && dentro(item, pagina),
                   (atras ? "Shift+Tab" : "Tab") + " from " + nombre(vistos[vistos.length - 1]) + " leaves for " + nombre(item));
            verify(vistos.indexOf(item) < 0,
                   (atras ? "Shift+Tab" : "Tab") + " from " + nombre(vistos[vistos.length - 1]) + " is caught at " + nombre(item));
            vistos.push(item);
        }
        fail("Tab never came back to the first item");
        return vistos;
    }

    function test_orden(d) {
        Tema.idioma = "en";
        if (d.mods) {
            archivosPrueba.borrar("data/mods");
            for (const id of ["alpha", "beta"])
                archivosPrueba.escribir("data/mods/mods/" + id + "/mod.json",
                                        JSON.stringify({ id: id, version: "1.0", name: id + " mod", author: "Ana" }));
        }
        const pagina = crear(d);

        // Everything measured before the focus moves: a focused item scrolls its list.
        const controles = interactivos(pagina, []);
        verify(controles.length > 0, "the page has controls");
        const rectangulos = new Map();
        const medir = (item) => {
            if (!rectangulos.has(item))
                rectangulos.set(item, item.mapToItem(null, 0, 0, item.width, item.height));
            return rectangulos.get(item);
        };
        for (const c of controles)
            medir(c.item);

        const primero = pagina.nextItemInFocusChain(true);
        verify(primero && dentro(primero, pagina), "the page has a first Tab stop");
        const cadena = recorrer(pagina, primero, false);
        for (const item of cadena) {
            medir(item);
            verify(enfocable(item), nombre(item) + " is a Tab stop but cannot be focused from the arrows");
        }

        // 1. Every control is a stop, or the item its mouse area covers is.
        const faltan = controles.filter(c => {
            const propio = cadena.indexOf(c.item) >= 0;
            const cubierto = (c.clase === "mouse area" || c.clase === "tap handler") && cadena.indexOf(c.item.parent) >= 0;
            return !propio && !cubierto;
        }).map(c => c.clase + " " + nombre(c.clase === "mouse area" ? c.item.parent : c.item));
        compare(faltan, [], "controls that Tab never reaches");

        // 2. Reading order: down the page, and left to right along a row.
        for (let i = 1; i < cadena.length; ++i) {
            const a = rectangulos.get(cadena[i - 1]);
            const b = rectangulos.get(cadena[i]);
            const mismaFila = a.y < b.y + b.height && b.y < a.y + a.height;
            const texto = nombre(cadena[i - 1]) + " then " + nombre(cadena[i]);
            if (mismaFila)
                verify(b.x > a.x, "left to right in a row: " + texto);
            else
                verify(b.y >= a.y + a.height - 1, "top to bottom: " + texto);
        }

        // 3. Shift+Tab walks the same chain backwards.
        const atras = recorrer(pagina, primero, true);
        compare(atras.slice(1).map(nombre), cadena.slice(1).reverse().map(nombre), "Shift+Tab retraces Tab");

        // 4. Down from the first control to the last and Up back visit the list's every stop.
        if (d.flechas) {
            for (const [direccion, inicio, esperado] of [
                     [Navegacion.Abajo, cadena[0], cadena],
                     [Navegacion.Arriba, cadena[cadena.length - 1], cadena.slice().reverse()]]) {
                inicio.forceActiveFocus(Qt.TabFocusReason);
                const visitados = [inicio];
                while (visitados.length <= cadena.length && Navegacion.mover(direccion))
                    visitados.push(ventana().activeFocusItem);
                compare(visitados.map(nombre), esperado.map(nombre),
                        (direccion === Navegacion.Abajo ? "Down" : "Up") + " walks the list");
            }
        }
    }

    // A confirmation keeps the focus: Enter on a copy's Delete button opens it with Cancel
    // focused, Tab and Shift+Tab go round its two buttons, and once Escape has closed it (nothing
    // deleted) the focus is back on Delete and Tab reaches the page again. Opened again, the arrows move to its Delete button and
    // Enter presses it, as the controller's D-pad and A do.
    function test_dialogoRetieneElFoco() {
        Tema.idioma = "en";
        const pagina = crear({ fabrica: cPartidas, luego: { slots: prueba.slotsPrueba, carpeta: prueba.carpetaCopias() } });
        const dialogo = findChild(pagina, "confirmarBorrado");
        const aceptado = createTemporaryObject(cEspia, prueba, { target: dialogo, signalName: "aceptado" });
        const borrar = findChild(findChild(pagina, "copia_c1"), "borrar");
        const cancelar = findChild(dialogo.contentItem, "cancelar");
        const aceptar = findChild(dialogo.contentItem, "aceptar");
        const abrir = () => {
            borrar.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Return);
            tryCompare(dialogo, "opened", true);
            compare(dialogo.nombre, "c1");
            compare(ventana().activeFocusItem, cancelar, "Cancel holds the focus");
        };

        abrir();
        for (const mods of [Qt.NoModifier, Qt.ShiftModifier]) {
            keyClick(Qt.Key_Tab, mods);
            compare(ventana().activeFocusItem, aceptar);
            keyClick(Qt.Key_Tab, mods);
            compare(ventana().activeFocusItem, cancelar, "the focus goes round inside the dialog");
        }
        keyClick(Qt.Key_Escape);
        tryCompare(dialogo, "visible", false);
        compare(aceptado.count, 0, "Escape deletes nothing");
        tryCompare(ventana(), "activeFocusItem", borrar, 5000, "the focus returns to the button that opened it");
        keyClick(Qt.Key_Tab);
        const despues = ventana().activeFocusItem;
        verify(dentro(despues, pagina) && enfocable(despues), "Tab reaches the page again: " + nombre(despues));

        abrir();
        keyClick(Qt.Key_Right);
        compare(ventana().activeFocusItem, aceptar, "Right moves to Delete inside the dialog");
        keyClick(Qt.Key_Down);
        compare(ventana().activeFocusItem, aceptar, "nothing below the buttons inside the dialog");
        keyClick(Qt.Key_Return);
        compare(aceptado.count, 1, "Enter on Delete confirms");
        tryCompare(dialogo, "visible", false);
    }

    // A focused summary card keeps the focus while what it shows changes (the window's size, the
    // play time): the cards stay the same items and their texts follow the settings.
    function test_tarjetaConservaElFoco() {
        Tema.idioma = "en";
        const pagina = crear({ fabrica: cInicio, ajustes: "ajustes",
                               valores: { modoPantalla: "ventana", ancho: 1280, alto: 720, segundosJugados: 0 },
                               luego: { pantalla: prueba.pantalla, listo: true } });
        const imagen = findChild(pagina, "tarjeta2");
        const tiempo = findChild(pagina, "tarjeta4");
        verify(imagen && tiempo, "the cards are made");
        imagen.forceActiveFocus(Qt.TabFocusReason);
        compare(ventana().activeFocusItem, imagen);
        compare(findChild(tiempo, "valor").text, "\u2014");

        pagina.ajustes.ancho = 1600;
        pagina.ajustes.alto = 900;
        pagina.ajustes.segundosJugados = 5400;
        const detalle = findChild(imagen, "detalle").text;
        verify(detalle.indexOf("1600\u00D7900") === 0, detalle);
        compare(findChild(tiempo, "valor").text, Tema.duracion(5400));
        compare(findChild(pagina, "tarjeta2"), imagen, "the card is the same item");
        compare(ventana().activeFocusItem, imagen, "the focused card keeps the focus");
    }
}
