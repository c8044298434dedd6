import QtQuick
import QtTest
import Velkarn

// The Cheats page on a real settings record: the saved list after a switch is clicked, and the
// "Turn all off" button.
TestCase {
    id: prueba

    name: "Trucos"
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
        PaginaTrucos { width: 900; height: 1300 }
    }

    function pagina(trucos) {
        const ajustes = fabricaAjustes.createObject(prueba, {
            fileName: "trucos-" + (++serie) + "-" + Date.now() + ".conf" });
        ajustes.trucos = trucos;
        const p = createTemporaryObject(fabricaPagina, prueba.parent, { ajustes: ajustes });
        verify(p !== null);
        cuadros.esperar(p);
        return p;
    }

    function interruptor(p, id) {
        const fila = findChild(p, "truco_" + id);
        verify(fila !== null, id);
        return findChild(fila, "interruptor");
    }

    function test_alternar_data() {
        return [
            { tag: "furia entre extras e inmortal", antes: "extras,inmortal", id: "furia",
              despues: "inmortal,furia,extras" },
            { tag: "id desconocido descartado", antes: "inmortal,fantasma", id: "magia",
              despues: "inmortal,magia" },
            { tag: "apagar el único", antes: "orbes", id: "orbes", despues: "" },
            { tag: "apagar uno entre varios", antes: "un_golpe,medidores,extras", id: "medidores",
              despues: "un_golpe,extras" },
            { tag: "desde vacío", antes: "", id: "extras", despues: "extras" }
        ];
    }

    function test_alternar(d) {
        const p = pagina(d.antes);
        const sw = interruptor(p, d.id);
        const estaba = sw.checked;
        compare(estaba, d.antes.split(",").indexOf(d.id) >= 0);
        mouseClick(sw);
        compare(p.ajustes.trucos, d.despues);
        compare(sw.checked, !estaba);
    }

    function test_apagarTodos() {
        const p = pagina("");
        const boton = findChild(p, "trucosApagar");
        verify(!boton.visible);
        mouseClick(interruptor(p, "poderes"));
        compare(p.ajustes.trucos, "poderes");
        tryVerify(() => boton.visible);
        mouseClick(interruptor(p, "magia"));
        compare(p.ajustes.trucos, "magia,poderes");
        mouseClick(boton);
        compare(p.ajustes.trucos, "");
        verify(!boton.visible);
        verify(!interruptor(p, "poderes").checked);
        verify(!interruptor(p, "magia").checked);
    }

    function test_soloDesconocidosNoMuestranApagar() {
        const p = pagina("fantasma");
        verify(!findChild(p, "trucosApagar").visible);
        for (const id of p.ids)
            verify(!interruptor(p, id).checked, id);
    }
}
