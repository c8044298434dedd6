// The Graphics page: the quick profiles, the picture, the quality, the renderer's switches
// (the advanced ones folded behind their own switch) and the upscaling tools. Every row writes
// its setting at once; the game picks them up at its next start.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import "../reglas/Grafico.js" as Grafico
import Velkarn

Item {
    id: pagina

    property var ajustes
    property var tarjetas: []
    property var pantalla: ({})
    property bool gpuPerdida: false
    property real escalaAuto: 2

    readonly property bool enVentana: ajustes ? ajustes.modoPantalla === "ventana" : false
    readonly property string perfil: ajustes ? Grafico.perfilActual({
        resolucionInterna: ajustes.resolucionInterna, filtro: ajustes.filtro,
        fxaa: ajustes.fxaa, anisotropico: ajustes.anisotropico }) : "perfilPersonalizado"
    readonly property var avanzadas: [
        ["KAL_GS_STATE_CACHE", "gsCacheEstado"], ["KAL_GS_TEXREUSE", "gsReusoTexturas"],
        ["KAL_GS_HW_RING", "gsAnilloVertices"], ["KAL_GS_DEPTH_PER_ZBP", "gsProfundidadZbp"],
        ["VE2R_GS_RUN", "gsAgruparPrimitivas"], ["VE2R_GS_RUN_STATE_FAST", "gsRunRapido"],
        ["VE2R_GS_COMPACT_QUEUE", "gsColaCompacta"], ["VE2R_GS_WORKER", "gsHiloWorker"],
        ["VE2R_GS_PIPELINE", "gsHiloPipeline"], ["KAL_GS_FINISH_ASINCRONO", "gsFinishAsincrono"],
        ["KAL_GS_ASYNC_SUBMIT", "gsEnvioAsincrono"]]

    function t(clave) { return Tema.t(clave); }
    function tf(clave, a) { return Tema.tf(clave, a); }
    function poner(clave, valor) {
        if (ajustes)
            ajustes[clave] = valor;
    }

    // A row with a switch bound to one setting.
    component FilaInterruptor: Fila {
        id: fi
        property string clave
        Interruptor {
            objectName: "interruptor_" + fi.clave
            checked: pagina.ajustes ? !!pagina.ajustes[fi.clave] : false
            onToggled: {
                pagina.poner(fi.clave, checked);
                checked = Qt.binding(() => pagina.ajustes ? !!pagina.ajustes[fi.clave] : false);
            }
        }
    }

    // A row with a drop-down bound to one setting; `numero` writes the choice as an integer.
    component FilaSelector: Fila {
        id: fs
        property string clave
        property var opciones: []
        property bool numero: false
        Selector {
            objectName: "selector_" + fs.clave
            opciones: fs.opciones
            valor: pagina.ajustes ? pagina.ajustes[fs.clave] : undefined
            onElegido: v => pagina.poner(fs.clave, fs.numero ? parseInt(v, 10) : v)
        }
    }

    FolderDialog {
        id: dialogoTexturas
        title: pagina.t("pacoteTexturas")
        onAccepted: {
            pagina.poner("pacoteTexturas", lanzador.rutaDesdeUrl(selectedFolder));
            pagina.poner("usarPacoteTexturas", true);
        }
    }

    Flickable {
        id: desplazable
        objectName: "desplazable"
        anchors.fill: parent
        contentHeight: columna.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: columna
            width: desplazable.width - 16

            Fila {
                titulo: pagina.t("perfil")
                descripcion: pagina.t("perfilDesc")
                Selector {
                    objectName: "selectorPerfil"
                    opciones: pagina.ajustes ? Grafico.opcionesPerfil({
                        resolucionInterna: pagina.ajustes.resolucionInterna, filtro: pagina.ajustes.filtro,
                        fxaa: pagina.ajustes.fxaa, anisotropico: pagina.ajustes.anisotropico },
                        pagina.t) : []
                    valor: pagina.perfil
                    onElegido: v => { if (pagina.ajustes) Grafico.aplicarPerfil(pagina.ajustes, v); }
                }
            }

            GraficoEncabezado { texto: pagina.t("grupoImagen") }

            FilaSelector {
                titulo: pagina.t("gpu")
                descripcion: pagina.gpuPerdida ? pagina.t("gpuFalta") : pagina.t("gpuDesc")
                clave: "gpu"
                opciones: Grafico.opcionesGpu(pagina.tarjetas, lanzador.capacidades, pagina.t)
            }
            FilaSelector {
                titulo: pagina.t("modo")
                descripcion: pagina.t("modoDesc")
                clave: "modoPantalla"
                opciones: [{ texto: pagina.t("completa"), valor: "completa" },
                           { texto: pagina.t("sinBordes"), valor: "sin_bordes" },
                           { texto: pagina.t("ventana"), valor: "ventana" }]
            }
            Fila {
                titulo: pagina.t("resolucion")
                descripcion: pagina.enVentana ? pagina.t("resolucionVentana") : pagina.t("resolucionCompleta")
                Selector {
                    objectName: "selectorResolucion"
                    enabled: pagina.enVentana
                    opacity: enabled ? 1 : 0.5
                    opciones: Grafico.opcionesResolucion(pagina.pantalla, pagina.enVentana, pagina.t("nativa"))
                    valor: pagina.enVentana ? (pagina.ajustes ? pagina.ajustes.ancho + "x" + pagina.ajustes.alto : "")
                                            : (opciones.length ? opciones[0].valor : "")
                    onElegido: v => {
                        const partes = String(v).split("x");
                        pagina.poner("ancho", parseInt(partes[0], 10));
                        pagina.poner("alto", parseInt(partes[1], 10));
                    }
                }
            }
            FilaSelector {
                titulo: pagina.t("aspecto")
                descripcion: pagina.t("aspectoDesc")
                clave: "aspecto"
                opciones: Grafico.opcionesAspecto(pagina.pantalla, pagina.t, pagina.t("aspectoPantalla"))
            }
            FilaSelector {
                titulo: pagina.t("presentacion")
                descripcion: pagina.t("presentacionDesc")
                clave: "presentacion"
                opciones: [{ texto: pagina.t("presentacionAuto"), valor: "auto" },
                           { texto: pagina.t("estirar"), valor: "estirar" },
                           ...Grafico.opcionesAspecto(pagina.pantalla, pagina.t, "")]
            }
            FilaInterruptor {
                titulo: pagina.t("dibujoHardware")
                descripcion: pagina.t("dibujoHardwareDesc")
                clave: "dibujoHardware"
            }

            GraficoEncabezado { texto: pagina.t("grupoCalidad") }

            FilaSelector {
                titulo: pagina.t("interna")
                descripcion: pagina.t("internaDesc")
                clave: "resolucionInterna"
                opciones: Grafico.opcionesInterna(pagina.escalaAuto, pagina.t, pagina.tf)
            }
            FilaSelector {
                titulo: pagina.t("escalado")
                descripcion: pagina.t("escaladoDesc")
                clave: "filtro"
                opciones: [{ texto: pagina.t("filtroFsr"), valor: "fsr" },
                           { texto: pagina.t("filtroBilineal"), valor: "bilineal" }]
            }
            Fila {
                objectName: "filaNitidez"
                titulo: pagina.t("nitidez")
                descripcion: pagina.t("nitidezDesc")
                habilitada: pagina.ajustes ? pagina.ajustes.filtro === "fsr" : false
                Deslizador {
                    from: 0
                    to: 1
                    stepSize: 0.05
                    value: pagina.ajustes ? Number(pagina.ajustes.nitidez) : 0
                    onMovido: v => pagina.poner("nitidez", Math.round(v * 20) / 20)
                }
            }
            FilaInterruptor {
                titulo: pagina.t("fxaa")
                descripcion: pagina.t("fxaaDesc")
                clave: "fxaa"
            }
            FilaSelector {
                titulo: pagina.t("anisotropico")
                descripcion: pagina.t("anisotropicoDesc")
                clave: "anisotropico"
                opciones: [{ texto: pagina.t("desactivado"), valor: "1" }, { texto: "2x", valor: "2" },
                           { texto: "4x", valor: "4" }, { texto: "8x", valor: "8" },
                           { texto: "16x", valor: "16" }]
            }

            GraficoEncabezado { texto: pagina.t("grupoEfectos") }

            FilaInterruptor { titulo: pagina.t("fxSinSombras"); descripcion: pagina.t("fxSinSombrasDesc"); clave: "fxSinSombras" }
            FilaInterruptor { titulo: pagina.t("fxSinAditivos"); descripcion: pagina.t("fxSinAditivosDesc"); clave: "fxSinAditivos" }
            FilaInterruptor { titulo: pagina.t("fxSinFiltrado"); descripcion: pagina.t("fxSinFiltradoDesc"); clave: "fxSinFiltrado" }
            Fila { titulo: pagina.t("fxAviso"); descripcion: pagina.t("fxAvisoDesc"); anchoControl: 0 }

            GraficoEncabezado { texto: pagina.t("grupoTexturas") }

            Fila {
                titulo: pagina.t("pacoteTexturas")
                descripcion: pagina.ajustes && pagina.ajustes.pacoteTexturas
                             ? pagina.tf("pacoteTexturasPasta", pagina.ajustes.pacoteTexturas)
                             : pagina.t("pacoteTexturasDesc")
                BotonSecundario {
                    anchors.right: parent.right
                    text: pagina.t("pacoteTexturasEscolher")
                    onClicked: dialogoTexturas.open()
                }
            }
            FilaInterruptor {
                titulo: pagina.t("usarPaquete")
                descripcion: pagina.t("usarPaqueteDesc")
                clave: "usarPacoteTexturas"
                habilitada: pagina.ajustes ? String(pagina.ajustes.pacoteTexturas) !== "" : false
            }
            FilaSelector {
                titulo: pagina.t("texPresupuesto")
                descripcion: pagina.t("texPresupuestoDesc")
                clave: "texPresupuestoMb"
                numero: true
                opciones: Grafico.opcionesNumeros([256, 512, 1024, 2048, 4096], " " + Tema.t("unidadesTamano").split("|")[2])
            }
            FilaInterruptor { titulo: pagina.t("texEstadisticas"); descripcion: pagina.t("texEstadisticasDesc"); clave: "texEstadisticas" }
            FilaInterruptor { titulo: pagina.t("texNombres"); descripcion: pagina.t("texNombresDesc"); clave: "texNombres" }

            GraficoEncabezado { texto: pagina.t("grupoPresentacion") }

            FilaInterruptor { titulo: pagina.t("progresivo"); descripcion: pagina.t("progresivoDesc"); clave: "progresivo" }
            FilaInterruptor { titulo: pagina.t("presentacionDirecta"); descripcion: pagina.t("presentacionDirectaDesc"); clave: "presentacionDirecta" }
            FilaSelector {
                titulo: pagina.t("glMenor")
                descripcion: pagina.t("glMenorDesc")
                clave: "glMenor"
                numero: true
                opciones: [{ texto: "4.6", valor: "6" }, { texto: "4.5", valor: "5" },
                           { texto: "4.4", valor: "4" }, { texto: "4.3", valor: "3" }]
            }
            FilaInterruptor {
                objectName: "filaVerAvanzado"
                titulo: pagina.t("verAvanzado")
                descripcion: pagina.t("verAvanzadoDesc")
                clave: "verAvanzado"
            }

            Column {
                objectName: "avanzadas"
                width: parent.width
                visible: pagina.ajustes ? !!pagina.ajustes.verAvanzado : false

                GraficoEncabezado { texto: pagina.t("grupoTuberia") }
                Repeater {
                    model: pagina.avanzadas
                    FilaInterruptor {
                        required property var modelData
                        titulo: modelData[0]
                        clave: modelData[1]
                    }
                }
                FilaSelector {
                    titulo: "VE2R_GS_QUEUE_CHUNKS"
                    clave: "gsBloquesCola"
                    numero: true
                    opciones: [{ texto: pagina.t("gsBloquesColaAuto"), valor: "0" },
                               ...Grafico.opcionesNumeros([4, 8, 16, 32, 64], "")]
                }

                GraficoEncabezado { texto: pagina.t("grupoDiagnostico") }
                FilaInterruptor { titulo: "KAL_GS_HW_STATS"; descripcion: pagina.t("diagDesc"); clave: "gsEstadisticas" }
                FilaInterruptor { titulo: "KAL_GS_GPU_PROFILE"; descripcion: pagina.t("diagDesc"); clave: "gsPerfilGpu" }
                FilaSelector {
                    titulo: pagina.t("texVolcado")
                    descripcion: pagina.t("diagDesc")
                    clave: "texVolcado"
                    numero: true
                    opciones: [{ texto: pagina.t("desactivado"), valor: "0" },
                               ...Grafico.opcionesNumeros([8, 32, 128], "")]
                }
            }

            GraficoEncabezado { texto: pagina.t("grupoHerramientas") }

            Fila { titulo: pagina.t("upNativo"); descripcion: pagina.t("upNativoDesc"); anchoControl: 0 }
            Fila {
                titulo: pagina.t("upDlss")
                descripcion: pagina.t("upDlssDesc")
                anchoControl: 150
                Rectangle {
                    width: 150
                    height: 28
                    radius: 14
                    color: "transparent"
                    border.color: Tema.borde
                    Text {
                        anchors.centerIn: parent
                        text: pagina.t("upNoDisponible")
                        color: Tema.textoTenue
                        font.pixelSize: 12
                    }
                }
            }
            Fila {
                titulo: pagina.t("upExternas")
                descripcion: pagina.t("upExternasDesc")
                separador: false
                Interruptor {
                    objectName: "interruptorExternas"
                    checked: pagina.ajustes ? pagina.ajustes.modoPantalla === "sin_bordes" : false
                    onToggled: {
                        pagina.poner("modoPantalla", checked ? "sin_bordes" : "completa");
                        checked = Qt.binding(() => pagina.ajustes ? pagina.ajustes.modoPantalla === "sin_bordes" : false);
                    }
                }
            }
        }
    }
}
