#include "exercise/app_core.h"
#include "exercise/modes.h"
#include "shell/shell.h"
#include "ui/screen_host.h"

void PaintWindow(AppCore& app) {
    if (app.screenHost == nullptr) return;
    PaintHostWindow(*app.screenHost, IsRunMode(app.run.mode), app.scrollArrowBitmap);
}
