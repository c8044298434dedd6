import QtTest
import Velkarn

TestCase {
    id: caso

    // Small tables in the catalogue's shape, so that each lookup step can be seen on its own.
    readonly property var tablasPrueba: ({
        principal: {
            comun: { en: "Common", es: "Común", pt: "Comum", tr: "Ortak" },
            sinTurco: { en: "No Turkish", es: "Sin turco", pt: "Sem turco" },
            turcoVacio: { en: "Empty Turkish", es: "Turco vacío", pt: "Turco vazio", tr: "" },
            sinIngles: { es: "Sin inglés", pt: "Sem inglês" },
            inglesVacio: { en: "", es: "Inglés vacío" },
            cargaTitulo: { en: "Preparing the game…", es: "Preparando el juego…", pt: "Preparando o jogo…" }
        },
        porIdioma: {
            fr: { comun: "Commun", turcoVacio: "", inglesVacio: "Anglais vide", soloFrances: "Seulement en français" },
            de: { sinTurco: "Ohne Türkisch" }
        }
    })

    name: "Textos"

    function test_buscar_data() {
        return [
            // 1. a key without an entry in the main table is shown as itself, whatever the tables say
            { tag: "no entry, English", clave: "noExiste", idioma: "en", esperado: "noExiste" },
            { tag: "no entry, Turkish", clave: "noExiste", idioma: "tr", esperado: "noExiste" },
            { tag: "no entry, only in the French table", clave: "soloFrances", idioma: "fr", esperado: "soloFrances" },
            // 2. the language's own table
            { tag: "French table", clave: "comun", idioma: "fr", esperado: "Commun" },
            { tag: "French table over an empty English text", clave: "inglesVacio", idioma: "fr", esperado: "Anglais vide" },
            // 3. the entry's text for the language
            { tag: "main-table language", clave: "comun", idioma: "tr", esperado: "Ortak" },
            { tag: "Spanish", clave: "comun", idioma: "es", esperado: "Común" },
            { tag: "Spanish without English", clave: "sinIngles", idioma: "es", esperado: "Sin inglés" },
            // 4. English, never another language of the entry
            { tag: "French table lacks the key", clave: "sinTurco", idioma: "fr", esperado: "No Turkish" },
            { tag: "French text empty", clave: "turcoVacio", idioma: "fr", esperado: "Empty Turkish" },
            { tag: "Turkish missing", clave: "sinTurco", idioma: "tr", esperado: "No Turkish" },
            { tag: "Turkish empty", clave: "turcoVacio", idioma: "tr", esperado: "Empty Turkish" },
            { tag: "Turkish loading title", clave: "cargaTitulo", idioma: "tr", esperado: "Preparing the game…" },
            { tag: "German table of another key", clave: "comun", idioma: "de", esperado: "Common" },
            { tag: "language without tables", clave: "comun", idioma: "nl", esperado: "Common" },
            // 5. the key itself when English is missing or empty too
            { tag: "no English, French", clave: "sinIngles", idioma: "fr", esperado: "sinIngles" },
            { tag: "no English, Turkish", clave: "sinIngles", idioma: "tr", esperado: "sinIngles" },
            { tag: "empty English", clave: "inglesVacio", idioma: "de", esperado: "inglesVacio" }
        ];
    }

    function test_buscar(fila) {
        compare(Textos.buscar(tablasPrueba, fila.clave, fila.idioma), fila.esperado);
    }

    // The real catalogue goes through the same lookup.
    function test_catalogo_data() {
        return [
            { tag: "unknown key, English", clave: "claveQueNoExiste", idioma: "en", esperado: "claveQueNoExiste" },
            { tag: "unknown key, Chinese", clave: "claveQueNoExiste", idioma: "zh", esperado: "claveQueNoExiste" },
            { tag: "English text", clave: "cargaTitulo", idioma: "en", esperado: "Preparing the game…" },
            { tag: "placeholder kept", clave: "horasMinutos", idioma: "en", esperado: "%1 h %2 min" },
            { tag: "unknown language falls to English", clave: "jugar", idioma: "nl", esperado: "PLAY" }
        ];
    }

    function test_catalogo(fila) {
        compare(Textos.texto(fila.clave, fila.idioma), fila.esperado);
    }

    function test_idiomaDeLocale_data() {
        return [
            { tag: "de_AT", nombre: "de_AT", esperado: "de" },
            { tag: "nl_NL", nombre: "nl_NL", esperado: "en" },
            { tag: "zh_TW", nombre: "zh_TW", esperado: "zh" },
            { tag: "zh_CN", nombre: "zh_CN", esperado: "zh" },
            { tag: "pt_BR", nombre: "pt_BR", esperado: "pt" },
            { tag: "pt_PT", nombre: "pt_PT", esperado: "pt" },
            { tag: "tr_TR", nombre: "tr_TR", esperado: "tr" },
            { tag: "es_MX", nombre: "es_MX", esperado: "es" },
            { tag: "bare language", nombre: "ru", esperado: "ru" },
            { tag: "C locale", nombre: "C", esperado: "en" },
            { tag: "empty", nombre: "", esperado: "en" }
        ];
    }

    function test_idiomaDeLocale(fila) {
        compare(Textos.idiomaDeLocale(fila.nombre), fila.esperado);
    }

    function test_idiomas() {
        compare(Textos.idiomas.map(i => i.codigo).join(","), "en,pt,es,fr,de,it,ru,zh,tr");
        compare(Textos.idiomas.map(i => i.nombre).join("|"),
                "English|Português (Brasil)|Español|Français|Deutsch|Italiano|Русский|简体中文|Türkçe");
    }
}
