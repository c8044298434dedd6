import QtQuick
import QtTest
import Velkarn

// The settings record on real stores (each case its own file): first start, upgrades, restore,
// the derived values and the launch request.
TestCase {
    id: prueba

    name: "MainAjustes"

    property int serie: 0

    Component {
        id: fabrica
        Ajustes {}
    }

    // A record on a store file of its own; `previo` is written to the store first and the record
    // is then read back from the file, as a later start of the launcher reads it.
    function registro(previo) {
        const archivo = "ajustes-prueba-" + (++serie) + "-" + Date.now() + ".conf";
        if (previo) {
            const escritor = fabrica.createObject(prueba, { fileName: archivo });
            for (const clave in previo)
                escritor[clave] = previo[clave];
            escritor.sync();
            escritor.destroy();
            wait(0);
        }
        const s = fabrica.createObject(prueba, { fileName: archivo });
        verify(s !== null);
        return s;
    }

    // The record as the next start reads it: the record writes its pending changes when it goes.
    function releer(s) {
        const archivo = s.fileName;
        s.destroy();
        wait(0);
        return fabrica.createObject(prueba, { fileName: archivo });
    }

    function test_declaracionIgualALosPredeterminados() {
        const s = registro();
        const claves = Object.keys(Juego.PREDETERMINADOS);
        compare(claves.length, 81);
        for (const clave of claves) {
            verify(clave in s, clave);
            compare(s[clave], Juego.PREDETERMINADOS[clave], clave);
        }
    }

    function test_primerArranque_data() {
        return [
            { tag: "2560x1080 pt_BR", ancho: 2560, alto: 1080, locale: "pt_BR", idioma: "pt", aspecto: "21:9" },
            { tag: "1920x1200 de_DE", ancho: 1920, alto: 1200, locale: "de_DE", idioma: "de", aspecto: "16:10" },
            { tag: "1280x1024 ja_JP", ancho: 1280, alto: 1024, locale: "ja_JP", idioma: "en", aspecto: "4:3" },
            { tag: "1920x1080 C", ancho: 1920, alto: 1080, locale: "C", idioma: "en", aspecto: "16:9" },
            { tag: "5120x1440 zh_CN", ancho: 5120, alto: 1440, locale: "zh_CN", idioma: "zh", aspecto: "32:9" }
        ];
    }

    function test_primerArranque(d) {
        const s = registro();
        Juego.arrancar(s, { ancho: d.ancho, alto: d.alto, hz: 60 }, d.locale);
        const leido = releer(s);
        compare(leido.versionAjustes, 8);
        compare(leido.idioma, d.idioma);
        compare(leido.aspecto, d.aspecto);
        for (const clave in Juego.PREDETERMINADOS) {
            if (["versionAjustes", "idioma", "aspecto"].indexOf(clave) >= 0)
                continue;
            compare(leido[clave], Juego.PREDETERMINADOS[clave], clave);
        }
    }

    function test_idiomaYAspectoGuardadosSeQuedan() {
        const s = registro({ versionAjustes: 8, idioma: "es", aspecto: "4:3" });
        Juego.arrancar(s, { ancho: 2560, alto: 1080 }, "fr_FR");
        compare(s.idioma, "es");
        compare(s.aspecto, "4:3");
    }

    function test_migraciones_data() {
        return [
            { tag: "version 6", previo: { versionAjustes: 6, filtro: "pixel", fpsLimite: 120, estirar: true,
                                          saltarVideos: true, compilarAreas: false, jitInline: false },
              esperado: { versionAjustes: 8, filtro: "bilineal", fpsLimite: 60, estirar: false,
                          presentacion: "estirar", saltarVideos: true, compilarAreas: true, jitInline: true } },
            { tag: "version 8 keeps 120", previo: { versionAjustes: 8, fpsLimite: 120, filtro: "fsr" },
              esperado: { versionAjustes: 8, fpsLimite: 120, filtro: "fsr", presentacion: "auto" } },
            { tag: "version 7 folds estirar", previo: { versionAjustes: 7, estirar: true, fpsLimite: 120 },
              esperado: { versionAjustes: 8, estirar: false, presentacion: "estirar", fpsLimite: 120 } },
            { tag: "version 4 videos end off", previo: { versionAjustes: 4, saltarVideos: true, arranqueRapido: true },
              esperado: { versionAjustes: 8, saltarVideos: false, arranqueRapido: false } },
            { tag: "version 1", previo: { versionAjustes: 1, resolucionInterna: "auto", arranqueRapido: true },
              esperado: { versionAjustes: 8, resolucionInterna: "2", arranqueRapido: false } }
        ];
    }

    function test_migraciones(d) {
        const s = registro(d.previo);
        compare(s.versionAjustes, d.previo.versionAjustes);
        Juego.arrancar(s, { ancho: 1920, alto: 1080 }, "en_US");
        const leido = releer(s);
        for (const clave in d.esperado)
            compare(leido[clave], d.esperado[clave], clave);
    }

    // Every key changed away from its default, then restored.
    function test_restablecer_data() {
        return [
            { tag: "1920x1080", ancho: 1920, alto: 1080, altoEsperado: 720, aspecto: "16:9" },
            { tag: "1280x1024", ancho: 1280, alto: 1024, altoEsperado: 800, aspecto: "4:3" },
            { tag: "2560x1080", ancho: 2560, alto: 1080, altoEsperado: 720, aspecto: "21:9" }
        ];
    }

    function test_restablecer(d) {
        const s = registro();
        const cambiado = {};
        for (const clave in Juego.PREDETERMINADOS) {
            const v = Juego.PREDETERMINADOS[clave];
            cambiado[clave] = typeof v === "boolean" ? !v : typeof v === "number" ? v + 3 : v + "x";
            s[clave] = cambiado[clave];
        }
        Juego.restablecer(s, { ancho: d.ancho, alto: d.alto });
        const leido = releer(s);
        for (const clave in Juego.PREDETERMINADOS) {
            if (Juego.CONSERVADOS.indexOf(clave) >= 0)
                compare(leido[clave], cambiado[clave], "kept " + clave);
            else if (clave === "alto")
                compare(leido.alto, d.altoEsperado);
            else if (clave === "aspecto")
                compare(leido.aspecto, d.aspecto);
            else
                compare(leido[clave], Juego.PREDETERMINADOS[clave], clave);
        }
        compare(Juego.CONSERVADOS.length, 18);
    }

    function test_escala_data() {
        return [
            { tag: "auto 2160 fullscreen", resolucion: "auto", modo: "completa", alto: 800, pantalla: 2160, escala: 4, texto: "4× · 2048×1792" },
            { tag: "auto 1280x800 window", resolucion: "auto", modo: "ventana", alto: 800, pantalla: 2160, escala: 2, texto: "2× · 1024×896" },
            { tag: "auto 4320 clamped to 8", resolucion: "auto", modo: "sin_bordes", alto: 800, pantalla: 4320, escala: 8, texto: "8× · 4096×3584" },
            { tag: "9 clamped to 4", resolucion: "9", modo: "completa", alto: 800, pantalla: 1080, escala: 4, texto: "4× · 2048×1792" },
            { tag: "0.35", resolucion: "0.35", modo: "completa", alto: 800, pantalla: 1080, escala: 0.35, texto: "0.35× · 179×157" },
            { tag: "0.1 clamped", resolucion: "0.1", modo: "completa", alto: 800, pantalla: 1080, escala: 0.25, texto: "0.25× · 128×112" },
            { tag: "not a number is auto", resolucion: "alto", modo: "completa", alto: 800, pantalla: 1440, escala: 3, texto: "3× · 1536×1344" }
        ];
    }

    function test_escala(d) {
        const s = { resolucionInterna: d.resolucion, modoPantalla: d.modo, alto: d.alto };
        const n = Juego.escalaElegida(s, { ancho: 3840, alto: d.pantalla });
        compare(n, d.escala);
        compare(Juego.textoEscala(n), d.texto);
    }

    function test_versionMayor_data() {
        return [
            { tag: "release over its rc", a: "0.6.1", b: "0.6.1-rc.1", mayor: true },
            { tag: "rc under its release", a: "0.6.1-rc.1", b: "0.6.1", mayor: false },
            { tag: "rc.2 over rc.1", a: "0.6.1-rc.2", b: "0.6.1-rc.1", mayor: true },
            { tag: "rc.10 over rc.9", a: "0.6.1-rc.10", b: "0.6.1-rc.9", mayor: true },
            { tag: "rc.9 under rc.10", a: "0.6.1-rc.9", b: "0.6.1-rc.10", mayor: false },
            { tag: "beta over 1", a: "0.6.1-beta", b: "0.6.1-1", mayor: true },
            { tag: "1 under beta", a: "0.6.1-1", b: "0.6.1-beta", mayor: false },
            { tag: "equal", a: "0.6.1", b: "0.6.1", mayor: false },
            { tag: "missing part is 0", a: "1.0", b: "1.0.0", mayor: false },
            { tag: "numbers not text", a: "0.10.0", b: "0.9.0", mayor: true },
            { tag: "shorter pre-release is older", a: "0.6.1-rc", b: "0.6.1-rc.1", mayor: false },
            { tag: "longer pre-release is newer", a: "0.6.1-rc.1.1", b: "0.6.1-rc.1", mayor: true },
            { tag: "words as text", a: "0.6.1-rc", b: "0.6.1-beta", mayor: true },
            { tag: "older minor", a: "0.5.9", b: "0.6.1", mayor: false }
        ];
    }

    function test_versionMayor(d) {
        compare(Juego.versionMayor(d.a, d.b), d.mayor);
    }

    function test_seleccionYCarpeta() {
        const lista = [
            { language: "en", label: "English — USA", runner: "/r/en", elf: "/e/en" },
            { language: "pt-BR", label: "Português", runner: "", elf: "/e/pt" },
            { language: "jp", label: "Japan", runner: "/r/jp", regional: true, saves: "/reg/jp/saves" }
        ];
        verify(Juego.listo(lista));
        verify(!Juego.listo([lista[1]]));
        verify(!Juego.listo([]));
        compare(Juego.seleccionada(lista, "").language, "en");
        compare(Juego.seleccionada(lista, "jp").language, "jp");
        compare(Juego.seleccionada(lista, "fr"), null);
        compare(Juego.carpetaPartidas(lista[0], "/repo", "kal1"), "/repo/data/kal1/saves");
        compare(Juego.carpetaPartidas(lista[2], "/repo", "kal1"), "/reg/jp/saves");
        compare(Juego.carpetaPartidas(null, "/repo", "kal1"), "");
        verify(Juego.gpuPerdida("pci-0000:03:00.0", [{ id: "pci-0000:01:00.0" }]));
        verify(!Juego.gpuPerdida("pci-0000:01:00.0", [{ id: "pci-0000:01:00.0" }]));
        verify(!Juego.gpuPerdida("auto", []));
    }

    function test_perfil_data() {
        return [
            { tag: "defaults are custom", r: "2", f: "bilineal", x: true, a: "1", clave: "perfilPersonalizado" },
            { tag: "low", r: "0.5", f: "bilineal", x: false, a: "1", clave: "perfilBajo" },
            { tag: "performance", r: "1", f: "fsr", x: false, a: "1", clave: "perfilDesempenho" },
            { tag: "balanced", r: "2", f: "fsr", x: true, a: "4", clave: "perfilEquilibrado" },
            { tag: "quality", r: "auto", f: "fsr", x: true, a: "16", clave: "perfilQualidade" },
            { tag: "balanced without fxaa", r: "2", f: "fsr", x: false, a: "4", clave: "perfilPersonalizado" }
        ];
    }

    function test_perfil(d) {
        compare(Juego.perfilActual({ resolucionInterna: d.r, filtro: d.f, fxaa: d.x, anisotropico: d.a }), d.clave);
    }

    // Every key that the runner's environment reads from the request.
    readonly property var clavesLeidas: [
        "gpu", "modoPantalla", "ancho", "alto", "aspecto", "presentacion", "filtro", "nitidez", "fxaa",
        "anisotropico", "escala", "dibujoHardware", "fxSinSombras", "fxSinAditivos", "fxSinFiltrado",
        "texPresupuestoMb", "texEstadisticas", "texNombres", "texVolcado", "progresivo",
        "presentacionDirecta", "glMenor", "gsCacheEstado", "gsReusoTexturas", "gsAnilloVertices",
        "gsProfundidadZbp", "gsAgruparPrimitivas", "gsRunRapido", "gsColaCompacta", "gsHiloWorker",
        "gsHiloPipeline", "gsFinishAsincrono", "gsEnvioAsincrono", "gsBloquesCola", "gsEstadisticas",
        "gsPerfilGpu", "fpsLimite", "vsync", "mostrarFps", "elf", "iso", "ejecutable", "capturaVu1",
        "datosJit", "jitInline", "finAnticipado", "vuRapida", "pacoteTexturas", "diagnostics", "framePc",
        "partidas", "saltarVideos", "arranqueRapido", "controlesDov5", "escSalir", "cancelarAnimaciones",
        "qteHoldL1", "qteHoldL2", "qteHoldR1", "qteHoldR2", "qteStickMode", "audioVolume", "audioMute",
        "qteAuto", "qteHold", "qteHoldButtons", "qteHoldRate", "teclas", "mando", "trucos", "idioma",
        "textoJuego"
    ]

    function contexto(extra) {
        const c = { repoRoot: "/repo", gameId: "kal1", framePc: "0x1000a0", gpuPerdida: false,
                    escala: 2, idioma: "es", partidas: "/repo/data/kal1/saves" };
        for (const k in (extra || {}))
            c[k] = extra[k];
        return c;
    }

    function test_peticionCompleta() {
        const s = registro();
        Juego.arrancar(s, { ancho: 1920, alto: 1080 }, "en_US");
        s.jitInline = false;
        s.pacoteTexturas = "/packs/hd";
        s.gpu = "pci-gone";
        const e = { language: "en", label: "English", runner: "/b/ps2EntryRunner", elf: "/d/SCUS_904.21" };
        const r = Juego.peticion(s, e, contexto({ gpuPerdida: true }));
        for (const clave of clavesLeidas)
            verify(clave in r && r[clave] !== undefined, "request lacks " + clave);
        compare(Object.keys(r).length, clavesLeidas.length);
        compare(r.gpu, "auto");
        compare(s.gpu, "pci-gone");
        compare(r.escala, 2);
        compare(r.elf, "/d/SCUS_904.21");
        compare(r.ejecutable, "/b/ps2EntryRunner");
        compare(r.iso, "");
        compare(r.capturaVu1, "/repo/data/kal1/vu1_capture");
        compare(r.datosJit, "/repo/data/kal1");
        compare(r.framePc, "0x1000a0");
        compare(r.jitInline, true);
        compare(r.pacoteTexturas, "");
        compare(r.idioma, "es");
        compare(r.partidas, "/repo/data/kal1/saves");
        // An empty key map still sends the whole default layout; an empty controller map nothing.
        compare(s.teclas, "");
        verify(r.teclas.length > 0);
        compare(r.teclas, Teclas.cadena(Teclas.predeterminado()));
        verify(r.teclas.indexOf("=") > 0);
        compare(r.mando, "");
    }

    function test_peticionRegionalYMapas() {
        const s = registro();
        Juego.arrancar(s, { ancho: 1920, alto: 1080 }, "en_US");
        s.usarPacoteTexturas = true;
        s.pacoteTexturas = "/packs/hd";
        s.mando = "{}";
        s.controlesDov5 = false;
        s.teclas = "no es json";
        const e = { language: "jp", runner: "/reg/r", elf: "/reg/e", regional: true, saves: "/reg/saves",
                    dataDir: "/reg/data", framePc: "0x2000" };
        const r = Juego.peticion(s, e, contexto({ partidas: "/reg/saves" }));
        compare(r.capturaVu1, "");
        compare(r.datosJit, "/reg/data");
        compare(r.framePc, "0x2000");
        compare(r.pacoteTexturas, "/packs/hd");
        compare(r.partidas, "/reg/saves");
        compare(r.gpu, "auto");
        compare(r.teclas, Teclas.cadena(Teclas.predeterminado()));
        compare(r.mando, Teclas.cadenaMando(Teclas.predeterminadoMando(false)));
        verify(r.mando !== Teclas.cadenaMando(Teclas.predeterminadoMando(true)));
    }
}
