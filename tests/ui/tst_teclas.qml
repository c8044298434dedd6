import QtQuick
import QtTest
import Velkarn

TestCase {
    name: "Teclas"

    readonly property string cadenaPredeterminada: "li_arriba=87;li_abajo=83;li_izq=65;li_der=68;qte_stick=71;ld_mod=342;square=1000;triangle=1001;circle=70;cross=32;l1=81;r1=69;alabarda=1002;r2=341;l2=340;furia=86;oleaje=49;petrea=50;centella=51;legion=52;up=265;right=262;down=264;left=263;start=257;select=258;ld_arriba=73;ld_abajo=75;ld_izq=74;ld_der=76"

    function test_tabla() {
        compare(Teclas.acciones.length, 32);
        compare(Teclas.acciones.map(a => a.id).slice(0, 6),
                ["li_arriba", "li_abajo", "li_izq", "li_der", "qte_stick", "ld_mod"]);
        compare(Teclas.accionesMando.length, 22);
        compare(Teclas.accionesMando.slice(-4), ["start", "select", "l3", "r3"]);
        compare(Teclas.grupoMando("l3"), "grupoMenus");
        compare(Teclas.grupos, ["grupoMovimiento", "grupoCombate", "grupoPoderes", "grupoMenus", "grupoAvanzado"]);
    }

    function test_predeterminadoEnCadena_data() {
        return [
            { tag: "texto vacío", texto: "" },
            { tag: "JSON roto", texto: "{\"up\": [265" },
            { tag: "no es un objeto", texto: "[1, 2, 3]" },
            { tag: "objeto vacío", texto: "{}" }
        ];
    }

    // Whatever cannot be read gives the default layout; l3 and r3 are left out, being empty.
    function test_predeterminadoEnCadena(fila) {
        compare(Teclas.cadena(Teclas.leer(fila.texto)), cadenaPredeterminada);
    }

    function test_cadenaDelPredeterminado() {
        compare(Teclas.cadena(Teclas.predeterminado()), cadenaPredeterminada);
    }

    function test_leer_data() {
        return [
            // Before the magic actions, keys 1 to 4 sat on the d-pad: they move to the magics.
            { tag: "migración de magias", guardado: { up: [265, 49], right: [262, 50] },
              esperado: { up: [265], right: [262], oleaje: [49], petrea: [50] } },
            { tag: "con oleaje no migra", guardado: { up: [265, 49], oleaje: [] },
              esperado: { up: [265, 49], oleaje: [] } },
            // Evade and R2 shared Ctrl: evade moves to Alt, or to nothing when Alt is taken.
            { tag: "Ctrl compartido pasa a Alt", guardado: { ld_mod: [341], r2: [341] },
              esperado: { ld_mod: [342], r2: [341] } },
            { tag: "Ctrl derecho compartido", guardado: { ld_mod: [345], r2: [341] },
              esperado: { ld_mod: [342] } },
            { tag: "Alt ya ocupado", guardado: { ld_mod: [341], r2: [341], circle: [342] },
              esperado: { ld_mod: [], circle: [342] } },
            { tag: "AltGr ocupa Alt", guardado: { ld_mod: [341], r2: [341], circle: [346] },
              esperado: { ld_mod: [] } },
            { tag: "con alias no migra Ctrl", guardado: { _modifierAliases: false, ld_mod: [341], r2: [341] },
              esperado: { ld_mod: [341], _modifierAliases: false } },
            { tag: "dos códigos no migra", guardado: { ld_mod: [341, 65], r2: [341] },
              esperado: { ld_mod: [341, 65] } },
            // The new QTE gesture gives way to a saved G.
            { tag: "G en circle vacía qte_stick", guardado: { circle: [71] },
              esperado: { circle: [71], qte_stick: [] } },
            { tag: "qte_stick guardado se respeta", guardado: { circle: [71], qte_stick: [71] },
              esperado: { circle: [71], qte_stick: [71] } },
            { tag: "sin G en otra acción", guardado: { circle: [70] },
              esperado: { qte_stick: [71] } },
            // At most two codes, positive numbers only; anything else keeps the default.
            { tag: "corte a dos", guardado: { cross: [32, 33, 34] }, esperado: { cross: [32, 33] } },
            { tag: "entradas no válidas", guardado: { cross: [0, -3, "x", 32], l1: "Q", r1: [] },
              esperado: { cross: [], l1: [81], r1: [] } },
            { tag: "con alias hasta ocho", guardado: { _modifierAliases: true, cross: [1, 2, 3, 4, 5, 6, 7, 8, 9] },
              esperado: { cross: [1, 2, 3, 4, 5, 6, 7, 8], _modifierAliases: true } }
        ];
    }

    function test_leer(fila) {
        const mapa = Teclas.leer(JSON.stringify(fila.guardado));
        for (const clave in fila.esperado)
            compare(mapa[clave], fila.esperado[clave], clave);
        if (!fila.esperado.hasOwnProperty("_modifierAliases"))
            verify(!mapa.hasOwnProperty("_modifierAliases"));
    }

    function test_aliasEnCadenaYCorteAlAsignar() {
        const mapa = Teclas.leer(JSON.stringify({ _modifierAliases: true, r2: [341, 345, 1001, 70] }));
        compare(mapa.r2, [341, 345, 1001, 70]);
        const cadena = Teclas.cadena(mapa);
        verify(cadena.startsWith("_modifierAliases=1;li_arriba=87;"), cadena);
        verify(cadena.indexOf(";r2=341,345,1001,70;") > 0, cadena);
        const falso = Teclas.cadena(Teclas.leer("{\"_modifierAliases\": false}"));
        verify(falso.startsWith("_modifierAliases=0;li_arriba=87;"), falso);

        const asignado = Teclas.asignar(mapa, "r2", 0, 342);
        compare(asignado.r2, [342, 345]);
        compare(mapa.r2, [341, 345, 1001, 70], "the original map is left alone");
        compare(asignado._modifierAliases, true);
    }

    function test_asignar_data() {
        return [
            { tag: "sustituye", lista: [87, 38], indice: 0, codigo: 65, esperado: [65, 38] },
            { tag: "añade al final", lista: [87], indice: 1, codigo: 65, esperado: [87, 65] },
            { tag: "índice lejano añade", lista: [87], indice: 5, codigo: 65, esperado: [87, 65] },
            { tag: "ya en otro hueco se mueve", lista: [87, 65], indice: 0, codigo: 65, esperado: [65] },
            { tag: "mismo hueco", lista: [87, 65], indice: 1, codigo: 65, esperado: [87, 65] },
            { tag: "borra", lista: [87, 65], indice: 0, codigo: 0, esperado: [65] },
            { tag: "borra con negativo", lista: [87, 65], indice: 1, codigo: -1, esperado: [87] },
            { tag: "borra hueco vacío", lista: [87], indice: 1, codigo: 0, esperado: [87] },
            { tag: "acción vacía", lista: [], indice: 0, codigo: 1000, esperado: [1000] }
        ];
    }

    function test_asignar(fila) {
        const mapa = Teclas.predeterminado();
        mapa.li_arriba = fila.lista;
        const nuevo = Teclas.asignar(mapa, "li_arriba", fila.indice, fila.codigo);
        compare(nuevo.li_arriba, fila.esperado);
        compare(nuevo.li_abajo, [83]);
    }

    function test_conflictos() {
        const mapa = Teclas.asignar(Teclas.predeterminado(), "ld_mod", 0, 341);
        // Right Ctrl on r2 clashes with left Ctrl on ld_mod, and shows as "Ctrl".
        compare(Teclas.conflictos(mapa, "r2", 345), ["ld_mod"]);
        compare(Teclas.nombre(345, Tema.t), "Ctrl");
        // The default map has left Ctrl on r2 already.
        compare(Teclas.conflictos(mapa, "cross", 345), ["ld_mod", "r2"]);
        // An action holding two matching codes counts once per code.
        const doble = Teclas.asignar(Teclas.asignar(mapa, "circle", 0, 340), "circle", 1, 344);
        compare(Teclas.conflictos(doble, "cross", 340), ["circle", "circle", "l2"]);
        compare(Teclas.conflictos(mapa, "cross", 90), []);
        compare(Teclas.normal(344), 340);
        compare(Teclas.normal(346), 342);
        compare(Teclas.normal(65), 65);
    }

    function test_reservada() {
        compare([290, 291, 300, 292, 301, 0].map(Teclas.reservada), [true, true, true, false, false, false]);
    }

    function test_mando() {
        const moderno = Teclas.predeterminadoMando(true);
        const clasico = Teclas.predeterminadoMando(false);
        compare([moderno.square, moderno.triangle, moderno.circle, moderno.r2, moderno.l2], [[5], [6], [8], [10], [12]]);
        compare([clasico.square, clasico.triangle, clasico.circle, clasico.l2, clasico.r2], [[8], [5], [6], [10], [12]]);
        compare([moderno.cross, moderno.l1, moderno.r1, moderno.start, moderno.select, moderno.l3, moderno.r3],
                [[7], [9], [11], [15], [13], [16], [17]]);
        compare(moderno.alabarda, []);
        compare(moderno.oleaje, []);
        compare(Teclas.cadenaMando(clasico),
                "_custom=1;square=8;triangle=5;circle=6;cross=7;l1=9;r1=11;r2=12;l2=10;up=1;right=2;down=3;left=4;start=15;select=13;l3=16;r3=17");
    }

    function test_leerMando_data() {
        return [
            { tag: "vacío", texto: "", moderno: true, esperado: { square: [5] } },
            { tag: "roto", texto: "{", moderno: false, esperado: { square: [8] } },
            { tag: "sobre el clásico", texto: "{\"square\": [5]}", moderno: false, esperado: { square: [5], triangle: [5] } },
            { tag: "fuera de 1..17", texto: "{\"cross\": [0, 18, \"7\", 17, 3, 4]}", moderno: true, esperado: { cross: [17, 3] } },
            { tag: "acción sin mando ignorada", texto: "{\"li_arriba\": [1]}", moderno: true, esperado: { li_arriba: undefined } }
        ];
    }

    function test_leerMando(fila) {
        const mapa = Teclas.leerMando(fila.texto, fila.moderno);
        for (const clave in fila.esperado)
            compare(mapa[clave], fila.esperado[clave], clave);
    }

    function test_mandoTodoBorrado() {
        let mapa = Teclas.predeterminadoMando(true);
        for (const id of Teclas.accionesMando) {
            while (mapa[id].length > 0)
                mapa = Teclas.asignar(mapa, id, 0, 0);
        }
        compare(Teclas.cadenaMando(mapa), "_custom=1");
        // The same map saved and read back stays cleared, not the fixed layout.
        compare(Teclas.cadenaMando(Teclas.leerMando(JSON.stringify(mapa), true)), "_custom=1");
    }

    function test_conflictosMando() {
        const mapa = Teclas.asignar(Teclas.predeterminadoMando(true), "furia", 0, 7);
        compare(Teclas.conflictosMando(mapa, "furia", 7), ["cross"]);
        compare(Teclas.conflictosMando(mapa, "cross", 7), ["furia"]);
        compare(Teclas.conflictosMando(mapa, "cross", 14), []);
    }

    function test_desdeEvento_data() {
        return [
            // The Linux table follows the physical key whatever the layout says.
            { tag: "Q en AZERTY", scan: 24, key: Qt.Key_A, mods: 0, linux: true, esperado: 81 },
            { tag: "Escape", scan: 9, key: Qt.Key_Escape, mods: 0, linux: true, esperado: 256 },
            { tag: "Ctrl derecho", scan: 105, key: Qt.Key_Control, mods: Qt.ControlModifier, linux: true, esperado: 345 },
            { tag: "AltGr", scan: 108, key: Qt.Key_AltGr, mods: 0, linux: true, esperado: 346 },
            { tag: "F1", scan: 67, key: Qt.Key_F1, mods: 0, linux: true, esperado: 290 },
            { tag: "F10", scan: 76, key: Qt.Key_F10, mods: 0, linux: true, esperado: 299 },
            { tag: "F11", scan: 95, key: Qt.Key_F11, mods: 0, linux: true, esperado: 300 },
            { tag: "Num 0", scan: 90, key: Qt.Key_Insert, mods: Qt.KeypadModifier, linux: true, esperado: 320 },
            { tag: "tecla <>", scan: 94, key: Qt.Key_Less, mods: 0, linux: true, esperado: 162 },
            { tag: "Menu", scan: 135, key: Qt.Key_Menu, mods: 0, linux: true, esperado: 348 },
            // Outside the table, or not on Linux, the Qt key decides.
            { tag: "fuera de la tabla", scan: 200, key: Qt.Key_M, mods: 0, linux: true, esperado: 77 },
            { tag: "sin código nativo", scan: 0, key: Qt.Key_Space, mods: 0, linux: true, esperado: 32 },
            { tag: "código 8", scan: 8, key: Qt.Key_Tab, mods: 0, linux: true, esperado: 258 },
            { tag: "no XKB codes", scan: 24, key: Qt.Key_A, mods: 0, linux: false, esperado: 65 },
            { tag: "tecla multimedia", scan: 0, key: Qt.Key_VolumeUp, mods: 0, linux: false, esperado: 0 }
        ];
    }

    function test_desdeEvento(fila) {
        compare(Teclas.desdeEvento({ key: fila.key, modifiers: fila.mods, nativeScanCode: fila.scan }, fila.linux),
                fila.esperado);
    }

    function test_desdeTeclaQt_data() {
        return [
            { tag: "letra", key: Qt.Key_Z, mods: Qt.ShiftModifier, esperado: 90 },
            { tag: "dígito", key: Qt.Key_7, mods: 0, esperado: 55 },
            { tag: "dígito del teclado numérico", key: Qt.Key_7, mods: Qt.KeypadModifier, esperado: 327 },
            { tag: "F12", key: Qt.Key_F12, mods: 0, esperado: 301 },
            { tag: "F13", key: Qt.Key_F13, mods: 0, esperado: 0 },
            { tag: "Backtab", key: Qt.Key_Backtab, mods: Qt.ShiftModifier, esperado: 258 },
            { tag: "Enter", key: Qt.Key_Enter, mods: Qt.KeypadModifier, esperado: 257 },
            { tag: "acento grave", key: Qt.Key_QuoteLeft, mods: 0, esperado: 96 },
            { tag: "AltGr", key: Qt.Key_AltGr, mods: 0, esperado: 346 },
            { tag: "Meta", key: Qt.Key_Meta, mods: 0, esperado: 343 },
            { tag: "Bloq Despl", key: Qt.Key_ScrollLock, mods: 0, esperado: 281 },
            { tag: "ñ", key: 0xd1, mods: 0, esperado: 0 }
        ];
    }

    function test_desdeTeclaQt(fila) {
        compare(Teclas.desdeTeclaQt(fila.key, fila.mods), fila.esperado);
    }

    function test_desdeRaton() {
        compare([Qt.LeftButton, Qt.RightButton, Qt.MiddleButton, Qt.BackButton, Qt.ForwardButton, Qt.ExtraButton3]
                .map(Teclas.desdeRaton), [1000, 1001, 1002, 1003, 1004, 0]);
    }

    function test_nombre_data() {
        return [
            { tag: "ninguna", codigo: 0, esperado: "\u2014" },
            { tag: "letra", codigo: 87, esperado: "W" },
            { tag: "dígito", codigo: 49, esperado: "1" },
            { tag: "F12", codigo: 301, esperado: "F12" },
            { tag: "Num 7", codigo: 327, esperado: "Num 7" },
            { tag: "Num Enter", codigo: 335, esperado: "Num Enter" },
            { tag: "Shift derecho", codigo: 344, esperado: "Shift" },
            { tag: "AltGr", codigo: 346, esperado: "AltGr" },
            { tag: "retroceso", codigo: 259, esperado: "\u232b" },
            { tag: "barra invertida", codigo: 92, esperado: "\\" },
            { tag: "desconocida", codigo: 999, esperado: "#999" },
            { tag: "otro botón del ratón", codigo: 1007, esperado: "?" }
        ];
    }

    function test_nombre(fila) {
        compare(Teclas.nombre(fila.codigo, Tema.t), fila.esperado);
    }

    function test_nombresTraducidos() {
        const es = clave => Textos.texto(clave, "es");
        compare(Teclas.nombre(32, es), Textos.texto("espacio", "es"));
        compare(Teclas.nombre(1000, es), Textos.texto("ratonIzq", "es"));
        compare(Teclas.nombre(1004, es), Textos.texto("raton5", "es"));
    }

    function test_nombreMando() {
        compare([1, 5, 7, 12, 13, 15, 17, 14, 0].map(Teclas.nombreMando),
                ["D-pad \u2191", "Y", "A", "RT", "Back", "Start", "RS", "#14", "\u2014"]);
    }
}
