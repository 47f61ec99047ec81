#include "Form1.h"
#include "QtPlatform.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt's own Arabic texts for the dialogs and the Yes/No buttons; with
    // them the application's text direction becomes right to left.
    QTranslator qtArabic;
    if (qtArabic.load(QStringLiteral("qtbase_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtArabic);

    vantrel::QtPlatform platform;
    vantrel::Form1 window(platform);
    platform.setDialogParent(&window);
    window.showMaximized();
    return QApplication::exec();
}
