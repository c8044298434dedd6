// The player's persisted settings: the group "ajustes" of the application's settings store.
// Every property is one key of the store with its default; the rules for upgrading, restoring
// and reading the record live in Juego.js.
import QtQuick
import Qt.labs.settings

Settings {
    category: "ajustes"

    property string idioma: ""
    property string gpu: "auto"
    property string modoPantalla: "completa"
    property int ancho: 1280
    property int alto: 800
    property string aspecto: ""
    property bool estirar: false
    property string filtro: "bilineal"
    property real nitidez: 0.8
    property int audioVolume: 100
    property bool audioMute: false
    property bool fxaa: true
    property string anisotropico: "1"
    property string resolucionInterna: "2"
    property bool dibujoHardware: true
    property int fpsLimite: 60
    property bool vsync: false
    property bool mostrarFps: false
    property string elf: ""
    property string iso: ""
    property string ejecutable: ""
    property bool saltarVideos: false
    property bool arranqueRapido: false
    property int versionAjustes: 0
    property bool controlesDov5: true
    property bool cancelarAnimaciones: true
    property bool qteAuto: false
    property bool qteHold: false
    property string qteHoldButtons: "circle"
    property bool qteHoldL1: false
    property bool qteHoldL2: false
    property bool qteHoldR1: false
    property bool qteHoldR2: false
    property string qteStickMode: "off"
    property int qteHoldRate: 10
    property bool escSalir: false
    property bool minimizarAlJugar: true
    property int segundosJugados: 0
    property int ultimaSesion: 0
    property string portada: ""
    property string teclas: ""
    property string mando: ""
    property bool compilarAreas: true
    property bool autoNative: false
    property bool finAnticipado: true
    property string pacoteTexturas: ""
    property bool usarPacoteTexturas: false
    property bool vuRapida: false
    property bool jitInline: true
    property bool diagnostics: false
    property bool fxSinSombras: false
    property bool fxSinAditivos: false
    property bool fxSinFiltrado: false
    property int texPresupuestoMb: 1024
    property bool texEstadisticas: false
    property bool texNombres: false
    property int texVolcado: 0
    property bool progresivo: true
    property string presentacion: "auto"
    property bool presentacionDirecta: true
    property int glMenor: 6
    property bool gsCacheEstado: true
    property bool gsReusoTexturas: true
    property bool gsAnilloVertices: true
    property bool gsProfundidadZbp: true
    property bool gsAgruparPrimitivas: true
    property bool gsRunRapido: true
    property bool gsColaCompacta: true
    property bool gsHiloWorker: true
    property bool gsHiloPipeline: true
    property bool gsFinishAsincrono: true
    property bool gsEnvioAsincrono: false
    property int gsBloquesCola: 0
    property bool gsEstadisticas: false
    property bool gsPerfilGpu: false
    property bool verAvanzado: false
    property string trucos: ""
    property string textoJuego: ""
    property real portadaFoco: 0.55
    property real portadaBrillo: 0.85
    property bool animacionFondo: true
}
