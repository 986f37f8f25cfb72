#include "platform/font_config_preload.h"
#include "platform/session_folder.h"
#include "ui/png_resource.h"
#include "ui/single_instance.h"
#include "ui/tool_dialog.h"
#include "ui/window_activation.h"
#include "window/window_layout.h"

#include <QApplication>

#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
    // The font configuration is read on another thread while the application connects to the display, which
    // takes the main thread's first tens of milliseconds.
    platform::FontConfigPreload fonts;
    QApplication app(argc, argv);
    // Also the window's class on X11 (WM_CLASS), by which the running copy's window can be found.
    QApplication::setApplicationName(QLatin1String(window::kWindowClassName));

    std::string folderProblem;
    const std::string sessionFolder = platform::SessionFolder(folderProblem);
    CSingleInstance instance(QString::fromStdString(sessionFolder));
    CTORVAN_FIRMWARE_UPDATE_TOOLDlg* window = nullptr;
    const CSingleInstance::Start start = instance.BecomeFirst([&window](const std::string& activationToken) {
        if (!window)
            return;
        window->show();
        window->raise();
        ActivateWithToken(activationToken, [&window] { window->activateWindow(); });
    });
    if (start == CSingleInstance::Start::AnotherRuns) {
        // On Wayland the first copy may take the focus only with the token this copy's launcher gave it.
        instance.AskFirstToRaise(2000, LaunchActivationToken());
        // The application's end releases the font configuration: not while it is still being read.
        fonts.Wait();
        return 0;
    }
    if (start == CSingleInstance::Start::Unchecked) {
        const std::string& why = sessionFolder.empty() ? folderProblem : instance.Problem();
        std::fprintf(stderr, "FirmwareUpdateTool: starting without the single-instance check (%s)\n",
                     why.c_str());
    }
    // The pictures only once the application exists (the image readers depend on its plugin paths), and
    // only for the copy that shows a window.
    CPngPreload pictures({window::PictureId::MainBackground, window::PictureId::ProgramButton,
                          window::PictureId::JobButton, window::PictureId::JobButtonAlt});

    // The toolkit reads the font configuration itself when the first text is laid out; not at the same time.
    fonts.Wait();
    CTORVAN_FIRMWARE_UPDATE_TOOLDlg dialog;
    window = &dialog;
    dialog.OnInitDialog();
    dialog.exec();
    window = nullptr;
    return 0;
}
