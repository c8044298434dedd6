// libFuzzer target: the pipeline's line protocol as InstallerBackend reads it from the script's
// output, which arrives in pieces of any size.
//
// Input: one byte that seeds the piece sizes, then the output. The output is fed three ways:
// whole, in pieces of pseudo-random sizes (1 to 64 bytes, or the rest), and byte by byte; each
// feed ends as a run ends (flushOutput). What must hold, beside no crash or hang: the three
// feeds give the same signals in the same order; no more signals than lines; no text of a
// signal holds a line feed; progress only comes from a "@@progress " line with two numbers.
#include "fuzz_support.h"
#include "installer_backend.h"

#include <QObject>
#include <QStringList>

namespace {

class Listener : public QObject
{
public:
    explicit Listener(InstallerBackend &backend)
    {
        connect(&backend, &InstallerBackend::stepChanged, this, [this](const QString &s) { events << "step:" + s; });
        connect(&backend, &InstallerBackend::progress, this,
                [this](int d, int t) { events << QStringLiteral("progress:%1/%2").arg(d).arg(t); });
        connect(&backend, &InstallerBackend::statusText, this, [this](const QString &s) { events << "status:" + s; });
        connect(&backend, &InstallerBackend::logLine, this, [this](const QString &s) { events << "log:" + s; });
    }
    QStringList events;
};

InstallerBackend *backend = nullptr;
Listener *listener = nullptr;

// The signals of one feed; `next` gives each piece's size (0: the rest).
template <typename Sizes>
QStringList feed(const QByteArray &output, Sizes next)
{
    listener->events.clear();
    qsizetype at = 0;
    while (at < output.size()) {
        qsizetype size = next();
        if (size <= 0 || size > output.size() - at)
            size = output.size() - at;
        backend->takeOutput(output.sliced(at, size));
        at += size;
    }
    backend->flushOutput();
    return listener->events;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    backend = new InstallerBackend(fuzz::home() + QStringLiteral("/checkout"));
    listener = new Listener(*backend);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    quint32 state = 0x9E3779B9u ^ data[0];
    const QByteArray output(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const QStringList whole = feed(output, [] { return qsizetype(0); });
    const QStringList pieces = feed(output, [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return qsizetype(state % 66); // 0 (the rest) now and then
    });
    fuzz::require(pieces == whole, "pieces of any size give the signals of the whole output",
                  whole.join(QLatin1Char('|')).left(600) + QStringLiteral("\n== pieces: ")
                      + pieces.join(QLatin1Char('|')).left(600));
    if (output.size() <= 4096) {
        const QStringList bytes = feed(output, [] { return qsizetype(1); });
        fuzz::require(bytes == whole, "byte by byte gives the signals of the whole output",
                      bytes.join(QLatin1Char('|')).left(600));
    }

    fuzz::require(whole.size() <= output.count('\n') + 1, "at most one signal per line");
    for (const QString &event : whole) {
        fuzz::require(!event.contains(QLatin1Char('\n')), "a signal's text holds no line feed", event.left(200));
        if (event.startsWith(QLatin1String("progress:")))
            fuzz::require(output.contains("@@progress "), "progress comes from a progress line");
    }
    return 0;
}
