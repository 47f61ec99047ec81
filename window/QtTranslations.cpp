#include "QtTranslations.h"

#include "RightToLeftButtonStyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vantrel {

namespace {

// Qt's Arabic texts without their keyboard mnemonics: the underlined
// letter is drawn apart from its neighbours, which breaks the joining of
// Arabic letters (لا shows as ل ا) and makes the text wider than the room
// measured for it. A doubled ampersand stays one ampersand.
class ArabicWithoutMnemonics : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        return withoutMnemonics(QTranslator::translate(context, sourceText, disambiguation, n));
    }
};

} // namespace

QString withoutMnemonics(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i; // the marked letter, or the second of a doubled ampersand
        }
        plain += text[i];
    }
    return plain;
}

bool installQtArabic()
{
    auto* translator = new ArabicWithoutMnemonics;
    translator->setParent(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    if (!QCoreApplication::installTranslator(translator))
        return false;
    // Right to left from now on: the dialogs' buttons drawn for it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !qobject_cast<RightToLeftButtonStyle*>(QApplication::style()))
        QApplication::setStyle(new RightToLeftButtonStyle);
    return true;
}

} // namespace vantrel
