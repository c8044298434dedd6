// The loading screen's rules that need no window: which runs show it, the plan of a run's steps
// with their weights, the step a step text announces, the "no training run" plan, the progress
// value, the pace of this machine, the time left and the texts built from them.
//
// A plan is a list of steps { id, w, fixed, real }: w is the expected minutes on a mid-range
// PC, fixed marks a real-time step (the game plays itself), real the seconds the step took
// (-1 until finished, 0 when skipped).
.pragma library

var largas = ["recomp", "build", "optimize", "native", "pgo", "tune", "vu1disc"];

var etapas = {
    "tools": [["tools", 1]],
    "verify": [["verify", 5]],
    "fetch": [["fetch", 1.5]],
    "discs": [["discs", 2]],
    "configure": [["configure", 1]],
    "recomp": [["recomp", 5]],
    "sync": [["sync", 0.5]],
    "build": [["build", 12]],
    "pgo": [["pgoBuild", 12], ["pgoPlay", 4, true], ["pgoRebuild", 12]],
    "optimize": [["record", 4, true], ["native", 0.5], ["rebuild", 2]],
    "tune": [["pgoBuild", 10], ["pgoPlay", 4, true], ["native", 0.5], ["pgoRebuild", 9]],
    "native": [["native", 0.5], ["rebuild", 2]],
    "vu1disc": [["vu1disc", 3]]
};

// The tune plan when the release's own profile fits: one build with it, then the recording.
var sinEntrenamiento = [["pgoRebuild", 9], ["record", 4, true], ["native", 0.5], ["rebuild", 2]];

// Step texts: the first row whose text starts the step text gives the step id.
var textos = [
    ["verify runtime", "verify"],
    ["build tools", "tools"],
    ["runtime", "fetch"],
    ["discs", "discs"],
    ["configure", "configure"],
    ["recompile the executable", "recomp"],
    ["generated code", "sync"],
    ["build the game", "build"],
    ["profile-guided optimisation: instrumented", "pgoBuild"],
    ["profile-guided optimisation: the game", "pgoPlay"],
    ["rebuild with the profile", "pgoRebuild"],
    ["record", "record"],
    ["native VU1", "native"],
    ["rebuild", "rebuild"],
    ["VU1 microcode from the disc", "vu1disc"]
];

var nombres = {
    verify: "instStepVerify", tools: "instStepTools", fetch: "instStepRuntime",
    discs: "instStepDiscs", configure: "instStepConfigure", recomp: "instStepRecomp",
    sync: "instStepSync", build: "instStepBuild", pgoBuild: "instStepPgo",
    pgoRebuild: "instStepPgo", pgoPlay: "cargaPasoGrabar", record: "cargaPasoGrabar",
    native: "instStepNative", rebuild: "cargaPasoFinal", vu1disc: "instStepVu1Disc"
};

function lista(stages) {
    return String(stages || "").split(",").map(function (s) { return s.trim(); });
}

// Whether a run with this stage list shows the loading screen.
function esLarga(stages) {
    var l = lista(stages);
    for (var i = 0; i < l.length; ++i) {
        if (largas.indexOf(l[i]) >= 0)
            return true;
    }
    return false;
}

function paso(fila) {
    return { id: fila[0], w: fila[1], fixed: !!fila[2], real: -1 };
}

// The plan of a stage list: each stage's steps in order; native is left out when optimize,
// which runs it, is in the list too; unknown stages add nothing.
function plan(stages) {
    var l = lista(stages);
    var conOptimize = l.indexOf("optimize") >= 0;
    var r = [];
    for (var i = 0; i < l.length; ++i) {
        if (l[i] === "native" && conOptimize)
            continue;
        var filas = etapas.hasOwnProperty(l[i]) ? etapas[l[i]] : [];
        for (var j = 0; j < filas.length; ++j)
            r.push(paso(filas[j]));
    }
    return r;
}

function peso(pl) {
    var w = 0;
    for (var i = 0; i < pl.length; ++i)
        w += pl[i].w;
    return w;
}

// The step id a step text announces, or "".
function idPaso(texto) {
    var s = String(texto || "");
    for (var i = 0; i < textos.length; ++i) {
        if (s.indexOf(textos[i][0]) === 0)
            return textos[i][1];
    }
    return "";
}

function nombrePaso(id) {
    return nombres.hasOwnProperty(id) ? nombres[id] : "";
}

function esGrabacion(id) {
    return id === "record" || id === "pgoPlay";
}

// A step change: { plan, actual, cambiado } with the plan after the step text (the "no training
// run" plan replacing the tune steps ahead when it says so) and the new running step. `ahora`
// and `inicioPaso` in ms give the finished step's duration; jumped steps get real 0.
function cambioPaso(pl, actual, texto, ahora, inicioPaso) {
    var id = idPaso(texto);
    var nuevo = pl.slice();
    if (!id)
        return { plan: nuevo, actual: actual, cambiado: false };
    if (id === "pgoRebuild" && String(texto).indexOf("no training run") >= 0) {
        for (var k = actual + 1; k < nuevo.length; ++k) {
            if (nuevo[k].id === "pgoBuild") {
                var cola = sinEntrenamiento.map(paso);
                nuevo = nuevo.slice(0, k).concat(cola, nuevo.slice(Math.min(nuevo.length, k + 4)));
                break;
            }
        }
    }
    var siguiente = -1;
    for (var i = actual + 1; i < nuevo.length; ++i) {
        if (nuevo[i].id === id) {
            siguiente = i;
            break;
        }
    }
    if (siguiente < 0)
        return { plan: nuevo, actual: actual, cambiado: false };
    for (var j = 0; j < nuevo.length; ++j)
        nuevo[j] = { id: nuevo[j].id, w: nuevo[j].w, fixed: nuevo[j].fixed, real: nuevo[j].real };
    if (actual >= 0)
        nuevo[actual].real = Math.max(0, (ahora - inicioPaso) / 1000);
    for (var s = actual + 1; s < siguiente; ++s)
        nuevo[s].real = 0;
    return { plan: nuevo, actual: siguiente, cambiado: true };
}

// Whether a progress count can be taken.
function cuentaValida(hechos, total) {
    return total > 0 && hechos >= 0 && hechos <= total;
}

// The plan's fraction done, at most 0.99 (100 % only comes with success).
function fraccion(pl, actual, hechos, total) {
    var W = peso(pl);
    if (W <= 0 || actual < 0)
        return 0;
    var s = 0;
    for (var i = 0; i < actual && i < pl.length; ++i)
        s += pl[i].w;
    if (actual < pl.length && total > 0)
        s += pl[actual].w * Math.min(1, hechos / total);
    return Math.min(0.99, s / W);
}

// The progress value after an event: never below the former one.
function progreso(anterior, pl, actual, hechos, total) {
    return Math.max(anterior, fraccion(pl, actual, hechos, total));
}

// This machine's pace against the weights, from the finished steps that are not fixed and
// took measurable time (skipped steps say nothing about the machine): 1 with less than a
// minute expected, else clamped to 0.3..4.
function ritmo(pl, actual) {
    var esperado = 0, real = 0;
    for (var i = 0; i < actual && i < pl.length; ++i) {
        if (pl[i].fixed || !(pl[i].real > 0))
            continue;
        esperado += pl[i].w * 60;
        real += pl[i].real;
    }
    if (esperado < 60)
        return 1;
    return Math.min(4, Math.max(0.3, real / esperado));
}

// Seconds left, -1 when no step runs. `t`: seconds since the running step started.
function restante(pl, actual, hechos, total, t) {
    if (actual < 0 || actual >= pl.length)
        return -1;
    var r = ritmo(pl, actual);
    var p = pl[actual];
    var izq;
    if (p.fixed) {
        izq = total > 0 ? Math.max(0, total - hechos) : Math.max(0, p.w * 60 - t);
    } else {
        var e = p.w * 60 * r;
        izq = Math.max(e - t, e * 0.05);
        var f = total > 0 ? Math.min(1, hechos / total) : 0;
        if (f > 0.08)
            izq = (izq + t * (1 - f) / f) / 2;
    }
    for (var i = actual + 1; i < pl.length; ++i)
        izq += pl[i].w * 60 * (pl[i].fixed ? 1 : r);
    return izq;
}

// The time left as { clave, a, b } for Tema.tf; null when there is nothing to show.
function textoRestante(segundos) {
    if (segundos < 0)
        return null;
    if (segundos < 60)
        return { clave: "cargaMenosMinuto", a: "", b: "" };
    var m = Math.round(segundos / 60);
    if (m >= 60)
        return { clave: "cargaRestanteH", a: String(Math.floor(m / 60)), b: String(m % 60) };
    return { clave: "cargaRestante", a: String(m), b: "" };
}

// Seconds as m:ss.
function reloj(segundos) {
    var s = Math.max(0, Math.floor(segundos));
    var seg = s % 60;
    return Math.floor(s / 60) + ":" + (seg < 10 ? "0" : "") + seg;
}

// The arguments of a recording step's title: the elapsed count and the total, "4:00" while
// the total is unknown.
function relojGrabacion(hechos, total) {
    return [reloj(total > 0 ? hechos : 0), total > 0 ? reloj(total) : "4:00"];
}
