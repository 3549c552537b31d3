// Reading the counter's digits by shape from pixels that another rasteriser drew: the digits and
// a blank cell as Wine drew them (each cell as wide as a digit's advance), and parts of a digit
// caught while it was being drawn.

#include "digit_images.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

extern const char FixturesDirectory[];

class DigitReadingTest : public QObject
{
    Q_OBJECT

    QImage Drawn { QString::fromUtf8(FixturesDirectory)
                   + QStringLiteral("/digits_drawn_by_wine.png") };

    QImage Cell(int Index, const DigitImages &Digits) const
    {
        return Drawn.copy(QRect(QPoint(Index * Digits.CellSize().width(), 0), Digits.CellSize()));
    }

    DigitImages OnTheFixturesBackground() const
    {
        return DigitImages(Drawn.pixelColor(Drawn.width() - 1, Drawn.height() - 1));
    }

private slots:
    void aDigitDrawnElsewhereIsReadByItsShape_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<char>("expected");
        for (int d = 0; d < 10; ++d)
            QTest::addRow("%d", d) << d << char('0' + d);
        QTest::newRow("blank") << 10 << ' ';
    }

    void aDigitDrawnElsewhereIsReadByItsShape()
    {
        QFETCH(int, index);
        QFETCH(char, expected);
        QVERIFY(!Drawn.isNull());
        const DigitImages digits = OnTheFixturesBackground();
        QCOMPARE(Drawn.height(), digits.CellSize().height());
        QCOMPARE(digits.ReadShape(Cell(index, digits)), expected);
    }

    // Half a digit is no digit: an 8 without its lower half is not read as anything, nor is one
    // with another digit's ink over it.
    void aPartlyDrawnOrMixedCellIsNotADigit_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("overlay");
        QTest::newRow("upper half of 8") << 8 << -1;
        QTest::newRow("upper half of 0") << 0 << -1;
        QTest::newRow("1 over 0") << 0 << 1;
        QTest::newRow("1 over 7") << 7 << 1;
    }

    void aPartlyDrawnOrMixedCellIsNotADigit()
    {
        QFETCH(int, index);
        QFETCH(int, overlay);
        const DigitImages digits = OnTheFixturesBackground();
        QImage cell = Cell(index, digits);
        QPainter painter(&cell);
        if (overlay < 0) {
            painter.fillRect(QRect(0, cell.height() / 2, cell.width(), cell.height()),
                             Drawn.pixelColor(Drawn.width() - 1, Drawn.height() - 1));
        } else {
            painter.setCompositionMode(QPainter::CompositionMode_Darken);
            painter.drawImage(0, 0, Cell(overlay, digits));
        }
        painter.end();
        QCOMPARE(digits.ReadShape(cell), '?');
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    DigitReadingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "digit_reading_test.moc"
