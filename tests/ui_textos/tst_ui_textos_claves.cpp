// Walks every text key that the interface can ask for and checks that the catalogue holds it with
// a text in each of the nine languages: keys looked up by literal in the QML, JavaScript and C++
// sources, the keys formed at run time from their ids, and the full key list of the interface
// (claves.txt, one key per line), which also covers pages not written yet.
#include <QtQml/qqmlextensionplugin.h>
#include <QDirIterator>
#include <QFile>
#include <QJSValue>
#include <QJSValueIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelkarnPlugin)

namespace {

const QStringList kIdiomas = {QStringLiteral("en"), QStringLiteral("pt"), QStringLiteral("es"),
                              QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("it"),
                              QStringLiteral("ru"), QStringLiteral("zh"), QStringLiteral("tr")};

// Action ids of the key map, in table order; the Teclas module's own table is added when it has one.
const QStringList kAcciones = {
    QStringLiteral("li_arriba"), QStringLiteral("li_abajo"), QStringLiteral("li_izq"),
    QStringLiteral("li_der"), QStringLiteral("qte_stick"), QStringLiteral("ld_mod"),
    QStringLiteral("square"), QStringLiteral("triangle"), QStringLiteral("circle"),
    QStringLiteral("cross"), QStringLiteral("l1"), QStringLiteral("r1"),
    QStringLiteral("alabarda"), QStringLiteral("r2"), QStringLiteral("l2"),
    QStringLiteral("furia"), QStringLiteral("oleaje"), QStringLiteral("petrea"),
    QStringLiteral("centella"), QStringLiteral("legion"), QStringLiteral("up"),
    QStringLiteral("right"), QStringLiteral("down"), QStringLiteral("left"),
    QStringLiteral("start"), QStringLiteral("select"), QStringLiteral("ld_arriba"),
    QStringLiteral("ld_abajo"), QStringLiteral("ld_izq"), QStringLiteral("ld_der"),
    QStringLiteral("l3"), QStringLiteral("r3")};
const QStringList kTrucos = {QStringLiteral("inmortal"), QStringLiteral("un_golpe"),
                             QStringLiteral("magia"),    QStringLiteral("furia"),
                             QStringLiteral("orbes"),    QStringLiteral("mejoras"),
                             QStringLiteral("poderes"),  QStringLiteral("medidores"),
                             QStringLiteral("extras")};
const QStringList kCalidades = {QStringLiteral("original"), QStringLiteral("full"),
                                QStringLiteral("standalone")};
const QStringList kOrigenes = {QStringLiteral("auto"), QStringLiteral("F1"),
                               QStringLiteral("launcher"), QStringLiteral("import"),
                               QStringLiteral("backup"), QStringLiteral("preplay")};

// Literal lookups: Tema.t("k"), Tema.tf("k", …), texto("k", …) in QML and JavaScript; a literal
// followed by "+" is the prefix of a run-time key, not a key.
const QRegularExpression kLlamadaQml(
    QStringLiteral("(?:\\bTema\\.tf?|\\btexto)\\(\\s*[\"']([A-Za-z_][A-Za-z0-9_]*)[\"']\\s*[,)]"));
// Keys the back-end hands to the interface: through its error signals, and as the mod model's
// texts (a Mensaje made of a key and a detail).
const QRegularExpression kErrorCpp(QStringLiteral(
    "(?:\\b(?:emit|Q_EMIT)\\s+(?:[A-Za-z_]\\w*(?:->|\\.))?error\\(|\\bMensaje\\s*\\{)\\s*(?:(?:QStringLiteral|QLatin1String|QString)\\(\\s*)?u?\"([A-Za-z_][A-Za-z0-9_]*)\"\\s*[,)}]"));

// The keys that a source text looks up by literal.
QSet<QString> clavesDeFuente(const QString &texto, bool cpp)
{
    QSet<QString> claves;
    auto it = (cpp ? kErrorCpp : kLlamadaQml).globalMatch(texto);
    while (it.hasNext())
        claves.insert(it.next().captured(1));
    return claves;
}

QString leerArchivo(const QString &ruta)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(archivo.readAll());
}

QString texto(const QJSValue &valor)
{
    return valor.isString() ? valor.toString() : QString();
}

QStringList placeholders(const QString &texto)
{
    static const QRegularExpression marca(QStringLiteral("%[0-9]"));
    QStringList encontrados;
    auto it = marca.globalMatch(texto);
    while (it.hasNext())
        encontrados << it.next().captured(0);
    encontrados.sort();
    encontrados.removeDuplicates();
    return encontrados;
}

} // namespace

class TestClavesTextos : public QObject
{
    Q_OBJECT

private:
    QQmlEngine motor;
    QJSValue principal; // key -> { en }
    QJSValue porIdioma; // the eight other languages -> (key -> text)
    QStringList clavesDisenio;
    QStringList archivosLeidos;
    QSet<QString> usadas;

    std::unique_ptr<QObject> crear(const QByteArray &qml)
    {
        QQmlComponent componente(&motor);
        componente.setData(qml, QUrl(QStringLiteral("qrc:/tst_ui_textos_claves.qml")));
        return std::unique_ptr<QObject>(componente.create());
    }

    // The texts of `clave` that the catalogue holds for `idioma`, without any fallback.
    QString textoPropio(const QString &clave, const QString &idioma) const
    {
        if (idioma == QLatin1String("en"))
            return texto(principal.property(clave).property(idioma));
        return texto(porIdioma.property(idioma).property(clave));
    }

    // The keys of `claves` that lack a non-empty text in `idioma`, or have no entry at all.
    QStringList faltan(const QStringList &claves, const QString &idioma) const
    {
        QStringList sinTexto;
        for (const QString &clave : claves) {
            if (!principal.hasOwnProperty(clave))
                sinTexto << clave + QStringLiteral(" (not in the catalogue)");
            else if (textoPropio(clave, idioma).isEmpty())
                sinTexto << clave;
        }
        return sinTexto;
    }

    // Action ids of the key-map module's action table (Teclas.js of the Velkarn module), when the
    // module holds one; the component is placed inside the module so that the import resolves there.
    QStringList accionesDelModulo()
    {
        QQmlComponent componente(&motor);
        componente.setData("import QtQml\nimport \"reglas/Teclas.js\" as Teclas\n"
                           "QtObject { readonly property var acciones: Teclas.acciones }",
                           QUrl(QStringLiteral("qrc:/qt/qml/Velkarn/tst_ui_textos_acciones.qml")));
        std::unique_ptr<QObject> objeto(componente.create());
        QStringList ids;
        if (!objeto)
            return ids;
        const QJSValue acciones = objeto->property("acciones").value<QJSValue>();
        const int n = acciones.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < n; ++i) {
            const QJSValue accion = acciones.property(quint32(i));
            ids << (accion.isString() ? accion.toString()
                                      : accion.property(QStringLiteral("id")).toString());
        }
        return ids;
    }

private slots:
    void initTestCase()
    {
        motor.addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto objeto = crear("import QtQml\nimport Velkarn\n"
                            "QtObject { readonly property var tablas: Textos.cargarTodas() }");
        QVERIFY2(objeto, "the Textos singleton of the Velkarn module could not be loaded");
        const QJSValue tablas = objeto->property("tablas").value<QJSValue>();
        principal = tablas.property(QStringLiteral("principal"));
        porIdioma = tablas.property(QStringLiteral("porIdioma"));
        QVERIFY(principal.isObject());
        QVERIFY(porIdioma.isObject());

        const QString lista = leerArchivo(QStringLiteral(KAL_CLAVES_FILE));
        for (const QString &linea : lista.split(QLatin1Char('\n'))) {
            if (!linea.trimmed().isEmpty())
                clavesDisenio << linea.trimmed();
        }

        // Every literal lookup in the interface and the back-end sources.
        const QString raiz = QStringLiteral(KAL_SOURCE_DIR);
        const QString idiomasDir = raiz + QStringLiteral("/ui/idiomas/");
        for (const auto &[carpeta, filtros] :
             {std::pair{QStringLiteral("/ui"), QStringList{QStringLiteral("*.qml"), QStringLiteral("*.js")}},
              std::pair{QStringLiteral("/src"), QStringList{QStringLiteral("*.cpp"), QStringLiteral("*.h")}}}) {
            QDirIterator it(raiz + carpeta, filtros, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString ruta = it.next();
                // The language tables hold texts, not lookups.
                if (ruta.startsWith(idiomasDir) && ruta.endsWith(QLatin1String(".js")))
                    continue;
                archivosLeidos << ruta;
                usadas.unite(clavesDeFuente(leerArchivo(ruta), carpeta == QLatin1String("/src")));
            }
        }

        // The families formed at run time.
        QStringList acciones = kAcciones;
        for (const QString &id : accionesDelModulo()) {
            if (!acciones.contains(id))
                acciones << id;
        }
        for (const QString &id : acciones)
            usadas.insert(QStringLiteral("acc_") + id);
        for (const QString &id : kTrucos) {
            usadas.insert(QStringLiteral("truco_") + id);
            usadas.insert(QStringLiteral("truco_") + id + QStringLiteral("Desc"));
        }
        for (const QString &calidad : kCalidades)
            usadas.insert(QStringLiteral("instQuality_") + calidad);
        for (const QString &origen : kOrigenes)
            usadas.insert(QStringLiteral("partidaOrigen_") + origen);
        for (int n = 1; n <= 12; ++n)
            usadas.insert(QStringLiteral("cargaDica") + QString::number(n));
    }

    // The scanner itself: what counts as a literal lookup and what does not.
    void extraccion_data()
    {
        QTest::addColumn<QString>("fuente");
        QTest::addColumn<bool>("cpp");
        QTest::addColumn<QStringList>("claves");
        QTest::newRow("Tema.t") << "text: Tema.t(\"jugar\")" << false << QStringList{"jugar"};
        QTest::newRow("Tema.tf with arguments")
            << "text: Tema.tf(\"modsCount\", a, b) + Tema.t( 'cerrar' )" << false
            << QStringList{"cerrar", "modsCount"};
        QTest::newRow("Textos.texto") << "Textos.texto(\"cargaTitulo\", Tema.idioma)" << false
                                      << QStringList{"cargaTitulo"};
        QTest::newRow("key in a variable") << "Tema.t(clave) + Tema.t(\"acc_\" + id)" << false
                                           << QStringList{};
        QTest::newRow("emit error") << "emit error(QStringLiteral(\"errorArranque\"), proceso.errorString());"
                                    << true << QStringList{"errorArranque"};
        QTest::newRow("emit on another object")
            << "Q_EMIT lanzador->error(QStringLiteral(\"diagnosticsError\"), detalle);" << true
            << QStringList{"diagnosticsError"};
        QTest::newRow("mod model's text")
            << "m_notice = Mensaje{QStringLiteral(\"modsPreparados\"), QString::number(n)};\n"
               "fallido(Mensaje{QStringLiteral(\"modsSinStaging\"), {}}, sinEntorno());" << true
            << QStringList{"modsPreparados", "modsSinStaging"};
        QTest::newRow("English message is no key")
            << "emit error(QStringLiteral(\"Could not start\"), QString());" << true << QStringList{};
    }

    void extraccion()
    {
        QFETCH(QString, fuente);
        QFETCH(bool, cpp);
        QFETCH(QStringList, claves);
        QStringList encontradas = clavesDeFuente(fuente, cpp).values();
        encontradas.sort();
        QCOMPARE(encontradas, claves);
    }

    void fuentesLeidas()
    {
        const QString raiz = QStringLiteral(KAL_SOURCE_DIR);
        QVERIFY(archivosLeidos.contains(raiz + QStringLiteral("/ui/idiomas/Textos.qml")));
        QVERIFY(archivosLeidos.contains(raiz + QStringLiteral("/ui/paginas/PaginaMods.qml")));
        QVERIFY(archivosLeidos.contains(raiz + QStringLiteral("/src/main.cpp")));
        QCOMPARE(clavesDisenio.size(), 497);
        QCOMPARE(QSet<QString>(clavesDisenio.begin(), clavesDisenio.end()).size(), 497);
    }

    // Each key the sources and the run-time families use has a text in the language.
    void clavesUsadas_data()
    {
        QTest::addColumn<QString>("idioma");
        for (const QString &idioma : kIdiomas)
            QTest::newRow(qPrintable(idioma)) << idioma;
    }

    void clavesUsadas()
    {
        QFETCH(QString, idioma);
        QStringList claves = usadas.values();
        claves.sort();
        const QStringList sinTexto = faltan(claves, idioma);
        QVERIFY2(sinTexto.isEmpty(), qPrintable(QStringLiteral("%1 key(s) without a text: %2")
                                                    .arg(sinTexto.size())
                                                    .arg(sinTexto.join(QStringLiteral(", ")))));
    }

    // Each key of the interface's full list has a text in the language.
    void clavesDeLaInterfaz_data() { clavesUsadas_data(); }

    void clavesDeLaInterfaz()
    {
        QFETCH(QString, idioma);
        const QStringList sinTexto = faltan(clavesDisenio, idioma);
        QVERIFY2(sinTexto.isEmpty(), qPrintable(QStringLiteral("%1 key(s) without a text: %2")
                                                    .arg(sinTexto.size())
                                                    .arg(sinTexto.join(QStringLiteral(", ")))));
    }

    // A translation keeps exactly the placeholders of the English text, and no table holds a key
    // that the English table lacks (a misspelt key would never be shown).
    void traducciones_data() { clavesUsadas_data(); }

    void traducciones()
    {
        QFETCH(QString, idioma);
        QStringList problemas;
        QJSValueIterator entradas(principal);
        while (entradas.hasNext()) {
            entradas.next();
            const QString clave = entradas.name();
            const QString ingles = texto(entradas.value().property(QStringLiteral("en")));
            if (ingles.isEmpty()) {
                if (!textoPropio(clave, idioma).isEmpty())
                    problemas << clave + QStringLiteral(" (no English text)");
                continue;
            }
            const QString propio = textoPropio(clave, idioma);
            if (!propio.isEmpty() && placeholders(propio) != placeholders(ingles))
                problemas << clave + QStringLiteral(" (placeholders differ)");
        }
        // A language's table only gives texts to keys of the English one.
        if (idioma != QLatin1String("en")) {
            QJSValueIterator claves(porIdioma.property(idioma));
            while (claves.hasNext()) {
                claves.next();
                if (!principal.hasOwnProperty(claves.name()))
                    problemas << claves.name() + QStringLiteral(" (unknown key)");
            }
        }
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestClavesTextos)

#include "tst_ui_textos_claves.moc"
