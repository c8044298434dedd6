import QtQuick
import QtTest
import Velkarn
import "galeria"

TestCase {
    id: prueba

    name: "Galeria"
    when: windowShown
    visible: true
    width: 1440
    height: 1010

    Component { id: cGaleria; Galeria {} }

    function cleanup() {
        Tema.idioma = "en";
    }

    function test_galeria_data() {
        return [{ tag: "en", idioma: "en" }, { tag: "es", idioma: "es" }];
    }

    // The gallery builds every component in each of its states without a single warning
    // (binding loops, anchors fighting a layout, unknown properties), in either language.
    function test_galeria(fila) {
        failOnWarning(/.*/);
        const galeria = createTemporaryObject(cGaleria, prueba, { idioma: fila.idioma });
        verify(galeria !== null);
        cuadros.esperar(galeria);
        compare(Tema.idioma, fila.idioma);
        const jugar = findChild(galeria, "flotarJugar");
        compare(jugar.text, Textos.texto("jugar", fila.idioma));
        for (const nombre of ["flotarInterruptor", "flotarSelector", "flotarDeslizador",
                              "flotarSecundario", "flotarSecundarioPeligro", "flotarNav"])
            verify(findChild(galeria, nombre) !== null, nombre);
        // A warning that comes late (a layout polished again, a binding settled on a later frame)
        // shows within two more frames of the window (15 s at most, wall clock).
        const ventana = galeria.Window.window;
        let vistos = 0;
        const contar = function() { ++vistos; };
        ventana.frameSwapped.connect(contar);
        const limite = Date.now() + 15000;
        while (vistos < 2 && Date.now() < limite) {
            ventana.update();
            wait(20);
        }
        ventana.frameSwapped.disconnect(contar);
        verify(vistos >= 2, "the window drew no more frames");
    }
}
