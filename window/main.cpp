#include "Form1.h"
#include "QtPlatform.h"
#include "QtTranslations.h"
#include "TerminationSignals.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    vantrel::installQtArabic();

    vantrel::QtPlatform platform;
    vantrel::Form1 window(platform);
    platform.setDialogParent(&window);

    // Asked to end from outside: close the window (which removes the
    // working copy) and leave the event loop.
    vantrel::TerminationSignals termination;
    QObject::connect(&termination, &vantrel::TerminationSignals::terminationRequested, &window, [&window] {
        window.close();
        QApplication::quit();
    });

    window.showMaximized();
    return QApplication::exec();
}
