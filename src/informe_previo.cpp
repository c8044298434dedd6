// InformePrevio: the report archive's entries, read in the background, shown, then written.
#include "informe_previo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Sizes under 1024 bytes are whole bytes; larger ones are KiB or MiB with one decimal, so 1536
// bytes reads "1.5 KiB".
QString tamano(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// The kind's name is both a piece's "tipo" in the Trozos role and a key of recuentos; a value
// outside the switch gets an empty name.
QString nombreFicha(Redactor::Kind kind)
{
    switch (kind) {
    case Redactor::Kind::Path:
        return QStringLiteral("path");
    case Redactor::Kind::User:
        return QStringLiteral("user");
    case Redactor::Kind::Host:
        return QStringLiteral("host");
    case Redactor::Kind::Ip:
        return QStringLiteral("ip");
    case Redactor::Kind::Email:
        return QStringLiteral("email");
    case Redactor::Kind::Mac:
        return QStringLiteral("mac");
    case Redactor::Kind::Secret:
        return QStringLiteral("secret");
    }
    return {};
}

// Drops a trailing carriage return so that CRLF lines show without it, then decodes the bytes as
// UTF-8.
QString linea(QByteArrayView bytes)
{
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

} // namespace

int LineasInforme::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The head lines, one gap row standing for the omitted lines when there are any, then the tail
    // lines: 40 head, 60 omitted and 40 tail give 81 rows.
    return int(m_principio.size() + (m_omitidas > 0 ? 1 : 0) + m_final.size());
}

QVariant LineasInforme::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    qsizetype fila = index.row();
    // The gap row sits right after the head, at row m_principio.size(); it has no text and no
    // pieces.
    const bool hueco = m_omitidas > 0 && fila == m_principio.size();
    if (role == Omitidas)
        return hueco ? m_omitidas : 0;
    if (hueco)
        return role == Trozos ? QVariant(QVariantList()) : QVariant(QString());
    // A tail row's index drops the head rows and, when present, the gap row.
    const QString &texto = fila < m_principio.size()
        ? m_principio.at(fila)
        : m_final.at(fila - m_principio.size() - (m_omitidas > 0 ? 1 : 0));
    if (role == Texto)
        return texto;
    if (role != Trozos)
        return {};
    // The line in pieces: plain text and tokens, each token with its kind.
    QVariantList trozos;
    qsizetype desde = 0;
    const auto trozo = [&trozos](const QString &t, const QString &tipo) {
        trozos.append(QVariantMap{{QStringLiteral("texto"), t}, {QStringLiteral("tipo"), tipo}});
    };
    // Text before each span becomes a plain piece with an empty "tipo", and the span itself a
    // piece tagged with its kind's name.
    for (const Redactor::Span &span : Redactor::spans(texto)) {
        if (span.start > desde)
            trozo(texto.mid(desde, span.start - desde), QString());
        trozo(texto.mid(span.start, span.length), nombreFicha(span.kind));
        desde = span.start + span.length;
    }
    // Trailing text becomes a last plain piece; an empty line still gets one empty piece, so every
    // row has at least one.
    if (desde < texto.size() || trozos.isEmpty())
        trozo(texto.mid(desde), QString());
    return trozos;
}

QHash<int, QByteArray> LineasInforme::roleNames() const
{
    return {{Texto, "texto"}, {Trozos, "trozos"}, {Omitidas, "omitidas"}};
}

void LineasInforme::poner(const QStringList &principio, const QStringList &final, qsizetype omitidas)
{
    // Every change replaces all rows at once with a model reset.
    beginResetModel();
    m_principio = principio;
    m_final = final;
    m_omitidas = omitidas;
    endResetModel();
}

InformePrevio::InformePrevio(QObject *parent) : QObject(parent), m_lineas(this)
{
    connect(&m_lector, &QFutureWatcher<Lectura>::finished, this, [this] {
        const Lectura lectura = m_lector.result();
        m_cargando = false;
        // cerrar set this while the read ran: the result is thrown away and only the loading state
        // is reported.
        if (m_descartar) {
            // Closed while it was read: nothing is held.
            m_descartar = false;
            emit cambiado();
            return;
        }
        m_error = lectura.error;
        m_entradas = lectura.archivos;
        m_seleccionado.clear();
        // A fresh read shows its first entry, so the view never stays empty while there are
        // entries.
        if (!m_entradas.isEmpty())
            mostrar(m_entradas.constFirst());
        emit cambiado();
    });
    connect(&m_escritor, &QFutureWatcher<Escrito>::finished, this, [this] {
        const Escrito escrito = m_escritor.result();
        m_exportando = false;
        emit cambiado();
        // An archive path means it was written; otherwise a named full folder gives the disk-full
        // message, and anything else gives the reason.
        if (!escrito.archivo.isEmpty())
            emit exportado(escrito.archivo);
        else if (!escrito.carpetaLlena.isEmpty())
            emit fallo(QStringLiteral("diagnosticsDiskFull"), escrito.carpetaLlena);
        else
            emit fallo(QStringLiteral("diagnosticsError"), escrito.motivo);
    });
}

InformePrevio::~InformePrevio()
{
    // Blocks until both background tasks end, so neither watcher's finished handler runs on a
    // destroyed object.
    m_lector.waitForFinished();
    m_escritor.waitForFinished();
}

// Run through QtConcurrent::run with the folder as its only input; when the entries cannot be read
// it returns no files and the error.
InformePrevio::Lectura InformePrevio::leer(const QString &carpeta)
{
    Lectura lectura;
    QList<SessionDiagnostics::ReportEntry> entradas;
    if (!SessionDiagnostics::reportEntries(carpeta, &entradas, &lectura.error))
        return lectura;
    for (SessionDiagnostics::ReportEntry &entrada : entradas) {
        Archivo archivo;
        Redactor::countTokens(entrada.data, &archivo.fichas);
        // Where each line starts; only the lines shown become text.
        const QByteArray &datos = entrada.data;
        QList<qsizetype> inicios;
        QList<qsizetype> finales; // each line's end, its line feed left out
        // A final line feed opens no extra line: "a\nb\n" gives starts 0 and 2 and ends 1 and 3,
        // two lines; empty data gives none.
        for (qsizetype at = 0; at < datos.size();) {
            inicios.append(at);
            const qsizetype fin = datos.indexOf('\n', at);
            finales.append(fin < 0 ? datos.size() : fin);
            at = fin < 0 ? datos.size() : fin + 1;
        }
        archivo.lineas = inicios.size();
        const auto texto = [&](qsizetype i) {
            return linea(QByteArrayView(datos).sliced(inicios.at(i), finales.at(i) - inicios.at(i)));
        };
        const qsizetype n = inicios.size();
        // Short files are kept whole; longer ones keep their first and last lineasExtremo lines,
        // so n = 250 with lineasExtremo = 100 keeps 100 and 100 and omits 50.
        const bool entero = n <= 2 * lineasExtremo;
        for (qsizetype i = 0; i < (entero ? n : lineasExtremo); ++i)
            archivo.principio.append(texto(i));
        if (!entero) {
            for (qsizetype i = n - lineasExtremo; i < n; ++i)
                archivo.final.append(texto(i));
            archivo.omitidas = n - 2 * lineasExtremo;
        }
        // The move must come last: datos and the texto lambda refer to this entry's data.
        archivo.entrada = std::move(entrada);
        lectura.archivos.append(std::move(archivo));
    }
    return lectura;
}

void InformePrevio::abrir(const QString &carpeta)
{
    m_carpeta = carpeta;
    m_entradas.clear();
    m_error.clear();
    m_seleccionado.clear();
    m_sinRegistros = false;
    m_sinMetricas = false;
    m_cargando = true;
    // Cleared so that this new read is not dropped by an earlier close.
    m_descartar = false;
    m_lineas.poner({}, {}, 0);
    emit cambiado();
    m_lector.setFuture(QtConcurrent::run(&InformePrevio::leer, carpeta));
}

void InformePrevio::cerrar()
{
    // A read under way is marked to be dropped; while an export runs the entries stay, and the
    // close only sets that mark.
    m_descartar = m_cargando;
    if (m_exportando)
        return;
    m_entradas.clear();
    m_seleccionado.clear();
    m_lineas.poner({}, {}, 0);
    emit cambiado();
}

bool InformePrevio::incluido(const QString &nombre) const
{
    // Only the optional "runtime" and "metrics" groups follow the two switches; any other entry is
    // always included.
    const QString grupo = SessionDiagnostics::optionalGroup(nombre);
    if (grupo == QLatin1String("runtime"))
        return !m_sinRegistros;
    if (grupo == QLatin1String("metrics"))
        return !m_sinMetricas;
    return true;
}

QStringList InformePrevio::dejados() const
{
    QStringList nombres;
    for (const Archivo &archivo : m_entradas) {
        if (!incluido(archivo.entrada.name))
            nombres.append(archivo.entrada.name);
    }
    return nombres;
}

Redactor::Counts InformePrevio::fichasIncluidas() const
{
    Redactor::Counts total;
    for (const Archivo &archivo : m_entradas) {
        if (!incluido(archivo.entrada.name))
            continue;
        for (int k = 0; k < Redactor::kindCount; ++k)
            total.add(Redactor::Kind(k), archivo.fichas.byKind[size_t(k)]);
    }
    return total;
}

SessionDiagnostics::ReportEntry InformePrevio::leeme() const
{
    return {QStringLiteral("README.txt"), SessionDiagnostics::reportReadme(dejados(), fichasIncluidas())};
}

QList<SessionDiagnostics::ReportEntry> InformePrevio::entradas() const
{
    QList<SessionDiagnostics::ReportEntry> lista;
    // With nothing read there is no archive content at all, not even a README.
    if (m_entradas.isEmpty())
        return lista;
    for (const Archivo &archivo : m_entradas) {
        if (incluido(archivo.entrada.name))
            lista.append(archivo.entrada);
    }
    // The README is built from the present choices, so it lists what is left out and counts only
    // the included tokens.
    lista.append(leeme());
    return lista;
}

QVariantList InformePrevio::archivos() const
{
    QVariantList lista;
    if (m_entradas.isEmpty())
        return lista;
    // Rows come as included entries, then the README, then the left-out entries marked as not
    // included; the README's line count is its count of line feeds.
    const auto fila = [&lista](const QString &nombre, qint64 bytes, qsizetype lineas, bool dentro) {
        lista.append(QVariantMap{
            {QStringLiteral("nombre"), nombre},
            {QStringLiteral("bytes"), bytes},
            {QStringLiteral("tamano"), tamano(bytes)},
            {QStringLiteral("grupo"), SessionDiagnostics::optionalGroup(nombre)},
            {QStringLiteral("incluido"), dentro},
            {QStringLiteral("lineas"), lineas},
        });
    };
    for (const Archivo &archivo : m_entradas) {
        if (incluido(archivo.entrada.name))
            fila(archivo.entrada.name, archivo.entrada.data.size(), archivo.lineas, true);
    }
    const SessionDiagnostics::ReportEntry readme = leeme();
    fila(readme.name, readme.data.size(), readme.data.count('\n'), true);
    for (const Archivo &archivo : m_entradas) {
        if (!incluido(archivo.entrada.name))
            fila(archivo.entrada.name, archivo.entrada.data.size(), archivo.lineas, false);
    }
    return lista;
}

QVariantMap InformePrevio::recuentos() const
{
    const Redactor::Counts total = fichasIncluidas();
    QVariantMap mapa;
    for (int k = 0; k < Redactor::kindCount; ++k)
        mapa.insert(nombreFicha(Redactor::Kind(k)), qint64(total.byKind[size_t(k)]));
    mapa.insert(QStringLiteral("total"), qint64(total.total()));
    return mapa;
}

QString InformePrevio::resumen() const
{
    for (const Archivo &archivo : m_entradas) {
        // The text of the RESUMO.txt entry; empty when the archive has none.
        if (archivo.entrada.name == QLatin1String("RESUMO.txt"))
            return QString::fromUtf8(archivo.entrada.data);
    }
    return {};
}

void InformePrevio::ponerSinRegistros(bool sin)
{
    // The choices cannot change while an export runs, nor emit a change when the value is the
    // same.
    if (m_exportando || sin == m_sinRegistros)
        return;
    m_sinRegistros = sin;
    // Re-selecting the README rebuilds it with the new choice.
    if (m_seleccionado == QLatin1String("README.txt"))
        seleccionar(m_seleccionado); // its list of what is left out changed
    emit cambiado();
}

void InformePrevio::ponerSinMetricas(bool sin)
{
    if (m_exportando || sin == m_sinMetricas)
        return;
    m_sinMetricas = sin;
    if (m_seleccionado == QLatin1String("README.txt"))
        seleccionar(m_seleccionado); // its list of what is left out changed
    emit cambiado();
}

void InformePrevio::mostrar(const Archivo &archivo)
{
    m_seleccionado = archivo.entrada.name;
    m_lineas.poner(archivo.principio, archivo.final, archivo.omitidas);
}

void InformePrevio::seleccionar(const QString &nombre)
{
    if (nombre == QLatin1String("README.txt")) {
        // Made from the present choices: its lines are few.
        m_leeme = Archivo{};
        m_leeme.entrada = leeme();
        m_leeme.principio = QString::fromUtf8(m_leeme.entrada.data).split(QLatin1Char('\n'));
        // Splitting data that ends in a line feed leaves an empty last string, which would show as
        // a blank row.
        if (m_leeme.principio.constLast().isEmpty())
            m_leeme.principio.removeLast();
        mostrar(m_leeme);
        emit cambiado();
        return;
    }
    // A name not found changes nothing and emits nothing.
    for (const Archivo &archivo : std::as_const(m_entradas)) {
        if (archivo.entrada.name == nombre) {
            mostrar(archivo);
            emit cambiado();
            return;
        }
    }
}

QStringList InformePrevio::lineasMostradas() const
{
    QStringList lineas;
    // The rows as the view shows them; the gap row adds an empty string.
    for (int fila = 0; fila < m_lineas.rowCount(); ++fila)
        lineas.append(m_lineas.data(m_lineas.index(fila), LineasInforme::Texto).toString());
    return lineas;
}

void InformePrevio::exportar()
{
    // Needs listo() and no export already under way; the folder and the entries are taken now, on
    // the GUI thread, and handed to the worker.
    if (!listo() || m_exportando)
        return;
    m_exportando = true;
    emit cambiado();
    m_escritor.setFuture(QtConcurrent::run(
        [](const QString &carpeta, const QList<SessionDiagnostics::ReportEntry> &lista) {
            Escrito escrito;
            escrito.archivo = SessionDiagnostics::writeArchive(carpeta, lista, &escrito.motivo,
                                                               &escrito.carpetaLlena);
            return escrito;
        },
        m_carpeta, entradas()));
}

bool InformePrevio::copiarResumen() const
{
    const QString texto = resumen();
    // Only a QGuiApplication has a clipboard; an empty summary or no such application returns
    // false.
    auto *aplicacion = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (texto.isEmpty() || !aplicacion)
        return false;
    QGuiApplication::clipboard()->setText(texto);
    return true;
}
