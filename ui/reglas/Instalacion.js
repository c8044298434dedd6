// The Install page's rules that need no window: the pipeline stages of an install or a rebuild,
// whether the install can start, the friendly name of a step text, merging the
// identified discs, the name of a patched image and the text of a finished run.
.pragma library

// Friendly names of the pipeline's step texts: the first row whose text occurs anywhere in the
// step text gives the key.
var nombres = [
    ["verify runtime", "instStepVerify"],
    ["build tools", "instStepTools"],
    ["runtime", "instStepRuntime"],
    ["discs", "instStepDiscs"],
    ["configure", "instStepConfigure"],
    ["recompile", "instStepRecomp"],
    ["generated code", "instStepSync"],
    ["build the game", "instStepBuild"],
    ["record", "instStepRecord"],
    ["native VU1", "instStepNative"],
    ["rebuild", "instStepBuild"],
    ["profile-guided", "instStepPgo"],
    ["VU1 microcode from the disc", "instStepVu1Disc"],
    ["apply the ISO patch", "instStepXdelta"]
];

// The key of the friendly name of a step text, or "" when no row matches.
function clavePaso(texto) {
    var s = String(texto || "");
    for (var i = 0; i < nombres.length; ++i) {
        if (s.indexOf(nombres[i][0]) >= 0)
            return nombres[i][1];
    }
    return "";
}

// The step line while a run goes: the friendly name through `t`, else the step text itself.
function nombrePaso(texto, t) {
    var clave = clavePaso(texto);
    return clave ? t(clave) : String(texto || "");
}

// The paths of the discs that can be installed, in list order.
function compatibles(discos) {
    var r = [];
    for (var i = 0; i < (discos || []).length; ++i) {
        if (discos[i] && discos[i].compatible)
            r.push(String(discos[i].path));
    }
    return r;
}

// Whether some installation entry is not a regional build.
function hayNoRegional(idiomas) {
    for (var i = 0; i < (idiomas || []).length; ++i) {
        if (idiomas[i] && !idiomas[i].regional)
            return true;
    }
    return false;
}

function hayRegional(idiomas) {
    for (var i = 0; i < (idiomas || []).length; ++i) {
        if (idiomas[i] && idiomas[i].regional)
            return true;
    }
    return false;
}

// The install button's condition.
function puedeInstalar(cpuOk, corriendo, identificando, discos, idiomas) {
    return !!cpuOk && !corriendo && !identificando
        && (compatibles(discos).length > 0 || hayNoRegional(idiomas));
}

// The stage list of the main install. `o`: compatibles (list), scanDisc, perfilGuiado (the
// profile-guided build is offered),
// prepareFirstPlay (bools), hilos (processor threads).
function etapasInstalar(o) {
    var s = "tools,fetch";
    if ((o.compatibles || []).length > 0)
        s += ",discs";
    if (o.scanDisc)
        s += ",vu1disc";
    s += ",configure,recomp,sync";
    if (!o.perfilGuiado || !o.prepareFirstPlay)
        s += ",build";
    else if (o.hilos <= 4)
        s += ",build,optimize";
    else
        s += ",tune";
    return s;
}

// The stage list of the rebuild a launcher update asks for.
function etapasReconstruir(perfilGuiado, hilos) {
    return "tools,fetch,configure,recomp,sync," + (!perfilGuiado || hilos <= 4 ? "build" : "tune");
}

// The disc list with the identified discs: each replaces the disc with the same path, or is
// appended.
function mezclarDiscos(discos, nuevos) {
    var r = (discos || []).slice();
    for (var i = 0; i < (nuevos || []).length; ++i) {
        var d = nuevos[i];
        var j = 0;
        while (j < r.length && r[j].path !== d.path)
            ++j;
        if (j < r.length)
            r[j] = d;
        else
            r.push(d);
    }
    return r;
}

// The file name of the image a patch makes: the patch's name without its last extension.
function nombreParche(ruta) {
    var s = String(ruta || "").replace(/\\/g, "/");
    s = s.slice(s.lastIndexOf("/") + 1);
    var punto = s.lastIndexOf(".");
    return punto > 0 ? s.slice(0, punto) : s;
}

// The text of a finished run from how it ended (the installer's `ending`) and its exit code:
// { clave, a } for Tema.tf, and `fallo` when it is shown as a failure. A cancel the player
// asked for is not one.
function textoFin(fin, codigo) {
    if (fin === "succeeded")
        return { clave: "instDone", a: "", fallo: false };
    if (fin === "cancelled")
        return { clave: "instCancelled", a: "", fallo: false };
    if (fin === "scriptGone")
        return { clave: "instScriptGone", a: "", fallo: true };
    if (fin === "failed")
        return { clave: "instFailed", a: String(codigo), fallo: true };
    return { clave: "", a: "", fallo: false };
}

// The line under a disc: its path, then the reason it cannot be installed, if any; `t` gives
// the catalogue's texts.
function detalleDisco(disco, t) {
    var s = String(disco.path || "");
    if (disco.reason_code === "region_not_ported")
        return s + " — " + t("instRegionUnsupported");
    if (disco.reason_code === "demo_excluded")
        return s + " — " + t("instDemoExcluded");
    var p = disco.problems || [];
    if (p.length > 0)
        return s + " — " + p.join("; ");
    return s;
}
