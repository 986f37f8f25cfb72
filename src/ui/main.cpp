#include "ui/single_instance.h"
#include "ui/tool_dialog.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Also the window's class on X11 (WM_CLASS), by which the running copy's window can be found.
    QApplication::setApplicationName(QStringLiteral("CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS"));

    CSingleInstance instance(CSingleInstance::RuntimeFolder());
    CTORVAN_FIRMWARE_UPDATE_TOOLDlg* window = nullptr;
    if (!instance.BecomeFirst([&window] {
            if (!window)
                return;
            window->show();
            window->raise();
            window->activateWindow();
        })) {
        instance.AskFirstToRaise();
        return 0;
    }

    CTORVAN_FIRMWARE_UPDATE_TOOLDlg dialog;
    window = &dialog;
    dialog.OnInitDialog();
    dialog.exec();
    window = nullptr;
    return 0;
}
