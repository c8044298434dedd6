// Key map and controller map: the game's action table, the default keyboard layout, the two
// fixed controller layouts, reading saved maps (with their migrations), turning key and mouse
// events into the game's key codes, conflicts, key names and the string form sent to the game.
//
// Key codes are GLFW key codes (the physical key); mouse buttons are 1000 + n; 0 is no key.
// Controller codes follow raylib's gamepad button numbers.
.pragma library

// The actions in table order: this is the order of the rows and of the string form.
// `mando` is true when the action is also mapped on the controller.
var acciones = [
    { id: "li_arriba", grupo: "grupoMovimiento", boton: "L\u2191", defecto: 87, mando: false },
    { id: "li_abajo", grupo: "grupoMovimiento", boton: "L\u2193", defecto: 83, mando: false },
    { id: "li_izq", grupo: "grupoMovimiento", boton: "L\u2190", defecto: 65, mando: false },
    { id: "li_der", grupo: "grupoMovimiento", boton: "L\u2192", defecto: 68, mando: false },
    { id: "qte_stick", grupo: "grupoMovimiento", boton: "QTE", defecto: 71, mando: false },
    { id: "ld_mod", grupo: "grupoMovimiento", boton: "R", defecto: 342, mando: false },
    { id: "square", grupo: "grupoCombate", boton: "\u25a1", defecto: 1000, mando: true },
    { id: "triangle", grupo: "grupoCombate", boton: "\u25b3", defecto: 1001, mando: true },
    { id: "circle", grupo: "grupoCombate", boton: "\u25cb", defecto: 70, mando: true },
    { id: "cross", grupo: "grupoCombate", boton: "\u2715", defecto: 32, mando: true },
    { id: "l1", grupo: "grupoCombate", boton: "L1", defecto: 81, mando: true },
    { id: "r1", grupo: "grupoCombate", boton: "R1", defecto: 69, mando: true },
    { id: "alabarda", grupo: "grupoCombate", boton: "L1+R1", defecto: 1002, mando: true },
    { id: "r2", grupo: "grupoPoderes", boton: "R2", defecto: 341, mando: true },
    { id: "l2", grupo: "grupoPoderes", boton: "L2", defecto: 340, mando: true },
    { id: "furia", grupo: "grupoPoderes", boton: "L3+R3", defecto: 86, mando: true },
    { id: "oleaje", grupo: "grupoPoderes", boton: "\u2193", defecto: 49, mando: true },
    { id: "petrea", grupo: "grupoPoderes", boton: "\u2190", defecto: 50, mando: true },
    { id: "centella", grupo: "grupoPoderes", boton: "\u2192", defecto: 51, mando: true },
    { id: "legion", grupo: "grupoPoderes", boton: "\u2191", defecto: 52, mando: true },
    { id: "up", grupo: "grupoMenus", boton: "\u2191", defecto: 265, mando: true },
    { id: "right", grupo: "grupoMenus", boton: "\u2192", defecto: 262, mando: true },
    { id: "down", grupo: "grupoMenus", boton: "\u2193", defecto: 264, mando: true },
    { id: "left", grupo: "grupoMenus", boton: "\u2190", defecto: 263, mando: true },
    { id: "start", grupo: "grupoMenus", boton: "START", defecto: 257, mando: true },
    { id: "select", grupo: "grupoMenus", boton: "SELECT", defecto: 258, mando: true },
    { id: "ld_arriba", grupo: "grupoAvanzado", boton: "R\u2191", defecto: 73, mando: false },
    { id: "ld_abajo", grupo: "grupoAvanzado", boton: "R\u2193", defecto: 75, mando: false },
    { id: "ld_izq", grupo: "grupoAvanzado", boton: "R\u2190", defecto: 74, mando: false },
    { id: "ld_der", grupo: "grupoAvanzado", boton: "R\u2192", defecto: 76, mando: false },
    { id: "l3", grupo: "grupoAvanzado", boton: "L3", defecto: 0, mando: true },
    { id: "r3", grupo: "grupoAvanzado", boton: "R3", defecto: 0, mando: true }
];

// The group heading keys, in order.
var grupos = ["grupoMovimiento", "grupoCombate", "grupoPoderes", "grupoMenus", "grupoAvanzado"];

// The controller actions: those outside movement and the advanced group, in table order,
// then the stick clicks, which the controller section shows under the menus group.
var accionesMando = (function () {
    var ids = [];
    for (var i = 0; i < acciones.length; ++i) {
        var a = acciones[i];
        if (a.grupo !== "grupoMovimiento" && a.grupo !== "grupoAvanzado")
            ids.push(a.id);
    }
    return ids.concat(["l3", "r3"]);
})();

// The group under which the controller section shows an action.
function grupoMando(id) {
    if (id === "l3" || id === "r3")
        return "grupoMenus";
    var a = accion(id);
    return a ? a.grupo : "";
}

// The table row of an action id, or null.
function accion(id) {
    for (var i = 0; i < acciones.length; ++i) {
        if (acciones[i].id === id)
            return acciones[i];
    }
    return null;
}

var SHIFT = 340, CTRL = 341, ALT = 342, G = 71;

// The code with right Shift, Ctrl and Alt folded onto the left ones.
function normal(codigo) {
    if (codigo === 344) return SHIFT;
    if (codigo === 345) return CTRL;
    if (codigo === 346) return ALT;
    return codigo;
}

// True for the keys the game itself uses: F1, F2 and F11.
function reservada(codigo) {
    return codigo === 290 || codigo === 291 || codigo === 300;
}

// A new default key map: every action, the unbound ones with an empty list.
function predeterminado() {
    var mapa = {};
    for (var i = 0; i < acciones.length; ++i)
        mapa[acciones[i].id] = acciones[i].defecto > 0 ? [acciones[i].defecto] : [];
    return mapa;
}

function copiar(mapa) {
    var copia = {};
    for (var k in mapa) {
        if (Array.isArray(mapa[k]))
            copia[k] = mapa[k].slice();
        else
            copia[k] = mapa[k];
    }
    return copia;
}

// The saved text parsed as a JSON object, or null when it is not one.
function objetoGuardado(texto) {
    if (typeof texto !== "string" || texto.length === 0)
        return null;
    var objeto;
    try {
        objeto = JSON.parse(texto);
    } catch (e) {
        return null;
    }
    if (objeto === null || typeof objeto !== "object" || Array.isArray(objeto))
        return null;
    return objeto;
}

function esPositivo(v) {
    return typeof v === "number" && isFinite(v) && v > 0;
}

// Whether some action other than `excepto` holds a code whose normal form is `codigo`.
function otraTiene(mapa, excepto, codigo) {
    for (var i = 0; i < acciones.length; ++i) {
        var id = acciones[i].id;
        if (id === excepto || !mapa[id])
            continue;
        for (var j = 0; j < mapa[id].length; ++j) {
            if (normal(mapa[id][j]) === codigo)
                return true;
        }
    }
    return false;
}

// The key map of a saved text, completed from the defaults. Maps saved by older versions
// are migrated: keys 1 to 4 leave the d-pad for the magics, a Ctrl shared by evade and R2
// moves evade to Alt, and the new QTE gesture gives way to a saved binding of G.
function leer(texto) {
    var mapa = predeterminado();
    var guardado = objetoGuardado(texto);
    if (!guardado)
        return mapa;

    if (typeof guardado._modifierAliases === "boolean")
        mapa._modifierAliases = guardado._modifierAliases;
    var conAlias = mapa.hasOwnProperty("_modifierAliases");

    var valores = {};
    for (var i = 0; i < acciones.length; ++i) {
        var id = acciones[i].id;
        if (Array.isArray(guardado[id]))
            valores[id] = guardado[id].slice();
    }

    // Before the magic actions existed, keys 1 to 4 sat on the d-pad.
    if (!Array.isArray(guardado.oleaje)) {
        var cruceta = ["up", "right", "down", "left"];
        for (var c = 0; c < cruceta.length; ++c) {
            if (valores[cruceta[c]]) {
                valores[cruceta[c]] = valores[cruceta[c]].filter(function (v) {
                    return !(v >= 49 && v <= 52);
                });
            }
        }
    }

    var limite = conAlias ? 8 : 2;
    for (var id2 in valores)
        mapa[id2] = valores[id2].slice(0, limite).filter(esPositivo);

    // R2 must stay held while moving, so evade cannot share its Ctrl.
    if (!conAlias && mapa.ld_mod.length === 1 && normal(mapa.ld_mod[0]) === CTRL
            && mapa.r2.some(function (v) { return normal(v) === CTRL; })) {
        mapa.ld_mod = otraTiene(mapa, "ld_mod", ALT) ? [] : [ALT];
    }

    if (!Array.isArray(guardado.qte_stick)) {
        for (var k = 0; k < acciones.length; ++k) {
            var otro = acciones[k].id;
            if (otro !== "qte_stick" && mapa[otro].indexOf(G) >= 0) {
                mapa.qte_stick = [];
                break;
            }
        }
    }
    return mapa;
}

function miembros(mapa, ids) {
    var partes = [];
    for (var i = 0; i < ids.length; ++i) {
        var lista = mapa[ids[i]];
        if (Array.isArray(lista) && lista.length > 0)
            partes.push(ids[i] + "=" + lista.join(","));
    }
    return partes;
}

// The string form of a key map: "id=code,code;…" in table order, empty actions left out,
// preceded by "_modifierAliases=1" (or 0) when the map carries that flag.
function cadena(mapa) {
    var ids = acciones.map(function (a) { return a.id; });
    var partes = miembros(mapa, ids);
    if (typeof mapa._modifierAliases === "boolean")
        partes.unshift("_modifierAliases=" + (mapa._modifierAliases ? 1 : 0));
    return partes.join(";");
}

// A new map with slot `indice` of `accion` set to `codigo`, or cleared when `codigo` <= 0.
// The same code may stay on other actions: clashes are shown, not prevented.
function asignar(mapa, accion, indice, codigo) {
    var copia = copiar(mapa);
    var lista = Array.isArray(copia[accion]) ? copia[accion] : [];
    if (codigo <= 0) {
        if (indice >= 0 && indice < lista.length)
            lista.splice(indice, 1);
    } else {
        var previo = lista.indexOf(codigo);
        if (previo >= 0 && previo !== indice)
            lista.splice(previo, 1);
        if (indice >= 0 && indice < lista.length)
            lista[indice] = codigo;
        else
            lista.push(codigo);
    }
    copia[accion] = lista.slice(0, 2);
    return copia;
}

// The other actions that hold `codigo` once Shift, Ctrl and Alt are folded (an action once
// per matching code), in table order.
function conflictos(mapa, accion, codigo) {
    var buscado = normal(codigo);
    var ids = [];
    for (var i = 0; i < acciones.length; ++i) {
        var id = acciones[i].id;
        if (id === accion || !Array.isArray(mapa[id]))
            continue;
        for (var j = 0; j < mapa[id].length; ++j) {
            if (normal(mapa[id][j]) === buscado)
                ids.push(id);
        }
    }
    return ids;
}

// The fixed controller layouts: modern (true) or classic (false).
function predeterminadoMando(moderno) {
    var mapa = {};
    for (var i = 0; i < accionesMando.length; ++i)
        mapa[accionesMando[i]] = [];
    mapa.up = [1];
    mapa.right = [2];
    mapa.down = [3];
    mapa.left = [4];
    mapa.start = [15];
    mapa.select = [13];
    mapa.l3 = [16];
    mapa.r3 = [17];
    mapa.cross = [7];
    mapa.l1 = [9];
    mapa.r1 = [11];
    if (moderno) {
        mapa.square = [5];
        mapa.triangle = [6];
        mapa.circle = [8];
        mapa.r2 = [10];
        mapa.l2 = [12];
    } else {
        mapa.square = [8];
        mapa.triangle = [5];
        mapa.circle = [6];
        mapa.l2 = [10];
        mapa.r2 = [12];
    }
    return mapa;
}

// The controller map of a saved text over the chosen fixed layout.
function leerMando(texto, moderno) {
    var mapa = predeterminadoMando(moderno);
    var guardado = objetoGuardado(texto);
    if (!guardado)
        return mapa;
    for (var i = 0; i < accionesMando.length; ++i) {
        var id = accionesMando[i];
        if (!Array.isArray(guardado[id]))
            continue;
        mapa[id] = guardado[id].filter(function (v) {
            return typeof v === "number" && v >= 1 && v <= 17;
        }).slice(0, 2);
    }
    return mapa;
}

// The string form of a controller map. "_custom=1" always leads, so that a map with every
// action cleared still replaces the game's own layout.
function cadenaMando(mapa) {
    return ["_custom=1"].concat(miembros(mapa, accionesMando)).join(";");
}

// The other controller actions holding exactly `codigo`.
function conflictosMando(mapa, accion, codigo) {
    return accionesMando.filter(function (id) {
        return id !== accion && Array.isArray(mapa[id]) && mapa[id].indexOf(codigo) >= 0;
    });
}

// X11/Wayland key code (evdev code + 8) to GLFW key code, the table GLFW itself uses.
var escaneoLinux = (function () {
    var t = {
        9: 256, 10: 49, 11: 50, 12: 51, 13: 52, 14: 53, 15: 54, 16: 55, 17: 56, 18: 57, 19: 48,
        20: 45, 21: 61, 22: 259, 23: 258, 24: 81, 25: 87, 26: 69, 27: 82, 28: 84, 29: 89,
        30: 85, 31: 73, 32: 79, 33: 80, 34: 91, 35: 93, 36: 257, 37: 341, 38: 65, 39: 83,
        40: 68, 41: 70, 42: 71, 43: 72, 44: 74, 45: 75, 46: 76, 47: 59, 48: 39, 49: 96,
        50: 340, 51: 92, 52: 90, 53: 88, 54: 67, 55: 86, 56: 66, 57: 78, 58: 77, 59: 44,
        60: 46, 61: 47, 62: 344, 63: 332, 64: 342, 65: 32, 66: 280,
        77: 282, 78: 281, 79: 327, 80: 328, 81: 329, 82: 333, 83: 324, 84: 325, 85: 326,
        86: 334, 87: 321, 88: 322, 89: 323, 90: 320, 91: 330, 94: 162, 95: 300, 96: 301,
        104: 335, 105: 345, 106: 331, 107: 283, 108: 346, 110: 268, 111: 265, 112: 266,
        113: 263, 114: 262, 115: 269, 116: 264, 117: 267, 118: 260, 119: 261, 127: 284,
        133: 343, 134: 347, 135: 348
    };
    for (var f = 0; f < 10; ++f)
        t[67 + f] = 290 + f;    // F1 to F10
    return t;
})();

// Qt keys that are neither letters, digits nor function keys.
var teclasQt = (function () {
    var t = {};
    t[Qt.Key_Space] = 32;
    t[Qt.Key_Apostrophe] = 39;
    t[Qt.Key_Comma] = 44;
    t[Qt.Key_Minus] = 45;
    t[Qt.Key_Period] = 46;
    t[Qt.Key_Slash] = 47;
    t[Qt.Key_Semicolon] = 59;
    t[Qt.Key_Equal] = 61;
    t[Qt.Key_BracketLeft] = 91;
    t[Qt.Key_Backslash] = 92;
    t[Qt.Key_BracketRight] = 93;
    t[Qt.Key_QuoteLeft] = 96;
    t[Qt.Key_Escape] = 256;
    t[Qt.Key_Tab] = 258;
    t[Qt.Key_Backtab] = 258;
    t[Qt.Key_Backspace] = 259;
    t[Qt.Key_Return] = 257;
    t[Qt.Key_Enter] = 257;
    t[Qt.Key_Insert] = 260;
    t[Qt.Key_Delete] = 261;
    t[Qt.Key_Pause] = 284;
    t[Qt.Key_Print] = 283;
    t[Qt.Key_Home] = 268;
    t[Qt.Key_End] = 269;
    t[Qt.Key_Left] = 263;
    t[Qt.Key_Up] = 265;
    t[Qt.Key_Right] = 262;
    t[Qt.Key_Down] = 264;
    t[Qt.Key_PageUp] = 266;
    t[Qt.Key_PageDown] = 267;
    t[Qt.Key_Shift] = 340;
    t[Qt.Key_Control] = 341;
    t[Qt.Key_Meta] = 343;
    t[Qt.Key_Alt] = 342;
    t[Qt.Key_AltGr] = 346;
    t[Qt.Key_CapsLock] = 280;
    t[Qt.Key_NumLock] = 282;
    t[Qt.Key_ScrollLock] = 281;
    return t;
})();

// The key code of a Qt key and modifier set; 0 for a key the game has no code for.
function desdeTeclaQt(tecla, modificadores) {
    var esDigito = tecla >= Qt.Key_0 && tecla <= Qt.Key_9;
    if (esDigito && (modificadores & Qt.KeypadModifier))
        return 320 + (tecla - Qt.Key_0);
    if (esDigito || (tecla >= Qt.Key_A && tecla <= Qt.Key_Z))
        return tecla;    // Qt's codes for these are their character codes
    if (tecla >= Qt.Key_F1 && tecla <= Qt.Key_F12)
        return 290 + (tecla - Qt.Key_F1);
    var codigo = teclasQt[tecla];
    return codigo === undefined ? 0 : codigo;
}

// The key code of a key-press event (key, modifiers, nativeScanCode). On Linux the native
// scan code gives the physical key, whatever the keyboard layout.
function desdeEvento(evento, codigosXkb) {
    if (codigosXkb && evento.nativeScanCode > 8) {
        var codigo = escaneoLinux[evento.nativeScanCode];
        if (codigo !== undefined)
            return codigo;
    }
    return desdeTeclaQt(evento.key, evento.modifiers);
}

// The code of a Qt mouse button; 0 for buttons the game does not know.
function desdeRaton(boton) {
    switch (boton) {
    case Qt.LeftButton: return 1000;
    case Qt.RightButton: return 1001;
    case Qt.MiddleButton: return 1002;
    case Qt.BackButton: return 1003;
    case Qt.ForwardButton: return 1004;
    }
    return 0;
}

var nombresFijos = {
    39: "'", 44: ",", 45: "-", 46: ".", 47: "/", 59: ";", 61: "=", 91: "[", 92: "\\",
    93: "]", 96: "`", 162: "<>", 256: "Esc", 257: "Enter", 258: "Tab", 259: "\u232b",
    260: "Ins", 261: "Del", 262: "\u2192", 263: "\u2190", 264: "\u2193", 265: "\u2191",
    266: "PgUp", 267: "PgDn", 268: "Home", 269: "End", 280: "Caps", 281: "Scroll",
    282: "NumLk", 283: "PrtSc", 284: "Pause", 330: "Num .", 331: "Num /", 332: "Num *",
    333: "Num -", 334: "Num +", 335: "Num Enter", 340: "Shift", 344: "Shift", 341: "Ctrl",
    345: "Ctrl", 342: "Alt", 346: "AltGr", 343: "Super", 347: "Super", 348: "Menu"
};

var clavesRaton = ["ratonIzq", "ratonDer", "ratonMedio", "raton4", "raton5"];

// The short name shown on a key; `t` is the text lookup (for example Tema.t).
function nombre(codigo, t) {
    var traducir = typeof t === "function" ? t : function (clave) { return clave; };
    if (codigo === 0)
        return "\u2014";
    if (codigo >= 1000)
        return codigo <= 1004 ? traducir(clavesRaton[codigo - 1000]) : "?";
    if ((codigo >= 65 && codigo <= 90) || (codigo >= 48 && codigo <= 57))
        return String.fromCharCode(codigo);
    if (codigo >= 290 && codigo <= 301)
        return "F" + (codigo - 289);
    if (codigo >= 320 && codigo <= 329)
        return "Num " + (codigo - 320);
    if (codigo === 32)
        return traducir("espacio");
    var fijo = nombresFijos[codigo];
    return fijo !== undefined ? fijo : "#" + codigo;
}

var nombresMando = {
    1: "D-pad \u2191", 2: "D-pad \u2192", 3: "D-pad \u2193", 4: "D-pad \u2190", 5: "Y", 6: "B",
    7: "A", 8: "X", 9: "LB", 10: "LT", 11: "RB", 12: "RT", 13: "Back", 15: "Start", 16: "LS",
    17: "RS"
};

// The name of a controller button, as on an Xbox controller.
function nombreMando(codigo) {
    if (codigo === 0)
        return "\u2014";
    var n = nombresMando[codigo];
    return n !== undefined ? n : "#" + codigo;
}
