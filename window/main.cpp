#include "CommandLine.h"
#include "FileNames.h"
#include "Form1.h"
#include "ProcessSetup.h"
#include "QtPlatform.h"
#include "QtTranslations.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QTimer>

#include <vector>

int main(int argc, char* argv[])
{
    vantrel::prepareProcess();
    // The command line is read before Qt sees it, which gets none of the
    // user's arguments: a file named -style or -platform is a file.
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const vantrel::CommandLine command = vantrel::parseCommandLine(arguments, vantrel::currentFolder());
    if (command.exitStatus)
        return *command.exitStatus;
    if (!vantrel::descriptorsSuffice())
        return 1;
    QList<QByteArray> qtArguments = command.qtArguments;
    std::vector<char*> qtArgv;
    for (QByteArray& argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArguments.size());

    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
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
    // Once it shows: a picture left by a crash is offered back, then the
    // file named on the command line opens.
    QTimer::singleShot(0, &window, [&window, file = command.file] {
        window.offerRecovery();
        if (!file.isEmpty())
            window.openAtStart(file);
    });
    return QApplication::exec();
}
