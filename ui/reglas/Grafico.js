// The Graphics and Performance pages' rules that need no window: the option lists built from the
// display, the quick profiles (the matching rule itself lives in Juego.js, shared with the home
// page's profile card), and the Saves page's sizes and dates.
.pragma library

.import "Juego.js" as Juego

// The common window sizes offered in windowed mode, smallest first.
var TAMANOS = [[1024, 768], [1280, 720], [1280, 800], [1280, 960], [1366, 768], [1440, 900],
    [1600, 900], [1600, 1200], [1680, 1050], [1920, 1080], [1920, 1200], [2560, 1080],
    [2560, 1440], [2560, 1600], [3440, 1440], [3840, 2160]];

// The camera and presentation ratios: catalogue key, value, width over height.
var ASPECTOS = [
    { clave: "aspecto43", valor: "4:3", r: 4 / 3 },
    { clave: "aspecto169", valor: "16:9", r: 16 / 9 },
    { clave: "aspecto1610", valor: "16:10", r: 16 / 10 },
    { clave: "aspecto219", valor: "21:9", r: 21 / 9 },
    { clave: "aspecto329", valor: "32:9", r: 32 / 9, detalle: "5120×1440, 3840×1080" }
];

var PASOS_ESCALA = [0.35, 0.5, 0.7, 1, 1.5, 2, 3];
var FPS = [30, 60, 120, 144, 165, 240];

// The four quick profiles, in matching order (shared with the home page).
var PERFILES = Juego.PERFILES;

// The profile's name key the settings match, else "perfilPersonalizado".
function perfilActual(s) {
    return Juego.perfilActual(s);
}

// Writes the four values of the profile named `clave`; "perfilPersonalizado" writes nothing.
function aplicarPerfil(s, clave) {
    for (const p of PERFILES) {
        if (p.clave === clave) {
            s.resolucionInterna = p.resolucionInterna;
            s.filtro = p.filtro;
            s.fxaa = p.fxaa;
            s.anisotropico = p.anisotropico;
            return true;
        }
    }
    return false;
}

// The profile drop-down's options; "Custom" only while the settings match no profile.
function opcionesPerfil(s, t) {
    const lista = PERFILES.map(p => ({ texto: t(p.clave), detalle: t(p.clave + "Det"), valor: p.clave }));
    if (perfilActual(s) === "perfilPersonalizado")
        lista.push({ texto: t("perfilPersonalizado"), detalle: t("perfilPersonalizadoDet"),
                     valor: "perfilPersonalizado" });
    return lista;
}

// The resolution options. Not windowed: the display's size alone. Windowed: the common sizes
// that fit the display, the display's own size marked native (appended when not common).
function opcionesResolucion(pantalla, ventana, nativa) {
    const w = Number(pantalla && pantalla.ancho) || 0;
    const h = Number(pantalla && pantalla.alto) || 0;
    const marca = "  (" + nativa + ")";
    const opcion = (a, b, propia) => ({ texto: a + " × " + b + (propia ? marca : ""), valor: a + "x" + b });
    if (!ventana)
        return [opcion(w, h, true)];
    const lista = [];
    let hallada = false;
    for (const [a, b] of TAMANOS) {
        if (a > w || b > h)
            continue;
        const propia = a === w && b === h;
        hallada = hallada || propia;
        lista.push(opcion(a, b, propia));
    }
    if (!hallada && w > 0 && h > 0)
        lista.push(opcion(w, h, true));
    return lista;
}

// The camera aspect options; the ones within 0.04 of the display's ratio get `marca` appended
// (pass an empty `marca` for the presentation list, which carries no marks).
function opcionesAspecto(pantalla, t, marca) {
    const r = pantalla && pantalla.alto > 0 ? pantalla.ancho / pantalla.alto : 0;
    return ASPECTOS.map(a => ({
        texto: t(a.clave) + (marca && r > 0 && Math.abs(a.r - r) <= 0.04 ? "  ·  " + marca : ""),
        detalle: a.detalle || "", valor: a.valor }));
}

// The render-scale options: "auto" with the automatic scale, then every step.
function opcionesInterna(escalaAuto, t, tf) {
    const lista = [{ texto: tf("internaAuto", Juego.textoEscala(escalaAuto)), valor: "auto" }];
    for (const n of PASOS_ESCALA) {
        const detalle = n === 1 ? t("internaNativa") : n < 1 ? t("internaBaja")
                      : n === 3 ? t("internaPesada") : "";
        lista.push({ texto: Juego.textoEscala(n), detalle: detalle, valor: String(n) });
    }
    return lista;
}

// The adapter options: automatic, then one per adapter.
// `capacidades`: the system's capabilities (adapters chosen by preference, or named).
function opcionesGpu(tarjetas, capacidades, t) {
    const porPreferencia = !!(capacidades && capacidades.tarjetasPorPreferencia);
    const lista = [{ texto: t("gpuAuto"), valor: "auto" }];
    for (const g of (tarjetas || [])) {
        let texto;
        if (porPreferencia)
            texto = g.id === "ahorro" ? t("gpuAhorro") : t("gpuRendimiento");
        else
            texto = (g.fabricante || "") + " " + (g.nombre || "");
        let detalle = g.tipo ? t(g.tipo) : "";
        if (!porPreferencia)
            detalle += "  ·  " + g.id;
        lista.push({ texto: texto, detalle: detalle, valor: g.id });
    }
    return lista;
}

// The frame-rate options: the usual limits plus the display's rate, ascending, then unlimited.
function opcionesFps(hz, t) {
    const propia = Math.round(Number(hz) || 0);
    const valores = FPS.slice();
    if (propia > 0 && valores.indexOf(propia) < 0)
        valores.push(propia);
    valores.sort((a, b) => a - b);
    const lista = valores.map(v => ({
        texto: v + " FPS" + (v === propia ? "  ·  " + t("aspectoPantalla") : ""), valor: v }));
    lista.push({ texto: t("sinLimite"), valor: 0 });
    return lista;
}

// Number options shown as their own text ("256 MB" with `sufijo`).
function opcionesNumeros(valores, sufijo) {
    return valores.map(v => ({ texto: String(v) + (sufijo || ""), valor: String(v) }));
}

// The locale for dates shown in interface language `idioma`: the system's own (`sistema`, as
// "ru_RU") when it is of that language, so its regional habits hold, else the language's main one.
var LOCALES = { en: "en_US", es: "es_ES", pt: "pt_BR", tr: "tr_TR", fr: "fr_FR", de: "de_DE",
                it: "it_IT", ru: "ru_RU", zh: "zh_CN" };

function localeDe(idioma, sistema) {
    const propio = String(sistema || "");
    if (propio.substring(0, 2) === idioma && (propio.length === 2 || propio.charAt(2) === "_"))
        return propio;
    return LOCALES[idioma] || "en_US";
}

// The local time a date text of the saves stands for, or null: the copies' "2026-01-02 10:00:05"
// (or their folder name, "20260102-100005" with an optional "-2"), the card's "02/01/2026 10:00:05".
function fechaDe(texto) {
    const s = String(texto || "");
    let m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?$/.exec(s);
    let partes = m ? [m[1], m[2], m[3], m[4], m[5], m[6]] : null;
    if (!partes) {
        m = /^(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})(?:-\d+)?$/.exec(s);
        partes = m ? [m[1], m[2], m[3], m[4], m[5], m[6]] : null;
    }
    if (!partes) {
        m = /^(\d{2})\/(\d{2})\/(\d{4}) (\d{2}):(\d{2}):(\d{2})$/.exec(s);
        partes = m ? [m[3], m[2], m[1], m[4], m[5], m[6]] : null;
    }
    if (!partes)
        return null;
    const n = partes.map(x => Number(x || 0));
    const fecha = new Date(n[0], n[1] - 1, n[2], n[3], n[4], n[5]);
    // A day or time out of range would roll over into another date.
    if (fecha.getFullYear() !== n[0] || fecha.getMonth() !== n[1] - 1 || fecha.getDate() !== n[2]
            || fecha.getHours() !== n[3] || fecha.getMinutes() !== n[4])
        return null;
    return fecha;
}

// The origin's catalogue key; an empty origin counts as made in game.
function claveOrigen(origen) {
    return "partidaOrigen_" + (origen ? origen : "F1");
}

// A count read from a file, as the number it is: a whole number of 0 or more from a number or
// a numeric text; anything else (markup, an object, a negative or non-finite value) is 0.
function cuenta(valor) {
    if (typeof valor !== "number" && typeof valor !== "string")
        return 0;
    const n = Number(valor);
    return isFinite(n) && n >= 0 ? Math.floor(n) : 0;
}

// A size on the disk in decimal units with one decimal: "8.7 MB", "1.2 GB", "900 B". `unidades`
// names B, KB, MB and GB in the interface language ("Б", "КБ", "МБ", "ГБ"), `coma` is its
// decimal separator; both default to the English ones.
function tamanoLegible(bytes, unidades, coma) {
    const u = unidades && unidades.length === 4 ? unidades : ["B", "KB", "MB", "GB"];
    const separador = coma || ".";
    const b = Math.max(0, Number(bytes) || 0);
    const escalas = [[1e9, u[3]], [1e6, u[2]], [1e3, u[1]]];
    for (const [escala, unidad] of escalas) {
        if (b >= escala)
            return (b / escala).toFixed(1).replace(".", separador) + " " + unidad;
    }
    return b + " " + u[0];
}

// The choices of how many automatic copies to keep (0 keeps them all); a stored value that is
// not among them is offered too, in its place.
function opcionesConservar(actual, todas) {
    const valores = [10, 20, 30, 50, 100, 200];
    if (actual > 0 && valores.indexOf(actual) < 0) {
        valores.push(actual);
        valores.sort((a, b) => a - b);
    }
    return valores.map(v => ({ texto: String(v), valor: v })).concat([{ texto: todas, valor: 0 }]);
}

// What the confirmation says about one card instead of its saves, as a catalogue key; empty
// when the card's saves are to be shown (`l` is what lanzador.leerTarjeta gave).
function claveLectura(l) {
    if (!l || !l.existe)
        return "partidaSinTarjeta";
    if (!l.tarjeta)
        return "partidaIlegible";
    if (!l.partidas)
        return "partidaPartidasIlegibles";
    if (!l.slots || l.slots.length === 0)
        return "partidaSinPartidas";
    return "";
}

// A copy's row title: "label  ·  date" with a label, else the date (as shown).
function tituloCopia(etiqueta, fecha) {
    return etiqueta ? etiqueta + "  ·  " + fecha : fecha;
}
