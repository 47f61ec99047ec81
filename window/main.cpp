#include "Form1.h"
#include "QtPlatform.h"
#include "QtTranslations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    vantrel::installQtArabic();

    vantrel::QtPlatform platform;
    vantrel::Form1 window(platform);
    platform.setDialogParent(&window);
    window.showMaximized();
    return QApplication::exec();
}
