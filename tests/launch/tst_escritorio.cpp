// Desktop services: cover copies and the cut-out test with real PNG and JPEG files, the
// launcher's desktop entry checked by desktop-file-validate, and what is handed to the
// desktop's default handlers.
#include "lanzador.h"
#include "variante.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Created in initMain before the application object exists, so HOME and the XDG variables already
// point into it when Qt first resolves standard paths; every test below then reads and writes only
// inside this fake home.
QTemporaryDir *hogar = nullptr;

// Returns an empty byte array when the file cannot be opened, so a missing file compares equal to
// an empty one.
QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QTest fixture whose members are protected or inherited so that TestEscritorioCopia, run in a
// second process, reuses the same fake home, temporary folder and URL capture.
class TestEscritorio : public QObject
{
    Q_OBJECT

protected:
    // Holds the generated images, the odd folder and the copied program; QTemporaryDir removes it
    // when the test object is destroyed.
    QTemporaryDir tmp;
    // URLs received by abrir, in arrival order; tests that check it clear it first.
    QList<QUrl> abiertas;

public:
    // QTest calls this static hook before the application object is built, which is the only point
    // where changing HOME and XDG_* still affects every later path lookup; offscreen lets QImage
    // and QDesktopServices run without a display.
    static void initMain()
    {
        hogar = new QTemporaryDir;
        qputenv("HOME", hogar->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (hogar->path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (hogar->path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (hogar->path() + "/cache").toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

public slots:
    // Registered for the file scheme in initTestCase, so QDesktopServices::openUrl hands file URLs
    // here instead of launching a real program; it must be a slot because the handler is invoked
    // by name.
    void abrir(const QUrl &url) { abiertas.append(url); }

private:
    // An image of w×h: the border pixels (top row, left and right columns) get `borde`, the
    // rest is opaque red.
    QString imagen(const QString &nombre, int w, int h, int alfaBorde, const char *formato,
                   QImage::Format tipo = QImage::Format_ARGB32)
    {
        QImage img(w, h, tipo);
        img.fill(QColor(200, 0, 0, 255));
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, 0, QColor(0, 0, 0, alfaBorde));
        for (int y = 0; y < h; ++y) {
            img.setPixelColor(0, y, QColor(0, 0, 0, alfaBorde));
            img.setPixelColor(w - 1, y, QColor(0, 0, 0, alfaBorde));
        }
        // On a failed save the helper returns an empty path, which then reaches the test row as an
        // unusable file.
        const QString ruta = tmp.filePath(nombre);
        if (!img.save(ruta, formato))
            return {};
        return ruta;
    }

    // Only names that start with "portada-" and are plain files, sorted by name; a data folder
    // that does not exist yet gives an empty list.
    QStringList portadas(const Lanzador &l) const
    {
        return QDir(l.carpetaDatos()).entryList({"portada-*"}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        // Set before any Lanzador is built, because QStandardPaths derives application-specific
        // folders from these names.
        QCoreApplication::setOrganizationName(QStringLiteral("kal-native-pc"));
        QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir");
        // Proves the fake home took effect before any test writes a desktop entry.
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).startsWith(hogar->path()));
    }

    void cleanupTestCase()
    {
        // Removes the handler so QDesktopServices keeps no pointer to this object after the run.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void esRecorte_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<bool>("recorte");
        QTest::newRow("png transparent border") << imagen("figura.png", 40, 30, 0, "PNG") << true;
        // Rows with alpha 15 and 16 pin the boundary: a border alpha of 15 still counts as
        // transparent, 16 already does not.
        QTest::newRow("png alpha 15 border") << imagen("casi.png", 40, 30, 15, "PNG") << true;
        QTest::newRow("png alpha 16 border") << imagen("opaco16.png", 40, 30, 16, "PNG") << false;
        QTest::newRow("png opaque border with alpha channel") << imagen("opaca.png", 40, 30, 255, "PNG") << false;
        // RGB32 saved as JPEG has no alpha channel, so even a border requested as fully
        // transparent must not count as a cut-out.
        QTest::newRow("jpeg never") << imagen("foto.jpg", 40, 30, 0, "JPEG", QImage::Format_RGB32) << false;
        // The file is never created, so esRecorte must answer false for an unreadable path.
        QTest::newRow("not an image") << tmp.filePath("nada.png") << false;

        // 1×10: the top pixel opaque, rows 2, 4, 6 and 8 transparent. The single column is sampled
        // twice per even row: 8 of 11 samples are transparent (73 %); sampled once it would be
        // 4 of 6 (67 %).
        QImage columna(1, 10, QImage::Format_ARGB32);
        columna.fill(QColor(0, 0, 0, 255));
        for (int y : {2, 4, 6, 8})
            columna.setPixelColor(0, y, QColor(0, 0, 0, 0));
        columna.save(tmp.filePath("columna.png"), "PNG");
        QTest::newRow("one pixel wide") << tmp.filePath("columna.png") << true;
    }

    void esRecorte()
    {
        QFETCH(QString, ruta);
        QFETCH(bool, recorte);
        Lanzador l;
        QCOMPARE(l.esRecorte(ruta), recorte);
    }

    void portada()
    {
        Lanzador l;
        // Upper-case suffix on purpose: the expected copy name ends in lower-case ".png", and
        // comparing bytes below shows the copy is made file-for-file, not re-encoded.
        const QString png = imagen("Portada.PNG", 8, 8, 255, "PNG");
        const QString primera = l.guardarPortada(png);
        QVERIFY(QRegularExpression("/portada-[0-9]{13}\\.png$").match(primera).hasMatch());
        QCOMPARE(QFileInfo(primera).path(), l.carpetaDatos());
        QCOMPARE(leer(primera), leer(png));

        // Not an image (whatever its name says): nothing changes.
        QFile texto(tmp.filePath("texto.jpg"));
        QVERIFY(texto.open(QIODevice::WriteOnly));
        texto.write("not a picture");
        texto.close();
        // An empty string is the failure value, and the first copy must survive this failure.
        QCOMPARE(l.guardarPortada(texto.fileName()), QString());
        QCOMPARE(portadas(l), QStringList{QFileInfo(primera).fileName()});

        // A JPEG without suffix: the format comes from the content, the copy's name ends in a dot.
        const QString jpeg = imagen("sin_sufijo", 8, 8, 255, "JPEG", QImage::Format_RGB32);
        QTest::qWait(2);
        const QString segunda = l.guardarPortada(jpeg);
        QVERIFY2(segunda.endsWith('.'), qPrintable(segunda));
        // Only the second copy remains, so a successful save removes the earlier cover.
        QCOMPARE(portadas(l), QStringList{QFileInfo(segunda).fileName()});
        QCOMPARE(leer(segunda), leer(jpeg));

        // A readable image whose copy cannot be made (the copy's name would be too long): the
        // old copy is gone all the same.
        const QString largo = tmp.filePath("a." + QString(240, 'x'));
        QVERIFY(QFile::copy(png, largo));
        QCOMPARE(l.guardarPortada(largo), QString());
        // Even though this save fails, the earlier cover is expected to be removed.
        QCOMPARE(portadas(l), QStringList{});
    }

    void borrarPortada()
    {
        Lanzador l;
        QDir().mkpath(l.carpetaDatos());
        // "mi-portada-3.png" contains "portada-" without starting with it, checking that only the
        // prefix selects files to delete; each file is created empty and closed at the end of its
        // iteration.
        for (const char *n : {"portada-1.png", "portada-2.jpg", "icono.png", "mi-portada-3.png"}) {
            QFile f(l.carpetaDatos() + "/" + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        l.borrarPortada();
        QCOMPARE(portadas(l), QStringList{});
        QVERIFY(QFile::exists(l.carpetaDatos() + "/icono.png"));
        QVERIFY(QFile::exists(l.carpetaDatos() + "/mi-portada-3.png"));
    }

    void accesoDirecto_data()
    {
        QTest::addColumn<bool>("escritorio");
        QTest::addColumn<QString>("carpeta");
        QTest::newRow("desktop") << true << hogar->path() + "/Desktop";
        // Both folders sit in the fake home: Desktop under HOME, applications under XDG_DATA_HOME.
        QTest::newRow("applications") << false << hogar->path() + "/data/applications";
    }

    void accesoDirecto()
    {
        QFETCH(bool, escritorio);
        QFETCH(QString, carpeta);
        Lanzador l;
        const QString entrada = carpeta + "/Kaldrith.desktop";
        // The fake home is shared by all rows and tests, and accesoDirectoNoReemplaza writes this
        // same desktop path, so a leftover entry would make the first call return false.
        QFile::remove(entrada);
        QVERIFY(l.crearAccesoDirecto(escritorio));
        const QByteArray contenido = leer(entrada);
        QVERIFY(contenido.startsWith("[Desktop Entry]\n"));
        const QString programa = QCoreApplication::applicationFilePath();
        // The newlines on both sides require Exec to be a whole line holding exactly the quoted
        // program path.
        QVERIFY(contenido.contains("\nExec=\"" + programa.toUtf8() + "\"\n"));
        QVERIFY(contenido.contains("\nIcon=" + l.rutaIcono().toUtf8() + "\n"));
        QVERIFY(contenido.contains("\nType=Application\n"));

        QProcess validador;
        validador.setProcessChannelMode(QProcess::MergedChannels);
        validador.start(QStringLiteral("desktop-file-validate"), {entrada});
        QVERIFY2(validador.waitForStarted(), "desktop-file-validate (desktop-file-utils) is missing");
        QVERIFY(validador.waitForFinished());
        const QByteArray salida = validador.readAll();
        // A zero exit code is not enough: output mentioning "error" also fails, and the merged
        // output becomes the failure message.
        QVERIFY2(validador.exitCode() == 0 && !salida.contains("error"), salida.constData());

        // The second call finds the entry and leaves it alone.
        QVERIFY(!l.crearAccesoDirecto(escritorio));
        QCOMPARE(leer(entrada), contenido);
    }

    // A foreign file already at the desktop path must make crearAccesoDirecto return false and
    // stay byte-for-byte unchanged.
    void accesoDirectoNoReemplaza()
    {
        Lanzador l;
        const QString entrada = hogar->path() + "/Desktop/Kaldrith.desktop";
        QDir().mkpath(QFileInfo(entrada).path());
        QFile::remove(entrada);
        QFile propio(entrada);
        QVERIFY(propio.open(QIODevice::WriteOnly));
        propio.write("the player's own entry\n");
        propio.close();
        QVERIFY(!l.crearAccesoDirecto(true));
        QCOMPARE(leer(entrada), QByteArray("the player's own entry\n"));
    }

    void accesoDirectoRutaRara()
    {
        // The name combines a shell variable, a desktop field code, double and single quotes, a
        // backslash, backticks and a non-ASCII letter.
        const QString carpeta = tmp.filePath("odd $HOME %f \"q\" back\\slash `tick` 'a' ñ");
        QVERIFY(QDir().mkpath(carpeta));
        const QString copia = carpeta + "/tst_escritorio";
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copia));
        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("KAL_PRUEBA_COPIA", "1");
        hijo.setProcessEnvironment(entorno);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        // KAL_PRUEBA_COPIA makes the copy run TestEscritorioCopia, and the argument limits it to
        // copiaAccesoDirecto, so inside the child applicationFilePath is the odd path.
        hijo.start(copia, {"copiaAccesoDirecto"});
        QVERIFY(hijo.waitForFinished(30000));
        const QByteArray salida = hijo.readAll();
        // Requiring the PASS line shows the function really ran in the derived class, not only
        // that the child exited with status zero.
        QVERIFY2(hijo.exitCode() == 0 && salida.contains("PASS   : TestEscritorioCopia::copiaAccesoDirecto()"),
                 salida.constData());
    }

    void abrirCarpeta()
    {
        Lanzador l;
        abiertas.clear();
        const QString nueva = tmp.filePath("nueva/carpeta");
        // A folder that does not exist yet is expected to be created and then opened.
        l.abrirCarpeta(nueva);
        QVERIFY(QFileInfo(nueva).isDir());
        const QString archivo = imagen("en_carpeta.png", 4, 4, 255, "PNG");
        l.abrirCarpeta(archivo);
        // For a file, its containing folder is opened, which here is tmp itself.
        QCOMPARE(abiertas, (QList<QUrl>{QUrl::fromLocalFile(nueva), QUrl::fromLocalFile(tmp.path())}));
    }

    // Without any session, the log is "ultimo.log" in "registros": its folder is opened until
    // the file exists, then the file itself.
    void abrirRegistro()
    {
        Lanzador l;
        abiertas.clear();
        const QString registros = l.carpetaDatos() + "/registros";
        // Ensures the first call sees no log file and therefore opens the folder.
        QFile::remove(registros + "/ultimo.log");
        l.abrirRegistro();
        QFile ultimo(registros + "/ultimo.log");
        QVERIFY(ultimo.open(QIODevice::WriteOnly));
        ultimo.close();
        l.abrirRegistro();
        QCOMPARE(abiertas, (QList<QUrl>{QUrl::fromLocalFile(registros), QUrl::fromLocalFile(ultimo.fileName())}));
    }
};

// The half of accesoDirectoRutaRara that runs in a copy of this program (KAL_PRUEBA_COPIA set).
class TestEscritorioCopia : public TestEscritorio
{
    Q_OBJECT

private slots:
    // Run by accesoDirectoRutaRara in a copy of this program placed in a folder whose name
    // holds every character the Exec key must quote or escape.
    void copiaAccesoDirecto()
    {
        Lanzador l;
        // Writes to the applications folder of the child's own fake home, which its own initMain
        // set up.
        QVERIFY(l.crearAccesoDirecto(false));
        const QString entrada = hogar->path() + "/data/applications/Kaldrith.desktop";
        QProcess validador;
        validador.setProcessChannelMode(QProcess::MergedChannels);
        validador.start(QStringLiteral("desktop-file-validate"), {entrada});
        QVERIFY2(validador.waitForStarted(), "desktop-file-validate (desktop-file-utils) is missing");
        QVERIFY(validador.waitForFinished());
        // Stricter than the parent test: any output at all, warnings included, fails, and the
        // message shows the entry's contents.
        QVERIFY2(validador.exitCode() == 0 && validador.readAll().isEmpty(), leer(entrada).constData());

        // Decode Exec as a desktop environment does: the string escapes first, then the quoting.
        QString exec;
        // If Exec appears more than once, the last line wins.
        for (const QString &linea : QString::fromUtf8(leer(entrada)).split('\n')) {
            if (linea.startsWith("Exec="))
                exec = linea.mid(5);
        }
        QString cadena;
        for (qsizetype i = 0; i < exec.size(); ++i) {
            if (exec.at(i) == '\\' && i + 1 < exec.size()) {
                const QChar c = exec.at(++i);
                // String-level escapes: \s, \n and \t become whitespace, and any other escaped
                // character stays as itself, so "\\" becomes one backslash.
                cadena += c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c == 's' ? QChar(' ') : c;
            } else {
                cadena += exec.at(i);
            }
        }
        QVERIFY(cadena.startsWith('"') && cadena.endsWith('"'));
        QString argumento;
        // Quote-level pass: a backslash takes the next character literally and "%%" becomes "%".
        // Example: the file text "/x/\\$HOME" becomes "/x/\$HOME" after the first pass and
        // "/x/$HOME" after this one.
        for (qsizetype i = 1; i < cadena.size() - 1; ++i) {
            if (cadena.at(i) == '\\')
                argumento += cadena.at(++i);
            else if (cadena.at(i) == '%' && cadena.at(i + 1) == '%')
                argumento += cadena.at(++i);
            else
                argumento += cadena.at(i);
        }
        // The decoded argument must be the copy's full path, odd folder included.
        QCOMPARE(argumento, QCoreApplication::applicationFilePath());
    }
};

KAL_TEST_MAIN_CON_VARIANTE(TestEscritorio, TestEscritorioCopia, "KAL_PRUEBA_COPIA")
#include "tst_escritorio.moc"
