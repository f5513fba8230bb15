// The DNS reader on raw bytes: well-formed answers, every kind of malformed packet, and a seeded
// run of mutated packets that must never read past the end or hang.
#include "demo/mdns_responder.h"
#include "household/dns_message.h"
#include "support/test_main.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace mirvalo;

namespace {

// Dereferences the optional without a check, so it is meant for literals that are valid names;
// nameFrom gives nothing for one like `a..local`.
dns::Name name(const char* dotted) {
    return *dns::nameFrom(QString::fromUtf8(dotted));
}

// Class 1 is the internet class, and a TTL of 120 is the `00 00 00 78` of the hand-written packets
// below. The caller fills in the target, port or address that the type calls for.
dns::Record record(const char* owner, quint16 type) {
    dns::Record r;
    r.name = name(owner);
    r.type = type;
    r.rrClass = 1;
    r.ttl = 120;
    return r;
}

// A response with a pointer, its service record and the target's address.
QByteArray announcement() {
    // The three records form a chain: the pointer's target is the service's owner, and the
    // service's target is the owner of the address. A change to one name has to be made in its
    // partner too.
    dns::Record ptr = record("_mirvalo._tcp.local", dns::PTR);
    ptr.target = name("Tavrin 77._mirvalo._tcp.local");
    dns::Record srv = record("Tavrin 77._mirvalo._tcp.local", dns::SRV);
    srv.port = 80;
    srv.target = name("tavrin-77.local");
    dns::Record a = record("tavrin-77.local", dns::A);
    a.ipv4 = 0xC0A80901;
    return MdnsResponder::response({ptr}, {srv, a});
}

// Builds the 12-byte DNS header with id 0: six 16-bit numbers, high byte first. Flags of 0x8400
// come out as `84 00`, a response with the authoritative bit set. The counts are written as given,
// so a test can claim more records than it appends.
QByteArray header(quint16 flags, quint16 qd, quint16 an, quint16 ns, quint16 ar) {
    QByteArray out;
    for (const quint16 v : {quint16(0), flags, qd, an, ns, ar}) {
        out.append(char(v >> 8));
        out.append(char(v & 0xFF));
    }
    return out;
}

// A PTR record whose owner name is given as raw bytes.
QByteArray withOwner(const QByteArray& owner,
                     const QByteArray& tail = QByteArray("\x00\x0c\x00\x01\x00\x00\x00\x78\x00\x02\xc0\x0c",
                                                         12)) {
    // With no question the owner starts right after the header, at offset 12. The default tail is
    // type 12 (PTR), class 1, TTL 120 and two bytes of data, `c0 0c`, which point back to that
    // owner.
    return header(0x8400, 0, 1, 0, 0) + owner + tail;
}

} // namespace

// QtTest runs each private slot as a test. A slot with a `_data` partner runs once per row of it,
// and the other slots run once.
class TestDnsMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAnAnnouncement() {
        const std::optional<dns::Message> m = dns::parse(announcement());
        // QVERIFY leaves the slot on failure, so the dereferences below are reached only with a
        // parsed message.
        QVERIFY(m);
        QVERIFY(m->isResponse());
        QCOMPARE(m->records.size(), 3);
        QCOMPARE(m->records[0].type, quint16(dns::PTR));
        // Spelled in another case on purpose: DNS names compare without regard to ASCII case.
        QVERIFY(dns::sameName(m->records[0].target, name("TAVRIN 77._Mirvalo._TCP.local")));
        QCOMPARE(m->records[1].port, quint16(80));
        QCOMPARE(dns::dotted(m->records[1].target), QStringLiteral("tavrin-77.local"));
        QCOMPARE(m->records[2].ipv4, quint32(0xC0A80901));
    }

    // Compressed names as responders write them: a pointer back to an earlier name.
    void followsCompression() {
        // Question "_mirvalo._tcp.local" at offset 12, then a PTR whose owner points to it and whose
        // target is "Tavrin" + a pointer to the same name.
        QByteArray q = header(0x8400, 1, 1, 0, 0);
        // The length is passed because the bytes contain zeros, where a plain C string would end.
        // 21 is 1+8 for `_mirvalo`, 1+4 for `_tcp`, 1+5 for `local` and 1 for the closing zero.
        q += QByteArray("\x08_mirvalo\x04_tcp\x05local\x00", 21) + QByteArray("\x00\x0c\x00\x01", 4);
        // Owner pointer, type 12, class 1, TTL 120 and a data length of 9, which must equal the
        // size of the piece appended next: 1+6 for `Tavrin` and 2 for the pointer.
        q += QByteArray("\xc0\x0c\x00\x0c\x00\x01\x00\x00\x00\x78\x00\x09", 12);
        q += QByteArray("\x06Tavrin\xc0\x0c", 9);
        const std::optional<dns::Message> m = dns::parse(q);
        QVERIFY(m);
        QCOMPARE(m->questions.size(), 1);
        QCOMPARE(m->records.size(), 1);
        QCOMPARE(dns::dotted(m->records[0].name), QStringLiteral("_mirvalo._tcp.local"));
        QCOMPARE(dns::dotted(m->records[0].target), QStringLiteral("Tavrin._mirvalo._tcp.local"));
    }

    // Each row is meant to break one thing, so that a reader that loses one check fails under that
    // row's name.
    void refusesMalformed_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = announcement();
        QTest::newRow("empty") << QByteArray();
        // One byte less than the fixed 12-byte header.
        QTest::newRow("short header") << good.left(11);
        // The address record comes last, so this cut leaves one of its four address bytes.
        QTest::newRow("truncated record") << good.left(good.size() - 3);
        // Leaves eight bytes after the header, while the label `_mirvalo` alone takes nine with
        // its length byte.
        QTest::newRow("truncated name") << good.left(20);
        // The records are intact, but the header promises 40 where three follow; the reader must
        // not return the part it could read.
        QTest::newRow("counts beyond the packet") << header(0x8400, 0, 40, 0, 0) + good.mid(12);
        // The largest count a header can hold, with no byte behind it: the count alone must not
        // make the reader allocate or loop.
        QTest::newRow("question count beyond") << header(0x8400, 65535, 0, 0, 0);
        // The owner sits at offset 12 and points to offset 12, so a reader that simply followed it
        // would never end.
        QTest::newRow("pointer to itself") << withOwner(QByteArray("\xc0\x0c", 2));
        // Points ahead to offset 32 from an owner at 12; compression refers back to names already
        // written.
        QTest::newRow("forward pointer") << withOwner(QByteArray("\xc0\x20", 2));
        // The low 14 bits are all set, giving offset 16383, the farthest a pointer can reach.
        QTest::newRow("pointer past the end") << withOwner(QByteArray("\xff\xff", 2));
        // A pointer takes two bytes and the packet ends after the first.
        QTest::newRow("half a pointer") << header(0x8400, 0, 1, 0, 0) + QByteArray("\xc0", 1);
        // Owner "a" + pointer to 12: the pointer goes back to where the name started.
        QTest::newRow("loop through a label") << withOwner(QByteArray("\x01"
                                                                      "a"
                                                                      "\xc0\x0c",
                                                                      4));
        // 0x41 has the top bits 01, neither a plain label (00) nor a pointer (11). The literal is
        // split because `\x41a` would be read as one longer hex escape.
        QTest::newRow("reserved label type") << withOwner(QByteArray("\x41"
                                                                     "a\x00",
                                                                     3));
        // A length byte leaves six bits for the length, so 64 already spills into the two type
        // bits.
        QTest::newRow("label over 63")
            << withOwner(QByteArray(1, char(64)) + QByteArray(64, 'a') + QByteArray(1, '\0'));
        // Each label of 60 is allowed by itself; together they take 5 x 61 + 1 = 306 bytes, so the
        // limit on the whole name has to refuse it.
        QByteArray longName;
        for (int i = 0; i < 5; ++i) {
            longName += QByteArray(1, char(60)) + QByteArray(60, 'x');
        }
        QTest::newRow("name over 255") << withOwner(longName + QByteArray(1, '\0'));
        // An empty owner, then an address record that claims 16 bytes of data where two follow.
        QTest::newRow("rdata beyond the packet")
            << header(0x8400, 0, 1, 0, 0) +
                   QByteArray("\x00\x00\x01\x00\x01\x00\x00\x00\x78\x00\x10\x01\x02", 13);
        QTest::newRow("PTR data not a name")
            << header(0x8400, 0, 1, 0, 0) +
                   QByteArray("\x00\x00\x0c\x00\x01\x00\x00\x00\x78\x00\x02\x05a", 13);
        // A service record starts with priority, weight and port, six bytes in all, before its
        // target; this one has three.
        QTest::newRow("SRV data too short")
            << header(0x8400, 0, 1, 0, 0) +
                   QByteArray("\x00\x00\x21\x00\x01\x00\x00\x00\x78\x00\x03\x00\x00\x00", 14);
    }
    // Refusal means no message at all, not an empty one.
    void refusesMalformed() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!dns::parse(bytes).has_value());
    }

    void skipsAnAddressOfTheWrongLength() {
        QByteArray bytes = header(0x8400, 0, 2, 0, 0);
        bytes += QByteArray("\x00\x00\x01\x00\x01\x00\x00\x00\x78\x00\x05\x01\x02\x03\x04\x05", 16);
        bytes += QByteArray("\x00\x00\x01\x00\x01\x00\x00\x00\x78\x00\x04\x0a\x00\x00\x07", 15);
        const std::optional<dns::Message> m = dns::parse(bytes);
        QVERIFY(m);
        QCOMPARE(m->records.size(), 1);
        QCOMPARE(m->records[0].ipv4, quint32(0x0A000007));
    }

    // A round trip through the writer and the reader. The class reads back as 1 although its top
    // bit is set on the wire, so the reader strips that bit.
    void writesAQueryItCanRead() {
        const QByteArray q = dns::query(name("_mirvalo._tcp.local"), dns::PTR, true);
        const std::optional<dns::Message> m = dns::parse(q);
        QVERIFY(m);
        QVERIFY(!m->isResponse());
        QCOMPARE(m->questions.size(), 1);
        QCOMPARE(m->questions[0].type, quint16(dns::PTR));
        QCOMPARE(m->questions[0].qClass, quint16(1));
        // The unicast-response bit.
        QCOMPARE(uchar(q[q.size() - 2]) & 0x80, 0x80);
        // What cannot be written is refused before sending: a 64-byte label gives an empty query,
        // and an empty label gives no name.
        QVERIFY(dns::query(dns::Name{QByteArray(64, 'a')}, dns::A, true).isEmpty());
        QVERIFY(!dns::nameFrom(QStringLiteral("a..local")).has_value());
    }

    // Mutations of a good packet: flipped bytes, cuts, insertions, wild pointers. The reader ends
    // on each one, and whatever it accepts keeps to the limits.
    void mutatedPackets() {
        // The fixed seed makes a failing round come back on the next run.
        QRandomGenerator random(20240611);
        const QByteArray good = announcement();
        int accepted = 0;
        for (int round = 0; round < 30000; ++round) {
            QByteArray bytes = good;
            const int edits = 1 + int(random.bounded(6));
            // A cut at position 0 empties the packet, and then there is no position left to draw,
            // so the round stops editing.
            for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
                const int at = int(random.bounded(int(bytes.size())));
                switch (random.bounded(5)) {
                case 0:
                    bytes[at] = char(random.bounded(256));
                    break;
                case 1:
                    bytes.truncate(at);
                    break;
                case 2:
                    // Shifts everything behind it, so later lengths and pointers no longer fit
                    // their data.
                    bytes.insert(at, char(random.bounded(256)));
                    break;
                case 3:
                    // Sets both top bits, so the byte reads as the start of a pointer wherever a
                    // label length is expected.
                    bytes[at] = char(0xC0 | random.bounded(64));
                    break;
                default:
                    // Near the end this may ask for more bytes than are left; QByteArray::remove
                    // then takes what there is.
                    bytes.remove(at, 1 + int(random.bounded(4)));
                    break;
                }
            }
            const std::optional<dns::Message> m = dns::parse(bytes);
            // A refusal is a good outcome here; the limits are checked on accepted packets.
            if (!m) {
                continue;
            }
            ++accepted;
            for (const dns::Record& r : m->records) {
                for (const dns::Name* n : {&r.name, &r.target}) {
                    // The size the name would have uncompressed, starting with its closing zero
                    // byte. `tavrin-77.local` gives 1 + 10 + 6 = 17, and an empty target gives 1.
                    int wire = 1;
                    for (const QByteArray& label : *n) {
                        QVERIFY(!label.isEmpty() && label.size() <= 63);
                        wire += 1 + int(label.size());
                    }
                    QVERIFY(wire <= 255);
                }
            }
        }
        // Some mutations leave a readable packet (a changed TTL, say).
        QVERIFY(accepted > 0);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// after it, below.
MIRVALO_TEST_GUILESS_MAIN(TestDnsMessage)
#include "test_dns_message.moc"
