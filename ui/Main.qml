// The launcher's window: a frameless window with its own title bar, the sidebar with the ten
// pages, the home page, the persisted settings record and the play action.
import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import "reglas/Juego.js" as Juego
import "reglas/Arranque.js" as Arranque
import "reglas/Carga.js" as Carga
import Velkarn

Window {
    id: ventana

    // The page shown.
    property int pagina: Math.max(0, Number(Arranque.valor(ventana, "pestanaInicial")) || 0)
    // The newer release on offer, as the update check delivered it.
    property var actualizacion: null

    // Installation entries and the build's state, as the installer keeps them.
    readonly property var idiomasJuego: installer.languages
    readonly property bool pgoAtivo: installer.pgoApplied
    readonly property bool listo: Juego.listo(idiomasJuego)
    readonly property var selectedGame: Juego.seleccionada(idiomasJuego, ajustes.textoJuego)
    readonly property bool selectedRegional: !!(selectedGame && selectedGame.regional)
    readonly property string carpetaPartidas: Juego.carpetaPartidas(selectedGame, installer.repoRoot, installer.gameId)

    // The primary display and the graphics adapters, read once.
    readonly property var pantalla: lanzador.pantalla()
    readonly property var tarjetas: lanzador.tarjetasGraficas()
    readonly property bool gpuPerdida: Juego.gpuPerdida(ajustes.gpu, tarjetas)

    property alias ajustesGuardados: ajustes
    property bool playingRegional: false
    // The installation entry whose play waits for the mods to be staged.
    property var jugadaPendiente: null
    readonly property bool portadaRecorte: ajustes.portada !== "" && lanzador.esRecorte(ajustes.portada)

    readonly property string idiomaForzado: String(Arranque.valor(ventana, "idiomaCaptura") || "")
    // The interface language, which the program follows with Qt's own texts (main.cpp).
    readonly property string idiomaInterfaz: Tema.idioma

    function idiomaJuego(codigo) {
        return Juego.entrada(idiomasJuego, codigo);
    }

    function escalaAuto() {
        return Juego.escalaAuto(ajustes, pantalla);
    }

    function escalaElegida() {
        return Juego.escalaElegida(ajustes, pantalla);
    }

    function aspectoPorDefecto() {
        return Juego.aspectoPorDefecto(pantalla);
    }

    function versionMayor(a, b) {
        return Juego.versionMayor(a, b);
    }

    function restablecer() {
        Juego.restablecer(ajustes, pantalla);
    }

    function aviso(texto) {
        tostada.texto = texto;
        tostada.mostrar();
    }

    // `conInforme`: a play failed, so the report archive is offered.
    function mostrarError(texto, detalle, conInforme) {
        const dialogo = dialogoError.hacer();
        dialogo.texto = texto;
        dialogo.detalle = detalle || "";
        dialogo.conInforme = !!conInforme;
        dialogo.open();
    }

    // The keys the player changed in the game's menu, written here.
    function aplicarCambiosMenu(cambios) {
        let alguno = false;
        for (const clave in cambios) {
            if (!(clave in Juego.PREDETERMINADOS))
                continue;
            ajustes[clave] = cambios[clave];
            alguno = true;
        }
        if (alguno)
            ajustes.sync();
    }

    function ponerPortada(ruta) {
        const copia = lanzador.guardarPortada(ruta);
        if (copia !== "") {
            ajustes.portada = copia;
            aviso(Tema.t("portadaHecha"));
        } else {
            aviso(Tema.t("portadaNoValida"));
        }
    }

    function quitarPortada() {
        lanzador.borrarPortada();
        ajustes.portada = "";
    }

    // The play action: the installation read again (its files may have changed since), then
    // seguirJugar once the read has arrived.
    property bool jugarTrasLeer: false
    function jugar() {
        if (installer.running || lanzador.jugando || modeloMods.preparando)
            return;
        jugarTrasLeer = true;
        installer.refreshState();
    }

    // Checks, the language question, then the mods are staged; the launch request follows in
    // modsPreparados once the mod model has finished.
    function seguirJugar() {
        if (installer.running || lanzador.jugando || modeloMods.preparando)
            return;
        if (!listo) {
            aviso(Tema.t("instNotReady"));
            pagina = 1;
            return;
        }
        let entrada = idiomaJuego(ajustes.textoJuego);
        if (!entrada) {
            if (idiomasJuego.length > 1) {
                preguntaIdioma.hacer().open();
                return;
            }
            entrada = idiomasJuego[0];
            ajustes.textoJuego = entrada.language;
        }
        const pacote = ajustes.usarPacoteTexturas ? ajustes.pacoteTexturas : "";
        jugadaPendiente = entrada;
        if (!modeloMods.prepararEntorno(pacote, entrada.elf || "", entrada.runner || ""))
            jugadaPendiente = null;
    }

    // The end of the mods' preparation for the play that waits for it: the play starts with
    // the prepared environment, or the failure is shown (a cancellation starts nothing).
    function modsPreparados(mods) {
        const entrada = jugadaPendiente;
        jugadaPendiente = null;
        if (!entrada)
            return;
        if (!mods.ok) {
            if (mods.clave === "modsCancelado") {
                aviso(Tema.t("modsCancelado"));
                return;
            }
            mostrarError(Tema.t("modsError"), Tema.tf(mods.clave, mods.detalle));
            pagina = 9;
            return;
        }
        const peticion = Juego.peticion(ajustes, entrada, {
            repoRoot: installer.repoRoot,
            gameId: installer.gameId,
            framePc: installer.diagnosticsFramePc(),
            gpuPerdida: gpuPerdida,
            escala: escalaElegida(),
            idioma: Tema.idioma,
            partidas: Juego.carpetaPartidas(entrada, installer.repoRoot, installer.gameId)
        });
        if (lanzador.iniciar(peticion, mods.env || {})) {
            playingRegional = !!entrada.regional;
            if (ajustes.minimizarAlJugar)
                minimizarTimer.restart();
        }
    }

    width: 1280
    height: 760
    minimumWidth: 1040
    minimumHeight: 660
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Tema.fondo
    title: "Kaldrith \u2014 Native PC"

    // The window's colours for what Qt draws itself inside it (the file dialog, scroll bars):
    // dark like the rest, not the light default.
    palette.window: Tema.fondoAlto
    palette.windowText: Tema.texto
    palette.base: Tema.campo
    palette.alternateBase: Tema.lateral
    palette.text: Tema.texto
    palette.button: Tema.panelClaro
    palette.buttonText: Tema.texto
    palette.brightText: "white"
    palette.highlight: Tema.oro
    palette.highlightedText: "white"
    palette.light: Tema.panelClaro
    palette.midlight: Tema.bordeClaro
    palette.mid: Tema.borde
    palette.dark: Tema.lateral
    palette.shadow: "black"
    palette.placeholderText: Tema.textoTenue
    palette.toolTipBase: Tema.fondoAlto
    palette.toolTipText: Tema.texto

    // Qt's own file dialog draws its folder path on a plain white rectangle that no palette
    // colour reaches, under the palette's light text: it takes the fields' colour when it opens.
    function oscurecerDialogoQt(item) {
        if (!item)
            return;
        if (String(item).startsWith("FolderBreadcrumbBar") && item.background) {
            item.background.color = Tema.campo;
            return;
        }
        for (let i = 0; i < item.children.length; ++i)
            oscurecerDialogoQt(item.children[i]);
    }

    readonly property Item capaDialogos: T.Overlay.overlay

    Connections {
        target: ventana.capaDialogos
        function onChildrenChanged() { ventana.oscurecerDialogoQt(ventana.capaDialogos); }
    }

    Component.onCompleted: {
        Juego.arrancar(ajustes, pantalla, Qt.locale().name);
        Navegacion.vigilar(ventana);
        // Changes a play left before this window opened.
        aplicarCambiosMenu(lanzador.sincronizarMenu());
    }

    // What waits for the installation's state, read after the first frame: the update check,
    // the Install page for a player with nothing installed, and a play asked for on the
    // command line.
    property bool estadoVisto: false
    function primerEstado() {
        estadoVisto = true;
        installer.checkUpdate();
        if (!listo && pagina <= 0)
            pagina = 1;
        if (Qt.application.arguments.indexOf("--jugar") >= 0 && listo)
            seguirJugar();
    }

    Ajustes {
        id: ajustes
    }

    // The game text language is in the settings as soon as the installation is known, so Home
    // and Other show it before the first play.
    onIdiomasJuegoChanged: {
        const elegido = Juego.textoElegido(idiomasJuego, ajustes.textoJuego);
        if (elegido !== ajustes.textoJuego)
            ajustes.textoJuego = elegido;
    }

    // Driven without a pointer: the keyboard and the controller move the focus (see navegacion.h).
    // The controller is read only while this window is the active one, no game runs and no
    // capture listens.
    Binding {
        target: Navegacion
        property: "lateral"
        value: lateral
    }
    Binding {
        target: Navegacion
        property: "entradaLateral"
        value: lateral.entradaActual
    }
    // The overlay over the window holds the focus while it shows: the mods' preparation over
    // the loading screen.
    Binding {
        target: Navegacion
        property: "capa"
        value: capaPreparando.visible ? capaPreparando : ventana.cargaEnPantalla
    }
    Binding {
        target: mando
        property: "navegar"
        value: ventana.active && !lanzador.jugando && !Navegacion.capturando
    }

    Connections {
        target: mando

        function onTecla(tecla, modificadores, repetida) {
            Navegacion.pulsar(tecla, modificadores, repetida);
        }

        // Start presses PLAY from any page, though not through an open dialog.
        function onJugarPedido() {
            if (!Navegacion.hayPopup())
                ventana.jugar();
        }
    }

    Connections {
        target: Navegacion

        // Ctrl+Tab, Ctrl+Shift+Tab, and the shoulder buttons: the next or previous page, with the
        // focus on its sidebar entry.
        function onPaginaPedida(paso) {
            ventana.pagina = (ventana.pagina + paso + lateral.paginas.length) % lateral.paginas.length;
            Qt.callLater(() => {
                if (lateral.entradaActual)
                    lateral.entradaActual.forceActiveFocus(Qt.TabFocusReason);
            });
        }
    }

    Binding {
        target: Tema
        property: "animaciones"
        value: ajustes.animacionFondo
    }

    Binding {
        target: Tema
        property: "idioma"
        value: ventana.idiomaForzado !== "" ? ventana.idiomaForzado : (ajustes.idioma || "en")
    }

    Timer {
        id: minimizarTimer
        interval: 600
        onTriggered: if (lanzador.jugando) ventana.showMinimized()
    }

    Connections {
        target: lanzador

        function onCambiosMenu(cambios) {
            ventana.aplicarCambiosMenu(cambios);
        }

        function onJuegoTerminado(codigo, fallo, segundos, resumen) {
            ajustes.segundosJugados += segundos;
            ajustes.ultimaSesion = segundos;
            if (ventana.visibility === Window.Minimized)
                ventana.showNormal();
            ventana.raise();
            ventana.requestActivate();
            if (fallo) {
                ventana.mostrarError(Tema.tf("terminadoFallo", codigo), resumen, true);
                return;
            }
            ventana.aviso(Tema.tf("terminadoOk", Tema.duracion(segundos)));
            // The play may have left native code to build: looked at once the state is read.
            ventana.nativoTrasLeer = !ventana.playingRegional && ajustes.autoNative;
            installer.refreshState();
        }

        function onError(clave, detalle) {
            // Nothing played yet, so nothing to report: said, not shown as a failure.
            if (clave === "diagnosticsSinSesion") {
                ventana.aviso(Tema.t(clave));
                return;
            }
            ventana.mostrarError(Tema.tf(clave, detalle), clave === "errorArranque" ? "" : detalle);
        }

        function onDiagnosticsExported(path) {
            ventana.mostrarError(Tema.t("diagnosticsExported"), path + "\n\n" + Tema.t("diagnosticsReportDesc"));
        }
    }

    property bool nativoTrasLeer: false

    Connections {
        target: modeloMods

        function onTerminado(operacion, resultado) {
            if (operacion === "prepararEntorno")
                ventana.modsPreparados(resultado);
        }
    }

    Connections {
        target: installer

        function onBuildStateRead() {
            if (!ventana.estadoVisto)
                ventana.primerEstado();
            if (ventana.jugarTrasLeer) {
                ventana.jugarTrasLeer = false;
                ventana.seguirJugar();
            }
            if (ventana.nativoTrasLeer) {
                ventana.nativoTrasLeer = false;
                if (!installer.running && !lanzador.jugando && installer.hasPendingNativeCode)
                    installer.run("native", { config: "Release" });
            }
        }

        function onUpdateChecked(info) {
            if (info && !info.error && info.version
                    && Juego.versionMayor(info.version, Qt.application.version))
                ventana.actualizacion = info;
        }
    }

    // Background: a vertical gradient and a crimson glow low on the right, one opaque mesh, laid
    // out over the whole window but drawn only right of the sidebar: the opaque sidebar hides the
    // rest, and every frame under the embers would shade it again.
    Item {
        anchors.fill: parent
        anchors.leftMargin: lateral.width
        clip: true

        FondoVentana {
            objectName: "fondo"
            x: -lateral.width
            width: ventana.width
            height: parent.height
            arriba: "#101217"
            abajo: Tema.fondo
            centro: Qt.point(0.78, 1.1)
            radio: 0.9
            brillo: "#5a1410"
            brilloMedio: "#22100e"
            tramo: 0.45
        }
    }

    // Still while minimised, and while the game runs with the launcher behind it: the game
    // keeps the machine's time.
    Ascuas {
        objectName: "ascuas"
        anchors.fill: paginas
        activas: Tema.animaciones && ventana.visibility !== Window.Minimized && (ventana.active || !lanzador.jugando)
        intensidad: lanzador.jugando ? 0.3 : 1.0
    }

    BarraLateral {
        id: lateral
        objectName: "barraLateral"
        z: 4
        ventana: ventana
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        pagina: ventana.pagina
        listo: ventana.listo
        conocido: installer.stateKnown
        jugando: lanzador.jugando
        actualizacion: ventana.actualizacion
        onPaginaElegida: (indice) => ventana.pagina = indice
        onActualizarPedido: dialogoActualizar.hacer().open()
    }

    StackLayout {
        id: paginas
        objectName: "paginas"
        anchors.left: lateral.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        currentIndex: ventana.pagina

        PaginaInicio {
            id: inicio
            objectName: "paginaInicio"
            ajustes: ventana.ajustesGuardados
            idiomasJuego: ventana.idiomasJuego
            pantalla: ventana.pantalla
            listo: ventana.listo
            jugando: lanzador.jugando
            recorte: ventana.portadaRecorte
            escala: Juego.escalaElegida(ajustes, ventana.pantalla)
            mostrarPgo: lanzador.capacidades.perfilGuiado && ventana.listo && !ventana.selectedRegional && !ventana.pgoAtivo
            onJugarPedido: ventana.jugar()
            onPaginaPedida: (indice) => ventana.pagina = indice
        }

        MarcoPagina {
            titulo: Tema.t("pestInstalar")
            actual: paginas.currentIndex === 1
            fuente: Qt.resolvedUrl("paginas/InstallPage.qml")
            senales: ({
                selectRegion: (selection) => {
                    installer.refreshState();
                    ventana.ajustesGuardados.textoJuego = selection;
                    ventana.pagina = 0;
                }
            })
        }

        MarcoPagina {
            titulo: Tema.t("pestGrafico")
            actual: paginas.currentIndex === 2
            fuente: Qt.resolvedUrl("paginas/PaginaGrafico.qml")
            propiedades: ({
                ajustes: ventana.ajustesGuardados,
                tarjetas: ventana.tarjetas,
                pantalla: ventana.pantalla,
                gpuPerdida: ventana.gpuPerdida,
                escalaAuto: Juego.escalaAuto(ventana.ajustesGuardados, ventana.pantalla)
            })
        }

        MarcoPagina {
            titulo: Tema.t("pestRendimiento")
            actual: paginas.currentIndex === 3
            fuente: Qt.resolvedUrl("paginas/PaginaRendimiento.qml")
            propiedades: ({ ajustes: ventana.ajustesGuardados, pantalla: ventana.pantalla })
        }

        MarcoPagina {
            titulo: Tema.t("pestControles")
            actual: paginas.currentIndex === 4
            fuente: Qt.resolvedUrl("paginas/PaginaControles.qml")
            propiedades: ({ ajustes: ventana.ajustesGuardados })
        }

        MarcoPagina {
            titulo: Tema.t("pestTrucos")
            actual: paginas.currentIndex === 5
            fuente: Qt.resolvedUrl("paginas/PaginaTrucos.qml")
            propiedades: ({ ajustes: ventana.ajustesGuardados })
        }

        MarcoPagina {
            titulo: Tema.t("pestOtros")
            actual: paginas.currentIndex === 6
            fuente: Qt.resolvedUrl("paginas/PaginaOtros.qml")
            propiedades: ({ ajustes: ventana.ajustesGuardados, idiomasJuego: ventana.idiomasJuego })
            senales: ({
                restablecer: () => ventana.restablecer(),
                aviso: (t) => ventana.aviso(t),
                ponerPortada: (r) => ventana.ponerPortada(r),
                quitarPortada: () => ventana.quitarPortada()
            })
        }

        MarcoPagina {
            titulo: Tema.t("pestPartidas")
            actual: paginas.currentIndex === 7
            fuente: Qt.resolvedUrl("paginas/PaginaPartidas.qml")
            propiedades: ({
                enabled: !!ventana.selectedGame,
                carpeta: ventana.carpetaPartidas,
                elf: ventana.selectedGame ? (ventana.selectedGame.elf || "") : ""
            })
            senales: ({ aviso: (t) => ventana.aviso(t), iniciarSlot: () => ventana.jugar() })
        }

        MarcoPagina {
            titulo: Tema.t("pestAccessibility")
            actual: paginas.currentIndex === 8
            fuente: Qt.resolvedUrl("paginas/AccessibilityPage.qml")
            propiedades: ({ settings: ventana.ajustesGuardados })
            senales: ({ openControls: () => ventana.pagina = 4 })
        }

        MarcoPagina {
            titulo: Tema.t("pestMods")
            actual: paginas.currentIndex === 9
            fuente: Qt.resolvedUrl("paginas/PaginaMods.qml")
            propiedades: ({ settings: ventana.ajustesGuardados, modelo: modeloMods })
            senales: ({
                aviso: (texto) => ventana.aviso(texto),
                fallo: (texto, detalle) => ventana.mostrarError(texto, detalle)
            })
        }
    }

    // The desktop's notices of a run (the program's `avisos`; absent when a test loads the window).
    readonly property var avisos: Arranque.valor(ventana, "avisos") || null

    // The loading screen, made when the first long run starts; from then on it follows the
    // installer by itself. `cargaEnPantalla` is it while it shows.
    property Item cargaEnPantalla: null
    Loader {
        id: cargaDiferida
        objectName: "cargaDiferida"
        z: 4.5
        anchors.fill: parent
        active: false
        sourceComponent: Component {
            LoadingScreen {
                id: pantallaCarga
                anchors.fill: parent
                objectName: "pantallaCarga"
                portada: ajustes.portada
                avisos: ventana.avisos
                onEstadoChanged: ventana.cargaEnPantalla = estado !== "" ? pantallaCarga : null
                onJugar: {
                    ventana.pagina = 0;
                    ventana.jugar();
                }
            }
        }
    }

    Connections {
        target: installer
        function onRunningChanged() {
            if (installer.running && Carga.esLarga(installer.stages))
                cargaDiferida.active = true;
        }
    }

    // While the mods are staged for a play: what is happening and a way out. The title bar
    // stays above it.
    Rectangle {
        id: capaPreparando

        objectName: "capaPreparando"
        // Its one button has the focus while it shows (Navegacion.capa).
        readonly property Item principal: cancelarPreparacion
        z: 4.8
        anchors.fill: parent
        visible: modeloMods.preparando
        color: "#d90a0605"

        // The window behind takes no clicks meanwhile.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (rueda) => rueda.accepted = true
        }

        Column {
            anchors.centerIn: parent
            spacing: 22

            Text {
                objectName: "textoPreparando"
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tema.t("modsPreparando")
                color: Tema.oroClaro
                font.family: Tema.fuenteTitulo
                font.pixelSize: 26
                font.letterSpacing: 2
            }

            BotonSecundario {
                id: cancelarPreparacion
                objectName: "cancelarPreparacion"
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tema.t("cancelar")
                onClicked: modeloMods.cancelarPreparacion()
            }
        }
    }

    BarraTitulo {
        z: 5
        ventana: ventana
        anchors.left: lateral.right
        anchors.right: parent.right
        anchors.top: parent.top
    }

    Rectangle {
        z: 10
        anchors.fill: parent
        color: "transparent"
        border.color: Tema.borde
    }

    // The resize grip: the bottom-right corner resizes from the right and bottom edges.
    Item {
        z: 11
        width: 18
        height: 18
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Text {
            anchors.centerIn: parent
            text: "\u25E2"
            color: Tema.bordeClaro
            font.pixelSize: 10
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SizeFDiagCursor
            onPressed: ventana.startSystemResize(Qt.RightEdge | Qt.BottomEdge)
        }
    }

    Aviso {
        id: tostada
        objectName: "tostada"
        z: 20
        // In the title bar's band, centred over the page and clear of the window's buttons: there
        // it covers neither a control nor a value of any page.
        anchors.horizontalCenter: paginas.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 5
        anchoMaximo: paginas.width - 2 * 110
    }

    // Dropping an image anywhere sets it as the cover; the Mods page keeps its own drops.
    DropArea {
        id: soltar
        z: 30
        anchors.fill: parent
        enabled: ventana.pagina !== 9
        keys: ["text/uri-list"]
        onEntered: (drag) => drag.accepted = drag.hasUrls
        onDropped: (drop) => {
            if (drop.hasUrls && drop.urls.length > 0)
                ventana.ponerPortada(lanzador.rutaDesdeUrl(drop.urls[0]));
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 14
            visible: soltar.containsDrag
            radius: 10
            color: "#b30a0605"
            border.width: 2
            border.color: Tema.oro
            Text {
                anchors.centerIn: parent
                text: Tema.t("portadaSoltar")
                color: Tema.oroClaro
                font.family: Tema.fuenteTitulo
                font.pixelSize: 26
                font.bold: true
                font.letterSpacing: 2
            }
        }
    }

    // The dialogs, each made the first time it opens. The report preview and the broken card's
    // offer open on the launcher's signals: the first one makes them, and from then on they
    // follow those signals themselves.
    DialogoDiferido {
        id: dialogoError
        nombre: "dialogoError"
        source: "ventana/DialogoError.qml"
    }

    DialogoDiferido {
        id: dialogoInforme
        nombre: "dialogoInforme"
        source: "ventana/DialogoInforme.qml"
        Connections {
            target: lanzador
            enabled: !dialogoInforme.item
            function onInformeAbierto() { dialogoInforme.hacer().open(); }
        }
    }

    DialogoDiferido {
        id: dialogoTarjeta
        nombre: "dialogoTarjeta"
        source: "ventana/DialogoTarjeta.qml"
        Connections {
            target: dialogoTarjeta.item
            function onAviso(texto) { ventana.aviso(texto); }
        }
        Connections {
            target: lanzador
            enabled: !dialogoTarjeta.item
            function onTarjetaIlegible(carpeta, copia, elf) { dialogoTarjeta.hacer().ofrecer(carpeta, copia, elf); }
        }
    }

    DialogoDiferido {
        id: dialogoActualizar
        nombre: "dialogoActualizar"
        source: "ventana/DialogoActualizacion.qml"
        onLoaded: {
            item.oferta = Qt.binding(() => ventana.actualizacion);
            item.jugando = Qt.binding(() => lanzador.jugando);
            item.construyendo = Qt.binding(() => installer.running);
        }
    }

    // Above every page and dialog: the overlay holds the dialogs, and the ring goes over them.
    AnilloFoco {
        parent: T.Overlay.overlay
        z: 1000
    }

    // Text from a controller: the on-screen keyboard, made at the controller's first press and
    // kept from then on (absent when the virtual keyboard is not installed). The input method
    // learns of the focused field only from focus changes after the keyboard exists: a field
    // focused before gets its focus again.
    Loader {
        id: tecladoPantalla
        parent: T.Overlay.overlay
        z: 999
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        active: false
        source: "ventana/TecladoPantalla.qml"
        onLoaded: {
            const campo = ventana.activeFocusItem;
            if (Navegacion.texto && campo) {
                lateral.forceActiveFocus();
                campo.forceActiveFocus(Qt.TabFocusReason);
            }
        }

        Connections {
            target: Navegacion
            enabled: !tecladoPantalla.active
            function onEntradaChanged() {
                if (Navegacion.mando)
                    tecladoPantalla.active = true;
            }
        }
    }

    DialogoDiferido {
        id: preguntaIdioma
        nombre: "preguntaIdioma"
        source: "ventana/PreguntaIdioma.qml"
        onLoaded: {
            item.entradas = Qt.binding(() => ventana.idiomasJuego);
            item.elegido.connect((codigo) => {
                ajustes.textoJuego = codigo;
                item.close();
                ventana.jugar();
            });
        }
    }
}
