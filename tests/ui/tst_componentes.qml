import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as GE
import QtTest
import Velkarn

TestCase {
    id: prueba

    name: "Componentes"
    when: windowShown
    // Test cases are hidden by default; these tests look at what is drawn and clicked.
    visible: true
    width: 900
    height: 700

    Component { id: cSelector; Selector {} }
    Component { id: cDeslizador; Deslizador {} }
    Component { id: cFila; Fila {} }
    Component { id: cInterruptor; Interruptor {} }
    Component { id: cSecundario; BotonSecundario {} }
    Component { id: cNav; NavItem {} }
    Component { id: cTecla; Tecla {} }
    Component { id: cAscuas; Ascuas { width: 200; height: 200 } }
    // Home over the window's background, as the window shows it.
    Component { id: cInicio; Rectangle { width: 900; height: 700; color: Tema.fondo; PaginaInicio { anchors.fill: parent } } }
    Component { id: cLateral; BarraLateral { height: 700 } }
    // The same polygon and gradient twice over black: as Qt Quick Shapes draws it (left) and in
    // vertex colours (right).
    Component {
        id: cPoligonos
        Rectangle {
            id: dos
            property var puntos: []
            property point desde
            property point hasta
            property var paradas: []
            width: 400
            height: 200
            color: "#000000"
            Shape {
                width: 200
                height: 200
                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: LinearGradient {
                        x1: dos.desde.x; y1: dos.desde.y
                        x2: dos.hasta.x; y2: dos.hasta.y
                        stops: dos.paradas.map((p) => paradaDe.createObject(dos, { position: p[0], color: p[1] }))
                    }
                    PathPolyline { path: dos.puntos.concat([dos.puntos[0]]) }
                }
            }
            PoligonoDegradado {
                x: 200
                width: 200
                height: 200
                puntos: dos.puntos
                desde: dos.desde
                hasta: dos.hasta
                paradas: dos.paradas
            }
        }
    }
    Component { id: paradaDe; GradientStop {} }
    // The same line of text with Qt5Compat's DropShadow, with SombraTexto, and alone.
    Component {
        id: cSombras
        Rectangle {
            id: par
            property string texto
            property int tamano: 82
            property color sombra
            property int radio
            property point desplazamiento
            width: 640
            height: 450
            color: "#101217"
            Text {
                x: 30; y: 20
                text: par.texto
                color: "white"
                font.pixelSize: par.tamano
                font.family: Tema.fuenteTitulo
                font.weight: Font.Black
                font.letterSpacing: -1
                layer.enabled: true
                layer.effect: GE.DropShadow {
                    color: par.sombra
                    radius: par.radio
                    samples: 2 * par.radio + 1
                    horizontalOffset: par.desplazamiento.x
                    verticalOffset: par.desplazamiento.y
                    cached: true
                }
            }
            Text {
                id: derecha
                x: 30; y: 170
                text: par.texto
                color: "white"
                font.pixelSize: par.tamano
                font.family: Tema.fuenteTitulo
                font.weight: Font.Black
                font.letterSpacing: -1
                SombraTexto {
                    z: -1
                    anchors.fill: parent
                    texto: derecha.text
                    fuente: derecha.font
                    color: par.sombra
                    radio: par.radio
                    desplazamiento: par.desplazamiento
                }
            }
            // The text alone: where it is, the comparison stops.
            Text {
                x: 30; y: 320
                text: par.texto
                color: "white"
                font.pixelSize: par.tamano
                font.family: Tema.fuenteTitulo
                font.weight: Font.Black
                font.letterSpacing: -1
            }
        }
    }
    // The same plate blurred by Qt5Compat's FastBlur (above) and by PlacaDifusa (230 pixels below).
    Component {
        id: cPlacas
        Rectangle {
            id: par
            property int ancho
            property int alto
            property color tinte
            property real radio
            width: 640
            height: 460
            color: "#101217"
            Item {
                x: 80; y: 70
                width: par.ancho
                height: par.alto
                Rectangle { id: placa; anchors.fill: parent; color: par.tinte; visible: false }
                GE.FastBlur { anchors.fill: placa; source: placa; radius: par.radio; transparentBorder: true; cached: true }
            }
            PlacaDifusa {
                x: 80; y: 300
                width: par.ancho
                height: par.alto
                color: par.tinte
                radio: par.radio
            }
        }
    }
    // The window's background over a colour it never has: a pixel it leaves uncovered stays green.
    Component {
        id: cFondoVentana
        Rectangle {
            property alias fondo: fondo
            width: 420
            height: 250
            color: "#00ff00"
            FondoVentana { id: fondo; anchors.fill: parent }
        }
    }
    Component {
        id: cFondoAscuas
        Rectangle {
            property bool activas: true
            width: 160
            height: 160
            color: "#000000"
            Ascuas { anchors.fill: parent; intensidad: 25; activas: parent.activas }
        }
    }
    // The Play button with 20 pixels of room round it, where its glow shows.
    Component {
        id: cMarcoJugar
        Rectangle {
            property alias boton: boton
            width: 340
            height: 104
            color: "#000000"
            BotonJugar { id: boton; x: 20; y: 20; text: "PLAY" }
        }
    }
    Component { id: cEspia; SignalSpy {} }
    Component { id: cDialogoError; DialogoError {} }

    function crear(componente, propiedades) {
        const objeto = createTemporaryObject(componente, prueba, propiedades || {});
        verify(objeto !== null);
        return objeto;
    }

    function espia(objeto, senal) {
        return createTemporaryObject(cEspia, prueba, { target: objeto, signalName: senal });
    }

    // The offscreen platform draws neither particles nor graphical effects; the test command
    // runs these tests on a real display (Xvfb).
    function exigirPantalla() {
        if (Qt.platform.pluginName === "offscreen" || Qt.platform.pluginName === "minimal")
            fail("needs a real display (Xvfb): the " + Qt.platform.pluginName + " platform drops effects");
    }

    function init() {
        Tema.idioma = "en";
    }

    function test_selectorCoincideFlexible_data() {
        return [
            { tag: "número guardado como texto", opciones: [8, 16, 32], valor: "16", indice: 1 },
            { tag: "texto guardado como número", opciones: ["8", "16", "32"], valor: 16, indice: 1 },
            { tag: "texto igual", opciones: ["bajo", "alto"], valor: "alto", indice: 1 },
            { tag: "sin coincidencia", opciones: [8, 16], valor: 24, indice: -1 },
            { tag: "vacío no es cero", opciones: [0, 1], valor: "", indice: -1 },
            { tag: "sin valor", opciones: [0, 1], valor: undefined, indice: -1 },
            { tag: "primero que coincide", opciones: ["1", 1, "1.0"], valor: 1, indice: 0 }
        ];
    }

    function test_selectorCoincideFlexible(fila) {
        const opciones = fila.opciones.map(v => ({ texto: "opción " + v, valor: v }));
        const selector = crear(cSelector, { opciones: opciones, valor: fila.valor });
        compare(selector.indiceActual, fila.indice);
        compare(selector.currentIndex, fila.indice);
        const mostrado = findChild(selector, "textoMostrado");
        compare(mostrado.text, fila.indice >= 0 ? opciones[fila.indice].texto : "");
    }

    // Choosing only reports the value; the selection follows `valor` when the page writes it.
    function test_selectorEligeSinCambiar() {
        const selector = crear(cSelector, {
            opciones: [{ texto: "30", valor: 30 }, { texto: "60", valor: 60 }, { texto: "∞", valor: 0 }],
            valor: "30"
        });
        const elegido = espia(selector, "elegido");
        selector.forceActiveFocus();
        // Closed, Down walks past the drop-down without choosing; Enter opens it, Down and Enter
        // choose the next option.
        keyClick(Qt.Key_Down);
        compare(elegido.count, 0);
        compare(selector.popup.visible, false);
        keyClick(Qt.Key_Return);
        tryCompare(selector.popup, "opened", true);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        tryCompare(selector.popup, "visible", false);
        compare(elegido.count, 1);
        compare(elegido.signalArguments[0][0], 60);
        compare(selector.currentIndex, 0);
        compare(findChild(selector, "textoMostrado").text, "30");
        selector.valor = 60;
        compare(selector.currentIndex, 1);
        compare(findChild(selector, "textoMostrado").text, "60");
    }

    function test_selectorAnchoYAlto() {
        const suelto = createTemporaryObject(cSelector, null, {});
        compare(suelto.width, 290);
        compare(suelto.height, 38);
        const dentro = crear(cSelector, {});
        compare(dentro.width, prueba.width);
    }

    function test_deslizadorPorcentaje_data() {
        return [
            { tag: "0.3..1 a 0.85", desde: 0.3, hasta: 1, valor: 0.85, texto: "79%" },
            { tag: "inicio", desde: 0.3, hasta: 1, valor: 0.3, texto: "0%" },
            { tag: "final", desde: 0, hasta: 200, valor: 200, texto: "100%" },
            { tag: "medio", desde: 10, hasta: 20, valor: 15, texto: "50%" }
        ];
    }

    function test_deslizadorPorcentaje(fila) {
        const d = crear(cDeslizador, { from: fila.desde, to: fila.hasta, value: fila.valor });
        compare(findChild(d, "porcentaje").text, fila.texto);
    }

    function test_deslizadorMovidoSoloPorElJugador() {
        const d = crear(cDeslizador, { from: 0, to: 1, value: 0.2 });
        compare(d.width, prueba.width);
        compare(d.height, 30);
        const movido = espia(d, "movido");
        d.value = 0.5;
        compare(movido.count, 0);
        // A click at three quarters of the track (the track ends 44 pixels before the right edge).
        mouseClick(d, (d.width - 44) * 0.75, d.height / 2);
        compare(movido.count, 1);
        fuzzyCompare(movido.signalArguments[0][0], 0.75, 0.03);
        fuzzyCompare(d.value, 0.75, 0.03);
    }

    function test_filaAltoYDeshabilitada() {
        const fila = crear(cFila, { titulo: "Title", descripcion: "" });
        compare(fila.width, prueba.width);
        const titulo = findChild(fila, "titulo");
        compare(fila.height, titulo.implicitHeight + 26);
        verify(!findChild(fila, "descripcion").visible);
        // A control taller than the texts sets the height; the control area is anchoControl wide.
        const alto = Qt.createQmlObject("import QtQuick; Rectangle { width: 40; height: 80 }",
                                        findChild(fila, "areaControl"));
        compare(fila.height, 80 + 26);
        compare(findChild(fila, "areaControl").width, 290);
        compare(fila.opacity, 1);
        fila.habilitada = false;
        compare(fila.enabled, false);
        compare(fila.opacity, 0.45);
        alto.destroy();
    }

    function test_interruptor() {
        const i = crear(cInterruptor, {});
        compare(i.width, 46);
        compare(i.height, 24);
        compare(i.x, prueba.width - 46, "anchored to the parent's right edge");
        const cambio = espia(i, "toggled");
        mouseClick(i);
        compare(cambio.count, 1);
        verify(i.checked);
        tryCompare(findChild(i, "perilla"), "x", 46 - 18 - 3);
        compare(findChild(i, "pildora").color, Tema.oro);
    }

    function test_jugarEstados_data() {
        return [
            { tag: "listo", listo: true, jugando: false, habilitado: true, brillo: true, triangulo: "#ffffff", texto: "#ffffff" },
            { tag: "no listo", listo: false, jugando: false, habilitado: false, brillo: false, triangulo: "#80ffffff", texto: "#90ffffff" },
            { tag: "jugando", listo: false, jugando: true, habilitado: true, brillo: false, triangulo: "", texto: "" }
        ];
    }

    // The glow breathes while the button waits, unless the player turned the background
    // animation off; it is still shown.
    function test_jugarRespiraConLaAnimacion() {
        const b = crear(cMarcoJugar, {}).boton;
        const brillo = findChild(b, "brillo");
        verify(brillo.respira);
        Tema.animaciones = false;
        verify(!brillo.respira);
        verify(brillo.visible);
        Tema.animaciones = true;
        verify(brillo.respira);
    }

    function test_jugarEstados(fila) {
        const marco = crear(cMarcoJugar, {});
        const b = marco.boton;
        b.listo = fila.listo;
        b.jugando = fila.jugando;
        compare(b.width, 300);
        compare(b.height, 64);
        compare(b.enabled, fila.habilitado);
        compare(findChild(b, "brillo").visible, fila.brillo);
        compare(findChild(b, "lineaInferior").visible, fila.brillo);
        compare(findChild(b, "triangulo").visible, !fila.jugando);
        compare(findChild(b, "punto").visible, fila.jugando);
        // The blade's outline, loaded while the game runs.
        const contorno = findChild(b, "contorno");
        compare(contorno !== null && contorno.visible, fila.jugando);
        const texto = findChild(b, "texto");
        if (fila.jugando) {
            compare(texto.color, Tema.texto);
            compare(texto.font.pixelSize, 18);
        } else {
            compare(findChild(b, "triangulo").relleno, Qt.color(fila.triangulo));
            compare(texto.color, Qt.color(fila.texto));
            compare(texto.font.pixelSize, 24);
        }
        compare(texto.font.family, Tema.fuenteTitulo);
    }

    // The error dialog offers the report archive only when a failed play is what it tells.
    function test_dialogoErrorInforme_data() {
        return [{ tag: "a failed play", conInforme: true }, { tag: "a mod operation", conInforme: false }];
    }

    function test_dialogoErrorInforme(d) {
        const dialogo = crear(cDialogoError, { texto: "t", detalle: "d", conInforme: d.conInforme });
        dialogo.open();
        tryVerify(() => dialogo.opened);
        compare(findChild(dialogo.contentItem, "exportar").visible, d.conInforme);
        verify(findChild(dialogo.contentItem, "entendido").visible);
        dialogo.close();
    }

    // The play triangle is drawn (white at its centre) and the triangle with "PLAY" sits in the
    // middle of the blade: the white columns span about as far left of centre as right of it.
    function test_jugarTrianguloCentrado() {
        exigirPantalla();
        const marco = crear(cMarcoJugar, {});
        cuadros.esperar(marco);
        wait(200);
        const imagen = grabImage(marco);
        const b = marco.boton;
        const t = findChild(b, "triangulo");
        const centro = t.mapToItem(marco, 5, t.height / 2);
        const p = imagen.pixel(Math.round(centro.x), Math.round(centro.y));
        verify(p.r > 0.9 && p.g > 0.9 && p.b > 0.9, "triangle's centre: " + p);
        let izquierda = -1, derecha = -1;
        for (let x = 20; x < 20 + b.width; ++x) {
            for (let y = 20 + 16; y < 20 + b.height - 16; ++y) {
                const c = imagen.pixel(x, y);
                // White or its anti-aliased edge on the crimson blade.
                if (c.r > 0.8 && c.g > 0.6 && c.b > 0.6) {
                    if (izquierda < 0)
                        izquierda = x;
                    derecha = x;
                    break;
                }
            }
        }
        verify(izquierda >= 0);
        const mitad = 20 + b.width / 2;
        verify(Math.abs((mitad - izquierda) - (derecha + 1 - mitad)) <= 3,
               "white from " + izquierda + " to " + derecha + " around " + mitad);
    }

    // The glow reaches past the blade: reddish beside an enabled button, nothing beside a
    // disabled one. The blade's cut corner shows the background.
    function test_jugarPixeles() {
        exigirPantalla();
        const marco = crear(cMarcoJugar, {});
        cuadros.esperar(marco);
        wait(200);
        let imagen = grabImage(marco);
        const brillo = imagen.pixel(16, 52);
        verify(brillo.r > 0.03 && brillo.r > brillo.g * 2, "glow at the left edge: " + brillo);
        const hoja = imagen.pixel(60, 52);
        verify(hoja.r > 0.6 && hoja.g < 0.35, "crimson blade: " + hoja);
        const esquina = imagen.pixel(20 + 300 - 3, 20 + 2);
        verify(esquina.r < hoja.r - 0.2, "cut corner: " + esquina);

        marco.boton.listo = false;
        cuadros.esperar(marco);
        imagen = grabImage(marco);
        const apagado = imagen.pixel(16, 52);
        verify(apagado.r < 0.01, "no glow when disabled: " + apagado);
        const gris = imagen.pixel(60, 52);
        verify(Math.abs(gris.r - gris.b) < 0.05, "grey blade when disabled: " + gris);
    }

    function test_secundarioAncho() {
        const corto = crear(cSecundario, { text: "OK" });
        compare(corto.width, 88);
        compare(corto.height, 36);
        const largo = crear(cSecundario, { text: "Export report ZIP and more words" });
        compare(largo.width, findChild(largo, "etiqueta").implicitWidth + 30);
        verify(largo.width > 88);
        compare(findChild(crear(cSecundario, { text: "x", peligro: true }), "etiqueta").color, Tema.mal);
        const apagado = crear(cSecundario, { text: "x", enabled: false });
        compare(apagado.opacity, 0.4);
    }

    function test_navItemSinGlifosEnLinux() {
        const n = crear(cNav, { text: "Home", glyph: "\ue80f" });
        compare(n.height, 44);
        verify(!findChild(n, "glifo").visible);
        const etiqueta = findChild(n, "etiqueta");
        verify(etiqueta.visible);
        compare(etiqueta.mapToItem(n, 0, 0).x, 16, "the label starts where the glyph would");
        verify(!findChild(n, "barra").visible);
        compare(etiqueta.color, Tema.textoSuave);
        n.active = true;
        verify(findChild(n, "barra").visible);
        compare(findChild(n, "barra").height, 44 - 16);
        compare(etiqueta.color, Qt.color("#ffffff"));
        compare(etiqueta.font.weight, Font.DemiBold);
    }

    function test_teclaAncho() {
        const corta = crear(cTecla, { texto: "W" });
        compare(corta.width, 30);
        compare(corta.height, 28);
        const larga = crear(cTecla, { texto: "Num Enter" });
        compare(larga.width, findChild(larga, "etiqueta").implicitWidth + 16);
    }

    // The particles are made only once the embers are active (and after a frame of their window):
    // with the animation off from the start, never.
    function test_ascuasSoloActivasYVisibles() {
        const a = crear(cAscuas, { activas: false });
        verify(cuadros.esperar(a));
        wait(50);
        verify(a.dibujada);
        compare(findChild(a, "sistema"), null);
        a.activas = true;
        tryVerify(() => findChild(a, "sistema") !== null);
        const sistema = findChild(a, "sistema");
        verify(sistema.running);
        a.activas = false;
        verify(!sistema.running);
        a.activas = true;
        a.visible = false;
        verify(!sistema.running);
        a.visible = true;
        verify(sistema.running);
        compare(findChild(a, "sistema"), sistema);
        a.intensidad = 0.6;
        fuzzyCompare(findChild(a, "emisorCeniza").emitRate, 2.4, 0.001);
        fuzzyCompare(findChild(a, "emisorBrasas").emitRate, 2.4, 0.001);
    }

    function capas(item) {
        let n = item.layer.enabled ? 1 : 0;
        for (let i = 0; i < item.children.length; ++i)
            n += capas(item.children[i]);
        return n;
    }

    // How two grabs of the same size differ: the pixels with a channel more than `tolerancia`
    // apart, and the largest difference of a channel.
    function diferencia(a, b, tolerancia) {
        let n = 0, mayor = 0;
        for (let y = 0; y < a.height; ++y) {
            for (let x = 0; x < a.width; ++x) {
                const p = a.pixel(x, y), q = b.pixel(x, y);
                const d = Math.max(Math.abs(p.r - q.r), Math.abs(p.g - q.g), Math.abs(p.b - q.b));
                if (d > tolerancia)
                    ++n;
                mayor = Math.max(mayor, d);
            }
        }
        return { n: n, mayor: mayor };
    }

    // Home and the sidebar keep their still parts in layers, so that a frame under the embers
    // costs a few textures; the layers are made with the window's second frame, not its first,
    // and the picture does not move when they come: text drawn into a layer and text drawn
    // straight onto the window differ by a few levels at their edges; a layer at a fraction of a pixel
    // would move its text by up to half a pixel.
    function test_capasTrasPrimerCuadro_data() {
        return [
            // No cover, no game languages: the omega, the platform line, the title, the motto, the
            // hint line and the cards.
            { tag: "inicio", componente: cInicio, propiedades: {}, capas: 6 },
            { tag: "lateral", componente: cLateral, propiedades: { ventana: null }, capas: 1 },
        ];
    }

    function test_capasTrasPrimerCuadro(fila) {
        exigirPantalla();
        const item = crear(fila.componente, fila.propiedades);
        compare(capas(item), 0);
        const directa = grabImage(item);
        verify(cuadros.esperar(item));
        tryVerify(() => capas(item) === fila.capas, 5000, "layers: " + capas(item));
        wait(50);
        compare(capas(item), fila.capas);
        // Only the edges of a few glyphs (their coloured fringes; a layer also cuts a fringe
        // that reaches past its item) differ by more than a few levels.
        const d = diferencia(directa, grabImage(item), 0.06);
        verify(d.n <= directa.width * directa.height / 10000, d.n + " pixels more than 6 % apart");
        verify(d.mayor < 0.3, "largest difference " + d.mayor);
    }

    function pixelesEncendidos(imagen, ancho, alto) {
        let n = 0;
        for (let y = 0; y < alto; y += 2) {
            for (let x = 0; x < ancho; x += 2) {
                const p = imagen.pixel(x, y);
                if (p.r + p.g + p.b > 0.03)
                    ++n;
            }
        }
        return n;
    }

    // Ash and embers really reach the screen while active, and nothing is drawn while not: the
    // inactive background, made at the same moment, is looked at once the active one shows
    // embers (20 s at most, wall clock).
    function test_ascuasPixeles() {
        exigirPantalla();
        const apagadas = crear(cFondoAscuas, { activas: false });
        const encendidas = crear(cFondoAscuas, { x: 200 });
        const limite = Date.now() + 20000;
        let vistos = 0;
        while ((vistos = pixelesEncendidos(grabImage(encendidas), 160, 160)) === 0 && Date.now() < limite)
            wait(100);
        verify(vistos > 0, "no embers drawn while active");
        compare(pixelesEncendidos(grabImage(apagadas), 160, 160), 0);
    }

    // The background's mesh covers every pixel and carries the glow's colours: what is drawn
    // matches colorEn within 2 levels everywhere, whether the glow's centre lies below the window
    // (the launcher's), inside it, or beside it, large or small.
    function test_fondoMalla_data() {
        return [
            { tag: "launcher", centro: Qt.point(0.78, 1.1), radio: 0.9, tramo: 0.45 },
            { tag: "centre inside", centro: Qt.point(0.4, 0.5), radio: 0.8, tramo: 0.3 },
            { tag: "centre to the left", centro: Qt.point(-0.5, 0.2), radio: 1.6, tramo: 0.2 },
            { tag: "no glow", centro: Qt.point(0.5, 0.5), radio: 0, tramo: 0.45 }
        ];
    }

    function test_fondoMalla(fila) {
        exigirPantalla();
        const marco = crear(cFondoVentana);
        const f = marco.fondo;
        f.arriba = "#203040";
        f.abajo = "#0b0c0f";
        f.brillo = "#ff4020";
        f.brilloMedio = "#602010";
        f.centro = fila.centro;
        f.radio = fila.radio;
        f.tramo = fila.tramo;
        wait(50);
        const imagen = grabImage(marco);
        let peor = 0, donde = "", huecos = 0, hueco = "";
        for (let y = 0; y < marco.height; ++y) {
            for (let x = 0; x < marco.width; ++x) {
                const p = imagen.pixel(x, y);
                if (p.g > 0.9 && p.r < 0.1 && huecos++ === 0)
                    hueco = " (the first at " + x + "," + y + ")";
                if (x % 5 !== 0 || y % 5 !== 0)
                    continue;
                const c = f.colorEn(x + 0.5, y + 0.5, marco.width, marco.height);
                const d = Math.max(Math.abs(p.r - c.r), Math.abs(p.g - c.g), Math.abs(p.b - c.b)) * 255;
                if (d > peor) {
                    peor = d;
                    donde = x + "," + y + ": drawn " + p + ", expected " + c;
                }
            }
        }
        compare(huecos, 0, "pixels the mesh leaves uncovered" + hueco);
        verify(peor <= 2.5, "largest difference " + peor.toFixed(1) + " levels at " + donde);
    }

    // A polygon in vertex colours draws what Qt Quick Shapes draws with the same linear gradient,
    // inside the polygon and beyond its stops, where the colours differ in alpha only (Home's
    // blade) and in every channel.
    function test_poligonoDegradado_data() {
        return [
            { tag: "blade", puntos: [Qt.point(124, 0), Qt.point(160, 0), Qt.point(104, 200), Qt.point(80, 200)],
              desde: Qt.point(110, 0), hasta: Qt.point(200, 200),
              paradas: [[0, "#00c62a20"], [0.5, "#55c62a20"], [1, "#10c62a20"]] },
            { tag: "three colours", puntos: [Qt.point(10, 10), Qt.point(190, 40), Qt.point(120, 190), Qt.point(20, 150)],
              desde: Qt.point(0, 0), hasta: Qt.point(150, 120),
              paradas: [[0.2, "#80ff0000"], [0.5, "#ff00ff00"], [0.9, "#200000ff"]] }
        ];
    }

    function test_poligonoDegradado(fila) {
        exigirPantalla();
        const marco = crear(cPoligonos, { puntos: fila.puntos, desde: fila.desde, hasta: fila.hasta,
                                          paradas: fila.paradas });
        wait(50);
        const imagen = grabImage(marco);
        let peor = 0, donde = "", pintados = 0;
        for (let y = 2; y < 198; y += 3) {
            for (let x = 2; x < 198; x += 3) {
                const a = imagen.pixel(x, y), b = imagen.pixel(x + 200, y);
                // Edges are the rasteriser's: compared only where the neighbours agree on being inside.
                const borde = [[-2, 0], [2, 0], [0, -2], [0, 2]].some((d) => {
                    const c = imagen.pixel(x + d[0], y + d[1]);
                    return (c.r + c.g + c.b === 0) !== (a.r + a.g + a.b === 0);
                });
                if (borde)
                    continue;
                if (a.r + a.g + a.b > 0)
                    ++pintados;
                const d = Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b)) * 255;
                if (d > peor) {
                    peor = d;
                    donde = x + "," + y + ": Shapes " + a + ", vertices " + b;
                }
            }
        }
        verify(pintados > 300, "the polygon drawn: " + pintados);
        verify(peor <= 3, "largest difference " + peor.toFixed(1) + " levels at " + donde);
    }

    // SombraTexto draws the shadow DropShadow draws, where it draws it: Home's title, and a smaller
    // text in three scripts with a coloured shadow thrown to the side and cut at the box's edge.
    function test_sombraTexto_data() {
        return [
            { tag: "title", texto: "KALDRITH", tamano: 82, sombra: "#99000000", radio: 12, desplazamiento: Qt.point(0, 4),
              tolerancia: 6 },
            // Qt Quick draws glyphs from distance fields, SombraTexto's coverage comes from the
            // rasteriser: on a vivid shadow that shows as up to a tenth of its strength.
            { tag: "coloured, sideways", texto: "Ωж 漢字 Kal", tamano: 40, sombra: "#cc2080e0", radio: 5,
              desplazamiento: Qt.point(6, 3), tolerancia: 20 }
        ];
    }

    function test_sombraTexto(fila) {
        exigirPantalla();
        const par = crear(cSombras, { texto: fila.texto, tamano: fila.tamano, sombra: fila.sombra, radio: fila.radio,
                                      desplazamiento: fila.desplazamiento });
        wait(50);
        const imagen = grabImage(par);
        const fondo = Qt.color("#101217");
        // The glyphs themselves are the same Text's; at their anti-aliased edges the weights differ
        // between a layer and the window, so only the shadow around them counts.
        const texto = (x, y) => {
            const p = imagen.pixel(x, y + 300);
            return Math.max(Math.abs(p.r - fondo.r), Math.abs(p.g - fondo.g), Math.abs(p.b - fondo.b)) * 255 > 2;
        };
        const cercaDelTexto = (x, y) => {
            for (let dy = -2; dy <= 2; ++dy)
                for (let dx = -2; dx <= 2; ++dx)
                    if (texto(x + dx, y + dy))
                        return true;
            return false;
        };
        let peor = 0, donde = "", sombreados = 0;
        for (let y = 2; y < 148; ++y) {
            for (let x = 2; x < 638; ++x) {
                const a = imagen.pixel(x, y), b = imagen.pixel(x, y + 150);
                if (cercaDelTexto(x, y))
                    continue;
                if (Math.max(Math.abs(a.r - fondo.r), Math.abs(a.g - fondo.g), Math.abs(a.b - fondo.b)) * 255 > 4)
                    ++sombreados;
                const d = Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b)) * 255;
                if (d > peor) {
                    peor = d;
                    donde = x + "," + y + ": DropShadow " + a + ", SombraTexto " + b;
                }
            }
        }
        verify(sombreados > 1000, "shadow drawn: " + sombreados);
        verify(peor <= fila.tolerancia, "largest difference " + peor.toFixed(1) + " levels at " + donde);
    }
    // PlacaDifusa draws the plate FastBlur draws, where it draws it: the Play button's glow, and
    // plates of other sizes, colours and radii.
    function test_placaDifusa_data() {
        return [
            { tag: "Play glow", ancho: 288, alto: 52, tinte: Tema.rojoClaro, radio: 40 },
            { tag: "narrow, small radius", ancho: 200, alto: 40, tinte: "#40c0ff", radio: 20 },
            { tag: "wide, largest radius", ancho: 360, alto: 64, tinte: "#ffffff", radio: 64 }
        ];
    }

    function test_placaDifusa(fila) {
        exigirPantalla();
        const par = crear(cPlacas, { ancho: fila.ancho, alto: fila.alto, tinte: fila.tinte, radio: fila.radio });
        verify(cuadros.esperar(par));
        const imagen = grabImage(par);
        const fondo = Qt.color("#101217");
        let peor = 0, donde = "", tenidos = 0;
        for (let y = 0; y < 230; ++y) {
            for (let x = 0; x < 640; ++x) {
                const a = imagen.pixel(x, y), b = imagen.pixel(x, y + 230);
                if (Math.max(Math.abs(a.r - fondo.r), Math.abs(a.g - fondo.g), Math.abs(a.b - fondo.b)) * 255 > 4)
                    ++tenidos;
                const d = Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b)) * 255;
                if (d > peor) {
                    peor = d;
                    donde = x + "," + y + ": FastBlur " + a + ", PlacaDifusa " + b;
                }
            }
        }
        verify(peor <= 8, "largest difference " + peor.toFixed(1) + " levels at " + donde);
        // The blur reaches well beyond the plate itself.
        verify(tenidos > 1.5 * fila.ancho * fila.alto, "glow drawn: " + tenidos);
    }

}
