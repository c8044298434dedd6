import QtQuick
import QtTest
import Velkarn

// The Other page on a real settings record and the real launcher object: rows that follow the
// cover and the running game, the settings the rows write, the shortcut notice and restore.
TestCase {
    id: prueba

    name: "Otros"
    when: windowShown
    width: 900
    height: 1800

    property int serie: 0

    Component {
        id: fabricaAjustes
        Ajustes {}
    }

    Component {
        id: fabricaPagina
        PaginaOtros { width: 900; height: 1800 }
    }

    SignalSpy { id: espiaAviso; signalName: "aviso" }
    SignalSpy { id: espiaRestablecer; signalName: "restablecer" }
    SignalSpy { id: espiaQuitar; signalName: "quitarPortada" }

    function pagina(portada) {
        const ajustes = fabricaAjustes.createObject(prueba, {
            fileName: "otros-" + (++serie) + "-" + Date.now() + ".conf" });
        ajustes.portada = portada || "";
        const p = createTemporaryObject(fabricaPagina, prueba.parent, {
            ajustes: ajustes,
            idiomasJuego: [{ label: "English", language: "en" }, { label: "Español", language: "es" }]
        });
        verify(p !== null);
        cuadros.esperar(p);
        for (const e of [espiaAviso, espiaRestablecer, espiaQuitar]) {
            e.target = p;
            e.clear();
        }
        return p;
    }

    function test_filasDePortada_data() {
        return [
            { tag: "sin portada", portada: "", visible: false },
            { tag: "con portada", portada: "/tmp/portada.png", visible: true }
        ];
    }

    function test_filasDePortada(d) {
        const p = pagina(d.portada);
        compare(findChild(p, "portadaFoco").visible, d.visible);
        compare(findChild(p, "portadaOscurecer").visible, d.visible);
        compare(findChild(p, "portadaQuitar").visible, d.visible);
        verify(findChild(p, "examinar").visible);
        if (d.visible) {
            // Browse comes first, Remove after it.
            verify(findChild(p, "examinar").x < findChild(p, "portadaQuitar").x);
            mouseClick(findChild(p, "portadaQuitar"));
            compare(espiaQuitar.count, 1);
        }
        // The rows follow the setting live.
        p.ajustes.portada = d.visible ? "" : "/tmp/otra.png";
        compare(findChild(p, "portadaFoco").visible, !d.visible);
    }

    function test_marcadorSinJuego() {
        const p = pagina("");
        verify(!lanzador.jugando);
        const fila = findChild(p, "diagnosticsMarker");
        verify(!fila.enabled);
        const nota = findChild(p, "diagnosticsNote");
        compare(nota.maximumLength, 1000);
        mouseClick(findChild(p, "diagnosticsMark"));
        compare(espiaAviso.count, 0);
    }

    // Export report ZIP opens the preview of the latest session; its switch leaves the runtime
    // log out. Before any play the row says so in the player's language and offers no button,
    // and asking anyway is told as a state (no detail to show), not as a failure.
    SignalSpy { id: espiaInforme; target: lanzador; signalName: "informeAbierto" }
    SignalSpy { id: espiaError; target: lanzador; signalName: "error" }

    function test_exportarAbreElPrevio() {
        const registros = lanzador.carpetaDatos + "/registros";
        espiaInforme.clear();
        espiaError.clear();
        archivosPrueba.sesion(registros, "[10 ms] opening <user>/disc.iso\n");
        const p = pagina("");
        verify(findChild(p, "diagnosticsExport").visible);
        compare(findChild(p, "diagnosticsReport").descripcion, Tema.t("diagnosticsReportDesc"));
        mouseClick(findChild(p, "diagnosticsExport"));
        compare(espiaInforme.count, 1);
        const informe = lanzador.informe;
        tryVerify(() => informe.listo, 20000);
        const nombres = () => informe.archivos.filter(a => a.incluido).map(a => a.nombre);
        compare(nombres(), ["session.json", "runtime.log", "summary.json", "RESUMO.txt", "README.txt"]);
        compare(informe.recuentos.user, 1);
        informe.sinRegistros = true;
        compare(nombres(), ["session.json", "summary.json", "RESUMO.txt", "README.txt"]);
        compare(informe.recuentos.user, 0);
        informe.cerrar();

        verify(archivosPrueba.quitarSesiones(registros));
        Tema.idioma = "ru";
        const sin = pagina("");
        verify(!findChild(sin, "diagnosticsExport").visible);
        compare(findChild(sin, "diagnosticsReport").descripcion, Textos.texto("diagnosticsSinSesion", "ru"));
        verify(Textos.texto("diagnosticsSinSesion", "ru") !== Textos.texto("diagnosticsSinSesion", "en"));
        Tema.idioma = "en";
        lanzador.prepararInforme();
        compare(espiaError.count, 1);
        compare(espiaError.signalArguments[0][0], "diagnosticsSinSesion");
        compare(espiaError.signalArguments[0][1], "");
        compare(espiaInforme.count, 1);
    }

    function test_filasEscriben() {
        const p = pagina("");
        const mute = findChild(findChild(p, "menuAudioMute"), "interruptor");
        mouseClick(mute);
        compare(p.ajustes.audioMute, true);

        const idioma = findChild(findChild(p, "idioma"), "selector");
        idioma.elegido("de");
        compare(p.ajustes.idioma, "de");

        const juego = findChild(findChild(p, "textoJuego"), "selector");
        compare(juego.count, 2);
        juego.elegido("es");
        compare(p.ajustes.textoJuego, "es");

        const volumen = findChild(findChild(p, "menuAudioVolume"), "deslizador");
        mouseClick(volumen, volumen.leftPadding + volumen.availableWidth * 0.31, volumen.height / 2);
        compare(p.ajustes.audioVolume % 5, 0);
        verify(p.ajustes.audioVolume >= 25 && p.ajustes.audioVolume <= 35, p.ajustes.audioVolume);
        // The volume is shown beside the slider.
        compare(findChild(volumen, "porcentaje").text, p.ajustes.audioVolume + "%");
    }

    function test_accesoYRestablecer() {
        const p = pagina("");
        mouseClick(findChild(p, "accesoMenu"));
        compare(espiaAviso.count, 1);
        compare(espiaAviso.signalArguments[0][0], Tema.t("accesoHecho"));
        // Restore asks first with Cancel focused: Cancel, Escape and Enter on Cancel leave the
        // settings alone; the dialog's own button restores and says so.
        const dialogo = findChild(p, "confirmarRestablecer");
        for (const salida of ["cancelar", "escape", "enter"]) {
            mouseClick(findChild(p, "botonRestablecer"));
            tryVerify(() => dialogo.opened);
            tryVerify(() => findChild(dialogo.contentItem, "cancelar").activeFocus);
            if (salida === "cancelar")
                mouseClick(findChild(dialogo.contentItem, "cancelar"));
            else
                keyClick(salida === "escape" ? Qt.Key_Escape : Qt.Key_Return);
            tryVerify(() => !dialogo.visible);
            compare(espiaRestablecer.count, 0, salida);
        }
        mouseClick(findChild(p, "botonRestablecer"));
        tryVerify(() => dialogo.opened);
        mouseClick(findChild(dialogo.contentItem, "aceptar"));
        compare(espiaRestablecer.count, 1);
        compare(espiaAviso.count, 2);
        compare(espiaAviso.signalArguments[1][0], Tema.t("restablecerHecho"));
        compare(findChild(p, "version").text, "v" + lanzador.version);
    }
}
