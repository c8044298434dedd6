import QtQuick
import QtTest
import Velkarn

// The Install page's rules: the stage lists of an install and of a rebuild, the install
// button's condition, the step names, the capped log, merging identified discs and the patch's
// image name.
TestCase {
    name: "Instalar"

    readonly property var disco: ({ path: "/d/Kaldrith (USA).iso", compatible: true })

    function test_etapas_data() {
        return [
            { tag: "4 threads, first play", o: { compatibles: ["/a.iso"], scanDisc: false, perfilGuiado: true, prepareFirstPlay: true, hilos: 4 },
              etapas: "tools,fetch,discs,configure,recomp,sync,build,optimize" },
            { tag: "8 threads, first play", o: { compatibles: ["/a.iso"], scanDisc: false, perfilGuiado: true, prepareFirstPlay: true, hilos: 8 },
              etapas: "tools,fetch,discs,configure,recomp,sync,tune" },
            { tag: "8 threads, no first play", o: { compatibles: ["/a.iso"], scanDisc: false, perfilGuiado: true, prepareFirstPlay: false, hilos: 8 },
              etapas: "tools,fetch,discs,configure,recomp,sync,build" },
            { tag: "no profile-guided build: ends with build", o: { compatibles: ["/a.iso"], scanDisc: false, perfilGuiado: false, prepareFirstPlay: true, hilos: 16 },
              etapas: "tools,fetch,discs,configure,recomp,sync,build" },
            { tag: "disc scan after discs", o: { compatibles: ["/a.iso"], scanDisc: true, perfilGuiado: true, prepareFirstPlay: true, hilos: 8 },
              etapas: "tools,fetch,discs,vu1disc,configure,recomp,sync,tune" },
            { tag: "no compatible image", o: { compatibles: [], scanDisc: false, perfilGuiado: false, prepareFirstPlay: true, hilos: 8 },
              etapas: "tools,fetch,configure,recomp,sync,build" }
        ];
    }

    function test_etapas(fila) {
        compare(Instalacion.etapasInstalar(fila.o), fila.etapas);
    }

    function test_reconstruir() {
        compare(Instalacion.etapasReconstruir(false, 16), "tools,fetch,configure,recomp,sync,build");
        compare(Instalacion.etapasReconstruir(true, 4), "tools,fetch,configure,recomp,sync,build");
        compare(Instalacion.etapasReconstruir(true, 8), "tools,fetch,configure,recomp,sync,tune");
    }

    function test_puedeInstalar_data() {
        const incompatible = { path: "/d/demo.iso", compatible: false, reason_code: "demo_excluded" };
        const original = { label: "English", quality: "original", regional: false };
        const regional = { label: "Japan", quality: "full", regional: true };
        return [
            { tag: "compatible image", cpu: true, run: false, ident: false, discos: [disco], idiomas: [], puede: true },
            { tag: "installed language only", cpu: true, run: false, ident: false, discos: [incompatible], idiomas: [original], puede: true },
            { tag: "only regional entries", cpu: true, run: false, ident: false, discos: [incompatible], idiomas: [regional], puede: false },
            { tag: "nothing", cpu: true, run: false, ident: false, discos: [], idiomas: [], puede: false },
            { tag: "processor unsupported", cpu: false, run: false, ident: false, discos: [disco], idiomas: [original], puede: false },
            { tag: "run going", cpu: true, run: true, ident: false, discos: [disco], idiomas: [], puede: false },
            { tag: "identifying", cpu: true, run: false, ident: true, discos: [disco], idiomas: [], puede: false }
        ];
    }

    function test_puedeInstalar(fila) {
        compare(Instalacion.puedeInstalar(fila.cpu, fila.run, fila.ident, fila.discos, fila.idiomas), fila.puede);
    }

    // An installed non-regional language without a compatible image installs without "discs"
    // and with no images.
    function test_sinImagen() {
        const discos = [{ path: "/x.iso", compatible: false, reason_code: "region_not_ported" }];
        const isos = Instalacion.compatibles(discos);
        compare(isos, []);
        compare(Instalacion.etapasInstalar({ compatibles: isos, scanDisc: false, perfilGuiado: false, prepareFirstPlay: true, hilos: 8 }),
                "tools,fetch,configure,recomp,sync,build");
    }

    function test_nombrePaso_data() {
        return [
            { tag: "rebuild with the profile", texto: "rebuild with the profile", nombre: "Compiling the game" },
            { tag: "build tools", texto: "build tools", nombre: "Getting the build tools" },
            { tag: "verify before runtime", texto: "verify runtime and code generation", nombre: "Verifying runtime and code generation" },
            { tag: "runtime sources", texto: "runtime sources (PS2Recomp)", nombre: "Downloading the runtime" },
            { tag: "record", texto: "record the game playing itself", nombre: "Recording the game's code (in the background)" },
            { tag: "instrumented build", texto: "profile-guided optimisation: instrumented build", nombre: "Profile-guided optimization" },
            { tag: "unknown", texto: "checking the weather", nombre: "checking the weather" }
        ];
    }

    function test_nombrePaso(fila) {
        Tema.idioma = "en";
        compare(Instalacion.nombrePaso(fila.texto, k => Tema.t(k)), fila.nombre);
    }

    function test_mezclarDiscos() {
        const a = { path: "/a.iso", compatible: false };
        const b = { path: "/b.iso", compatible: true };
        const a2 = { path: "/a.iso", compatible: true, label: "A" };
        const r = Instalacion.mezclarDiscos([a, b], [a2, { path: "/c.iso", compatible: true }]);
        compare(r.length, 3);
        compare(r[0].label, "A");
        compare(Instalacion.compatibles(r), ["/a.iso", "/b.iso", "/c.iso"]);
    }

    function test_nombreParche_data() {
        return [
            { tag: "windows path", ruta: "C:\\mods\\Kal (Fan).v2.xdelta", nombre: "Kal (Fan).v2" },
            { tag: "posix path", ruta: "/home/p/patch.vcdiff", nombre: "patch" },
            { tag: "no extension", ruta: "/home/p/patch", nombre: "patch" }
        ];
    }

    function test_nombreParche(fila) {
        compare(Instalacion.nombreParche(fila.ruta), fila.nombre);
    }

    function test_textoFin() {
        compare(Instalacion.textoFin("succeeded", 0), { clave: "instDone", a: "", fallo: false });
        compare(Instalacion.textoFin("scriptGone", -2), { clave: "instScriptGone", a: "", fallo: true });
        // A cancel the player asked for is neither a failure nor shown with the killed script's code.
        compare(Instalacion.textoFin("cancelled", 9), { clave: "instCancelled", a: "", fallo: false });
        const f = Instalacion.textoFin("failed", 3);
        verify(f.fallo);
        Tema.idioma = "en";
        compare(Tema.tf(f.clave, f.a), "Failed (code 3): see the log");
    }

    Component {
        id: componentePagina
        InstallPage { width: 900; height: 700 }
    }

    SignalSpy {
        id: espiaFin
        target: installer
        signalName: "finished"
    }

    // On the test checkout the pipeline script does not exist: the install of a compatible
    // image fails with -2, the page shows its text, adds the help line and unfolds the log.
    function test_paginaScriptAusente() {
        Tema.idioma = "en";
        const pagina = createTemporaryObject(componentePagina, this);
        verify(pagina);
        verify(!pagina.canInstall, "no image and no installation yet");
        pagina.discs = [disco, { path: "/d/demo.iso", compatible: false, reason_code: "demo_excluded" }];
        compare(pagina.compatibles, ["/d/Kaldrith (USA).iso"]);
        compare(pagina.canInstall, installer.cpuSupported());
        if (!pagina.canInstall)
            skip("the processor cannot run the build");
        espiaFin.clear();
        pagina.install();
        espiaFin.wait(5000);
        compare(espiaFin.signalArguments[0][1], -2);
        compare(pagina.step, "Failed: a file of the installation was removed");
        compare(pagina.log[pagina.log.length - 1], Tema.t("instScriptGoneHelp"));
        verify(pagina.showLog);
        verify(!pagina.lastOk);
    }
}
