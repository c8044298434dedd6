// The memory-card reader against real card images from CardImage, intact and damaged.
#include "card_image.h"
#include "memory_card.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>

namespace saves = kal_native_saves;

namespace {

// The game's directory name; the save index sits inside it under the same name, and one test uses
// only its first ten characters as another directory's name.
const std::string kGame = "BASCUS-90421KALD";

// Builds one save for CardImage::addGame; modified and extra default to a fixed stamp and 0, so
// most rows only spell out the fields they test.
CardImage::Save save(int record, int file, int number, float seconds, const std::string &label,
                     CardImage::Stamp modified = CardImage::stamp(2024, 5, 1, 18, 15, 0), int extra = 0)
{
    CardImage::Save s;
    s.record = record;
    s.file = file;
    s.number = number;
    s.seconds = seconds;
    s.label = label;
    s.modified = modified;
    s.extra = extra;
    return s;
}

// A card with another game's directory and three saves of the game in records 0, 1 and 3.
CardImage standardCard()
{
    // Record 2 stays empty, so readers must skip it and still report record 3 at index 3. The
    // third save carries the largest accepted play time (1e9), an 8-byte label and extra 255.
    // Another game's directory and file come first, so the root holds more than the game.
    CardImage card;
    card.addDirectory("BESLES-OTHER");
    card.addFile("BESLES-OTHER/icon.sys", std::vector<std::uint8_t>(964, 0x11));
    card.addGame(kGame, {save(0, 2, 7, 3723.5f, "Altar", CardImage::stamp(2024, 5, 1, 18, 15, 30), 3),
                         save(1, 0, 12, 60.0f, "Forest", CardImage::stamp(2023, 12, 31, 23, 59, 59)),
                         save(3, 4, 99, 1e9f, "ABCDEFGH", CardImage::stamp(2025, 2, 28, 0, 0, 0), 255)});
    return card;
}

// Runs the action and returns the message of any std::runtime_error it throws, or "no error" if it
// returns; other exception types escape and fail the test.
std::string errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "no error";
}

// One way to break the standard card: name is both the data row's name and the key looked up in
// kStructural, apply edits the card in memory before it is saved, and message is the exact text
// read must throw.
struct Damage {
    const char *name;
    std::function<void(CardImage &)> apply;
    const char *message;
};

// The table and the paths are function-local statics, built on first call and shared by
// damagedCards_data and damagedCards, which index it by the same row number; the lambdas capture
// nothing and still reach data0, data2 and index because those have static storage.
const std::vector<Damage> &damages()
{
    static const std::string data0 = kGame + "/data0.bin";
    static const std::string data2 = kGame + "/data2.bin";
    static const std::string index = kGame + "/" + kGame;
    // Numbers follow the geometry chainLimits checks: 8388608 data bytes as 8192 clusters of 1024,
    // alloc_offset 41, alloc_end 8135. So 8192 - 41 + 1 = 8152 is one cluster more than remain
    // after alloc_offset, 41 puts the indirect FAT on the first allocatable cluster, 8135 in a FAT
    // entry equals alloc_end, and 81919 is one byte under 81920. The 0x80000000 bit marks a FAT
    // entry allocated. "file number repeated" fills the empty record 2 with file 2, already used
    // by record 0.
    static const std::vector<Damage> table = {
        {"bad magic", [](CardImage &c) { c.pokeBytes(0, "Sony PS3"); }, "Unsupported memory card"},
        {"page length 1024", [](CardImage &c) { c.poke16(0x28, 1024); }, "Unsupported memory card"},
        {"one page per cluster", [](CardImage &c) { c.poke16(0x2A, 1); }, "Unsupported memory card"},
        {"alloc_offset 0", [](CardImage &c) { c.poke32(0x34, 0); }, "Invalid allocation bounds"},
        {"alloc_offset 8192", [](CardImage &c) { c.poke32(0x34, 8192); }, "Invalid allocation bounds"},
        {"alloc_end 0", [](CardImage &c) { c.poke32(0x38, 0); }, "Invalid allocation bounds"},
        {"alloc_end past the card", [](CardImage &c) { c.poke32(0x38, 8192 - 41 + 1); }, "Invalid allocation bounds"},
        {"indirect FAT 0", [](CardImage &c) { c.poke32(0x50, 0); }, "Invalid indirect FAT"},
        {"indirect FAT in the allocatable area", [](CardImage &c) { c.poke32(0x50, 41); }, "Invalid indirect FAT"},
        {"FAT cluster 0", [](CardImage &c) { c.poke32(8 * 1024 + 12, 0); }, "Invalid FAT"},
        {"FAT cluster in the allocatable area", [](CardImage &c) { c.poke32(8 * 1024 + 31 * 4, 41); }, "Invalid FAT"},
        {"payload chain loops back",
         [](CardImage &c) {
             // The end of the last cluster is never followed, so the loop starts halfway.
             const auto chain = c.clusters(data0);
             // chain[50] now points back to chain[3] with the allocated bit kept, so the cycle,
             // not a free cluster, is the only fault the reader can report.
             c.setFat(chain[50], 0x80000000u | chain[3]);
         },
         "Invalid allocation chain"},
        {"FAT number beyond alloc_end",
         [](CardImage &c) { c.setFat(c.clusters(data0)[5], 0x80000000u | 8135u); }, "Invalid allocation chain"},
        {"FAT number far out of range",
         [](CardImage &c) { c.setFat(c.clusters(data0)[0], 0xFFFFFFF0u); }, "Invalid allocation chain"},
        {"root cluster out of range", [](CardImage &c) { c.poke32(0x3C, 9000); }, "Invalid allocation chain"},
        {"unallocated payload cluster",
         [](CardImage &c) {
             const std::uint32_t cl = c.clusters(data0)[40];
             // Clearing only the top bit keeps the next-cluster number, so the chain stays whole
             // and the sole fault is the missing allocated flag.
             c.setFat(cl, c.fat(cl) & 0x7FFFFFFFu);
         },
         "Unallocated cluster"},
        {"root length 0", [](CardImage &c) { c.setRootLength(0); }, "Invalid directory length"},
        {"game directory length 1025", [](CardImage &c) { c.setEntryLength(kGame, 1025); }, "Invalid directory length"},
        {"duplicate names", [](CardImage &c) { c.setEntryName(kGame + "/data4.bin", "data0.bin"); },
         "Duplicate directory entry"},
        {"game entry is a file", [](CardImage &c) { c.setEntryMode(kGame, CardImage::kModeFile); },
         "Invalid game directory"},
        {"index of 67 bytes", [](CardImage &c) { c.setEntryLength(index, 67); }, "Invalid save index"},
        {"index missing", [](CardImage &c) { c.setEntryName(index, "index"); }, "Invalid save index"},
        {"file number 5", [](CardImage &c) { c.setIndexRecord(kGame, 2, 5, CardImage::kMarker, 1.0f, 3, 0); },
         "Invalid save index record"},
        {"file number repeated",
         [](CardImage &c) { c.setIndexRecord(kGame, 2, 2, CardImage::kMarker, 1.0f, 3, 0); },
         "Invalid save index record"},
        {"play time NaN",
         [](CardImage &c) {
             c.setIndexRecord(kGame, 1, 0, CardImage::kMarker, std::numeric_limits<float>::quiet_NaN(), 12, 0);
         },
         "Invalid save index record"},
        {"play time infinite",
         [](CardImage &c) {
             c.setIndexRecord(kGame, 1, 0, CardImage::kMarker, std::numeric_limits<float>::infinity(), 12, 0);
         },
         "Invalid save index record"},
        {"play time negative",
         [](CardImage &c) { c.setIndexRecord(kGame, 1, 0, CardImage::kMarker, -1.0f, 12, 0); },
         "Invalid save index record"},
        // 1,000,000,001 has no float of its own: the first float above 1e9 is 1,000,000,064.
        {"play time above 1e9",
         [](CardImage &c) { c.setIndexRecord(kGame, 1, 0, CardImage::kMarker, std::nextafter(1e9f, 2e9f), 12, 0); },
         "Invalid save index record"},
        {"save number 0", [](CardImage &c) { c.setIndexRecord(kGame, 1, 0, CardImage::kMarker, 1.0f, 0, 0); },
         "Invalid save index record"},
        {"save number 100", [](CardImage &c) { c.setIndexRecord(kGame, 1, 0, CardImage::kMarker, 1.0f, 100, 0); },
         "Invalid save index record"},
        {"save number negative",
         [](CardImage &c) { c.setIndexRecord(kGame, 1, 0, CardImage::kMarker, 1.0f, -1, 0); },
         "Invalid save index record"},
        {"payload missing", [](CardImage &c) { c.setEntryName(data0, "data5.bin"); }, "Missing save payload"},
        {"payload of 81919 bytes", [](CardImage &c) { c.setEntryLength(data0, 81919); }, "Missing save payload"},
        {"directory in place of data2.bin", [](CardImage &c) { c.setEntryMode(data2, CardImage::kModeDirectory); },
         "Missing save payload"},
        {"payload without marker", [](CardImage &c) { c.patchFile(data2, 0, {0xD1, 0xBA, 0xFE, 0xCB}); },
         "Invalid save payload"},
    };
    return table;
}

// The damages above that break the card's own file system (superblock, FAT, root directory);
// the others break only the game's directory and leave a card that other saves could live on.
const std::set<std::string> kStructural = {
    "bad magic", "page length 1024", "one page per cluster", "alloc_offset 0", "alloc_offset 8192",
    "alloc_end 0", "alloc_end past the card", "indirect FAT 0", "indirect FAT in the allocatable area",
    "FAT cluster 0", "FAT cluster in the allocatable area", "root cluster out of range", "root length 0"};

} // namespace

// Each private slot is a Qt Test case; a slot ending in _data supplies the rows that QFETCH reads
// in the slot of the same name.
class TestMemoryCard : public QObject
{
    Q_OBJECT

private slots:
    void spareAndPlainImagesAgree();
    void slotsWithoutTheGame_data();
    void slotsWithoutTheGame();
    void slotFields_data();
    void slotFields();
    void damagedCards_data();
    void damagedCards();
    void damagedSpareImage();
    void unreadableFiles_data();
    void unreadableFiles();
    void chainLimits();
    void localTime_data();
    void localTime();

private:
    // One temporary directory for the whole run; tests write fixed names such as damaged.ps2 into
    // it, so each data row overwrites the previous row's image.
    QTemporaryDir tmp;
};

// Both sizes are 16384 pages: 16384 × 512 = 8388608 for the plain image and 16384 × 528 = 8650752
// when each page carries 16 extra bytes; reading either must give the same slots.
void TestMemoryCard::spareAndPlainImagesAgree()
{
    const CardImage card = standardCard();
    const std::string plain = tmp.filePath("plain.ps2").toStdString();
    const std::string spare = tmp.filePath("spare.ps2").toStdString();
    QVERIFY(card.save(plain, false));
    QVERIFY(card.save(spare, true));
    QCOMPARE(QFileInfo(QString::fromStdString(plain)).size(), 8388608);
    QCOMPARE(QFileInfo(QString::fromStdString(spare)).size(), 8650752);

    const auto fromPlain = saves::read(plain, kGame);
    const auto fromSpare = saves::read(spare, kGame);
    // Comparing whole vectors first means every field read, not only those checked below, must
    // agree between the two layouts.
    QVERIFY(fromPlain == fromSpare);
    QCOMPARE(fromPlain.size(), 3u);

    const saves::Slot &first = fromPlain[0];
    QCOMPARE(first.index, 0);
    QCOMPARE(first.file, 2);
    QCOMPARE(first.number, 7);
    QCOMPARE(first.extra, 3);
    QCOMPARE(first.seconds, 3723.5f);
    QCOMPARE(first.label, std::string("Altar"));
    QVERIFY(first.modified == CardImage::stamp(2024, 5, 1, 18, 15, 30));
    QCOMPARE(fromPlain[1].index, 1);
    QCOMPARE(fromPlain[1].file, 0);
    QCOMPARE(fromPlain[1].label, std::string("Forest"));
    // The record after an empty one keeps its own position.
    QCOMPARE(fromPlain[2].index, 3);
    QCOMPARE(fromPlain[2].number, 99);
    QCOMPARE(fromPlain[2].extra, 255);
    // 1e9 is the largest play time accepted; the "play time above 1e9" damage tries the next float
    // up.
    QCOMPARE(fromPlain[2].seconds, 1e9f);
}

void TestMemoryCard::slotsWithoutTheGame_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("blank card") << 0;
    QTest::newRow("other games only") << 1;
    QTest::newRow("all records empty") << 2;
    QTest::newRow("records without marker") << 3;
}

// Kinds 0 and 2 are saved with the spare layout and 1 and 3 plain, so both layouts must return
// nothing; kind 1's directory named by only the first ten characters of kGame must not count as
// the game.
void TestMemoryCard::slotsWithoutTheGame()
{
    QFETCH(int, kind);
    CardImage card;
    if (kind == 1) {
        card.addDirectory("BESLES-OTHER");
        card.addDirectory(kGame.substr(0, 10));
    } else if (kind >= 2) {
        card.addGame(kGame, {});
        if (kind == 3) {
            // Payloads exist and file numbers are valid, but no record carries the marker.
            card.addFile(kGame + "/data0.bin", CardImage::payload("x", 0));
            // All four records share file 0 and still no error is thrown, so records without the
            // marker are skipped before file numbers are checked for repeats.
            for (int r = 0; r < 4; ++r)
                card.setIndexRecord(kGame, r, 0, 0xCAFEBAD0u, 1.0f, 1, 0);
        }
    }
    const std::string path = tmp.filePath("empty.ps2").toStdString();
    QVERIFY(card.save(path, kind % 2 == 0));
    QVERIFY(saves::read(path, kGame).empty());
}

// Rows pin the edges: play times 0, -0 and 1e9 come back as given, a label of exactly 8 bytes is
// kept whole, and a label ends at its first NUL, so one starting with NUL reads as empty.
void TestMemoryCard::slotFields_data()
{
    QTest::addColumn<float>("seconds");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("expectedLabel");
    QTest::newRow("play time 0") << 0.0f << QByteArray("Cave") << QByteArray("Cave");
    QTest::newRow("play time -0") << -0.0f << QByteArray("Cave") << QByteArray("Cave");
    QTest::newRow("play time 1e9") << 1e9f << QByteArray("Cave") << QByteArray("Cave");
    QTest::newRow("label of 8 bytes") << 5.0f << QByteArray("12345678") << QByteArray("12345678");
    QTest::newRow("label starting with NUL") << 5.0f << QByteArray("\0abc", 4) << QByteArray();
    QTest::newRow("label with bytes after NUL") << 5.0f << QByteArray("ab\0cd", 5) << QByteArray("ab");
}

void TestMemoryCard::slotFields()
{
    QFETCH(float, seconds);
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, expectedLabel);
    CardImage card;
    // A single save in record 2 with file 3, so index, file and number can only come from it.
    card.addGame(kGame, {save(2, 3, 42, seconds, label.toStdString())});
    const std::string path = tmp.filePath("fields.ps2").toStdString();
    QVERIFY(card.save(path, true));
    const auto found = saves::read(path, kGame);
    QCOMPARE(found.size(), 1u);
    QCOMPARE(found[0].index, 2);
    QCOMPARE(found[0].file, 3);
    QCOMPARE(found[0].number, 42);
    QCOMPARE(found[0].seconds, seconds);
    QCOMPARE(QByteArray::fromStdString(found[0].label), expectedLabel);
}

void TestMemoryCard::damagedCards_data()
{
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < damages().size(); ++i)
        QTest::newRow(damages()[i].name) << int(i);
}

void TestMemoryCard::damagedCards()
{
    QFETCH(int, row);
    const Damage &damage = damages()[std::size_t(row)];
    CardImage card = standardCard();
    damage.apply(card);
    const std::string path = tmp.filePath("damaged.ps2").toStdString();
    // The damaged card is always saved plain here; damagedSpareImage runs a fault through the
    // spare layout.
    QVERIFY(card.save(path, false));
    QCOMPARE(QString::fromStdString(errorOf([&] { saves::read(path, kGame); })), QString::fromLatin1(damage.message));
    // Loading the card and its root directory fails exactly for the damages to the file system.
    const std::string structure = errorOf([&] { saves::load(path).root(); });
    // For example "root length 0" is structural, so load().root() throws "Invalid directory
    // length" too, while "duplicate names" lies in the game's directory, leaves the root readable
    // and gives "no error".
    QCOMPARE(QString::fromStdString(structure),
             kStructural.count(damage.name) ? QString::fromLatin1(damage.message) : QStringLiteral("no error"));
}

void TestMemoryCard::damagedSpareImage()
{
    // The same faults are found through the spare-area layout (a cycle, for instance).
    CardImage card = standardCard();
    const auto chain = card.clusters(kGame + "/data4.bin");
    // Cluster 10 of the chain is sent back to cluster 2 with the allocated bit kept, the same
    // cycle shape as the plain-image "payload chain loops back" row.
    card.setFat(chain[10], 0x80000000u | chain[2]);
    const std::string path = tmp.filePath("damaged-spare.ps2").toStdString();
    QVERIFY(card.save(path, true));
    QCOMPARE(errorOf([&] { saves::read(path, kGame); }), std::string("Invalid allocation chain"));
}

void TestMemoryCard::unreadableFiles_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    // -1 leaves no file at all; 8388607 is one byte under the plain size and 8650753 one over the
    // spare size; 8388608 zeros pass the size check but fail on the header, as the "bad magic"
    // damage does.
    QTest::newRow("missing file") << qint64(-1) << QStringLiteral("Cannot open memory card");
    QTest::newRow("empty file") << qint64(0) << QStringLiteral("Unsupported memory card size");
    QTest::newRow("one byte short") << qint64(8388607) << QStringLiteral("Unsupported memory card size");
    QTest::newRow("one byte long") << qint64(8650753) << QStringLiteral("Unsupported memory card size");
    QTest::newRow("8 MB of zeros") << qint64(8388608) << QStringLiteral("Unsupported memory card");
}

void TestMemoryCard::unreadableFiles()
{
    QFETCH(qint64, size);
    QFETCH(QString, message);
    const QString path = tmp.filePath(QStringLiteral("sized.ps2"));
    // Removing first lets "missing file" start with no file even after an earlier row made one;
    // resize on the new file fills it with zeros up to size.
    QFile::remove(path);
    if (size >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
    QCOMPARE(QString::fromStdString(errorOf([&] { saves::read(path.toStdString(), kGame); })), message);
    // load must fail with the same message as read, so bad sizes and headers are caught while the
    // card is loaded, before any directory is looked at.
    QCOMPARE(QString::fromStdString(errorOf([&] { saves::load(path.toStdString()); })), message);
}

void TestMemoryCard::chainLimits()
{
    // Built from the spare layout, yet data holds 8388608 bytes, so the extra page bytes are gone
    // once the card is loaded; the FAT spans 32 clusters starting at 9.
    const saves::Card card(standardCard().image(true));
    QCOMPARE(card.data.size(), 8388608u);
    QCOMPARE(card.allocOffset, 41u);
    QCOMPARE(card.allocEnd, 8135u);
    QCOMPARE(card.fatClusters.size(), 32u);
    QCOMPARE(card.fatClusters.front(), 9u);
    // A zero-length file yields no clusters; a length of 8388609, one byte more than the whole
    // data area, is refused.
    QVERIFY(card.chain(0, 0).empty());
    QCOMPARE(errorOf([&] { card.chain(0, 8388609); }), std::string("Invalid file size"));
    // The root directory's "." and ".." come back like any other entry.
    const auto root = card.directory(0, 4);
    // Four entries: ".", "..", the other game's directory and the game's own.
    QCOMPARE(root.size(), 4u);
    QVERIFY(root.count(".") && root.count("..") && root.count(kGame));
    QCOMPARE(root.at(kGame).mode & 0x20u, 0x20u);
}

// Rows read card stamps as Japan time (UTC+9) and print them in the zone TZ names, as dd/MM/yyyy
// HH:mm:ss. Example: 09:00 on 2 January is 00:00 UTC and, under EST5 (UTC−5), 19:00 on 1 January.
// Dates that do not exist, fields out of range, and card years outside 1970 to 2099 give an empty
// string; 1970 itself is accepted even though the local result falls in 1969.
void TestMemoryCard::localTime_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QByteArray>("stamp");
    QTest::addColumn<QString>("expected");
    auto raw = [](int year, int month, int day, int hour, int minute, int second) {
        const auto s = CardImage::stamp(year, month, day, hour, minute, second);
        // The stamp goes into the row as a QByteArray of 8 bytes, the form localTime copies back
        // into a saves::Timestamp.
        return QByteArray(reinterpret_cast<const char *>(s.data()), 8);
    };
    QTest::newRow("JST 09:00 is UTC midnight") << QByteArray("UTC0") << raw(2024, 1, 2, 9, 0, 0)
                                               << QStringLiteral("02/01/2024 00:00:00");
    QTest::newRow("in Tokyo the card time is kept") << QByteArray("JST-9") << raw(2024, 1, 2, 9, 0, 0)
                                                    << QStringLiteral("02/01/2024 09:00:00");
    QTest::newRow("west of UTC the day goes back") << QByteArray("EST5") << raw(2024, 1, 2, 9, 0, 0)
                                                   << QStringLiteral("01/01/2024 19:00:00");
    QTest::newRow("29 February of a leap year") << QByteArray("UTC0") << raw(2024, 2, 29, 23, 59, 59)
                                                << QStringLiteral("29/02/2024 14:59:59");
    QTest::newRow("the epoch goes back to 1969") << QByteArray("UTC0") << raw(1970, 1, 1, 0, 0, 0)
                                                 << QStringLiteral("31/12/1969 15:00:00");
    QTest::newRow("last year accepted") << QByteArray("UTC0") << raw(2099, 12, 31, 23, 59, 59)
                                        << QStringLiteral("31/12/2099 14:59:59");
    QTest::newRow("31 April") << QByteArray("UTC0") << raw(2024, 4, 31, 12, 0, 0) << QString();
    QTest::newRow("30 February") << QByteArray("UTC0") << raw(2024, 2, 30, 12, 0, 0) << QString();
    QTest::newRow("29 February of 2023") << QByteArray("UTC0") << raw(2023, 2, 29, 12, 0, 0) << QString();
    QTest::newRow("month 0") << QByteArray("UTC0") << raw(2024, 0, 10, 12, 0, 0) << QString();
    QTest::newRow("month 13") << QByteArray("UTC0") << raw(2024, 13, 10, 12, 0, 0) << QString();
    QTest::newRow("day 0") << QByteArray("UTC0") << raw(2024, 3, 0, 12, 0, 0) << QString();
    QTest::newRow("year 2100") << QByteArray("UTC0") << raw(2100, 1, 1, 12, 0, 0) << QString();
    QTest::newRow("year 1969") << QByteArray("UTC0") << raw(1969, 12, 31, 23, 0, 0) << QString();
    QTest::newRow("hour 24") << QByteArray("UTC0") << raw(2024, 3, 1, 24, 0, 0) << QString();
    QTest::newRow("minute 60") << QByteArray("UTC0") << raw(2024, 3, 1, 12, 60, 0) << QString();
    QTest::newRow("second 60") << QByteArray("UTC0") << raw(2024, 3, 1, 12, 0, 60) << QString();
    QTest::newRow("all zero") << QByteArray("UTC0") << QByteArray(8, '\0') << QString();
}

void TestMemoryCard::localTime()
{
    QFETCH(QByteArray, tz);
    QFETCH(QByteArray, stamp);
    QFETCH(QString, expected);
    // TZ is set only around the call and put back before QCOMPARE, since a failing QCOMPARE
    // returns from the slot and would otherwise leave this row's zone set for later tests.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", tz);
    saves::Timestamp raw{};
    std::memcpy(raw.data(), stamp.constData(), raw.size());
    const std::string formatted = saves::localTime(raw);
    qputenv("TZ", previous);
    QCOMPARE(QString::fromStdString(formatted), expected);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMemoryCard)
#include "tst_memory_card.moc"
