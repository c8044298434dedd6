// Start-up values that the program hands to the engine's root context (fuenteTitulo and the
// like), read from a library script: a component that has a property of the same name would
// otherwise see its own property instead of the context value.
.pragma library

// The root-context value `nombre`, or undefined when the program set none. `dueno` is the
// object that keeps the small reader object alive.
function valor(dueno, nombre) {
    if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(nombre))
        return undefined;
    const lector = Qt.createQmlObject(
        "import QtQml\nQtObject { readonly property var valor: typeof " + nombre
        + " === \"undefined\" ? undefined : " + nombre + " }", dueno, "arranque");
    const v = lector.valor;
    lector.destroy();
    return v;
}
