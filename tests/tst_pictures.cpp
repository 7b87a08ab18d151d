// Checks the pictures compiled into the program (resources/*.bmp, *.jpg and the window icon): the
// properties the code and the button faces rely on (sizes, the transparent colour, the icon's
// mask) and that a careless redraw of a picture would silently break. Their file formats are
// resources/draw.py's to get right: it writes them.

#include "testmain.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QtTest>

namespace {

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

} // namespace

class tst_Pictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonBitmaps_data();
    void buttonBitmaps();
    void okPictures_data();
    void okPictures();
    void windowIcon();
    void aboutPicture();
};

void tst_Pictures::buttonBitmaps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("transparent");

    const QColor white(255, 255, 255);
    QTest::newRow("open 28x28 on white") << ":/open1.bmp" << QSize(28, 28) << white;
    QTest::newRow("save 25x25 on grey 187")
        << ":/save1.bmp" << QSize(25, 25) << QColor(187, 187, 187);
    QTest::newRow("copy 32x32 on white") << ":/copy1.bmp" << QSize(32, 32) << white;
    QTest::newRow("insert 32x32 on white") << ":/insert1.bmp" << QSize(32, 32) << white;
    QTest::newRow("cut 32x32 on white") << ":/cut1.bmp" << QSize(32, 32) << white;
    QTest::newRow("delete 32x32 on white") << ":/del1.bmp" << QSize(32, 32) << white;
    QTest::newRow("help 32x32 on white") << ":/help1.bmp" << QSize(32, 32) << white;
    QTest::newRow("info 32x32 on white") << ":/info1.bmp" << QSize(32, 32) << white;
    QTest::newRow("exit 32x32 on white") << ":/exit1.bmp" << QSize(32, 32) << white;
    QTest::newRow("help OK pictures 32x16 on purple")
        << ":/helpok.bmp" << QSize(32, 16) << QColor(128, 0, 128);
    QTest::newRow("about OK pictures 36x18 on olive")
        << ":/aboutok.bmp" << QSize(36, 18) << QColor(128, 128, 0);
}

void tst_Pictures::buttonBitmaps()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QColor, transparent);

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

void tst_Pictures::okPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QColor>("tick");

    QTest::newRow("help OK red tick") << ":/helpok.bmp" << 16 << QColor(255, 0, 0);
    QTest::newRow("about OK green tick") << ":/aboutok.bmp" << 18 << QColor(0, 128, 0);
}

void tst_Pictures::okPictures()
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
    const QImage image(QStringLiteral(":/mainicon.png"));
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());
    // Every pixel is either fully transparent or opaque: the icon has a mask, no soft edges.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(qAlpha(image.pixel(x, y)) == 0 || qAlpha(image.pixel(x, y)) == 255);
    QCOMPARE(qAlpha(image.pixel(0, 31)), 0);
    QCOMPARE(qAlpha(image.pixel(31, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(16, 16)), 255); // the pen crosses the middle
    QCOMPARE(qAlpha(image.pixel(26, 20)), 255); // the telephone's keypad
}

void tst_Pictures::aboutPicture()
{
    const QImage image(QStringLiteral(":/about.jpg"));
    QCOMPARE(image.size(), QSize(48, 48));
    const QColor corner(image.pixel(0, 0));
    QVERIFY2(corner.lightness() > 240, "the picture sits on a white square");
}

KESTA_TEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
