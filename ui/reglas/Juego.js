// The settings record's rules that need no window: the defaults, the upgrade of an older record,
// restoring defaults, the display-derived values, the render scale, version comparison and the
// launch request. Every function takes the settings object (the Settings record or any object
// with the same keys) and the values it needs as arguments.
.pragma library

.import "Teclas.js" as Teclas

// Current version of the record.
var VERSION = 8;

// Every key with its default, in declaration order.
var PREDETERMINADOS = {
    idioma: "", gpu: "auto", modoPantalla: "completa", ancho: 1280, alto: 800, aspecto: "",
    estirar: false, filtro: "bilineal", nitidez: 0.8, audioVolume: 100, audioMute: false,
    fxaa: true, anisotropico: "1", resolucionInterna: "2", dibujoHardware: true, fpsLimite: 60,
    vsync: false, mostrarFps: false, elf: "", iso: "", ejecutable: "", saltarVideos: false,
    arranqueRapido: false, versionAjustes: 0, controlesDov5: true, cancelarAnimaciones: true,
    qteAuto: false, qteHold: false, qteHoldButtons: "circle", qteHoldL1: false, qteHoldL2: false,
    qteHoldR1: false, qteHoldR2: false, qteStickMode: "off", qteHoldRate: 10, escSalir: false,
    minimizarAlJugar: true, segundosJugados: 0, ultimaSesion: 0, portada: "", teclas: "",
    mando: "", compilarAreas: true, autoNative: false, finAnticipado: true, pacoteTexturas: "",
    usarPacoteTexturas: false, vuRapida: false, jitInline: true, diagnostics: false,
    fxSinSombras: false, fxSinAditivos: false, fxSinFiltrado: false, texPresupuestoMb: 1024,
    texEstadisticas: false, texNombres: false, texVolcado: 0, progresivo: true,
    presentacion: "auto", presentacionDirecta: true, glMenor: 6, gsCacheEstado: true,
    gsReusoTexturas: true, gsAnilloVertices: true, gsProfundidadZbp: true,
    gsAgruparPrimitivas: true, gsRunRapido: true, gsColaCompacta: true, gsHiloWorker: true,
    gsHiloPipeline: true, gsFinishAsincrono: true, gsEnvioAsincrono: false, gsBloquesCola: 0,
    gsEstadisticas: false, gsPerfilGpu: false, verAvanzado: false, trucos: "", textoJuego: "",
    portadaFoco: 0.55, portadaBrillo: 0.85, animacionFondo: true
};

// Keys that "Restore defaults" leaves alone.
var CONSERVADOS = ["idioma", "dibujoHardware", "elf", "iso", "ejecutable", "versionAjustes",
    "segundosJugados", "ultimaSesion", "portada", "teclas", "compilarAreas", "pacoteTexturas",
    "jitInline", "verAvanzado", "textoJuego", "portadaFoco", "portadaBrillo", "animacionFondo"];

// The nine interface languages.
var IDIOMAS = ["en", "pt", "es", "fr", "de", "it", "ru", "zh", "tr"];

// The four quick graphics profiles, in matching order.
var PERFILES = [
    { clave: "perfilBajo", resolucionInterna: "0.5", filtro: "bilineal", fxaa: false, anisotropico: "1" },
    { clave: "perfilDesempenho", resolucionInterna: "1", filtro: "fsr", fxaa: false, anisotropico: "1" },
    { clave: "perfilEquilibrado", resolucionInterna: "2", filtro: "fsr", fxaa: true, anisotropico: "4" },
    { clave: "perfilQualidade", resolucionInterna: "auto", filtro: "fsr", fxaa: true, anisotropico: "16" }
];

// Brings an older record up to VERSION, one step after the other.
function migrar(s) {
    if (s.versionAjustes < 2) {
        s.arranqueRapido = false;
        s.versionAjustes = 2;
    }
    if (s.versionAjustes < 3) {
        s.resolucionInterna = "2";
        s.versionAjustes = 3;
    }
    if (s.versionAjustes < 4)
        s.versionAjustes = 4;
    if (s.versionAjustes < 5) {
        s.saltarVideos = true;
        s.versionAjustes = 5;
    }
    if (s.versionAjustes < 6) {
        s.saltarVideos = false;
        s.versionAjustes = 6;
    }
    if (s.versionAjustes < 7) {
        s.compilarAreas = true;
        s.jitInline = true;
        s.arranqueRapido = false;
        if (s.filtro === "pixel")
            s.filtro = "bilineal";
        if (Number(s.fpsLimite) === 120)
            s.fpsLimite = 60;
        s.versionAjustes = 7;
    }
    if (s.versionAjustes < 8) {
        if (s.estirar === true || s.estirar === "true")
            s.presentacion = "estirar";
        s.estirar = false;
        s.versionAjustes = 8;
    }
}

// The interface language for a locale name such as "pt_BR": its first two letters when they
// name one of the interface languages, else "en".
function idiomaDeLocale(nombre) {
    const codigo = String(nombre || "").slice(0, 2).toLowerCase();
    return IDIOMAS.indexOf(codigo) >= 0 ? codigo : "en";
}

// The camera aspect that suits a display { ancho, alto }.
function aspectoPorDefecto(pantalla) {
    const r = pantalla && pantalla.alto > 0 ? pantalla.ancho / pantalla.alto : 16 / 9;
    if (r >= 3.2)
        return "32:9";
    if (r >= 2.2)
        return "21:9";
    if (r >= 1.7)
        return "16:9";
    if (r >= 1.5)
        return "16:10";
    return "4:3";
}

// The start-up steps that touch the record: upgrade, interface language, camera aspect.
function arrancar(s, pantalla, nombreLocale) {
    migrar(s);
    if (!s.idioma)
        s.idioma = idiomaDeLocale(nombreLocale);
    if (!s.aspecto)
        s.aspecto = aspectoPorDefecto(pantalla);
}

// Writes the defaults over every key that is not kept.
function restablecer(s, pantalla) {
    for (const clave in PREDETERMINADOS) {
        if (CONSERVADOS.indexOf(clave) >= 0)
            continue;
        s[clave] = PREDETERMINADOS[clave];
    }
    const ancha = pantalla && pantalla.alto > 0 && pantalla.ancho / pantalla.alto >= 1.7;
    s.alto = ancha ? 720 : 800;
    s.aspecto = aspectoPorDefecto(pantalla);
}

// The automatic render scale: display (or window) lines over 448, within 2..8.
function escalaAuto(s, pantalla) {
    const h = s.modoPantalla === "ventana" ? Number(s.alto) : Number(pantalla ? pantalla.alto : 0);
    const n = Math.floor((h || 0) / 448);
    return Math.min(8, Math.max(2, n));
}

// The render scale in force: the chosen number within 0.25..4, or the automatic one.
function escalaElegida(s, pantalla) {
    const texto = String(s.resolucionInterna).trim();
    const n = Number(texto);
    if (texto === "auto" || texto === "" || !isFinite(n))
        return escalaAuto(s, pantalla);
    return Math.min(4, Math.max(0.25, n));
}

// "2× · 1024×896": the scale and the picture size it renders.
function textoEscala(n) {
    return n + "× · " + Math.round(512 * n) + "×" + Math.round(448 * n);
}

// The name key of the quick profile the settings match, else "perfilPersonalizado".
function perfilActual(s) {
    for (const p of PERFILES) {
        if (String(s.resolucionInterna) === p.resolucionInterna && s.filtro === p.filtro
                && Boolean(s.fxaa) === p.fxaa && String(s.anisotropico) === p.anisotropico)
            return p.clave;
    }
    return "perfilPersonalizado";
}

function partesVersion(v) {
    const texto = String(v || "").trim();
    const guion = texto.indexOf("-");
    const base = guion >= 0 ? texto.slice(0, guion) : texto;
    return { numeros: base.split("."), previa: guion >= 0 ? texto.slice(guion + 1) : "" };
}

// True when version text a is newer than b ("0.6.1" over "0.6.1-rc.1", "rc.10" over "rc.9").
function versionMayor(a, b) {
    const x = partesVersion(a);
    const y = partesVersion(b);
    const largo = Math.max(x.numeros.length, y.numeros.length);
    for (let i = 0; i < largo; ++i) {
        const p = parseInt(x.numeros[i] || "0", 10) || 0;
        const q = parseInt(y.numeros[i] || "0", 10) || 0;
        if (p !== q)
            return p > q;
    }
    if (x.previa === y.previa)
        return false;
    if (x.previa === "")
        return true;
    if (y.previa === "")
        return false;
    const pa = x.previa.split(".");
    const pb = y.previa.split(".");
    const n = Math.max(pa.length, pb.length);
    const digitos = /^[0-9]+$/;
    for (let i = 0; i < n; ++i) {
        if (i >= pa.length)
            return false;
        if (i >= pb.length)
            return true;
        const u = pa[i];
        const w = pb[i];
        if (u === w)
            continue;
        const du = digitos.test(u);
        const dw = digitos.test(w);
        if (du && dw) {
            const a1 = parseInt(u, 10);
            const b1 = parseInt(w, 10);
            if (a1 !== b1)
                return a1 > b1;
            continue;
        }
        if (du !== dw)
            return dw; // a word is newer than digits
        return u > w;
    }
    return false;
}

// The entry of `lista` whose language is `codigo`, or null.
function entrada(lista, codigo) {
    for (const e of (lista || [])) {
        if (e && e.language === codigo)
            return e;
    }
    return null;
}

// True when at least one entry has a built runner.
function listo(lista) {
    for (const e of (lista || [])) {
        if (e && e.runner)
            return true;
    }
    return false;
}

// The game text language the settings hold for these entries: the one named when it is among
// them, else the only entry's (nothing to ask); otherwise it stays as it is, for the player to
// choose among several when playing.
function textoElegido(lista, textoJuego) {
    if (entrada(lista, textoJuego))
        return textoJuego;
    if (lista && lista.length === 1 && lista[0] && lista[0].language)
        return lista[0].language;
    return textoJuego || "";
}

// The entry that playing uses: the one named by `textoJuego`, the first when it is empty.
function seleccionada(lista, textoJuego) {
    if (!textoJuego)
        return lista && lista.length > 0 ? lista[0] : null;
    return entrada(lista, textoJuego);
}

// The saves folder of an entry: its own for a regional build, else the checkout's.
function carpetaPartidas(e, repoRoot, gameId) {
    if (!e)
        return "";
    if (e.regional)
        return e.saves || "";
    return repoRoot + "/data/" + gameId + "/saves";
}

// True when the saved adapter is not "auto" and no listed adapter has its id.
function gpuPerdida(gpu, tarjetas) {
    if (!gpu || gpu === "auto")
        return false;
    for (const t of (tarjetas || [])) {
        if (t && t.id === gpu)
            return false;
    }
    return true;
}

// The launch request for `e` (an installation entry) from the settings `s`. `c` gives what does
// not live in the record: repoRoot, gameId, framePc (the checkout's), gpuPerdida, escala,
// idioma (the interface language in force) and partidas (the saves folder).
function peticion(s, e, c) {
    const r = {};
    r.gpu = c.gpuPerdida ? "auto" : s.gpu;
    r.modoPantalla = s.modoPantalla;
    r.ancho = s.ancho;
    r.alto = s.alto;
    r.aspecto = s.aspecto;
    r.presentacion = s.presentacion;
    r.filtro = s.filtro;
    r.nitidez = s.nitidez;
    r.fxaa = s.fxaa;
    r.anisotropico = s.anisotropico;
    r.escala = c.escala;
    r.dibujoHardware = s.dibujoHardware;
    for (const k of ["fxSinSombras", "fxSinAditivos", "fxSinFiltrado", "texPresupuestoMb",
                     "texEstadisticas", "texNombres", "texVolcado", "progresivo",
                     "presentacionDirecta", "glMenor", "gsCacheEstado", "gsReusoTexturas",
                     "gsAnilloVertices", "gsProfundidadZbp", "gsAgruparPrimitivas", "gsRunRapido",
                     "gsColaCompacta", "gsHiloWorker", "gsHiloPipeline", "gsFinishAsincrono",
                     "gsEnvioAsincrono", "gsBloquesCola", "gsEstadisticas", "gsPerfilGpu",
                     "fpsLimite", "vsync", "mostrarFps"])
        r[k] = s[k];
    const datos = c.repoRoot + "/data/" + c.gameId;
    r.elf = e.elf || "";
    r.iso = "";
    r.ejecutable = e.runner || "";
    r.capturaVu1 = e.regional ? "" : datos + "/vu1_capture";
    r.datosJit = e.dataDir ? e.dataDir : datos;
    r.jitInline = true;
    r.finAnticipado = s.finAnticipado;
    r.vuRapida = s.vuRapida;
    r.pacoteTexturas = s.usarPacoteTexturas ? s.pacoteTexturas : "";
    r.diagnostics = s.diagnostics;
    r.framePc = e.framePc ? e.framePc : (c.framePc || "");
    r.partidas = c.partidas;
    for (const k of ["saltarVideos", "arranqueRapido", "controlesDov5", "escSalir",
                     "cancelarAnimaciones", "qteHoldL1", "qteHoldL2", "qteHoldR1", "qteHoldR2",
                     "qteStickMode", "audioVolume", "audioMute", "qteAuto", "qteHold",
                     "qteHoldButtons", "qteHoldRate"])
        r[k] = s[k];
    r.teclas = Teclas.cadena(Teclas.leer(s.teclas || ""));
    r.mando = s.mando ? Teclas.cadenaMando(Teclas.leerMando(s.mando, s.controlesDov5)) : "";
    r.trucos = s.trucos;
    r.idioma = c.idioma;
    r.textoJuego = s.textoJuego;
    return r;
}
