import QtQuick
import QtTest
import Velkarn

// The loading screen's rules: which runs show it, the plan, the step texts, the "no training
// run" plan, the progress value, the pace, the time left and the recording clock; what the
// screen tells the desktop of a run.
TestCase {
    id: prueba
    name: "Carga"
    when: windowShown

    Component {
        id: fabricaCarga
        LoadingScreen { width: 1040; height: 660 }
    }

    // The desktop's side as the screen calls it (the program's AvisosEscritorio): the calls in
    // order.
    QtObject {
        id: escritorio
        property var llamadas: []
        function progreso(f) { llamadas.push("progreso " + f); }
        function terminado(titulo, texto) { llamadas.push("terminado " + titulo); }
        function sinProgreso() { llamadas.push("sinProgreso"); }
    }

    // Every end of a run takes the taskbar progress away (a notice says ready or failed; a
    // cancellation says nothing), and nothing comes after it.
    function test_finQuitaElProgreso_data() {
        return [
            { tag: "ready", fin: "done", ultima: "terminado " + Tema.t("cargaListo") },
            { tag: "failed", fin: "failed", ultima: "terminado " + Tema.tf("instFailed", installer.exitCode) },
            { tag: "cancelled", fin: "cancelled", ultima: "sinProgreso" }
        ];
    }

    function test_finQuitaElProgreso(d) {
        const c = createTemporaryObject(fabricaCarga, prueba, { avisos: escritorio });
        escritorio.llamadas = [];
        c.estado = "running";
        c.progressValue = 0.4;
        c.estado = d.fin;
        c.progressValue = 0.5;
        compare(escritorio.llamadas, ["progreso 0", "progreso 0.4", d.ultima]);
    }

    function ids(pl) {
        return pl.map(p => p.id).join(",");
    }

    function test_esLarga_data() {
        return [
            { tag: "tools", stages: "tools", larga: false },
            { tag: "tools,fetch", stages: "tools,fetch", larga: false },
            { tag: "xdelta", stages: "xdelta", larga: false },
            { tag: "sync,build", stages: "sync,build", larga: true },
            { tag: "native", stages: "native", larga: true },
            { tag: "install", stages: "tools,fetch,discs,configure,recomp,sync,build", larga: true },
            { tag: "whole items only", stages: "tools,builder,pgo2", larga: false }
        ];
    }

    function test_esLarga(fila) {
        compare(Carga.esLarga(fila.stages), fila.larga);
    }

    // The worked example: native beside optimize adds nothing; weight 29.5.
    function test_plan() {
        const pl = Carga.plan("tools,fetch,discs,configure,recomp,sync,build,optimize,native");
        compare(ids(pl), "tools,fetch,discs,configure,recomp,sync,build,record,native,rebuild");
        compare(Carga.peso(pl), 29.5);
        verify(pl[7].fixed);
        compare(pl[0].real, -1);
        compare(ids(Carga.plan("native,bogus")), "native,rebuild");
        compare(ids(Carga.plan("tune")), "pgoBuild,pgoPlay,native,pgoRebuild");
    }

    function test_idPaso_data() {
        return [
            { tag: "verify", texto: "verify runtime and code generation", id: "verify" },
            { tag: "fetch", texto: "runtime sources (PS2Recomp)", id: "fetch" },
            { tag: "configure", texto: "configure the build (Release, clang)", id: "configure" },
            { tag: "instrumented", texto: "profile-guided optimisation: instrumented build", id: "pgoBuild" },
            { tag: "plays itself", texto: "profile-guided optimisation: the game plays itself", id: "pgoPlay" },
            { tag: "profile rebuild", texto: "rebuild with the profile", id: "pgoRebuild" },
            { tag: "plain rebuild", texto: "rebuild the game", id: "rebuild" },
            { tag: "only at the start", texto: "the discs", id: "" }
        ];
    }

    function test_idPaso(fila) {
        compare(Carga.idPaso(fila.texto), fila.id);
    }

    // Steps advance by id; the finished step gets its duration, jumped steps 0, and a step not
    // ahead in the plan changes nothing.
    function test_cambioPaso() {
        let pl = Carga.plan("tools,fetch,configure,recomp,sync,build");
        let c = Carga.cambioPaso(pl, -1, "build tools", 1000, 1000);
        compare(c.actual, 0);
        c = Carga.cambioPaso(c.plan, c.actual, "configure the build", 31000, 1000);
        compare(c.actual, 2);
        compare(c.plan[0].real, 30);
        compare(c.plan[1].real, 0);
        const quieto = Carga.cambioPaso(c.plan, c.actual, "build tools", 40000, 31000);
        verify(!quieto.cambiado);
        compare(quieto.actual, 2);
        compare(pl[0].real, -1, "the former plan is left alone");
    }

    // "no training run" before the instrumented build: the tune steps become the profile
    // sequence and the bar moves by the steps done, not to 99 %.
    function test_sinEntrenamiento() {
        let pl = Carga.plan("tools,fetch,configure,recomp,sync,tune");
        let c = Carga.cambioPaso(pl, -1, "build tools", 0, 0);
        c = Carga.cambioPaso(c.plan, c.actual, "generated code into the build", 1000, 0);
        compare(c.actual, 4);
        c = Carga.cambioPaso(c.plan, c.actual, "rebuild with the profile (release profile, no training run)", 2000, 1000);
        compare(ids(c.plan), "tools,fetch,configure,recomp,sync,pgoRebuild,record,native,rebuild");
        compare(c.actual, 5);
        const valor = Carga.progreso(0, c.plan, c.actual, 0, 0);
        compare(valor, 9 / 24.5);
        verify(valor < 0.5);
        c = Carga.cambioPaso(c.plan, c.actual, "record the game playing itself", 3000, 2000);
        compare(c.actual, 6);
    }

    // A growing total never moves the bar back; it stays at 99 % until success.
    function test_progreso() {
        const pl = Carga.plan("sync,build");
        let v = Carga.progreso(0, pl, 1, 50, 100);
        compare(v, (0.5 + 6) / 12.5);
        const antes = v;
        v = Carga.progreso(v, pl, 1, 50, 400);
        compare(v, antes);
        v = Carga.progreso(v, pl, 1, 400, 400);
        compare(v, 0.99);
        compare(Carga.progreso(0, pl, -1, 0, 0), 0);
        verify(!Carga.cuentaValida(5, 0));
        verify(!Carga.cuentaValida(-1, 10));
        verify(!Carga.cuentaValida(11, 10));
        verify(Carga.cuentaValida(10, 10));
    }

    function test_ritmo() {
        const pl = Carga.plan("tools,fetch,recomp,build");
        compare(Carga.ritmo(pl, 2), 1, "nothing measured yet");
        pl[0].real = 120;   // w 1: twice as slow
        pl[1].real = 0;     // skipped
        compare(Carga.ritmo(pl, 2), 2);
        pl[0].real = 6000;
        compare(Carga.ritmo(pl, 2), 4);
        pl[0].real = 1;
        compare(Carga.ritmo(pl, 2), 0.3);
        pl[0].real = 30;
        const fijo = Carga.plan("optimize");
        fijo[0].real = 1000;
        compare(Carga.ritmo(fijo, 1), 1, "fixed steps do not set the pace");
    }

    function test_restante() {
        const pl = Carga.plan("sync,build,optimize");
        compare(Carga.restante(pl, -1, 0, 0, 0), -1);
        // build at the start: 12 min, then record 4 (fixed), native 0.5, rebuild 2.
        compare(Carga.restante(pl, 1, 0, 0, 0), (12 + 4 + 0.5 + 2) * 60);
        // Half way in 300 s: mean of the plan (420) and the extrapolation (300).
        compare(Carga.restante(pl, 1, 50, 100, 300), (420 + 300) / 2 + 6.5 * 60);
        // Past the estimate: at least 5 % of it.
        compare(Carga.restante(pl, 1, 0, 0, 2000), 36 + 6.5 * 60);
        // Recording with a count of seconds, and without one.
        compare(Carga.restante(pl, 2, 100, 240, 0), 140 + 2.5 * 60);
        compare(Carga.restante(pl, 2, 0, 0, 90), 150 + 2.5 * 60);
    }

    function test_textoRestante_data() {
        return [
            { tag: "3599 s", s: 3599, texto: "About 1 h 0 min left" },
            { tag: "59 s", s: 59, texto: "Less than a minute left" },
            { tag: "90 s", s: 90, texto: "About 2 min left" },
            { tag: "3569 s", s: 3569, texto: "About 59 min left" },
            { tag: "2 h 5 min", s: 7500, texto: "About 2 h 5 min left" }
        ];
    }

    function test_textoRestante(fila) {
        Tema.idioma = "en";
        const r = Carga.textoRestante(fila.s);
        compare(Tema.tf(r.clave, r.a, r.b), fila.texto);
        compare(Carga.textoRestante(-1), null);
    }

    function test_reloj() {
        Tema.idioma = "en";
        const sin = Carga.relojGrabacion(0, 0);
        compare(Tema.tf("cargaPasoGrabarReloj", sin[0], sin[1]), "Recording the game's code (0:00 of 4:00)");
        compare(Carga.relojGrabacion(65, 240), ["1:05", "4:00"]);
        compare(Carga.reloj(3725), "62:05");
        compare(Carga.nombrePaso("rebuild"), "cargaPasoFinal");
        compare(Carga.nombrePaso("pgoPlay"), "cargaPasoGrabar");
    }
}
