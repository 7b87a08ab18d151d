// Checks the pictures compiled into the program (resources/*.bmp, *.ico, *.jpg): the
// properties the code and the button faces rely on and that a careless redraw of a
// picture would silently break.

#include "testmain.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QtTest>

namespace {

QByteArray readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint32 le(const QByteArray &data, qsizetype offset, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data.at(offset + i));
    return value;
}

quint32 be16(const QByteArray &data, qsizetype offset)
{
    return (quint32(quint8(data.at(offset))) << 8) | quint8(data.at(offset + 1));
}

// Bounding box of the pixels in rect whose colour differs from transparent.
QRect motifBounds(const QImage &image, const QRect &rect, QRgb transparent)
{
    QRect bounds;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) != transparent)
                bounds |= QRect(x - rect.left(), y - rect.top(), 1, 1);
    return bounds;
}

struct JpegSegment {
    quint8 marker;
    QByteArray payload;
};

// The marker segments of a JPEG stream up to its first scan.
QList<JpegSegment> jpegHeaderSegments(const QByteArray &data)
{
    QList<JpegSegment> segments;
    if (data.size() < 4 || quint8(data.at(0)) != 0xFF || quint8(data.at(1)) != 0xD8)
        return segments;
    qsizetype pos = 2;
    while (pos + 4 <= data.size() && quint8(data.at(pos)) == 0xFF) {
        const quint8 marker = quint8(data.at(pos + 1));
        const qsizetype length = be16(data, pos + 2);
        if (length < 2 || pos + 2 + length > data.size())
            break;
        segments.append({marker, data.mid(pos + 4, length - 2)});
        if (marker == 0xDA)
            break;
        pos += 2 + length;
    }
    return segments;
}

} // namespace

class tst_Pictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonBitmaps_data();
    void buttonBitmaps();
    void okGlyphs_data();
    void okGlyphs();
    void windowIcon();
    void aboutPicture();
};

void tst_Pictures::buttonBitmaps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<QColor>("transparent");

    const QColor white(255, 255, 255);
    QTest::newRow("open 28x28 16 colours on white") << ":/open1.bmp" << QSize(28, 28) << 4 << white;
    QTest::newRow("save 25x25 256 colours on grey 187")
        << ":/save1.bmp" << QSize(25, 25) << 8 << QColor(187, 187, 187);
    QTest::newRow("copy 32x32 256 colours on white")
        << ":/copy1.bmp" << QSize(32, 32) << 8 << white;
    QTest::newRow("insert 32x32 256 colours on white")
        << ":/insert1.bmp" << QSize(32, 32) << 8 << white;
    QTest::newRow("cut 32x32 true colour on white") << ":/cut1.bmp" << QSize(32, 32) << 24 << white;
    QTest::newRow("delete 32x32 16 colours on white")
        << ":/del1.bmp" << QSize(32, 32) << 4 << white;
    QTest::newRow("help 32x32 256 colours on white")
        << ":/help1.bmp" << QSize(32, 32) << 8 << white;
    QTest::newRow("info 32x32 true colour on white")
        << ":/info1.bmp" << QSize(32, 32) << 24 << white;
    QTest::newRow("exit 32x32 256 colours on white")
        << ":/exit1.bmp" << QSize(32, 32) << 8 << white;
    QTest::newRow("help OK glyphs 32x16 16 colours on purple")
        << ":/helpok.bmp" << QSize(32, 16) << 4 << QColor(128, 0, 128);
    QTest::newRow("about OK glyphs 36x18 16 colours on olive")
        << ":/aboutok.bmp" << QSize(36, 18) << 4 << QColor(128, 128, 0);
}

void tst_Pictures::buttonBitmaps()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, bitCount);
    QFETCH(QColor, transparent);

    const QByteArray raw = readResource(path);
    QVERIFY2(raw.size() > 54, qPrintable(path));
    QCOMPARE(raw.left(2), QByteArray("BM"));
    QCOMPARE(int(le(raw, 18, 4)), size.width());
    QCOMPARE(int(le(raw, 22, 4)), size.height());
    QCOMPARE(int(le(raw, 28, 2)), bitCount);
    QCOMPARE(int(le(raw, 30, 4)), 0); // uncompressed

    const QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    // The bottom-left pixel names the colour through which the button face shows.
    QCOMPARE(QColor(image.pixel(0, size.height() - 1)), transparent);

    // Something is drawn, and the background is not smeared over the motif.
    qsizetype opaque = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            opaque += image.pixel(x, y) != transparent.rgb() ? 1 : 0;
    const double share = double(opaque) / (size.width() * size.height());
    QVERIFY2(share > 0.1 && share < 0.85, qPrintable(QString::number(share)));
}

void tst_Pictures::okGlyphs_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QColor>("tick");

    QTest::newRow("help OK red tick") << ":/helpok.bmp" << 16 << QColor(255, 0, 0);
    QTest::newRow("about OK green tick") << ":/aboutok.bmp" << 18 << QColor(0, 128, 0);
}

void tst_Pictures::okGlyphs()
{
    QFETCH(QString, path);
    QFETCH(int, cell);
    QFETCH(QColor, tick);

    const QImage image(path);
    QCOMPARE(image.size(), QSize(2 * cell, cell));
    const QRgb transparent = image.pixel(0, cell - 1);
    const QRect enabled(0, 0, cell, cell);
    const QRect disabled(cell, 0, cell, cell);

    bool tickColourUsed = false;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
            tickColourUsed = tickColourUsed || QColor(image.pixel(x, y)) == tick;
    QVERIFY(tickColourUsed);

    // The disabled image is the same tick without colour.
    for (int y = 0; y < cell; ++y) {
        for (int x = cell; x < 2 * cell; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == transparent)
                continue;
            QVERIFY2(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel),
                     qPrintable(QStringLiteral("coloured pixel at %1,%2").arg(x).arg(y)));
        }
    }
    const QRect enabledBounds = motifBounds(image, enabled, transparent);
    QVERIFY(enabledBounds.width() > cell / 2 && enabledBounds.height() > cell / 2);
    QCOMPARE(motifBounds(image, disabled, transparent), enabledBounds);
}

void tst_Pictures::windowIcon()
{
    const QByteArray raw = readResource(QStringLiteral(":/mainicon.ico"));
    const int side = 32;
    const int xorBytes = side * side / 2; // 4 bits a pixel, rows already a multiple of 4 bytes
    const int andStride = 4;              // 32 bits, one row
    QVERIFY(raw.size() >= 22);
    QCOMPARE(le(raw, 0, 2), 0u);
    QCOMPARE(le(raw, 2, 2), 1u); // an icon, not a cursor
    QCOMPARE(le(raw, 4, 2), 1u); // one image
    QCOMPARE(int(quint8(raw.at(6))), side);
    QCOMPARE(int(quint8(raw.at(7))), side);
    QCOMPARE(int(quint8(raw.at(8))), 16);
    QCOMPARE(le(raw, 12, 2), 4u);
    const qsizetype header = le(raw, 18, 4);
    QCOMPARE(qsizetype(le(raw, 14, 4)), raw.size() - header);
    QCOMPARE(le(raw, header, 4), 40u);
    QCOMPARE(int(le(raw, header + 4, 4)), side);
    QCOMPARE(int(le(raw, header + 8, 4)), 2 * side); // colour rows plus mask rows
    QCOMPARE(le(raw, header + 14, 2), 4u);
    const qsizetype mask = header + 40 + 16 * 4 + xorBytes;
    QCOMPARE(raw.size(), mask + side * andStride);

    // Mask rows run bottom-up; a set bit is transparent.
    auto transparentInMask = [&](int x, int y) {
        const quint8 byte = quint8(raw.at(mask + (side - 1 - y) * andStride + x / 8));
        return (byte & (0x80 >> (x % 8))) != 0;
    };
    QVERIFY(transparentInMask(0, side - 1));
    QVERIFY(transparentInMask(side - 1, 0));
    QVERIFY(!transparentInMask(side / 2, side / 2)); // the pen crosses the middle
    QVERIFY(!transparentInMask(26, 20));             // the telephone's keypad

    const QImage image(QStringLiteral(":/mainicon.ico"));
    QCOMPARE(image.size(), QSize(side, side));
    QVERIFY(image.hasAlphaChannel());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)) == 0, transparentInMask(x, y));
}

void tst_Pictures::aboutPicture()
{
    const QByteArray raw = readResource(QStringLiteral(":/about.jpg"));
    QVERIFY2(raw.size() > 2500 && raw.size() < 3500, qPrintable(QString::number(raw.size())));

    const QList<JpegSegment> segments = jpegHeaderSegments(raw);
    QVERIFY(!segments.isEmpty());
    QCOMPARE(segments.last().marker, quint8(0xDA));
    QCOMPARE(segments.first().marker, quint8(0xE0));
    QCOMPARE(segments.first().payload.left(7), QByteArray("JFIF\0\x01\x01", 7));

    QByteArray frame;
    for (const JpegSegment &segment : segments) {
        QVERIFY2(segment.marker != 0xC0 && segment.marker != 0xC1,
                 "the picture must be progressive, not baseline");
        if (segment.marker == 0xC2)
            frame = segment.payload;
    }
    QCOMPARE(frame.size(), 6 + 3 * 3);
    QCOMPARE(int(quint8(frame.at(0))), 8); // sample precision
    QCOMPARE(int(be16(frame, 1)), 48);     // height
    QCOMPARE(int(be16(frame, 3)), 48);     // width
    QCOMPARE(int(quint8(frame.at(5))), 3); // Y, Cb, Cr
    QCOMPARE(int(quint8(frame.at(7))), 0x22);
    QCOMPARE(int(quint8(frame.at(10))), 0x11);
    QCOMPARE(int(quint8(frame.at(13))), 0x11);

    const QImage image(QStringLiteral(":/about.jpg"));
    QCOMPARE(image.size(), QSize(48, 48));
    const QColor corner(image.pixel(0, 0));
    QVERIFY2(corner.lightness() > 240, "the picture sits on a white square");
}

KESTA_TEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
