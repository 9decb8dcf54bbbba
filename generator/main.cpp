/*
 * Registers the common control classes, names the application, loads the main window and runs the
 * message loop only if the window stays loaded.
 */
#include "frmQuillora.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    forms::Application::Title = L"VHQuillora";

    frmQuillora form;
    form.Load();
    if (!form.IsLoaded()) return 0;
    form.Show();
    return forms::Application::Run();
}
