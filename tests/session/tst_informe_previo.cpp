// The report preview against the archive written after it: on a session recorded by the real
// kal-session and the stand-in runner (rotated logs, metrics, lines with private details), the
// archive holds, entry for entry, what the preview listed and showed, with and without the
// logs left out; the archive passes Python's zipfile, unzip -t and 7z t.
#include "informe_previo.h"
#include "session_diagnostics.h"
#include "session_fixtures.h"
#include "zip_readers.h"

#include "esperar.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

namespace {

// The preview's rule for what it shows of a text, written out again: every line, or the first
// and last 2,000 lines with one row between them.
QStringList extremos(const QByteArray &data)
{
    QList<QByteArray> lineas = data.split('\n');
    if (data.endsWith('\n'))
        lineas.removeLast();
    QStringList texto;
    for (QByteArray &linea : lineas) {
        if (linea.endsWith('\r'))
            linea.chop(1);
        texto.append(QString::fromUtf8(linea));
    }
    if (texto.size() <= 4000)
        return texto;
    return texto.mid(0, 2000) + QStringList{QString()} + texto.mid(texto.size() - 2000);
}

bool esperarLectura(InformePrevio &informe)
{
    return QTest::qWaitFor([&] { return !informe.cargando(); }, 60000);
}

} // namespace

class InformePrevioTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void archivoIgualAlPrevio_data();
    void archivoIgualAlPrevio();
    void trozos_data();
    void trozos();
    void archivoDemasiadoGrande();
    void copiarResumen();
    void cerrarMientrasLee();

private:
    QTemporaryDir raiz;
    QString sesion;
};

void InformePrevioTest::initTestCase()
{
    // Lines the recorder redacts (profile folders, also URL-encoded and with a space, e-mail
    // addresses, IP and hardware addresses, secrets, the machine's name with a domain, a path of
    // the game), a setting holding a token, and 9 MB of output, so that the log rotates and its
    // parts exceed 4,000 lines.
    const QString juego = raiz.path() + "/game/SCUS_904.21";
    // The machine's name is looked for once it has three characters or more.
    const QString maquina = QSysInfo::machineHostName().section('.', 0, 0);
    const QString fqdn = maquina.size() >= 3 ? "print ssh " + maquina + ".corp.example.net\n" : QString();
    const QString guion = "print opening /home/alice/discs/game.iso\n"
                          "print contact alice.smith@example.org for the crash\n"
                          "print peer 192.168.10.20 and fe80::1:2 answered\n"
                          "print bound 2001:0db8:85a3:0000:0000:8a2e:0370:7334\n"
                          "print nic 00:1a:2b:3c:4d:5e 00-1A-2B-3C-4D-5F 001a.2b3c.4d60\n"
                          "print GET /x?token=tok3n77&v=1 Authorization: Bearer eyJsecret88\n"
                          "print uri file:%2Fhome%2Falice%2Fdiscs and C:\\Users\\Alice Liddell\\Saves\n"
                          "print mail alice.smith%40example.org\n"
                          + fqdn +
                          "print loading " + juego + "\n"
                          "flood 9 0\n"
                          "print save at /home/alice/.config/x\n"
                          "sleep 5500\nexit 2";
    QProcessEnvironment extra;
    extra.insert("KAL_AUDIO", "pulse?token=envsecret99");
    const Run run = record(raiz.path(), guion, extra, {}, 120000);
    QCOMPARE(run.exitCode, 1);
    sesion = run.folder;
    for (const char *nombre : {"runtime.log", "runtime.1.log", "runtime.2.log", "metrics.jsonl"})
        QVERIFY2(QFile::exists(sesion + "/" + nombre), nombre);
}

void InformePrevioTest::archivoIgualAlPrevio_data()
{
    QTest::addColumn<bool>("sinRegistros");
    QTest::addColumn<bool>("sinMetricas");
    QTest::addColumn<QStringList>("fuera");
    QTest::newRow("everything") << false << false << QStringList{};
    QTest::newRow("without the runtime logs")
        << true << false << QStringList{"runtime.log", "runtime.1.log", "runtime.2.log"};
    QTest::newRow("without the metrics") << false << true << QStringList{"metrics.jsonl"};
    QTest::newRow("without both")
        << true << true << QStringList{"runtime.log", "runtime.1.log", "runtime.2.log", "metrics.jsonl"};
}

void InformePrevioTest::archivoIgualAlPrevio()
{
    QFETCH(bool, sinRegistros);
    QFETCH(bool, sinMetricas);
    QFETCH(QStringList, fuera);

    InformePrevio informe;
    informe.abrir(sesion);
    QVERIFY(informe.cargando());
    QVERIFY(esperarLectura(informe));
    QVERIFY2(informe.listo(), qPrintable(informe.error()));
    informe.ponerSinRegistros(sinRegistros);
    informe.ponerSinMetricas(sinMetricas);

    // What the preview lists: the entries in order, README.txt last, then those left out.
    QStringList dentro;
    QStringList dejados;
    QList<qint64> tamanos;
    for (const QVariant &valor : informe.archivos()) {
        const QVariantMap archivo = valor.toMap();
        if (archivo.value("incluido").toBool()) {
            dentro.append(archivo.value("nombre").toString());
            tamanos.append(archivo.value("bytes").toLongLong());
        } else {
            dejados.append(archivo.value("nombre").toString());
        }
    }
    QStringList esperados;
    for (const QString &nombre : SessionDiagnostics::reportFiles()) {
        if (!fuera.contains(nombre))
            esperados.append(nombre);
    }
    QCOMPARE(dentro, esperados + QStringList{"README.txt"});
    QCOMPARE(dejados, fuera);

    // What it shows of each entry, read before the archive is written.
    QHash<QString, QStringList> mostrado;
    for (const QString &nombre : dentro) {
        informe.seleccionar(nombre);
        QCOMPARE(informe.seleccionado(), nombre);
        mostrado.insert(nombre, informe.lineasMostradas());
    }
    const QVariantMap recuentos = informe.recuentos();

    QSignalSpy exportado(&informe, &InformePrevio::exportado);
    QSignalSpy fallo(&informe, &InformePrevio::fallo);
    informe.exportar();
    ESPERAR(exportado.size() + fallo.size() == 1, 60000);
    QVERIFY2(fallo.isEmpty(), fallo.isEmpty() ? "" : qPrintable(fallo.at(0).at(0).toString()));
    const QString archivo = exportado.at(0).at(0).toString();
    QCOMPARE(QFileInfo(archivo).absolutePath(), QFileInfo(sesion).absolutePath());

    const ZipReading lectura = readZipWithPython(archivo);
    QVERIFY(lectura.ok);
    QCOMPARE(lectura.bad, QString());
    QStringList nombres;
    for (const ZipEntry &entrada : lectura.entries)
        nombres.append(entrada.name);
    QCOMPARE(nombres, dentro);

    // Entry for entry: the size listed and the text shown, derived from the archive's bytes.
    QHash<QString, qsizetype> fichas;
    const QStringList tokens = {"path", "user", "host", "ip", "email", "mac", "secret"};
    for (qsizetype i = 0; i < lectura.entries.size(); ++i) {
        const ZipEntry &entrada = lectura.entries.at(i);
        QCOMPARE(qint64(entrada.data.size()), tamanos.at(i));
        QCOMPARE(mostrado.value(entrada.name), extremos(entrada.data));
        if (entrada.name == "README.txt")
            continue;
        for (const QString &token : tokens)
            fichas[token] += entrada.data.count(("<" + token + ">").toLatin1());
    }
    // The large logs are shown by their ends only.
    if (!sinRegistros)
        QVERIFY(mostrado.value("runtime.1.log").contains(QString()));

    // The tokens counted, as the preview and the README say; the recorded lines held them all.
    for (const QString &token : tokens) {
        QCOMPARE(recuentos.value(token).toLongLong(), qint64(fichas.value(token)));
        if (!sinRegistros)
            QVERIFY2(fichas.value(token) > 0 || token == "host", qPrintable(token));
    }
    const QString readme = QString::fromUtf8(lectura.entries.constLast().data);
    QVERIFY(readme.startsWith("Local diagnostic snapshot. No automatic upload."));
    QVERIFY2(readme.contains("\nLeft out by the player: "
                             + (fuera.isEmpty() ? QStringLiteral("nothing") : fuera.join(", ")) + ".\n"),
             qPrintable(readme));
    QVERIFY2(readme.endsWith(QStringLiteral("\nRedaction tokens in this archive: <path> %1, <user> %2, "
                                            "<host> %3, <ip> %4, <email> %5, <mac> %6, <secret> %7.\n")
                                 .arg(fichas.value("path")).arg(fichas.value("user"))
                                 .arg(fichas.value("host")).arg(fichas.value("ip"))
                                 .arg(fichas.value("email")).arg(fichas.value("mac"))
                                 .arg(fichas.value("secret"))),
             qPrintable(readme));
    // Nothing private reached the archive, in any case.
    const QString maquina = QSysInfo::machineHostName().section('.', 0, 0);
    for (const ZipEntry &entrada : lectura.entries) {
        for (const char *privado :
             {"alice", "liddell", "192.168.10.20", "example.org", "fe80::1:2", "SCUS_904.21", "2001:0db8",
              "8a2e:0370", "00:1a:2b", "00-1a-2b", "001a.2b3c", "tok3n77", "eyJsecret88", "envsecret99"})
            QVERIFY2(!entrada.data.toLower().contains(QByteArray(privado).toLower()),
                     qPrintable(entrada.name + ": " + privado));
        if (maquina.size() >= 3)
            QVERIFY2(!entrada.data.toLower().contains("corp.example"), qPrintable(entrada.name + ": " + maquina));
    }
    verifyWithTools(archivo);
    QFile::remove(archivo);
}

void InformePrevioTest::trozos_data()
{
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QStringList>("piezas"); // text, kind, text, kind, …
    QTest::newRow("plain") << "loading level 3" << QStringList{"loading level 3", ""};
    QTest::newRow("empty") << "" << QStringList{"", ""};
    QTest::newRow("path and ip") << "open <path>/x from <ip>"
                                 << QStringList{"open ", "", "<path>", "path", "/x from ", "", "<ip>", "ip"};
    QTest::newRow("user at host") << "<user>@<host>: ok"
                                  << QStringList{"<user>", "user", "@", "", "<host>", "host", ": ok", ""};
    QTest::newRow("e-mail, then a bracket that is no token")
        << "mail <email> <pathx" << QStringList{"mail ", "", "<email>", "email", " <pathx", ""};
}

void InformePrevioTest::trozos()
{
    QFETCH(QString, linea);
    QFETCH(QStringList, piezas);
    LineasInforme modelo;
    modelo.poner({linea}, {}, 0);
    QCOMPARE(modelo.rowCount(), 1);
    QStringList vistas;
    for (const QVariant &trozo : modelo.data(modelo.index(0), LineasInforme::Trozos).toList())
        vistas << trozo.toMap().value("texto").toString() << trozo.toMap().value("tipo").toString();
    QCOMPARE(vistas, piezas);
}

void InformePrevioTest::archivoDemasiadoGrande()
{
    // The preview fails where the export fails, with its reason, and offers nothing to write.
    QTemporaryDir otra;
    const Run run = record(otra.path(), "print hello\nexit 0");
    QCOMPARE(run.exitCode, 0);
    writeFile(run.folder + "/events.jsonl", QByteArray(4194305, '\n'));
    QString motivo;
    QCOMPARE(SessionDiagnostics::exportZip(run.folder, &motivo), QString());

    InformePrevio informe;
    informe.abrir(run.folder);
    QVERIFY(esperarLectura(informe));
    QCOMPARE(informe.error(), motivo);
    QCOMPARE(motivo, QStringLiteral("Invalid or oversized report file: events.jsonl"));
    QVERIFY(!informe.listo());
    QVERIFY(informe.archivos().isEmpty());
    QSignalSpy exportado(&informe, &InformePrevio::exportado);
    informe.exportar();
    QVERIFY(!informe.exportando());
    QVERIFY(entregadoLoPendiente(&informe));
    QVERIFY(exportado.isEmpty());
}

void InformePrevioTest::copiarResumen()
{
    InformePrevio informe;
    informe.abrir(sesion);
    QVERIFY(esperarLectura(informe));
    QVERIFY(informe.listo());
    const QByteArray resumo = readFile(sesion + "/RESUMO.txt");
    QVERIFY(!resumo.isEmpty());
    QCOMPARE(informe.resumen().toUtf8(), resumo);
    QGuiApplication::clipboard()->clear();
    QVERIFY(informe.copiarResumen());
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), resumo);
}

void InformePrevioTest::cerrarMientrasLee()
{
    // Closed before the reading is handed over (that happens in the event loop): nothing is
    // held when it ends, and a new opening reads again.
    InformePrevio informe;
    informe.abrir(sesion);
    informe.cerrar();
    QVERIFY(esperarLectura(informe));
    QVERIFY(!informe.listo());
    QVERIFY(informe.archivos().isEmpty());
    QVERIFY(informe.entradas().isEmpty());
    informe.abrir(sesion);
    QVERIFY(esperarLectura(informe));
    QVERIFY(informe.listo());
    QCOMPARE(informe.entradas().constLast().name, QStringLiteral("README.txt"));
}

QTEST_MAIN(InformePrevioTest)
#include "tst_informe_previo.moc"
