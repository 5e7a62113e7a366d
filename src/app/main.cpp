#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Leafwright");
    QMainWindow window;
    window.setWindowTitle("Leafwright");
    window.show();
    return app.exec();
}
