import QtQuick
import QtTest
import Velkarn
import "../../ui/reglas/Grafico.js" as G

// The Saves page's own rules and its state without a chosen entry: origins, sizes, dates,
// titles by language, empty lists, and the confirmation before a copy is deleted or used.
TestCase {
    id: prueba

    name: "Partidas"
    when: windowShown
    visible: true
    width: 900
    height: 700

    Component {
        id: signalSpy
        SignalSpy {}
    }

    Component {
        id: fabrica
        PaginaPartidas { width: 900; height: 700 }
    }

    function test_origen_data() {
        return [
            { tag: "empty", origen: "", esperado: "Made in game (F1)" },
            { tag: "F1", origen: "F1", esperado: "Made in game (F1)" },
            { tag: "auto", origen: "auto", esperado: "Automatic backup after an altar save" },
            { tag: "launcher", origen: "launcher", esperado: "Made in the launcher" },
            { tag: "import", origen: "import", esperado: "Imported" },
            { tag: "backup", origen: "backup", esperado: "The card before a restore (backup)" },
            { tag: "preplay", origen: "preplay", esperado: "Safety copy before a play" }
        ];
    }

    function test_origen(d) {
        Tema.idioma = "en";
        compare(Tema.t(G.claveOrigen(d.origen)), d.esperado);
    }

    // A count read from a file is shown as the number it is, and anything else as 0.
    function test_cuenta_data() {
        return [
            { tag: "a number", valor: 12, esperado: 12 },
            { tag: "a fraction", valor: 7.9, esperado: 7 },
            { tag: "a numeric text", valor: "42", esperado: 42 },
            { tag: "markup", valor: "<img src=\"http://127.0.0.1:9/x.png\">", esperado: 0 },
            { tag: "negative", valor: -3, esperado: 0 },
            { tag: "infinite", valor: "Infinity", esperado: 0 },
            { tag: "missing", valor: undefined, esperado: 0 },
            { tag: "an object", valor: { valueOf: () => 5 }, esperado: 0 },
            { tag: "true", valor: true, esperado: 0 }
        ];
    }

    function test_cuenta(d) {
        compare(G.cuenta(d.valor), d.esperado);
    }

    function test_tamano_data() {
        return [
            { tag: "a PCSX2 card", bytes: 8650752, esperado: "8.7 MB" },
            { tag: "a plain card", bytes: 8388608, esperado: "8.4 MB" },
            { tag: "hundreds of cards", bytes: 2595225600, esperado: "2.6 GB" },
            { tag: "a description", bytes: 180, esperado: "180 B" },
            { tag: "kilobytes", bytes: 4096, esperado: "4.1 KB" },
            { tag: "nothing", bytes: undefined, esperado: "0 B" }
        ];
    }

    function test_tamano(d) {
        compare(G.tamanoLegible(d.bytes), d.esperado);
    }

    // The copies' count and size as each language says them: its plural forms, its units and
    // its decimal separator.
    function test_tamanoCopias_data() {
        return [
            { tag: "English, one copy", idioma: "en", n: 1, bytes: 8650752, esperado: "1 copy · 8.7 MB on disk" },
            { tag: "English, two copies", idioma: "en", n: 2, bytes: 17301504, esperado: "2 copies · 17.3 MB on disk" },
            { tag: "Russian, one", idioma: "ru", n: 1, bytes: 8650752, esperado: "1 копия · на диске 8,7 МБ" },
            { tag: "Russian, three", idioma: "ru", n: 3, bytes: 4096, esperado: "3 копии · на диске 4,1 КБ" },
            { tag: "Russian, eleven", idioma: "ru", n: 11, bytes: 2595225600, esperado: "11 копий · на диске 2,6 ГБ" },
            { tag: "Russian, twenty-one", idioma: "ru", n: 21, bytes: 180, esperado: "21 копия · на диске 180 Б" },
            { tag: "Russian, twelve", idioma: "ru", n: 12, bytes: 180, esperado: "12 копий · на диске 180 Б" },
            { tag: "Russian, twenty-four", idioma: "ru", n: 24, bytes: 180, esperado: "24 копии · на диске 180 Б" },
            { tag: "French, one", idioma: "fr", n: 1, bytes: 8650752, esperado: "1 copie · 8,7 Mo sur le disque" },
            { tag: "Portuguese, two", idioma: "pt", n: 2, bytes: 17301504, esperado: "2 cópias · 17,3 MB no disco" },
            { tag: "Chinese, two", idioma: "zh", n: 2, bytes: 17301504, esperado: "2 个副本 · 占用磁盘 17.3 MB" },
            { tag: "Turkish, one", idioma: "tr", n: 1, bytes: 8650752, esperado: "1 kopya · diskte 8,7 MB" }
        ];
    }

    function test_tamanoCopias(d) {
        Tema.idioma = d.idioma;
        compare(Tema.tn("partidasTamano", d.n, Tema.tamano(d.bytes)), d.esperado);
        Tema.idioma = "en";
    }

    function test_opcionesConservar_data() {
        return [
            { tag: "the default", actual: 30, valores: [10, 20, 30, 50, 100, 200, 0] },
            { tag: "all", actual: 0, valores: [10, 20, 30, 50, 100, 200, 0] },
            { tag: "a value of its own", actual: 7, valores: [7, 10, 20, 30, 50, 100, 200, 0] },
            { tag: "a large one", actual: 500, valores: [10, 20, 30, 50, 100, 200, 500, 0] }
        ];
    }

    function test_opcionesConservar(d) {
        const opciones = G.opcionesConservar(d.actual, "All");
        compare(opciones.map(o => o.valor), d.valores);
        compare(opciones[opciones.length - 1].texto, "All");
        compare(opciones[0].texto, String(d.valores[0]));
    }

    function test_claveLectura_data() {
        const save = { slot: 0, nombre: "Gate" };
        return [
            { tag: "no card", l: { existe: false }, esperado: "partidaSinTarjeta" },
            { tag: "nothing read", l: undefined, esperado: "partidaSinTarjeta" },
            { tag: "not a card", l: { existe: true, tarjeta: false }, esperado: "partidaIlegible" },
            { tag: "saves do not read", l: { existe: true, tarjeta: true, partidas: false }, esperado: "partidaPartidasIlegibles" },
            { tag: "no saves", l: { existe: true, tarjeta: true, partidas: true, slots: [] }, esperado: "partidaSinPartidas" },
            { tag: "saves", l: { existe: true, tarjeta: true, partidas: true, slots: [save] }, esperado: "" }
        ];
    }

    function test_claveLectura(d) {
        compare(G.claveLectura(d.l), d.esperado);
    }

    function test_tituloCopia() {
        compare(G.tituloCopia("boss", "1/2/26 10:00 AM"), "boss  ·  1/2/26 10:00 AM");
        compare(G.tituloCopia("", "1/2/26 10:00 AM"), "1/2/26 10:00 AM");
    }

    // The copies' and the card's two date forms read as the same local time; anything else is
    // no date.
    function test_fechaDe_data() {
        return [
            { tag: "a copy", texto: "2026-01-02 10:00:05", esperado: [2026, 1, 2, 10, 0, 5] },
            { tag: "a copy's folder", texto: "20260102-100005", esperado: [2026, 1, 2, 10, 0, 5] },
            { tag: "a second copy's folder", texto: "20260102-100005-2", esperado: [2026, 1, 2, 10, 0, 5] },
            { tag: "a card save", texto: "02/01/2026 10:00:05", esperado: [2026, 1, 2, 10, 0, 5] },
            { tag: "no seconds", texto: "2026-12-31 23:59", esperado: [2026, 12, 31, 23, 59, 0] },
            { tag: "empty", texto: "", esperado: null },
            { tag: "a label", texto: "boss", esperado: null },
            { tag: "31 February", texto: "31/02/2026 10:00:00", esperado: null },
            { tag: "hour 25", texto: "2026-01-02 25:00:00", esperado: null }
        ];
    }

    function test_fechaDe(d) {
        const f = G.fechaDe(d.texto);
        if (d.esperado === null) {
            compare(f, null);
            return;
        }
        compare([f.getFullYear(), f.getMonth() + 1, f.getDate(), f.getHours(), f.getMinutes(), f.getSeconds()],
                d.esperado);
    }

    function test_localeDe_data() {
        return [
            { tag: "system of the language", idioma: "ru", sistema: "ru_UA", esperado: "ru_UA" },
            { tag: "system of another language", idioma: "ru", sistema: "en_GB", esperado: "ru_RU" },
            { tag: "Brazilian", idioma: "pt", sistema: "C", esperado: "pt_BR" },
            { tag: "English on a German system", idioma: "en", sistema: "de_DE", esperado: "en_US" },
            { tag: "a prefix only", idioma: "it", sistema: "itx_IT", esperado: "it_IT" }
        ];
    }

    function test_localeDe(d) {
        compare(G.localeDe(d.idioma, d.sistema), d.esperado);
    }

    // Both date forms on the page come out in one form, the locale's short one.
    function test_unaFormaDeFecha() {
        Tema.idioma = "ru";
        const copia = Tema.fecha("2026-01-02 10:00:05");
        compare(Tema.fecha("02/01/2026 10:00:05"), copia);
        compare(Tema.fecha("20260102-100005"), copia);
        compare(copia, new Date(2026, 0, 2, 10, 0, 5).toLocaleString(
                    Qt.locale(G.localeDe("ru", Qt.locale().name)), Locale.ShortFormat));
        verify(copia.indexOf("2026") < 0 || copia.indexOf("2026-01-02") < 0, copia);
        compare(Tema.fecha("boss"), "boss");
        Tema.idioma = "en";
    }

    // The page's own texts come from the catalogue in every language.
    function test_tituloPorIdioma_data() {
        return ["en", "pt", "es", "tr", "fr", "de", "it", "ru", "zh"].map(c => ({ tag: c, idioma: c }));
    }

    function test_tituloPorIdioma(d) {
        Tema.idioma = d.idioma;
        const p = createTemporaryObject(fabrica, prueba, { carpeta: "", elf: "" });
        const titulo = findChild(p, "tituloPartidas").text;
        compare(titulo, Tema.t("partidasTitulo"));
        compare(findChild(p, "sinSlots").text, Tema.t("partidasSinSlots"));
        if (d.idioma === "en")
            compare(titulo, "Game saves");
        else
            verify(titulo !== Textos.texto("partidasTitulo", "en"), titulo);
        Tema.idioma = "en";
    }

    // "Load save?" speaks the interface language, its OK and Cancel too; Cancel queues nothing.
    function test_cargarPorIdioma_data() {
        return ["en", "ru", "zh"].map(c => ({ tag: c, idioma: c }));
    }

    function test_cargarPorIdioma(d) {
        Tema.idioma = d.idioma;
        const p = createTemporaryObject(fabrica, prueba, { carpeta: "", elf: "" });
        const dialogo = findChild(p, "confirmarCarga");
        dialogo.open();
        tryVerify(() => dialogo.opened);
        compare(dialogo.title, Tema.t("partidasCargarTitulo"));
        const cancelar = findChild(dialogo.footer, "cancelarCarga");
        compare(cancelar.text, Tema.t("cancelar"));
        compare(findChild(dialogo.footer, "aceptarCarga").text, Tema.t("entendido"));
        if (d.idioma !== "en")
            verify(dialogo.title !== Textos.texto("partidasCargarTitulo", "en"));
        const iniciar = signalSpy.createObject(prueba, { target: p, signalName: "iniciarSlot" });
        mouseClick(cancelar);
        tryVerify(() => !dialogo.visible);
        compare(iniciar.count, 0);
        Tema.idioma = "en";
    }

    // A copy laid out as the launcher writes it, with a blank card, in a saves folder of its own
    // beside a game whose card is not one; gives the folder.
    function carpetaConCopia(etiqueta) {
        const relativa = "partidas-" + Date.now() + "-" + Math.floor(Math.random() * 1e6);
        archivosPrueba.escribir(relativa + "/saves/20260102-100005/save.json", JSON.stringify({
            label: etiqueta, time: "2026-01-02 10:00:05", source: "launcher", card: "Mcd001.ps2" }));
        archivosPrueba.escribirTarjeta(relativa + "/saves/20260102-100005/Mcd001.ps2");
        archivosPrueba.escribir(relativa + "/game/Mcd001.ps2", "the card in use");
        const elf = archivosPrueba.escribir(relativa + "/game/SCUS_904.21", "elf");
        return elf.substring(0, elf.lastIndexOf("/game/")) + "/saves";
    }

    // Delete and use ask first, from a click as from the row's context action (the
    // controller's Y, the menu key): delete names the copy by its label and date, use shows the
    // copy beside the card. Nothing changes while it asks; Cancel keeps everything, OK acts.
    function test_confirmar_data() {
        return [
            { tag: "delete, labelled, cancel", etiqueta: "before the boss", accion: "borrar", aceptar: false },
            { tag: "delete, labelled, ok", etiqueta: "before the boss", accion: "borrar", aceptar: true },
            { tag: "delete, no label, cancel", etiqueta: "", accion: "borrar", aceptar: false },
            { tag: "delete, no label, ok", etiqueta: "", accion: "borrar", aceptar: true },
            { tag: "use by the menu key, cancel", etiqueta: "", accion: "menu", aceptar: false },
            { tag: "use by the menu key, ok", etiqueta: "", accion: "menu", aceptar: true }
        ];
    }

    function test_confirmar(d) {
        Tema.idioma = "en";
        const carpeta = carpetaConCopia(d.etiqueta);
        const elf = carpeta.replace(/saves$/, "game/SCUS_904.21");
        const tarjeta = carpeta.replace(/saves$/, "game/Mcd001.ps2");
        const p = createTemporaryObject(fabrica, prueba, { carpeta: carpeta, elf: elf });
        // The back-end lists the folder on its own thread.
        tryVerify(() => p.copias.cuantas === 1);
        const fila = findChild(p, "copia_20260102-100005");
        verify(fila !== null);
        if (d.accion === "borrar") {
            mouseClick(findChild(fila, "borrar"));
        } else {
            fila.forceActiveFocus();
            verify(fila.activeFocus);
            keyClick(Qt.Key_Menu);
        }

        const dialogo = findChild(p, d.accion === "borrar" ? "confirmarBorrado" : "confirmarUsar");
        tryVerify(() => dialogo.opened);
        if (d.accion === "borrar") {
            const texto = findChild(dialogo.contentItem, "texto").text;
            verify(texto.indexOf(Tema.fecha("2026-01-02 10:00:05")) >= 0, texto);
            if (d.etiqueta)
                verify(texto.indexOf(d.etiqueta) >= 0, texto);
        } else {
            verify(findChild(dialogo.contentItem, "confirmarUsarBoton").enabled);
        }
        // Nothing is gone or replaced while it asks.
        compare(lanzador.partidas(carpeta).length, 1);
        verify(!lanzador.leerTarjeta(tarjeta, elf).tarjeta);

        const boton = d.accion === "borrar" ? (d.aceptar ? "aceptar" : "cancelar")
                                            : (d.aceptar ? "confirmarUsarBoton" : "cancelarUso");
        mouseClick(findChild(dialogo.contentItem, boton));
        tryVerify(() => !dialogo.visible);
        if (d.accion === "borrar") {
            compare(lanzador.partidas(carpeta).length, d.aceptar ? 0 : 1);
            tryVerify(() => p.copias.cuantas === (d.aceptar ? 0 : 1));
            compare(findChild(p, "copia_20260102-100005") === null, d.aceptar);
        } else {
            // Used: the copy is the card now, the former card kept first as a backup copy.
            compare(lanzador.leerTarjeta(tarjeta, elf).tarjeta, d.aceptar);
            compare(lanzador.partidas(carpeta).length, d.aceptar ? 2 : 1);
        }
    }

    function test_sinEntradaListasVacias() {
        Tema.idioma = "en";
        const p = createTemporaryObject(fabrica, prueba, { carpeta: "", elf: "", enabled: false });
        compare(p.copias.cuantas, 0);
        compare(p.slots.length, 0);
        verify(findChild(p, "sinSlots").visible);
        verify(findChild(p, "sinCopias").visible);
        verify(!findChild(p, "botonGuardar").enabled);
    }
}
