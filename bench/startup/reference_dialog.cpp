// The reference of the start-up benchmark: the least a Qt program does to show a dialog of the tool's size.
#include <QApplication>
#include <QDialog>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setFixedSize(800, 600);
    dialog.show();
    return dialog.exec();
}
