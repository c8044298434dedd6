pragma Singleton
// The text catalogue: every text the interface shows, looked up by key in one of nine languages.
// The texts live in idiomas/, one file per language. English forms the main table, which decides
// which keys exist; every other language is a table of its own that only gives texts to keys of
// the main one. English is loaded at start; another language's table when it is first shown
// (Tabla<Code>.qml), so a start reads only the tables it shows.
import QtQml

import "en.js" as En

QtObject {
    id: textos

    // The interface languages in the order of the language selector, each with its own name.
    readonly property var idiomas: [
        { codigo: "en", nombre: "English" },
        { codigo: "pt", nombre: "Português (Brasil)" },
        { codigo: "es", nombre: "Español" },
        { codigo: "fr", nombre: "Français" },
        { codigo: "de", nombre: "Deutsch" },
        { codigo: "it", nombre: "Italiano" },
        { codigo: "ru", nombre: "Русский" },
        { codigo: "zh", nombre: "简体中文" },
        { codigo: "tr", nombre: "Türkçe" }
    ]

    // The catalogue in the shape that buscar() reads:
    // principal: key -> { en } (a key exists when it has an entry here);
    // porIdioma: language code -> (key -> text) for the other languages, as they are loaded.
    // The tables are added to in place: a lookup for a new language loads its table first.
    readonly property var tablas: ({
        principal: tablaPrincipal({ en: En.textos }),
        porIdioma: {}
    })

    // Loads the table of `codigo` (one of the nine) when it is not loaded yet.
    function cargar(codigo) {
        if (codigo === "en" || tablas.porIdioma[codigo] !== undefined)
            return;
        let conocido = false;
        for (let i = 0; i < idiomas.length; ++i)
            conocido = conocido || idiomas[i].codigo === codigo;
        if (!conocido)
            return;
        const componente = Qt.createComponent("Tabla" + codigo.charAt(0).toUpperCase() + codigo.substring(1) + ".qml");
        const tabla = componente.status === Component.Ready ? componente.createObject(textos) : null;
        tablas.porIdioma[codigo] = tabla ? tabla.textos : {};
    }

    // Every language's table, loaded now: for checks over the whole catalogue.
    function cargarTodas() {
        for (let i = 0; i < idiomas.length; ++i)
            cargar(idiomas[i].codigo);
        return tablas;
    }

    // Merges per-language files (code -> (key -> text)) into one entry per key.
    function tablaPrincipal(porCodigo) {
        const principal = {};
        for (const codigo in porCodigo) {
            const tabla = porCodigo[codigo];
            for (const clave in tabla) {
                if (!Object.prototype.hasOwnProperty.call(principal, clave))
                    principal[clave] = {};
                principal[clave][codigo] = tabla[clave];
            }
        }
        return principal;
    }

    // The text of `clave` in `idioma` from the given tables; the first match wins:
    // no entry in the main table gives the key itself; then the language's own table; then the
    // entry's text for the language; then the entry's English text; then the key.
    // An empty text counts as missing, so a table never shows a blank.
    function buscar(tablas, clave, idioma) {
        const propio = (objeto, nombre) => objeto !== undefined && objeto !== null
                                          && Object.prototype.hasOwnProperty.call(objeto, nombre);
        const lleno = (valor) => typeof valor === "string" && valor.length > 0;

        if (!propio(tablas.principal, clave))
            return clave;
        const entrada = tablas.principal[clave];
        if (propio(tablas.porIdioma, idioma) && propio(tablas.porIdioma[idioma], clave)
                && lleno(tablas.porIdioma[idioma][clave]))
            return tablas.porIdioma[idioma][clave];
        if (propio(entrada, idioma) && lleno(entrada[idioma]))
            return entrada[idioma];
        if (propio(entrada, "en") && lleno(entrada.en))
            return entrada.en;
        return clave;
    }

    // The text of a key in one of the nine interface languages.
    function texto(clave, idioma) {
        cargar(idioma);
        return buscar(tablas, clave, idioma);
    }

    // Which of a text's plural forms (see Tema.tn) a count of `n` takes in `idioma`: 0 for the
    // one form of Chinese and Turkish; 0 for one, 1 for the rest in English, German, Spanish and
    // Italian (one is 1) and in French and Portuguese (one is 0 and 1); 0 one, 1 few, 2 many in
    // Russian.
    function formaPlural(idioma, n) {
        const k = Math.abs(Math.floor(Number(n) || 0));
        switch (idioma) {
        case "zh":
        case "tr":
            return 0;
        case "fr":
        case "pt":
            return k <= 1 ? 0 : 1;
        case "ru":
            if (k % 10 === 1 && k % 100 !== 11)
                return 0;
            if (k % 10 >= 2 && k % 10 <= 4 && (k % 100 < 12 || k % 100 > 14))
                return 1;
            return 2;
        default:
            return k === 1 ? 0 : 1;
        }
    }

    // The interface language for a system locale name ("pt_BR" gives "pt"): its first two
    // characters when they are one of the nine codes, else English.
    function idiomaDeLocale(nombre) {
        const codigo = String(nombre === undefined || nombre === null ? "" : nombre).substring(0, 2);
        for (let i = 0; i < idiomas.length; ++i) {
            if (idiomas[i].codigo === codigo)
                return codigo;
        }
        return "en";
    }
}
