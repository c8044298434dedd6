import QtQuick
import QtTest
import Velkarn

// The Accessibility page on a real settings record: the hold options follow the hold switch and
// keep their values; the stick assistance stays available; the Controls button; the background
// animation switch.
TestCase {
    id: prueba

    name: "Accesibilidad"
    when: windowShown
    width: 900
    height: 1300

    property int serie: 0

    Component {
        id: fabricaAjustes
        Ajustes {}
    }

    Component {
        id: fabricaPagina
        AccessibilityPage { width: 900; height: 1300 }
    }

    SignalSpy { id: espia; signalName: "openControls" }

    function pagina() {
        const ajustes = fabricaAjustes.createObject(prueba, {
            fileName: "accesibilidad-" + (++serie) + "-" + Date.now() + ".conf" });
        ajustes.qteHold = true;
        ajustes.qteHoldL1 = true;
        ajustes.qteHoldR2 = true;
        ajustes.qteHoldRate = 14;
        ajustes.qteHoldButtons = "face";
        const p = createTemporaryObject(fabricaPagina, prueba.parent, { settings: ajustes });
        verify(p !== null);
        cuadros.esperar(p);
        return p;
    }

    readonly property var dependientes: ["qteHoldButtons", "qteHoldL1", "qteHoldL2", "qteHoldR1",
                                         "qteHoldR2", "qteHoldRate"]

    function test_holdApagadoDeshabilitaYConserva() {
        const p = pagina();
        for (const n of dependientes)
            verify(findChild(p, n).enabled, n);

        mouseClick(findChild(findChild(p, "qteHold"), "interruptor"));
        compare(p.settings.qteHold, false);
        for (const n of dependientes)
            verify(!findChild(p, n).enabled, n);
        verify(findChild(p, "qteStick").enabled);
        verify(findChild(p, "qteAuto").enabled);

        // The values are kept and still shown.
        compare(p.settings.qteHoldL1, true);
        compare(p.settings.qteHoldR2, true);
        compare(p.settings.qteHoldRate, 14);
        compare(p.settings.qteHoldButtons, "face");
        verify(findChild(findChild(p, "qteHoldL1"), "interruptor").checked);
        verify(!findChild(findChild(p, "qteHoldL2"), "interruptor").checked);
        compare(findChild(findChild(p, "qteHoldRate"), "selector").currentText, "14");

        // A disabled switch does not react to a click.
        mouseClick(findChild(findChild(p, "qteHoldL1"), "interruptor"));
        compare(p.settings.qteHoldL1, true);

        mouseClick(findChild(findChild(p, "qteHold"), "interruptor"));
        compare(p.settings.qteHold, true);
        for (const n of dependientes)
            verify(findChild(p, n).enabled, n);
        mouseClick(findChild(findChild(p, "qteHoldL2"), "interruptor"));
        compare(p.settings.qteHoldL2, true);
    }

    // "Background animation": on by default, stored with the other settings when switched.
    function test_animacionFondo() {
        const p = pagina();
        const interruptor = findChild(findChild(p, "animacionFondo"), "interruptor");
        compare(p.settings.animacionFondo, true);
        verify(interruptor.checked);
        mouseClick(interruptor);
        compare(p.settings.animacionFondo, false);
        verify(!interruptor.checked);
        mouseClick(interruptor);
        compare(p.settings.animacionFondo, true);
    }

    function test_botonControles() {
        const p = pagina();
        espia.target = p;
        espia.clear();
        mouseClick(findChild(p, "pestControles"));
        compare(espia.count, 1);
    }
}
