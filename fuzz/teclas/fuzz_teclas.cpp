// libFuzzer target: the key map and controller map texts read back from the settings
// ("teclas" and "mando"), which the game's menu, an older launcher or a hand edit may have
// written. The UI module's own Teclas.js runs in a QML engine, as the window loads it; a small
// QML object beside it calls `leer`, `leerMando` and the string forms on the fuzzer's text and
// checks what they return.
//
// What must hold, beside no crash, hang or script exception: `leer` gives every action a list
// of at most 2 codes (8 with `_modifierAliases`), each a positive finite number, and nothing
// but actions and that flag; a text that is not a JSON object gives the default map; reading
// the saved form of a read map gives the same map; the string form is "id=codes" members of
// known actions in table order. `leerMando` gives exactly the controller actions, each at most 2
// codes from 1 to 17, for both fixed layouts, reads its own saved form back the same, and its
// string form starts with "_custom=1".
//
// The script engine keeps its objects in memory of its own that LeakSanitizer does not scan, so
// what they hold looks leaked: the target runs with -detect_leaks=0.
//
// libFuzzer sees no coverage inside the script engine, so the checking object also reports
// what the reading did (per action: saved or not, cut, filtered; which migrations ran) as
// features, counted in libFuzzer's extra counters: inputs that make the readers behave in a new
// way are kept.
#include "fuzz_support.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <cstdio>

namespace {

__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t extraCounters[2048];

QQmlEngine *engine = nullptr;
QObject *checker = nullptr;

const char checkerSource[] = R"(
import QtQml
import "%1" as Teclas

QtObject {
    function igual(a, b) { return JSON.stringify(a) === JSON.stringify(b) }

    function ordenado(mapa, ids) {
        var copia = {}
        if (typeof mapa._modifierAliases === "boolean")
            copia._modifierAliases = mapa._modifierAliases
        for (var i = 0; i < ids.length; ++i)
            copia[ids[i]] = mapa[ids[i]]
        return copia
    }

    function objetoDe(texto) {
        try {
            var o = JSON.parse(texto)
            return o !== null && typeof o === "object" && !Array.isArray(o) ? o : null
        } catch (e) {
            return null
        }
    }

    function comprobarCadena(cadena, ids, inicio) {
        var partes = cadena.length === 0 ? [] : cadena.split(";")
        var siguiente = 0
        for (var i = 0; i < partes.length; ++i) {
            if (i === 0 && inicio.test(partes[0]))
                continue
            var igualA = partes[i].indexOf("=")
            var id = partes[i].substring(0, igualA)
            var posicion = ids.indexOf(id, siguiente)
            if (igualA <= 0 || posicion < 0 || partes[i].length === igualA + 1)
                return "string form member out of order or unknown: " + partes[i]
            siguiente = posicion + 1
        }
        return ""
    }

    function teclas(texto, rasgos) {
        var ids = Teclas.acciones.map(function (a) { return a.id })
        var mapa = Teclas.leer(texto)
        var guardado = objetoDe(texto)
        var alias = typeof mapa._modifierAliases === "boolean"
        if (alias !== (guardado !== null && typeof guardado._modifierAliases === "boolean"))
            return "the flag is kept exactly when saved as a boolean"
        var limite = alias ? 8 : 2
        for (var k in mapa) {
            if (k !== "_modifierAliases" && ids.indexOf(k) < 0)
                return "a member that is no action: " + k
        }
        for (var i = 0; i < ids.length; ++i) {
            var lista = mapa[ids[i]]
            if (!Array.isArray(lista) || lista.length > limite)
                return "action " + ids[i] + " lacks a list or holds too many codes"
            for (var j = 0; j < lista.length; ++j) {
                if (typeof lista[j] !== "number" || !isFinite(lista[j]) || !(lista[j] > 0))
                    return "action " + ids[i] + " holds a code that is not a positive number"
            }
            var antes = guardado && Array.isArray(guardado[ids[i]]) ? guardado[ids[i]] : null
            rasgos.push(i * 8 + (antes === null ? 0 : 1 + Math.min(antes.length, 3)) * 2 + (lista.length > 0 ? 1 : 0))
        }
        if (guardado === null && !igual(ordenado(mapa, ids), ordenado(Teclas.predeterminado(), ids)))
            return "a text that is no object gives the default map"
        if (!igual(ordenado(Teclas.leer(JSON.stringify(mapa)), ids), ordenado(mapa, ids)))
            return "reading the saved form of a read map changes it: " + JSON.stringify(mapa)
        if (guardado !== null) {
            rasgos.push(300 + (alias ? 1 : 0) + (Array.isArray(guardado.oleaje) ? 2 : 0)
                        + (Array.isArray(guardado.qte_stick) ? 4 : 0) + (mapa.qte_stick.length ? 8 : 0)
                        + (mapa.ld_mod.length && mapa.ld_mod[0] === 342 ? 16 : 0))
        }
        return comprobarCadena(Teclas.cadena(mapa), ids, /^_modifierAliases=[01]$/)
    }

    function mando(texto, moderno, rasgos) {
        var ids = Teclas.accionesMando
        var mapa = Teclas.leerMando(texto, moderno)
        var claves = Object.keys(mapa)
        if (claves.length !== ids.length)
            return "the controller map has other members than the controller actions: " + claves.join(",")
        for (var i = 0; i < ids.length; ++i) {
            var lista = mapa[ids[i]]
            if (!Array.isArray(lista) || lista.length > 2)
                return "controller action " + ids[i] + " lacks a list or holds too many codes"
            for (var j = 0; j < lista.length; ++j) {
                if (typeof lista[j] !== "number" || !(lista[j] >= 1 && lista[j] <= 17))
                    return "controller action " + ids[i] + " holds a code outside 1 to 17"
            }
            rasgos.push(600 + i * 4 + lista.length + (moderno ? 0 : 100))
        }
        if (!igual(ordenado(Teclas.leerMando(JSON.stringify(mapa), moderno), ids), ordenado(mapa, ids)))
            return "reading the saved form of a read controller map changes it"
        var cadena = Teclas.cadenaMando(mapa)
        if (cadena.indexOf("_custom=1") !== 0)
            return "the controller string form starts with _custom=1"
        return comprobarCadena(cadena, ids, /^_custom=1$/)
    }

    function comprobar(texto) {
        var rasgos = []
        var fallo
        try {
            fallo = teclas(texto, rasgos) || mando(texto, true, rasgos) || mando(texto, false, rasgos)
        } catch (e) {
            fallo = "exception: " + e
        }
        return [fallo].concat(rasgos)
    }
}
)";

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    engine = new QQmlEngine;
    QQmlComponent component(engine);
    const QString source = QString::fromLatin1(checkerSource)
                               .arg(QUrl::fromLocalFile(QStringLiteral(KAL_TECLAS_JS)).toString());
    component.setData(source.toUtf8(), QUrl::fromLocalFile(fuzz::home() + QStringLiteral("/Checker.qml")));
    checker = component.create();
    if (!checker) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariant answer;
    const bool called = QMetaObject::invokeMethod(checker, "comprobar", Q_RETURN_ARG(QVariant, answer),
                                                  Q_ARG(QVariant, text));
    fuzz::require(called, "the checker runs");
    if (answer.metaType() == QMetaType::fromType<QJSValue>())
        answer = answer.value<QJSValue>().toVariant();
    const QVariantList list = answer.toList();
    const QString failure = list.value(0).toString();
    fuzz::require(failure.isEmpty(), "the key maps read as they must", failure + QStringLiteral("\n== text: ") + text.left(400));
    for (qsizetype i = 1; i < list.size(); ++i) {
        const int feature = list.at(i).toInt();
        std::uint8_t &counter = extraCounters[std::size_t(feature) % sizeof extraCounters];
        if (counter < 255)
            ++counter;
    }
    return 0;
}
