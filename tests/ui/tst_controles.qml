import QtQuick
import QtTest
import Velkarn

// The Controls page on a real settings record and the real controller object: capture by key,
// mouse and controller button, warnings for reserved keys and clashes, clearing, the fixed
// controller layouts and the saved maps as the launch request reads them.
TestCase {
    id: prueba

    name: "Controles"
    when: windowShown
    width: 1000
    height: 700

    property int serie: 0

    Component {
        id: fabricaAjustes
        Ajustes {}
    }

    Component {
        id: fabricaPagina
        PaginaControles { width: 1000; height: 700 }
    }

    function pagina(teclas, mandoGuardado) {
        const ajustes = fabricaAjustes.createObject(prueba, {
            fileName: "controles-" + (++serie) + "-" + Date.now() + ".conf" });
        ajustes.teclas = teclas || "";
        ajustes.mando = mandoGuardado || "";
        const p = createTemporaryObject(fabricaPagina, prueba.parent, { ajustes: ajustes });
        verify(p !== null);
        cuadros.esperar(p);
        return p;
    }

    // Slot `i` of an action row ("tecla_" or "mando_" + id), scrolled into view.
    function slot(p, fila, i) {
        const f = findChild(p, fila);
        verify(f !== null, fila);
        const s = findChild(f, "slot" + i);
        verify(s !== null);
        const desplazable = findChild(p, "desplazable");
        const pos = f.mapToItem(desplazable.contentItem, 0, 0);
        desplazable.contentY = Math.max(0, Math.min(pos.y - 100, desplazable.contentHeight - desplazable.height));
        wait(0);
        return s;
    }

    // The item `nombre` of the page, scrolled into view.
    function enVista(p, nombre) {
        const item = findChild(p, nombre);
        verify(item !== null, nombre);
        const desplazable = findChild(p, "desplazable");
        const pos = item.mapToItem(desplazable.contentItem, 0, 0);
        desplazable.contentY = Math.max(0, Math.min(pos.y - 100, desplazable.contentHeight - desplazable.height));
        wait(0);
        return item;
    }

    function guardadas(p) {
        return JSON.parse(p.ajustes.teclas);
    }

    function capturarTecla(p, fila, i, tecla) {
        mouseClick(slot(p, fila, i));
        verify(p.capturando);
        tryVerify(() => findChild(p, "captura").opened);
        keyClick(tecla);
    }

    function test_f1ReservadaConAviso() {
        const p = pagina();
        capturarTecla(p, "tecla_select", 0, Qt.Key_F1);
        verify(!p.capturando);
        compare(guardadas(p).select, [290]);
        const s = slot(p, "tecla_select", 0);
        compare(s.codigo, 290);
        compare(s.aviso, Tema.t("reservadaAviso"));
        verify(s.conflicto);
        compare(findChild(s, "etiqueta").text, "F1");
    }

    function test_choqueEnAmbasAcciones() {
        const p = pagina();
        // W is the default of moving up; give it to circle's second slot too.
        capturarTecla(p, "tecla_circle", 1, Qt.Key_W);
        compare(guardadas(p).circle, [70, 87]);
        const enCirculo = slot(p, "tecla_circle", 1);
        const enArriba = slot(p, "tecla_li_arriba", 0);
        compare(enCirculo.aviso, Tema.tf("conflicto", Tema.t("acc_li_arriba")));
        compare(enArriba.aviso, Tema.tf("conflicto", Tema.t("acc_circle")));
        verify(enCirculo.conflicto && enArriba.conflicto);
        verify(!slot(p, "tecla_circle", 0).conflicto);
    }

    function test_escapeNuncaSeAsigna_data() {
        return [{ tag: "teclado", fila: "tecla_cross" }, { tag: "mando", fila: "mando_cross" }];
    }

    function test_escapeNuncaSeAsigna(d) {
        const p = pagina();
        const antes = p.ajustes.teclas;
        const antesMando = p.ajustes.mando;
        mouseClick(slot(p, d.fila, 0));
        verify(p.capturando);
        keyClick(Qt.Key_Escape);
        verify(!p.capturando);
        tryVerify(() => !findChild(p, "captura").visible);
        compare(p.ajustes.teclas, antes);
        compare(p.ajustes.mando, antesMando);
        compare(slot(p, d.fila, 0).codigo, d.fila === "tecla_cross" ? 32 : 7);
    }

    function test_segundoHuecoVacioLlenaElPrimero() {
        const p = pagina();
        compare(slot(p, "tecla_l3", 0).codigo, 0);
        capturarTecla(p, "tecla_l3", 1, Qt.Key_P);
        compare(guardadas(p).l3, [80]);
        compare(slot(p, "tecla_l3", 0).codigo, 80);
        compare(slot(p, "tecla_l3", 1).codigo, 0);
    }

    function test_ratonYClicDerecho() {
        const p = pagina();
        mouseClick(slot(p, "tecla_l3", 0));
        tryVerify(() => findChild(p, "captura").opened);
        mouseClick(prueba, 20, 20, Qt.MiddleButton);
        compare(guardadas(p).l3, [1002]);
        // The middle button is also the default of the halberd action: both are warned.
        verify(slot(p, "tecla_alabarda", 0).conflicto);

        mouseClick(slot(p, "tecla_l3", 0), 10, 10, Qt.RightButton);
        compare(guardadas(p).l3, []);
        verify(!slot(p, "tecla_alabarda", 0).conflicto);
        // A right click on an empty slot saves nothing.
        const antes = p.ajustes.teclas;
        mouseClick(slot(p, "tecla_l3", 1), 10, 10, Qt.RightButton);
        compare(p.ajustes.teclas, antes);
    }

    function test_capturaDeMando() {
        const p = pagina();
        mouseClick(slot(p, "mando_cross", 1));
        verify(p.capturando && p.capturaMando);
        // Keys are ignored while a controller button is awaited.
        keyClick(Qt.Key_K);
        verify(p.capturando);
        compare(p.ajustes.mando, "");
        mando.boton(5);
        verify(!p.capturando);
        compare(JSON.parse(p.ajustes.mando).cross, [7, 5]);
        // Y (5) is also square's button on the modern layout.
        const s = slot(p, "mando_cross", 1);
        compare(s.aviso, Tema.tf("conflicto", Tema.t("acc_square")));
        compare(findChild(s, "etiqueta").text, "Y");
        // A mouse press closes a controller capture without change.
        mouseClick(slot(p, "mando_start", 0));
        verify(p.capturando);
        mouseClick(prueba, 20, 20);
        verify(!p.capturando);
        compare(JSON.parse(p.ajustes.mando).start, [15]);
        // A button after the capture closed changes nothing.
        const antes = p.ajustes.mando;
        mando.boton(9);
        compare(p.ajustes.mando, antes);
    }

    function test_esquemaClasicoVaciaElMando() {
        const p = pagina("", JSON.stringify({ cross: [5], square: [] }));
        compare(slot(p, "mando_cross", 0).codigo, 5);
        verify(findChild(p, "restablecerMando").enabled);
        findChild(findChild(p, "mandoEsquema"), "selector").elegido(false);
        compare(p.ajustes.controlesDov5, false);
        compare(p.ajustes.mando, "");
        verify(!findChild(p, "restablecerMando").enabled);
        // The classic layout's square is X (8); cross is A (7) again.
        compare(slot(p, "mando_square", 0).codigo, 8);
        compare(slot(p, "mando_cross", 0).codigo, 7);
        const e = { language: "en", label: "English", runner: "/b/ps2EntryRunner", elf: "/d/SCUS" };
        const r = Juego.peticion(p.ajustes, e, { repoRoot: "/repo", gameId: "kal1", framePc: "",
            gpuPerdida: false, escala: 2, idioma: "en", partidas: "/p" });
        compare(r.mando, "");
        compare(r.controlesDov5, false);
    }

    // Both "Default keys" ask first, naming what goes back: Cancel leaves the custom map, OK
    // empties it.
    function test_restablecerConfirma_data() {
        return [
            { tag: "keyboard, cancel", esMando: false, aceptar: false },
            { tag: "keyboard, ok", esMando: false, aceptar: true },
            { tag: "controller, cancel", esMando: true, aceptar: false },
            { tag: "controller, ok", esMando: true, aceptar: true }
        ];
    }

    function test_restablecerConfirma(d) {
        const guardado = JSON.stringify({ cross: [90] });
        const p = d.esMando ? pagina("", JSON.stringify({ cross: [5] })) : pagina(guardado);
        const fila = d.esMando ? "mando_cross" : "tecla_cross";
        const propio = d.esMando ? 5 : 90;
        const defecto = d.esMando ? 7 : 32;
        const antes = d.esMando ? p.ajustes.mando : p.ajustes.teclas;
        compare(slot(p, fila, 0).codigo, propio);

        const dialogo = findChild(p, "confirmarRestablecer");
        mouseClick(enVista(p, d.esMando ? "restablecerMando" : "restablecerTeclado"));
        tryVerify(() => dialogo.opened);
        compare(findChild(dialogo.contentItem, "titulo").text,
                Tema.t(d.esMando ? "restablecerMandoTitulo" : "restablecerTecladoTitulo"));
        // Nothing changes while it asks.
        compare(d.esMando ? p.ajustes.mando : p.ajustes.teclas, antes);

        mouseClick(findChild(dialogo.contentItem, d.aceptar ? "aceptar" : "cancelar"));
        tryVerify(() => !dialogo.visible);
        compare(d.esMando ? p.ajustes.mando : p.ajustes.teclas, d.aceptar ? "" : antes);
        compare(slot(p, fila, 0).codigo, d.aceptar ? defecto : propio);
        // The other map is never touched.
        compare(d.esMando ? p.ajustes.teclas : p.ajustes.mando, "");
    }

    // "Keyboard keys" brings the keyboard section into view, and never leaves the keyboard's
    // "Default keys" where the pointer is: a double click does not reach it.
    function test_saltoNoDejaPeligroBajoElPuntero_data() {
        return [{ tag: "top", desde: 0 }, { tag: "scrolled a little", desde: 12 }];
    }

    function test_saltoNoDejaPeligroBajoElPuntero(d) {
        const p = pagina(JSON.stringify({ cross: [90] }));
        const desplazable = findChild(p, "desplazable");
        desplazable.contentY = d.desde;
        wait(0);
        const atajo = findChild(p, "tecladoAtajoBoton");
        const puntero = atajo.mapToItem(prueba, atajo.width / 2, atajo.height / 2);
        mouseClick(atajo);
        verify(desplazable.contentY > d.desde);
        const boton = findChild(p, "restablecerTeclado");
        const zona = boton.mapToItem(prueba, 0, 0);
        // The heading and its button are in view, and clear of the pointer with a margin.
        verify(zona.y >= 0 && zona.y + boton.height <= desplazable.height, zona.y);
        verify(zona.y > puntero.y + atajo.height / 2 || zona.y + boton.height < puntero.y - atajo.height / 2,
               zona.y + " against " + puntero.y);
        // A second click where the pointer is resets nothing and asks nothing.
        mouseClick(prueba, puntero.x, puntero.y);
        verify(!findChild(p, "confirmarRestablecer").visible);
        compare(JSON.parse(p.ajustes.teclas).cross, [90]);
    }

    function test_filasYSecciones() {
        const p = pagina();
        for (const id of Teclas.accionesMando)
            verify(findChild(p, "mando_" + id) !== null, id);
        compare(Teclas.accionesMando.length, 22);
        for (const a of Teclas.acciones)
            verify(findChild(p, "tecla_" + a.id) !== null, a.id);
        const desplazable = findChild(p, "desplazable");
        desplazable.contentY = 0;
        mouseClick(findChild(p, "tecladoAtajoBoton"));
        // The heading is in the upper part of the view, below the button that was clicked.
        const seccion = findChild(p, "seccionTeclado");
        const arriba = seccion.y - desplazable.contentY;
        verify(arriba >= 0 && arriba < desplazable.height / 2, arriba);
    }
}
