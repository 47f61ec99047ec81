#include "Form1.h"
#include "ProcessSetup.h"
#include "QtPlatform.h"
#include "QtTranslations.h"
#include "TerminationSignals.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    vantrel::prepareProcess();
    QApplication app(argc, argv);
    vantrel::installQtArabic();

    vantrel::QtPlatform platform;
    vantrel::Form1 window(platform);
    platform.setDialogParent(&window);

    // Asked to end from outside (the desktop session ending): the window
    // closes without asking, which removes the working copy, and with the
    // last window the program ends.
    vantrel::TerminationSignals termination;
    QObject::connect(&termination, &vantrel::TerminationSignals::terminationRequested, &window,
                     &vantrel::Form1::closeWithoutAsking);

    window.showMaximized();
    return QApplication::exec();
}
