// The main window as designed: placement, controls, texts, fonts, focus, and how it is created.

#include "expected_window.h"
#include "test_application.h"
#include "uzirbolat.h"

#include <QFontInfo>

namespace {

// A form that notes, while it is being built, what its variable held.
class ProbeForm : public TForm
{
public:
    // The test hands this very variable to CreateForm, so LoadDesign can look at what has been
    // stored in it so far.
    static inline ProbeForm *Variable = nullptr;
    ProbeForm *SeenWhileBuilding = nullptr;
    void LoadDesign() override { SeenWhileBuilding = Variable; }
};

// QFontInfo reports the font really matched, not the one asked for. Liberation Sans is accepted
// because its character widths equal Arial's.
bool IsArialMetric(const QFont &Font)
{
    const QString family = QFontInfo(Font).family();
    return family == QLatin1String("Arial") || family == QLatin1String("Liberation Sans");
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApplication> App;

private slots:
    // QtTest calls this before each test function, and before each data row, so no test sees a
    // form that another has resized or shown.
    void init()
    {
        App = std::make_unique<TestApplication>();
        Application->CreateForm(fzirbolat);
        QVERIFY(fzirbolat);
    }

    // Without this, the assignment in init would construct the next TestApplication while the last
    // one still existed.
    void cleanup() { App.reset(); }

    void formsAreStoredBeforeTheyAreBuiltAndTheFirstIsTheMainForm()
    {
        // SeenWhileBuilding equals the form's own address only if the variable was assigned before
        // LoadDesign ran; otherwise it would be null. This is the second form created, so MainForm
        // must still be the first.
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
        QCOMPARE(fzirbolat->size(), ExpectedWindow::ClientSize);
    }

    void theWindowShowsTheApplicationIconInTheSizesOfTitleAndTaskBars()
    {
        const QList<QSize> sizes = fzirbolat->windowIcon().availableSizes();
        // Looks for exact sizes: a 64-pixel image that could be scaled down does not stand in for
        // the 16-pixel one.
        for (const int size : { 16, 32, 48, 64 })
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }

    void theControlsAreAsDesigned()
    {
        QCOMPARE(fzirbolat->BitBtn1->geometry(), ExpectedWindow::CloseButton);
        // text() keeps the ampersand that marks the access key.
        QCOMPARE(fzirbolat->BitBtn1->text(), QStringLiteral("&Close"));
        QVERIFY(!fzirbolat->BitBtn1->icon().isNull());

        QCOMPARE(fzirbolat->bstart->geometry(), ExpectedWindow::StartButton);
        QCOMPARE(fzirbolat->bstart->text(), QStringLiteral("Start"));

        QCOMPARE(fzirbolat->Label1->geometry(), ExpectedWindow::Heading);
        QCOMPARE(fzirbolat->Label1->text(), QStringLiteral("Simulation eines Zirbolats"));
        QVERIFY(IsArialMetric(fzirbolat->Label1->font()));
        // pixelSize() is -1 for a font set in points, so this also proves that the height was
        // given in pixels.
        QCOMPARE(fzirbolat->Label1->font().pixelSize(), 21);
        QCOMPARE(fzirbolat->Label1->focusPolicy(), Qt::NoFocus);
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
        fzirbolat->resize(size);
        for (int i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), before[i]);
    }

    void theCloseButtonHasTheFocusFirstAndTabMovesBetweenTheButtons()
    {
        fzirbolat->show();
        // Focus and key handling depend on the window being active, which the window system grants
        // some time after show().
        QVERIFY(QTest::qWaitForWindowActive(fzirbolat));
        QCOMPARE(fzirbolat->focusWidget(), static_cast<QWidget *>(fzirbolat->BitBtn1));
        QTest::keyClick(fzirbolat, Qt::Key_Tab);
        QCOMPARE(fzirbolat->focusWidget(), static_cast<QWidget *>(fzirbolat->bstart));
        // Only the two buttons take part, so the second Tab wraps from Start round to Close, and
        // the Backtab below wraps the other way.
        QTest::keyClick(fzirbolat, Qt::Key_Tab);
        QCOMPARE(fzirbolat->focusWidget(), static_cast<QWidget *>(fzirbolat->BitBtn1));
        QTest::keyClick(fzirbolat, Qt::Key_Backtab);
        QCOMPARE(fzirbolat->focusWidget(), static_cast<QWidget *>(fzirbolat->bstart));
    }
};

// The generated main() creates no application object, because init makes one for each test.
QTEST_APPLESS_MAIN(MainWindowTest)
#include "main_window_test.moc"
