// The toolkit's floor: the smallest Qt Widgets program that shows a window with one label, the
// heading of Zirbolat's window at the same place in the same font.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zirbolat floor"));
    window.setGeometry(453, 144, 434, 326);
    QLabel label(QStringLiteral("Simulation eines Zirbolats"), &window);
    label.setGeometry(34, 16, 313, 24);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(21);
    label.setFont(font);
    window.show();
    return QApplication::exec();
}
