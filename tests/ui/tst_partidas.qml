import QtQuick
import QtTest
import Velkarn
import "../../ui/reglas/Grafico.js" as G

// The Saves page's own rules and its state without a chosen entry: origins, play time, titles
// by language and empty lists.
TestCase {
    id: prueba

    name: "Partidas"
    when: windowShown
    visible: true
    width: 900
    height: 700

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

    function test_tiempo_data() {
        return [
            { tag: "3725 s", segundos: 3725, esperado: "1h 2m" },
            { tag: "zero", segundos: 0, esperado: "0h 0m" },
            { tag: "59 s", segundos: 59, esperado: "0h 0m" },
            { tag: "over a day", segundos: 90061, esperado: "25h 1m" }
        ];
    }

    function test_tiempo(d) {
        compare(G.tiempoJugado(d.segundos), d.esperado);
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
        compare(G.tituloCopia({ etiqueta: "boss", fecha: "2026-01-02 10:00" }), "boss  ·  2026-01-02 10:00");
        compare(G.tituloCopia({ etiqueta: "", fecha: "2026-01-02 10:00" }), "2026-01-02 10:00");
    }

    function test_tituloPorIdioma_data() {
        return ["en", "pt", "es", "tr", "fr", "de", "it", "ru", "zh"].map(c => ({
            tag: c, idioma: c, esperado: c === "pt" ? "Saves do jogo" : "Game saves" }));
    }

    function test_tituloPorIdioma(d) {
        Tema.idioma = d.idioma;
        const p = createTemporaryObject(fabrica, prueba, { carpeta: "", elf: "" });
        compare(findChild(p, "tituloPartidas").text, d.esperado);
        Tema.idioma = "en";
    }

    function test_sinEntradaListasVacias() {
        Tema.idioma = "en";
        const p = createTemporaryObject(fabrica, prueba, { carpeta: "", elf: "", enabled: false });
        compare(p.lista.length, 0);
        compare(p.slots.length, 0);
        verify(findChild(p, "sinSlots").visible);
        verify(findChild(p, "sinCopias").visible);
        verify(!findChild(p, "botonGuardar").enabled);
    }
}
