import QtQuick
import QtTest
import Velkarn

TestCase {
    id: prueba

    name: "Tema"

    // A text bound through Tema.t, as every page binds its labels.
    property string etiqueta: Tema.t("jugar")

    function init() {
        Tema.idioma = "en";
    }

    function cleanupTestCase() {
        Tema.idioma = "en";
    }

    function test_fuenteTituloDelArranque() {
        // The value the program hands to the engine, not Tema's own default.
        verify(typeof fuenteTitulo === "string" && fuenteTitulo.length > 0);
        compare(Tema.fuenteTitulo, fuenteTitulo);
        verify(Tema.fuenteCuerpo.length > 0);
        compare(Tema.fuenteCuerpo, Qt.application.font.family);
    }

    function test_sinFuenteDeIconosNoHayIconos() {
        // The icon font is not installed on the test machine.
        verify(Qt.fontFamilies().indexOf(Tema.fuenteIconos) < 0);
        compare(Tema.hayIconos, false);
    }

    function test_tfSoloElPrimero_data() {
        // A key missing from the catalogue stands for itself, so it serves as the template.
        return [
            { tag: "dos %1", clave: "%1 y %1", a: "x", b: undefined, esperado: "x y %1" },
            { tag: "%1 y %2", clave: "%1-%2-%1-%2", a: "a", b: "b", esperado: "a-b-%1-%2" },
            { tag: "orden inverso", clave: "%2 antes de %1", a: "A", b: "B", esperado: "B antes de A" },
            { tag: "sin b", clave: "%1 / %2", a: 7, b: undefined, esperado: "7 / %2" },
            { tag: "valor con %2", clave: "ruta %1 y %2", a: "c:/mi%20juego", b: "fin",
              esperado: "ruta c:/mi%20juego y fin" },
            { tag: "valor con $&", clave: "precio %1", a: "$&$1", b: undefined, esperado: "precio $&$1" }
        ];
    }

    function test_tfSoloElPrimero(fila) {
        compare(Tema.tf(fila.clave, fila.a, fila.b), fila.esperado);
    }

    function test_duracion_data() {
        return [
            { tag: "59 s", segundos: 59, esperado: "59 s" },
            { tag: "0 s", segundos: 0, esperado: "0 s" },
            { tag: "1 min", segundos: 60, esperado: "1 min" },
            { tag: "59 min", segundos: 3599, esperado: "59 min" },
            { tag: "1 h 0 min", segundos: 3600, esperado: "1 h 0 min" },
            { tag: "2 h 5 min", segundos: 2 * 3600 + 5 * 60 + 59, esperado: "2 h 5 min" }
        ];
    }

    function test_duracion(fila) {
        compare(Tema.duracion(fila.segundos), fila.esperado);
    }

    function test_textosSiguenAlIdioma() {
        const ingles = Textos.texto("jugar", "en");
        const espanol = Textos.texto("jugar", "es");
        verify(ingles !== espanol, "the catalogue has a Spanish text for \"jugar\"");
        compare(etiqueta, ingles);
        Tema.idioma = "es";
        compare(etiqueta, espanol);
        compare(Tema.duracion(60), Textos.texto("minutos", "es").replace("%1", "1"));
    }
}
