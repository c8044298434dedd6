import QtQuick
import QtTest
import Velkarn

// The Mods page on the real mod model, run against the stand-in mod tool in the test checkout:
// the batch changes over the shown rows, the profile buttons and the New dialog, the cards and
// the count, a failed switch, and the page while the tool runs. The model runs the tool in the
// background: each action is followed by a wait until it is no longer busy.
TestCase {
    id: prueba

    name: "PaginaMods"
    width: 1000
    height: 900
    // A test case is invisible by default; the page's controls take clicks only when shown.
    visible: true
    when: windowShown

    Component {
        id: componente
        PaginaMods {
            width: 1000
            height: 900
            modelo: modeloMods
            settings: QtObject {
                property string pacoteTexturas: ""
                property bool usarPacoteTexturas: false
            }
        }
    }

    SignalSpy {
        id: fallos
        signalName: "fallo"
    }

    SignalSpy {
        id: avisos
        signalName: "aviso"
    }

    function escribirMod(id, manifiesto) {
        const m = Object.assign({ id: id, version: "1.0" }, manifiesto);
        archivosPrueba.escribir("data/mods/mods/" + id + "/mod.json", JSON.stringify(m));
    }

    // The tool's enabled set of a profile, sorted; null when the profile file does not exist.
    function habilitados(perfil) {
        const texto = archivosPrueba.leer("data/mods/profiles/" + perfil + ".json");
        return texto.length > 0 ? JSON.parse(texto).enabled.slice().sort() : null;
    }

    // The argument lists of the tool's runs since the last clear.
    function llamadas() {
        return archivosPrueba.leer("tools/mods/calls.jsonl").split("\n")
            .filter(l => l.trim().length > 0).map(l => JSON.parse(l));
    }

    // Until the model's operation (and whatever the page chains to its end) is over.
    function esperarModelo() {
        tryCompare(modeloMods, "busy", false, 60000);
    }

    function ordenes(nombres) {
        return llamadas().filter(c => nombres.indexOf(c[0]) >= 0);
    }

    // Items by object name through the visual tree (delegates and popup contents hang there).
    function buscar(item, nombre) {
        if (!item)
            return null;
        if (item.objectName === nombre)
            return item;
        const hijos = item.children || [];
        for (let i = 0; i < hijos.length; ++i) {
            const r = buscar(hijos[i], nombre);
            if (r)
                return r;
        }
        return null;
    }

    function tarjeta(pagina, id) {
        const repetidor = buscar(pagina, "tarjetas");
        for (let i = 0; i < repetidor.count; ++i) {
            const t = repetidor.itemAt(i);
            if (t.mod.mod === id)
                return t;
        }
        return null;
    }

    function pulsar(item) {
        verify(item, "item to click");
        verify(item.visible && item.enabled, item.objectName + " visible and enabled");
        mouseClick(item);
    }

    // Types into the search field, key by key.
    function teclear(pagina, texto) {
        mouseClick(buscar(pagina, "busqueda"));
        for (let i = 0; i < texto.length; ++i)
            keyClick(texto[i]);
    }

    // Two valid mods (beta with three issues) and two blocked ones; "launcher" enables alpha
    // and the blocked gamma.
    function init() {
        archivosPrueba.borrar("data/mods");
        archivosPrueba.borrar("tools/mods/standin-control.json");
        escribirMod("alpha", { name: "Alpha HUD", description: "Sharper HUD", author: "Ana",
                               capabilities: ["texture", "font"] });
        escribirMod("beta", { name: "Beta Fonts", issues: [
            { severity: "error", message: "first issue" },
            { severity: "error", message: "second issue" },
            { severity: "warning", message: "third issue" }] });
        escribirMod("delta", { name: "Delta Blocked", valid: false });
        escribirMod("gamma", { name: "Gamma Blocked", valid: false });
        archivosPrueba.escribir("data/mods/profiles/launcher.json",
                                JSON.stringify({ enabled: ["alpha", "gamma"] }));
        esperarModelo();
        if (modeloMods.profile !== "launcher") {
            verify(modeloMods.cambiarPerfil("launcher"));
            esperarModelo();
        }
        fallos.clear();
        avisos.clear();
    }

    function cleanupTestCase() {
        archivosPrueba.borrar("data/mods");
        archivosPrueba.borrar("tools/mods/standin-control.json");
        archivosPrueba.borrar("tools/mods/calls.jsonl");
    }

    // The page reads the mods afresh when it is made.
    function crearPagina() {
        const pagina = createTemporaryObject(componente, prueba);
        verify(pagina);
        esperarModelo();
        compare(modeloMods.mods.length, 4, modeloMods.lastError.clave);
        fallos.target = pagina;
        avisos.target = pagina;
        cuadros.esperar(pagina);
        archivosPrueba.borrar("tools/mods/calls.jsonl");
        return pagina;
    }

    // Enable all / Disable all act on the shown rows only, enabling skips blocked mods (and with
    // nothing left runs no tool), disabling turns off an enabled blocked mod, and a refusal is
    // reported with the switches back on the real state.
    function test_lotes_data() {
        return [
            { tag: "enable, only blocked shown", busqueda: "blocked", boton: "activarTodos",
              mostrados: ["delta", "gamma"], llamadas: [], habilitados: ["alpha", "gamma"] },
            { tag: "enable, mixed", busqueda: "  A  ", boton: "activarTodos",
              mostrados: ["alpha", "beta", "delta", "gamma"],
              llamadas: [["enable", "-p", "launcher", "alpha", "beta"]],
              habilitados: ["alpha", "beta", "gamma"] },
            { tag: "disable, blocked shown", busqueda: "BLOCKED", boton: "desactivarTodos",
              mostrados: ["delta", "gamma"], llamadas: [["disable", "-p", "launcher", "delta", "gamma"]],
              habilitados: ["alpha"] },
            { tag: "disable, tool refuses", busqueda: "", boton: "desactivarTodos",
              control: { disable: { exit: 3, stderr: "tool refused" } },
              mostrados: ["alpha", "beta", "delta", "gamma"],
              llamadas: [["disable", "-p", "launcher", "alpha", "beta", "delta", "gamma"]],
              habilitados: ["alpha", "gamma"], fallo: "tool refused" }
        ];
    }

    function test_lotes(fila) {
        const pagina = crearPagina();
        if (fila.control)
            archivosPrueba.escribir("tools/mods/standin-control.json", JSON.stringify(fila.control));
        teclear(pagina, fila.busqueda);
        compare(pagina.busqueda, fila.busqueda);
        compare(pagina.filtrados.map(m => m.mod), fila.mostrados);
        pulsar(buscar(pagina, fila.boton));
        esperarModelo();

        compare(ordenes(["enable", "disable"]), fila.llamadas);
        compare(habilitados("launcher"), fila.habilitados);
        compare(modeloMods.enabledCount, fila.habilitados.length);
        for (const id of fila.mostrados)
            compare(buscar(tarjeta(pagina, id), "interruptor").checked, fila.habilitados.indexOf(id) >= 0, id);
        if (fila.fallo) {
            compare(fallos.count, 1);
            compare(fallos.signalArguments[0][0], Tema.t("modsNoChange"));
            verify(fallos.signalArguments[0][1].indexOf(fila.fallo) >= 0, fallos.signalArguments[0][1]);
            // The list was read again after the refusal.
            verify(ordenes(["list"]).length > 0);
        } else {
            compare(fallos.count, 0);
        }
    }

    // "launcher" cannot be deleted. New: a blank name creates nothing; a name the tool refuses
    // is reported; a good name is created (copying the current selection or empty) and switched
    // to; Delete then removes it and the page shows "launcher"'s selection again.
    function test_nuevoPerfil_data() {
        return [
            { tag: "blank", nombre: "   ", copiar: true },
            { tag: "refused", nombre: "Mal nombre", copiar: true, fallo: "invalid profile name" },
            { tag: "copy", nombre: " copia ", copiar: true, creado: ["alpha", "gamma"] },
            { tag: "empty", nombre: "vacio", copiar: false, creado: [] }
        ];
    }

    function test_nuevoPerfil(fila) {
        const pagina = crearPagina();
        const borrar = buscar(pagina, "perfilBorrar");
        compare(pagina.perfilActual, "launcher");
        compare(borrar.enabled, false);
        mouseClick(borrar);
        compare(llamadas().length, 0);

        pulsar(buscar(pagina, "perfilNuevo"));
        const raiz = prueba.Window.contentItem;
        const campo = buscar(raiz, "nombrePerfil");
        verify(campo);
        tryCompare(campo, "visible", true);
        compare(campo.text, "");
        campo.text = fila.nombre;
        const copiar = buscar(raiz, "copiarPerfil");
        compare(copiar.checked, true);
        copiar.checked = fila.copiar;
        pulsar(buscar(raiz, "aceptarPerfil"));
        tryCompare(campo, "visible", false);
        esperarModelo();

        const nombre = fila.nombre.trim();
        if (!fila.creado) {
            compare(modeloMods.profile, "launcher");
            compare(habilitados(nombre), null);
            if (!fila.fallo) {
                compare(llamadas().length, 0);
                compare(fallos.count, 0);
                return;
            }
            compare(fallos.count, 1);
            compare(fallos.signalArguments[0][0], Tema.t("modsProfileCreateFailed"));
            verify(fallos.signalArguments[0][1].indexOf(fila.fallo) >= 0, fallos.signalArguments[0][1]);
            return;
        }
        compare(fallos.count, 0);
        compare(ordenes(["profiles"])[0], ["profiles", "--create", nombre]
                .concat(fila.copiar ? ["--from", "launcher"] : []).concat(["--json"]));
        compare(modeloMods.profile, nombre);
        compare(habilitados(nombre), fila.creado);
        compare(buscar(pagina, "perfiles").displayText, nombre);
        compare(buscar(pagina, "cuenta").text, Tema.tf("modsCount", fila.creado.length, 4));

        pulsar(borrar);
        esperarModelo();
        compare(fallos.count, 0);
        compare(habilitados(nombre), null);
        compare(modeloMods.profile, "launcher");
        compare(borrar.enabled, false);
        compare(buscar(pagina, "perfiles").displayText, "launcher");
        compare(buscar(pagina, "cuenta").text, Tema.tf("modsCount", 2, 4));
        compare(buscar(tarjeta(pagina, "alpha"), "interruptor").checked, true);
    }

    // The cards: badges, overrides, the first issue with "(+2)" for three; the count covers all
    // mods whatever the search shows.
    function test_tarjetas() {
        const pagina = crearPagina();
        const beta = buscar(tarjeta(pagina, "beta"), "problemas");
        verify(beta.visible);
        compare(beta.text, "first issue  (+2)");
        compare(buscar(tarjeta(pagina, "alpha"), "problemas").visible, false);
        compare(buscar(tarjeta(pagina, "alpha"), "capacidades").text,
                Tema.t("modsCapabilities") + " texture, font");
        compare(buscar(tarjeta(pagina, "beta"), "capacidades").visible, false);
        compare(buscar(tarjeta(pagina, "alpha"), "autor").text, "Ana"); // no homepage: no separator
        compare(buscar(tarjeta(pagina, "beta"), "autor").visible, false);
        compare(buscar(tarjeta(pagina, "gamma"), "insignia").texto, Tema.t("modsInvalid"));
        compare(buscar(tarjeta(pagina, "alpha"), "insignia").texto, Tema.t("modsValid"));
        compare(buscar(tarjeta(pagina, "gamma"), "interruptor").enabled, false);
        compare(buscar(tarjeta(pagina, "gamma"), "interruptor").checked, true);

        const cuenta = buscar(pagina, "cuenta");
        compare(cuenta.text, Tema.tf("modsCount", 2, 4));
        teclear(pagina, "hud");
        compare(pagina.filtrados.map(m => m.mod), ["alpha"]);
        compare(buscar(pagina, "tarjetas").count, 1);
        compare(cuenta.text, Tema.tf("modsCount", 2, 4));
        teclear(pagina, "zzz");
        compare(buscar(pagina, "tarjetas").count, 0);
        verify(buscar(pagina, "vacio").visible);
        compare(buscar(pagina, "activarTodos").enabled, false);
        compare(llamadas().length, 0);
    }

    // Check: the notice counts the planned mods and the checks, or a plan with an error is
    // reported; either way the panel lists the checks, warnings and errors in their colours.
    function test_comprobar_data() {
        return [
            { tag: "warnings only", habilitados: ["alpha", "gamma"], aviso: Tema.tf("modsCheckResult", 1, 1),
              mensajes: ["gamma is not a valid mod and was left out"], avisos: [true] },
            { tag: "an error", habilitados: ["alpha", "beta", "gamma"], fallo: "first issue",
              mensajes: ["first issue", "second issue", "third issue", "gamma is not a valid mod and was left out"],
              avisos: [false, false, true, true] }
        ];
    }

    function test_comprobar(fila) {
        archivosPrueba.escribir("data/mods/profiles/launcher.json", JSON.stringify({ enabled: fila.habilitados }));
        const pagina = crearPagina();
        const panel = buscar(pagina, "comprobaciones");
        pulsar(buscar(pagina, "comprobar"));
        esperarModelo();
        if (fila.fallo) {
            compare(avisos.count, 0);
            compare(fallos.count, 1);
            compare(fallos.signalArguments[0][0], Tema.t("modsCheckFailed"));
            compare(fallos.signalArguments[0][1], fila.fallo);
        } else {
            compare(fallos.count, 0);
            compare(avisos.count, 1);
            compare(avisos.signalArguments[0][0], fila.aviso);
        }
        verify(panel.visible);
        const lineas = Array.from(buscar(panel, "listaDiag").children).filter(t => t.objectName === "diagnostico");
        compare(lineas.map(t => t.text), fila.mensajes.map(m => "\u2022 " + m));
        compare(lineas.map(t => Qt.colorEqual(t.color, Tema.aviso)), fila.avisos);
        compare(lineas.map(t => Qt.colorEqual(t.color, Tema.mal)), fila.avisos.map(a => !a));
    }

    // Restore original on a staged plan: done, the notice and the model's text stay on the
    // message line after the model's refresh; refused, the error dialog and the error there.
    function test_restaurar_data() {
        return [
            { tag: "restored", aviso: Tema.t("modsRestoreDone"),
              mensaje: "Original files restored; the staged mods were removed.", activo: false },
            { tag: "refused", control: { deactivate: { exit: 3, stderr: "tool refused" } },
              fallo: "tool refused", mensaje: "tool refused", activo: true }
        ];
    }

    function test_restaurar(fila) {
        archivosPrueba.escribir("data/mods/state.json", JSON.stringify({
            activePlan: { planId: "p1", selectedElf: "", selectedRunner: "", mods: ["alpha"] },
            staging: "staging/p1", profile: "launcher" }));
        const pagina = crearPagina();
        const restaurar = buscar(pagina, "restaurar");
        verify(modeloMods.active);
        if (fila.control)
            archivosPrueba.escribir("tools/mods/standin-control.json", JSON.stringify(fila.control));
        pulsar(restaurar);
        esperarModelo();
        compare(ordenes(["deactivate"]).length, 1);
        compare(modeloMods.active, fila.activo);
        compare(restaurar.enabled, fila.activo);
        const mensaje = buscar(pagina, "mensaje");
        verify(mensaje.visible);
        compare(mensaje.text, fila.mensaje);
        if (fila.fallo) {
            compare(avisos.count, 0);
            compare(fallos.count, 1);
            compare(fallos.signalArguments[0][0], Tema.t("modsRestoreFailed"));
            compare(fallos.signalArguments[0][1], fila.fallo);
            verify(Qt.colorEqual(mensaje.color, Tema.mal));
        } else {
            compare(fallos.count, 0);
            compare(avisos.count, 1);
            compare(avisos.signalArguments[0][0], fila.aviso);
            verify(Qt.colorEqual(mensaje.color, Tema.textoTenue));
        }
    }

    // A switch the tool refuses: the error dialog is asked for and the switch shows the real
    // state; without the refusal the same click enables the mod.
    function test_interruptorFallido() {
        const pagina = crearPagina();
        archivosPrueba.escribir("tools/mods/standin-control.json",
                                JSON.stringify({ enable: { exit: 3, stderr: "tool refused" } }));
        // The cards are made anew when the list changes: each look-up finds the current one.
        const interruptor = () => buscar(tarjeta(pagina, "beta"), "interruptor");
        compare(interruptor().checked, false);
        pulsar(interruptor());
        esperarModelo();
        compare(fallos.count, 1);
        compare(fallos.signalArguments[0][0], Tema.t("modsNoChange"));
        verify(fallos.signalArguments[0][1].indexOf("tool refused") >= 0, fallos.signalArguments[0][1]);
        compare(interruptor().checked, false);
        compare(habilitados("launcher"), ["alpha", "gamma"]);
        verify(ordenes(["list"]).length > 0);

        archivosPrueba.borrar("tools/mods/standin-control.json");
        pulsar(interruptor());
        esperarModelo();
        compare(fallos.count, 1);
        compare(interruptor().checked, true);
        compare(habilitados("launcher"), ["alpha", "beta", "gamma"]);
    }

    // While the mod tool runs (held in its "list" until the test lets it go) the page says so
    // and takes no new operation: the actions are disabled, a click on them starts nothing, and
    // a drop is turned away with a notice. When the run ends the page is free again.
    // The last run's counts come from a file the game writes: whatever it holds, the line shows
    // numbers as plain text, never markup (which would be drawn and fetch images).
    function test_ultimaEjecucion_data() {
        return [
            { tag: "numbers", hits: 12, lookups: 40, texto: Tema.tf("modsLastRun", 12, 40) },
            { tag: "numeric text", hits: "5", lookups: "9", texto: Tema.tf("modsLastRun", 5, 9) },
            { tag: "markup", hits: "<b>9</b><img src=\"http://127.0.0.1:9/x.png\">", lookups: 3,
              texto: Tema.tf("modsLastRun", 0, 3) }
        ];
    }

    function test_ultimaEjecucion(fila) {
        archivosPrueba.escribir("data/mods/last-vfs-stats.json",
                                JSON.stringify({ hits: fila.hits, lookups: fila.lookups }));
        const pagina = crearPagina();
        const linea = buscar(pagina, "ultimaEjecucion");
        verify(linea);
        tryCompare(linea, "visible", true);
        compare(linea.textFormat, Text.PlainText);
        compare(linea.text, fila.texto);
        verify(linea.text.indexOf("<") < 0, linea.text);
        verify(linea.width > 0 && linea.height > 0);
        const enVentana = linea.mapToItem(pagina, 0, 0);
        verify(enVentana.x >= 0 && enVentana.y >= 0 && enVentana.x + linea.width <= pagina.width,
               "the line lies inside the page");
    }

    function test_ocupado() {
        const pagina = crearPagina();
        archivosPrueba.borrar("tools/mods/go");
        archivosPrueba.escribir("tools/mods/standin-control.json",
                                JSON.stringify({ list: { waitFile: "tools/mods/go" } }));
        const trabajando = buscar(pagina, "trabajando");
        compare(trabajando.visible, false);
        pulsar(buscar(pagina, "refrescar"));
        verify(modeloMods.busy);
        // The tool has started and waits.
        tryVerify(() => llamadas().length > 0, 60000);
        tryCompare(trabajando, "visible", true);
        compare(trabajando.text, Tema.t("modsTrabajando"));
        for (const nombre of ["refrescar", "comprobar", "importar", "activarTodos", "desactivarTodos",
                              "perfilNuevo", "perfiles"])
            compare(buscar(pagina, nombre).enabled, false, nombre);
        compare(buscar(tarjeta(pagina, "beta"), "interruptor").enabled, false);
        compare(buscar(tarjeta(pagina, "alpha"), "exportar").enabled, false);
        mouseClick(buscar(pagina, "comprobar"));
        mouseClick(buscar(tarjeta(pagina, "beta"), "interruptor"));
        pagina.instalarSoltados(["file://" + archivosPrueba.escribir("fuera/otro.zip", "zip")]);
        compare(avisos.count, 1);
        compare(avisos.signalArguments[0][0], Tema.t("modsOcupado"));
        compare(llamadas().map(c => c[0]), ["list"]);

        archivosPrueba.escribir("tools/mods/go", "");
        esperarModelo();
        archivosPrueba.borrar("tools/mods/standin-control.json");
        archivosPrueba.borrar("tools/mods/go");
        compare(trabajando.visible, false);
        compare(buscar(pagina, "comprobar").enabled, true);
        compare(llamadas().map(c => c[0]), ["list", "status", "profiles"]);
        compare(habilitados("launcher"), ["alpha", "gamma"]);
        compare(archivosPrueba.leer("data/mods/mods/otro.zip"), "");
        compare(fallos.count, 0);
    }
}
