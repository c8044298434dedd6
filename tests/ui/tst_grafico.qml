import QtQuick
import QtTest
import Velkarn
import "../../ui/reglas/Grafico.js" as G

// The Graphics and Performance pages on a real settings record: the option lists built from the
// display, the disabled resolution outside windowed mode, the quick profiles and their matching.
TestCase {
    id: prueba

    name: "Grafico"
    when: windowShown
    visible: true
    width: 900
    height: 700

    property int serie: 0

    Component {
        id: fabricaAjustes
        Ajustes {}
    }
    Component {
        id: fabricaGrafico
        PaginaGrafico { width: 900; height: 700 }
    }
    Component {
        id: fabricaRendimiento
        PaginaRendimiento { width: 900; height: 700 }
    }

    function registro() {
        const s = fabricaAjustes.createObject(prueba, { fileName: "grafico-" + (++serie) + "-" + Date.now() + ".conf" });
        verify(s !== null);
        return s;
    }

    function grafico(pantalla, modo) {
        const s = registro();
        s.modoPantalla = modo;
        const p = createTemporaryObject(fabricaGrafico, prueba, { ajustes: s, pantalla: pantalla });
        verify(p !== null);
        return p;
    }

    function textos(opciones) {
        return opciones.map(o => o.texto);
    }

    function test_resoluciones_data() {
        return [
            { tag: "1920x1080", ancho: 1920, alto: 1080,
              esperado: ["1024 × 768", "1280 × 720", "1280 × 800", "1280 × 960", "1366 × 768",
                         "1440 × 900", "1600 × 900", "1680 × 1050", "1920 × 1080  (native)"] },
            { tag: "1366x768", ancho: 1366, alto: 768,
              esperado: ["1024 × 768", "1280 × 720", "1366 × 768  (native)"] },
            { tag: "2048x1152 not common", ancho: 2048, alto: 1152,
              esperado: ["1024 × 768", "1280 × 720", "1280 × 800", "1280 × 960", "1366 × 768",
                         "1440 × 900", "1600 × 900", "1680 × 1050", "1920 × 1080", "2048 × 1152  (native)"] }
        ];
    }

    function test_resoluciones(d) {
        Tema.idioma = "en";
        const p = grafico({ ancho: d.ancho, alto: d.alto, hz: 60 }, "ventana");
        const selector = findChild(p, "selectorResolucion");
        verify(selector.enabled);
        compare(textos(selector.opciones), d.esperado);
        compare(selector.opciones[selector.opciones.length - 1].valor, d.ancho + "x" + d.alto);
    }

    function test_resolucionUnicaFueraDeVentana_data() {
        return [{ tag: "fullscreen", modo: "completa" }, { tag: "borderless", modo: "sin_bordes" }];
    }

    function test_resolucionUnicaFueraDeVentana(d) {
        Tema.idioma = "en";
        const p = grafico({ ancho: 2560, alto: 1440, hz: 60 }, d.modo);
        const selector = findChild(p, "selectorResolucion");
        verify(!selector.enabled);
        compare(selector.opacity, 0.5);
        compare(textos(selector.opciones), ["2560 × 1440  (native)"]);
        compare(selector.currentIndex, 0);
    }

    function test_elegirResolucionParteElValor() {
        const p = grafico({ ancho: 1920, alto: 1080, hz: 60 }, "ventana");
        const selector = findChild(p, "selectorResolucion");
        selector.elegido("1366x768");
        compare(p.ajustes.ancho, 1366);
        compare(p.ajustes.alto, 768);
        compare(selector.currentText, "1366 × 768");
    }

    function test_marcaDeAspecto_data() {
        return [
            { tag: "2560x1080 marks 21:9", ancho: 2560, alto: 1080, marcado: ["21:9"] },
            { tag: "3440x1440 marks none", ancho: 3440, alto: 1440, marcado: [] },
            { tag: "1920x1080 marks 16:9", ancho: 1920, alto: 1080, marcado: ["16:9"] },
            { tag: "1280x800 marks 16:10", ancho: 1280, alto: 800, marcado: ["16:10"] }
        ];
    }

    function test_marcaDeAspecto(d) {
        Tema.idioma = "en";
        const opciones = G.opcionesAspecto({ ancho: d.ancho, alto: d.alto }, Tema.t, Tema.t("aspectoPantalla"));
        const marcadas = opciones.filter(o => o.texto.indexOf("your display") >= 0).map(o => o.valor);
        compare(marcadas, d.marcado);
        // The presentation list carries no marks.
        for (const o of G.opcionesAspecto({ ancho: d.ancho, alto: d.alto }, Tema.t, ""))
            verify(o.texto.indexOf("·") < 0, o.texto);
    }

    function test_listaFps_data() {
        return [
            { tag: "75 Hz", hz: 75, esperado: ["30 FPS", "60 FPS", "75 FPS  ·  your display", "120 FPS",
                                               "144 FPS", "165 FPS", "240 FPS", "Unlimited"] },
            { tag: "144 Hz is already listed", hz: 144,
              esperado: ["30 FPS", "60 FPS", "120 FPS", "144 FPS  ·  your display", "165 FPS", "240 FPS", "Unlimited"] },
            { tag: "unknown rate", hz: 0,
              esperado: ["30 FPS", "60 FPS", "120 FPS", "144 FPS", "165 FPS", "240 FPS", "Unlimited"] }
        ];
    }

    function test_listaFps(d) {
        Tema.idioma = "en";
        const s = registro();
        const p = createTemporaryObject(fabricaRendimiento, prueba, { ajustes: s, pantalla: { ancho: 1920, alto: 1080, hz: d.hz } });
        const selector = findChild(p, "selectorFps");
        compare(textos(selector.opciones), d.esperado);
        compare(selector.opciones[selector.opciones.length - 1].valor, 0);
        selector.elegido(selector.opciones[0].valor);
        compare(s.fpsLimite, 30);
    }

    function test_perfilEquilibradoLuegoFxaaEsPersonalizado() {
        Tema.idioma = "en";
        const p = grafico({ ancho: 1920, alto: 1080, hz: 60 }, "completa");
        const selector = findChild(p, "selectorPerfil");
        // The defaults match no profile.
        compare(selector.currentText, "Custom");
        selector.elegido("perfilEquilibrado");
        compare(p.ajustes.resolucionInterna, "2");
        compare(p.ajustes.filtro, "fsr");
        compare(p.ajustes.fxaa, true);
        compare(p.ajustes.anisotropico, "4");
        compare(selector.currentText, "Balanced");
        verify(textos(selector.opciones).indexOf("Custom") < 0);
        // FXAA off through its switch, as the player does.
        const fxaa = findChild(p, "interruptor_fxaa");
        findChild(p, "desplazable").contentY = 0;
        fxaa.toggle();
        fxaa.toggled();
        compare(p.ajustes.fxaa, false);
        compare(selector.currentText, "Custom");
        compare(textos(selector.opciones)[4], "Custom");
        // Choosing "Custom" writes nothing.
        selector.elegido("perfilPersonalizado");
        compare(p.ajustes.filtro, "fsr");
        compare(p.ajustes.fxaa, false);
    }

    function test_nitidezSoloConFsr() {
        const p = grafico({ ancho: 1920, alto: 1080, hz: 60 }, "completa");
        const fila = findChild(p, "filaNitidez");
        p.ajustes.filtro = "bilineal";
        verify(!fila.enabled);
        p.ajustes.filtro = "fsr";
        verify(fila.enabled);
    }

    function test_avanzadasPlegadas() {
        const p = grafico({ ancho: 1920, alto: 1080, hz: 60 }, "completa");
        const avanzadas = findChild(p, "avanzadas");
        p.ajustes.verAvanzado = false;
        verify(!avanzadas.visible);
        const interruptor = findChild(p, "interruptor_verAvanzado");
        interruptor.toggle();
        interruptor.toggled();
        verify(p.ajustes.verAvanzado);
        verify(avanzadas.visible);
        // A number setting offered as text is written back as an integer.
        const colas = findChild(p, "selector_gsBloquesCola");
        colas.elegido("16");
        compare(p.ajustes.gsBloquesCola, 16);
        compare(colas.currentText, "16");
    }

    function test_herramientasExternasEnVentana() {
        const p = grafico({ ancho: 1920, alto: 1080, hz: 60 }, "sin_bordes");
        const externas = findChild(p, "interruptorExternas");
        verify(externas.checked);
        p.ajustes.modoPantalla = "ventana";
        verify(!externas.checked);
        externas.toggle();
        externas.toggled();
        compare(p.ajustes.modoPantalla, "sin_bordes");
        externas.toggle();
        externas.toggled();
        compare(p.ajustes.modoPantalla, "completa");
    }

    // The pages stay alive while the player changes the interface language: every drop-down
    // whose texts are translated gets a new option list and must still show its setting.
    function test_idiomaCambiadoConservaLaSeleccion_data() {
        return [{ tag: "en to de", antes: "en", despues: "de" }, { tag: "de to pt", antes: "de", despues: "pt" }];
    }

    function test_idiomaCambiadoConservaLaSeleccion(d) {
        Tema.idioma = d.antes;
        // Settings away from the first option wherever the list allows it.
        const p = grafico({ ancho: 1920, alto: 1080, hz: 60 }, "sin_bordes");
        p.ajustes.aspecto = "21:9";
        p.ajustes.presentacion = "16:10";
        p.ajustes.gsBloquesCola = 32;
        p.ajustes.resolucionInterna = "2";
        p.ajustes.filtro = "bilineal";
        p.ajustes.anisotropico = "8";
        p.ajustes.texVolcado = 32;
        p.ajustes.verAvanzado = true;
        const r = createTemporaryObject(fabricaRendimiento, prueba, { ajustes: p.ajustes, pantalla: { ancho: 1920, alto: 1080, hz: 75 } });
        r.ajustes.fpsLimite = 120;
        const selectores = ["selectorPerfil", "selector_gpu", "selector_modoPantalla", "selector_aspecto",
                            "selector_presentacion", "selector_resolucionInterna", "selector_filtro",
                            "selector_anisotropico", "selector_gsBloquesCola", "selector_texVolcado"];
        Tema.idioma = d.despues;
        for (const nombre of selectores) {
            const s = findChild(p, nombre);
            verify(s !== null, nombre);
            verify(s.indiceActual >= 0, nombre);
            compare(s.currentIndex, s.indiceActual, nombre);
            compare(s.currentText, s.opciones[s.indiceActual].texto, nombre);
        }
        compare(findChild(p, "selectorPerfil").currentText, Tema.t("perfilPersonalizado"));
        compare(findChild(p, "selector_filtro").currentText, Tema.t("filtroBilineal"));
        const fps = findChild(r, "selectorFps");
        compare(fps.currentIndex, fps.indiceActual);
        compare(fps.currentText, "120 FPS");
        Tema.idioma = "en";
    }

    function test_adaptadores() {
        Tema.idioma = "en";
        const opciones = G.opcionesGpu([{ id: "pci:0000:01:00.0", fabricante: "AMD", nombre: "Radeon RX 6600", tipo: "dedicada" }],
                                       { tarjetasPorPreferencia: false }, Tema.t);
        compare(opciones.length, 2);
        compare(opciones[0].valor, "auto");
        compare(opciones[1].texto, "AMD Radeon RX 6600");
        compare(opciones[1].detalle, Tema.t("dedicada") + "  ·  pci:0000:01:00.0");
        const win = G.opcionesGpu([{ id: "ahorro" }, { id: "rendimiento" }], { tarjetasPorPreferencia: true }, Tema.t);
        compare(textos(win).slice(1), [Tema.t("gpuAhorro"), Tema.t("gpuRendimiento")]);
    }
}
