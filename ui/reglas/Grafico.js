// The Graphics and Performance pages' rules that need no window: the option lists built from the
// display, the quick profiles (the matching rule itself lives in Juego.js, shared with the home
// page's profile card) and the play-time text of the Saves page.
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

// "1h 2m": the whole hours and the minutes within the hour.
function tiempoJugado(segundos) {
    const s = Math.max(0, Math.floor(Number(segundos) || 0));
    return Math.floor(s / 3600) + "h " + Math.floor((s % 3600) / 60) + "m";
}

// The Saves page's own texts: Portuguese for "pt", English otherwise.
var TEXTOS_PARTIDAS = {
    titulo: ["Game saves", "Saves do jogo"],
    tiempo: ["Play time: ", "Tempo de jogo: "],
    cargar: ["Load", "Carregar"],
    sinSlots: ["No compatible slots available on this card.",
               "Nenhum slot compatível disponível neste cartão."],
    historial: ["Card backup history", "Histórico de backups do cartão"],
    cargarTitulo: ["Load save?", "Carregar save?"],
    cargarAviso: ["Progress since the last altar will be lost. The game will load the selected slot.",
                  "O progresso desde o último altar será perdido. O jogo carregará o slot escolhido."],
    cargarFallo: ["This slot cannot be loaded now.", "Não foi possível carregar este slot agora."]
};

function textoPartidas(clave, idioma) {
    const par = TEXTOS_PARTIDAS[clave];
    return par ? par[idioma === "pt" ? 1 : 0] : clave;
}

// The origin's catalogue key; an empty origin counts as made in game.
function claveOrigen(origen) {
    return "partidaOrigen_" + (origen ? origen : "F1");
}

// A size on the disk in decimal units with one decimal: "8.7 MB", "1.2 GB", "900 B".
function tamanoLegible(bytes) {
    const b = Math.max(0, Number(bytes) || 0);
    if (b >= 1e9)
        return (b / 1e9).toFixed(1) + " GB";
    if (b >= 1e6)
        return (b / 1e6).toFixed(1) + " MB";
    if (b >= 1e3)
        return (b / 1e3).toFixed(1) + " KB";
    return b + " B";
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

// A copy's row title: "label  ·  date" with a label, else the date.
function tituloCopia(c) {
    return c.etiqueta ? c.etiqueta + "  ·  " + c.fecha : c.fecha;
}
