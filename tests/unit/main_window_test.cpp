// The main window as designed: placement, controls, texts, fonts, focus, and how it is created.

#include "expected_window.h"
#include "test_application.h"
#include "toolkit/controls.h"
#include "uzirbolat.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>

namespace {

// A form that notes, while it is being built, what its variable held.
class ProbeForm : public TForm
{
public:
    // Static, so that it exists before the form it will point to; it is null until CreateForm()
    // stores the new form in it.
    static inline ProbeForm *Variable = nullptr;
    ProbeForm *SeenWhileBuilding = nullptr;
    // Stands in for the design loading and copies Variable at that moment. Were the pointer stored
    // only after building, this copy would be null and differ from Variable later.
    void LoadDesign() override { SeenWhileBuilding = Variable; }
};

// Where Image shows Stock drawn over Background (the same picture without it), to within a step of
// 2 in each channel; a null point if nowhere.
QPoint FindDrawn(const QImage &Image, const QImage &Background, const QImage &Stock)
{
    // Tries only positions where Stock fits whole, row by row from the top: an image 75 wide and a
    // Stock 16 wide give x from 0 to 59. A Stock larger than Image skips the loops and gives the
    // null point.
    for (int y = 0; y + Stock.height() <= Image.height(); ++y) {
        for (int x = 0; x + Stock.width() <= Image.width(); ++x) {
            // Stock is blended over this very patch of the background, since its transparent and
            // half-transparent pixels take their colour from what lies beneath; comparing with
            // Stock's own pixels would miss it.
            QImage expected = Background.copy(x, y, Stock.width(), Stock.height());
            QPainter painter(&expected);
            painter.drawImage(0, 0, Stock);
            painter.end();
            const QImage shown = Image.copy(x, y, Stock.width(), Stock.height());
            bool same = true;
            // Both loop conditions test same, so the first differing pixel ends the comparison at
            // this position. A channel of 200 against 202 still matches, against 203 it does not.
            for (int j = 0; same && j < Stock.height(); ++j) {
                for (int i = 0; same && i < Stock.width(); ++i) {
                    const QRgb a = shown.pixel(i, j);
                    const QRgb b = expected.pixel(i, j);
                    same = qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2
                        && qAbs(qBlue(a) - qBlue(b)) <= 2;
                }
            }
            if (same)
                return { x, y };
        }
    }
    return {};
}

} // namespace

// Each test, and each data row, gets an application and a window of its own from init(), because
// tests resize the window, replace a button's icon and text, or click the buttons.
class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApplication> App;

private slots:
    void init()
    {
        // The application comes first: a widget cannot be built without one. If the check below
        // fails, Qt Test skips the test function, so the tests use fzirbolat without checking it.
        App = std::make_unique<TestApplication>();
        Application->CreateForm(fzirbolat);
        QVERIFY(fzirbolat);
    }

    // Runs after failed tests too. The old application must be gone before the next init(), where
    // make_unique would otherwise build the new one while the old still lived.
    void cleanup() { App.reset(); }

    void formsAreStoredBeforeTheyAreBuiltAndTheFirstIsTheMainForm()
    {
        // This is the second form, as init() has already created fzirbolat; MainForm() must
        // therefore still be the first. Creating a form must not show it either.
        Application->CreateForm(ProbeForm::Variable);
        QCOMPARE(ProbeForm::Variable->SeenWhileBuilding, ProbeForm::Variable);
        QCOMPARE(Application->MainForm(), static_cast<TForm *>(fzirbolat));
        QVERIFY(!fzirbolat->isVisible());
        QVERIFY(!ProbeForm::Variable->isVisible());
    }

    void theWindowIsPlacedAsDesigned()
    {
        QCOMPARE(fzirbolat->windowTitle(), QLatin1String(ExpectedWindow::Title));
        QCOMPARE(fzirbolat->pos(), ExpectedWindow::Position);
        // size() leaves out the window frame, so it is compared with the client size.
        QCOMPARE(fzirbolat->size(), ExpectedWindow::ClientSize);
    }

    void theWindowShowsTheApplicationIconInTheSizesOfTitleAndTaskBars()
    {
        const QList<QSize> sizes = fzirbolat->windowIcon().availableSizes();
        for (const int size : { 16, 32, 48, 64 })
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }

    void theControlsAreAsDesigned()
    {
        QCOMPARE(fzirbolat->BitBtn1->geometry(), ExpectedWindow::CloseButton);
        QCOMPARE(fzirbolat->BitBtn1->text(), QStringLiteral("&Close"));

        QCOMPARE(fzirbolat->bstart->geometry(), ExpectedWindow::StartButton);
        QCOMPARE(fzirbolat->bstart->text(), QStringLiteral("Start"));

        QCOMPARE(fzirbolat->Label1->geometry(), ExpectedWindow::Heading);
        QCOMPARE(fzirbolat->Label1->text(), QStringLiteral("Simulation eines Zirbolats"));
        // QFontInfo reports the font actually in use, not the family asked for. pixelSize() below
        // would be -1 for a font whose size was set in points.
        QVERIFY(ExpectedWindow::IsArialMetric(QFontInfo(fzirbolat->Label1->font()).family()));
        QCOMPARE(fzirbolat->Label1->font().pixelSize(), ExpectedWindow::HeadingPixelHeight);
        QCOMPARE(fzirbolat->Label1->focusPolicy(), Qt::NoFocus);
    }

    // The Close button shows the toolkit's stock Close image (Qt's own, which its styles fall
    // back to) left of its caption.
    void theCloseButtonShowsTheStockCloseImageLeftOfItsCaption()
    {
        const QImage stock(QStringLiteral(
            ":/qt-project.org/styles/commonstyle/images/standardbutton-close-16.png"));
        QVERIFY(!stock.isNull());
        TBitBtn *close = fzirbolat->BitBtn1;
        // Equal sizes mean the image is drawn unscaled, which FindDrawn() needs to match it pixel
        // by pixel.
        QCOMPARE(close->iconSize(), stock.size());
        const QImage shown = close->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The same button with a blank image of the same size: the caption stays where it is.
        QPixmap blank(stock.size());
        // A new pixmap's contents are undefined until filled.
        blank.fill(Qt::transparent);
        close->setIcon(QIcon(blank));
        const QImage background = close->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(shown != background);
        const QPoint at = FindDrawn(shown, background, stock);
        QVERIFY2(!at.isNull(), "the stock Close image is not on the button");
        // Left of the caption: the caption is all that differs from a button without text.
        close->setText(QString());
        // Removing the text may move the icon, so both pictures compared here carry the blank one,
        // which leaves no trace wherever it sits.
        const QImage noCaption = close->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int captionLeft = shown.width();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (background.pixel(x, y) != noCaption.pixel(x, y))
                    captionLeft = qMin(captionLeft, x);
            }
        }
        // An image at 8 that is 16 wide covers columns 8 to 23, so the caption may begin at 24 at
        // the earliest.
        QVERIFY2(at.x() + stock.width() <= captionLeft,
                 qPrintable(
                     QStringLiteral("image at %1, caption from %2").arg(at.x()).arg(captionLeft)));
    }

    void resizingMovesNoControl_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger") << QSize(700, 500);
        QTest::newRow("smaller than the controls") << QSize(120, 90);
    }

    void resizingMovesNoControl()
    {
        QFETCH(QSize, size);
        const QList<QWidget *> controls { fzirbolat->BitBtn1, fzirbolat->bstart,
                                          fzirbolat->Label1 };
        QList<QRect> before;
        for (QWidget *control : controls)
            before << control->geometry();
        // Geometries are relative to the parent, so they stay equal only if nothing lays the
        // controls out anew.
        fzirbolat->resize(size);
        for (int i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), before[i]);
    }

    void theCloseButtonHasTheFocusFirstAndTabMovesBetweenTheButtons()
    {
        fzirbolat->show();
        // Key handling and focus need an active window. With two buttons in the chain, Tab wraps
        // from Start back to Close, and Backtab from Close wraps to Start.
        QVERIFY(QTest::qWaitForWindowActive(fzirbolat));
        QCOMPARE(fzirbolat->focusWidget(), static_cast<QWidget *>(fzirbolat->BitBtn1));
        QTest::keyClick(fzirbolat, Qt::Key_Tab);
        QCOMPARE(fzirbolat->focusWidget(), static_cast<QWidget *>(fzirbolat->bstart));
        QTest::keyClick(fzirbolat, Qt::Key_Tab);
        QCOMPARE(fzirbolat->focusWidget(), static_cast<QWidget *>(fzirbolat->BitBtn1));
        QTest::keyClick(fzirbolat, Qt::Key_Backtab);
        QCOMPARE(fzirbolat->focusWidget(), static_cast<QWidget *>(fzirbolat->bstart));
    }

    // A held key repeats: its press and release come again and again, marked as repeats, until
    // it is let go. Each button takes one click from it, Space when it is let go and Enter when
    // it is first pressed.
    void aHeldKeyClicksOnce_data()
    {
        QTest::addColumn<bool>("start"); // else Close
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        for (const bool start : { true, false }) {
            const char *button = start ? "Start" : "Close";
            QTest::addRow("Space on %s", button) << start << int(Qt::Key_Space) << false;
            QTest::addRow("Enter on %s", button) << start << int(Qt::Key_Return) << false;
            // Qt has two codes for Enter: Key_Return on the main block and Key_Enter on the
            // keypad, the latter sent with the keypad modifier.
            QTest::addRow("keypad Enter on %s", button) << start << int(Qt::Key_Enter) << true;
        }
    }

    void aHeldKeyClicksOnce()
    {
        QFETCH(bool, start);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        fzirbolat->show();
        QVERIFY(QTest::qWaitForWindowActive(fzirbolat));
        QAbstractButton *button
            = start ? static_cast<QAbstractButton *>(fzirbolat->bstart) : fzirbolat->BitBtn1;
        button->setFocus();
        // The events go to whatever widget has the focus, so the button must hold it before the
        // first one is sent.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        int clicks = 0;
        connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        const Qt::KeyboardModifiers modifiers = keypad ? Qt::KeypadModifier : Qt::NoModifier;
        // The events are built by hand to carry the repeat mark. sendEvent() delivers at once, so
        // clicks is up to date when it returns.
        const auto send = [&](QEvent::Type Type, bool Repeat) {
            QKeyEvent event(Type, key, modifiers, QString(), Repeat);
            QApplication::sendEvent(QApplication::focusWidget(), &event);
        };
        send(QEvent::KeyPress, false);
        // Eleven presses and eleven releases in all, of which only the first press and the last
        // release are unmarked. A button that ignored the mark would count 11 clicks instead of 1.
        for (int repeat = 0; repeat < 10; ++repeat) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        send(QEvent::KeyRelease, false);
        QCOMPARE(clicks, 1);
    }
};

// The main() made here creates no application, since init() builds one for each test and Qt allows
// only one at a time.
QTEST_APPLESS_MAIN(MainWindowTest)
#include "main_window_test.moc"
