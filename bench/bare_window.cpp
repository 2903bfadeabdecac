// The floor for the start-up figures of scripts/measure-window.sh: a Qt Widgets program that
// shows one empty window and does nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(569, 400);
    window.show();
    return application.exec();
}
