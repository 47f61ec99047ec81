/*
 * Builds the Arabic texts the user reads: questions, errors, status lines, and the names of
 * buttons and edits. File errors are put together by aboutFile from a sentence, a path and a
 * reason; the reason comes from whatIsWrong for a BitmapError and from cause for a system error
 * number. Left-to-right pieces inside a sentence, such as paths, go through isolated so that they
 * keep their own order. Pixel and colour counts are written by the default QLocale, so their
 * digits and separators follow its settings.
 */
#include "Messages.h"

#include "BitmapError.h"

#include <QDir>
#include <QHash>
#include <QLocale>

#include <cerrno>
#include <cmath>

namespace vantrel::messages {

namespace {

// Unicode's left-to-right isolate and the mark that ends it. Text between them is ordered on its
// own and does not reorder the Arabic around it. They must come in pairs: an isolate left open
// runs on to the end of the paragraph.
constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopDirectionalIsolate(0x2069);

// A BitmapError holds its path as bytes; decodeName reads them in the encoding Qt uses for file
// names.
QString fileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// "<sentence> <file>:" and the reason on a line of its own.
QString aboutFile(const QString& sentence, const QString& path, const QString& why)
{
    QString text = sentence + QLatin1Char(' ') + isolated(path);
    // With no reason given, the colon goes too, and the text ends at the path.
    if (!why.isEmpty())
        text += QStringLiteral(":\n") + why;
    return text;
}

// Counts in units of 1024 x 1024 bytes, with one decimal: 1572864 bytes give 1.5.
QString megabytes(std::int64_t bytes)
{
    constexpr double kMiB = 1024.0 * 1024.0;
    return QStringLiteral("%1 ميغابايت").arg(QLocale().toString(double(bytes) / kMiB, 'f', 1));
}

// Why a bitmap cannot be used, by the reason the reader or the core gave.
QString whatIsWrong(const BitmapError& error)
{
    using Reason = BitmapError::Reason;
    // There is no default case, so a compiler that checks switches over enums can point out a
    // Reason added without a text here. A value that matches no case drops to the return after the
    // switch.
    switch (error.reason()) {
    // For these two the bitmap itself is not at fault, so the reason comes from the system's error
    // number.
    case Reason::CannotOpen:
    case Reason::WriteFailed:
        return cause(error.osError());
    case Reason::CutShort:
        return QStringLiteral("الملف ناقص: ينتهي قبل أن تكتمل بيانات الصورة التي يعلن عنها.");
    case Reason::NotABitmap:
        return QStringLiteral("هذا الملف ليس صورة نقطية (bitmap).");
    case Reason::BadHeaderSize:
        return QStringLiteral("ترويسة الصورة بحجم لا تعرفه أي نسخة من صيغة bitmap؛ الملف تالف.");
    case Reason::BadSize:
        return QStringLiteral("عرض الصورة أو ارتفاعها صفر أو سالب، فلا بكسلات فيها.");
    case Reason::WidthOverflow:
        return QStringLiteral("عرض الصورة أكبر مما يمكن معالجته.");
    case Reason::TooLarge:
        // The size shown is that of the 24-bit copy, not of the user's file, which may be far
        // smaller when it is compressed or has fewer bits per pixel. The limit comes from the
        // format, whose header holds the file size in 32 bits.
        return QStringLiteral("الصورة أكبر مما يتسع له ملف bitmap: نسختها بعمق 24 بت تحتاج إلى %1، والحد 4 غيغابايت.")
            .arg(megabytes(error.bytesNeeded()));
    case Reason::BadBitCount:
        return QStringLiteral("عدد البتات لكل بكسل في هذا الملف لا يناسب طريقة ضغطه؛ الملف تالف.");
    case Reason::BadCompression:
        return QStringLiteral("طريقة ضغط الصورة في هذا الملف غير معروفة.");
    case Reason::BadBitFields:
        return QStringLiteral("أقنعة الألوان في هذا الملف غير صالحة؛ الملف تالف.");
    case Reason::BadPixelOffset:
        return QStringLiteral("موضع بيانات البكسلات في هذا الملف غير صالح: يقع داخل الترويسة أو بعد نهاية الملف.");
    case Reason::PixelOffsetInPalette:
        return QStringLiteral("موضع بيانات البكسلات في هذا الملف يقع داخل لوحة الألوان، فلا تكتمل اللوحة قبله؛ الملف تالف.");
    case Reason::BadPaletteIndex:
        return QStringLiteral("يشير بكسل في هذا الملف إلى لون غير موجود في لوحة ألوانه؛ الملف تالف.");
    case Reason::CorruptPixels:
        return QStringLiteral("بيانات البكسلات المضغوطة في هذا الملف تالفة.");
    case Reason::CompressedTopDown:
        return QStringLiteral("الصورة مضغوطة ومخزّنة من الأعلى إلى الأسفل، وهذا لا تجيزه صيغة bitmap؛ الملف تالف.");
    case Reason::NoRoom:
        return QStringLiteral("لا توجد مساحة كافية لنسخة العمل من الصورة: تحتاج إلى %1.").arg(megabytes(error.bytesNeeded()));
    }
    return cause(error.osError());
}

} // namespace

// Also wraps hex colours and numbers, not just paths. The separator conversion leaves those alone,
// since they contain no slash.
QString isolated(const QString& path)
{
    return kLeftToRightIsolate + QDir::toNativeSeparators(path) + kPopDirectionalIsolate;
}

// An empty source, a picture with no name to show, leaves the question without a name and without
// a stray pair of isolates.
QString saveQuestion(const QString& source)
{
    // The question runs straight into the name, with nothing between.
    return QStringLiteral("هل حفظ التغييرات على") + (source.isEmpty() ? QString() : isolated(source));
}

QString exitQuestion() { return QStringLiteral("هل تريد بالتأكيد الخروج من البرنامج ؟"); }

QString closeQuestion(const QString& source)
{
    return QStringLiteral("في الصورة %1 تغييرات لم تُحفظ بعد. هل تريد حفظها قبل الإغلاق؟").arg(isolated(source));
}

QString openQuestion(const QString& source)
{
    return QStringLiteral("في الصورة %1 تغييرات لم تُحفظ بعد. هل تريد حفظها قبل فتح صورة أخرى؟").arg(isolated(source));
}

QString bitmapFilter()
{
    // The patterns, at the end of a right-to-left name, would run
    // backwards: a left-to-right isolate, left open since the dialogs want
    // the text to end in the closing parenthesis, keeps them in their own
    // order up to the end.
    return QStringLiteral("صور نقطية ") + QChar(0x2066) + QStringLiteral("(*.bmp *.dib)");
}

QString recoverQuestion(const QString& source)
{
    return QStringLiteral("انتهى Vantrel في المرة السابقة قبل أن تُحفظ التغييرات على الصورة %1. هل تريد استعادتها؟")
        .arg(isolated(source));
}

QString bitmapError(const BitmapError& error)
{
    const QString path = fileName(error.path());
    // The same error class covers reading the user's file and writing the working copy. These two
    // reasons arise on the writing side, so the sentence speaks of writing to the file; the others
    // say that the picture could not be opened.
    const bool writing = error.reason() == BitmapError::Reason::WriteFailed
        || error.reason() == BitmapError::Reason::NoRoom;
    const QString sentence = writing ? QStringLiteral("تعذّرت الكتابة في الملف") : QStringLiteral("تعذّر فتح الصورة");
    return aboutFile(sentence, path, whatIsWrong(error));
}

// The flag separates a file in no known picture format from one whose format was recognised but
// whose data would not decode.
QString cannotDecode(const QString& path, bool notAPicture)
{
    return aboutFile(QStringLiteral("تعذّر فتح الصورة"), path,
                     notAPicture ? QStringLiteral("هذا الملف ليس صورة يعرفها البرنامج.")
                                 : QStringLiteral("بيانات الصورة في هذا الملف تالفة."));
}

QString cannotWrite(const QString& path, int osError)
{
    return aboutFile(QStringLiteral("تعذّر حفظ الصورة في الملف"), path, cause(osError));
}

QString workingFolderRefused(const QString& where, const QString& why)
{
    return aboutFile(QStringLiteral("تعذّر إنشاء مجلد العمل المؤقت في"), where, why);
}

QString workingFolderReplaced(const QString& where)
{
    // The reason line here carries advice instead of a cause: the user is told to open the picture
    // again to go on.
    return aboutFile(QStringLiteral("غيّر برنامج آخر مجلد العمل المؤقت، فأُنشئ مجلد جديد بدلاً منه؛ لم يُكتب شيء في المجلد القديم"),
                     where, QStringLiteral("افتح الصورة مرة أخرى للمتابعة."));
}

QString workingCopyGone(const QString& path)
{
    return aboutFile(QStringLiteral("حذف برنامج آخر نسخة العمل من الصورة أو غيّرها"), path,
                     QStringLiteral("لم يُغيَّر شيء. افتح الصورة مرة أخرى للمتابعة."));
}

QString cannotRecover(const QString& folder)
{
    return aboutFile(QStringLiteral("تعذّرت استعادة الصورة من المجلد"), folder,
                     QStringLiteral("لم يعد المجلد كما كان؛ ربما يستعمله Vantrel آخر يعمل الآن."));
}

QString noPictureToSave() { return QStringLiteral("لا توجد صورة لحفظها. افتح صورة أولاً."); }

QString outOfMemory() { return QStringLiteral("الذاكرة لا تكفي لإتمام هذا الأمر."); }

// The given text sits on a line of its own, so words in another script do not mix with the Arabic
// sentence.
QString unexpected(const QString& what) { return QStringLiteral("تعذّر إتمام هذا الأمر:\n") + what; }

// Turns an errno value into a sentence for the user. Codes that call for the same response share a
// text, such as a full disk and a used-up quota. whatIsWrong and cannotWrite both rely on it, so a
// change of wording shows in opening and saving alike.
QString cause(int osError)
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("لا توجد مساحة كافية على القرص.");
    case EACCES:
    case EPERM:
        return QStringLiteral("لا تملك الإذن بالوصول إلى هذا الملف.");
    case EROFS:
        return QStringLiteral("القرص للقراءة فقط.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("الملف أو المجلد غير موجود.");
    case EFBIG:
        return QStringLiteral("الملف أكبر مما يسمح به النظام.");
    case EISDIR:
        return QStringLiteral("هذا مجلد وليس ملفاً.");
    // EINVAL is read here as a file that is not a regular one, narrower than its general meaning
    // of an invalid argument.
    case EINVAL:
        return QStringLiteral("هذا ليس ملفاً عادياً.");
    case ELOOP:
        return QStringLiteral("المسار رابط رمزي، ولا يُتّبع هنا.");
    case EIO:
        return QStringLiteral("حدث خطأ في القراءة من القرص أو الكتابة عليه.");
    // Zero means that no system error was recorded, so no number is shown.
    case 0:
        return QStringLiteral("حدث خطأ غير معروف.");
    default:
        // The number is kept in the text so that a code without a sentence of its own can still be
        // looked up.
        return QStringLiteral("رفض النظام العملية (رمز الخطأ %1).").arg(osError);
    }
}

QString programDescription()
{
    return QStringLiteral("Vantrel: يغيّر ألوان الصور النقطية (bitmap)، لوناً بلون.");
}

QString fileArgument() { return QStringLiteral("صورة تُفتح عند البدء."); }

QString oneFileOnly() { return QStringLiteral("يُفتح ملف واحد فقط."); }

QString buttonName(const QString& picture)
{
    // Built once, on the first call. The keys are internal picture names and must match what
    // callers pass exactly; an unknown one gives an empty string, not an error.
    static const QHash<QString, QString> names{
        {QStringLiteral("open"), QStringLiteral("فتح")},     {QStringLiteral("save"), QStringLiteral("حفظ")},
        {QStringLiteral("invert"), QStringLiteral("عكس الألوان")}, {QStringLiteral("exit"), QStringLiteral("خروج")},
        {QStringLiteral("undo"), QStringLiteral("تراجع")},   {QStringLiteral("redo"), QStringLiteral("إعادة")},
    };
    return names.value(picture);
}

QString hexOf(ColourValue c)
{
    // Each channel is padded to two hex digits, without which the digits would shift: red 10,
    // green 0, blue 255 give #0A00FF.
    return QStringLiteral("#%1%2%3")
        .arg(redOf(c), 2, 16, QLatin1Char('0'))
        .arg(greenOf(c), 2, 16, QLatin1Char('0'))
        .arg(blueOf(c), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString swatchToolTip(ColourValue c, std::int64_t pixels)
{
    return QStringLiteral("%1 · %2 بكسل").arg(isolated(hexOf(c)), QLocale().toString(qlonglong(pixels)));
}

// The same facts as the tooltip, but as plain text, with no isolate marks around the colour.
QString swatchName(ColourValue c, std::int64_t pixels)
{
    return QStringLiteral("%1، %2 بكسل").arg(hexOf(c), QLocale().toString(qlonglong(pixels)));
}

// Adds a part only where the numbers differ. With 300 distinct colours, 256 listed and 48 shown,
// it gives all three; with 5 of each, just the total.
QString colourSummary(std::int64_t distinct, int listed, int shown)
{
    QString text = QStringLiteral("الألوان: %1").arg(isolated(QLocale().toString(qlonglong(distinct))));
    if (shown < distinct)
        text += QStringLiteral("، في المربعات %1 منها").arg(isolated(QLocale().toString(shown)));
    if (listed > shown)
        text += QStringLiteral(" (وفي الجدول %1)").arg(isolated(QLocale().toString(listed)));
    return text;
}

QString pictureStatus(const QString& name, int width, int height, bool unsaved)
{
    // Both values go in with a single arg call, which does not look for markers in text already
    // inserted. With chained calls, a file name containing %2 would take the place of the size.
    QString text = QStringLiteral("%1 · %2").arg(isolated(name), isolated(QStringLiteral("%1 × %2").arg(width).arg(height)));
    if (unsaved)
        text += QStringLiteral(" · ● تغييرات لم تُحفظ");
    return text;
}

QString zoomStatus(double factor)
{
    const double percent = factor * 100;
    // One decimal only for a fraction below ten percent, where rounding would distort the value
    // most: a factor of 0.03125 shows 3.1, while 0.333 shows 33.
    const int decimals = percent >= 10 || percent == std::floor(percent) ? 0 : 1;
    // The percent sign is inside the isolate, so it stays on the right of its number.
    return QStringLiteral("التكبير: %1").arg(isolated(QLocale().toString(percent, 'f', decimals) + QLatin1Char('%')));
}

QString pointerStatus(int x, int y, ColourValue c, std::optional<std::int64_t> pixels)
{
    QString text = QStringLiteral("الموضع %1 · اللون %2").arg(isolated(QStringLiteral("%1, %2").arg(x).arg(y)),
                                                             isolated(hexOf(c)));
    // Tests whether there is a count, not whether it is above zero: a count of 0 is still shown as
    // a number, and only a missing one reads as outside the colour table.
    if (pixels)
        text += QStringLiteral(" · %1 بكسل").arg(isolated(QLocale().toString(qlonglong(*pixels))));
    else
        text += QStringLiteral(" · خارج جدول الألوان");
    return text;
}

// This text and the three after it name no folder, so whoever shows them has to supply the path,
// as aboutFile does.
QString baseFolderMissing() { return QStringLiteral("هذا المجلد غير موجود."); }

QString baseFolderNotAFolder() { return QStringLiteral("هذا ليس مجلداً."); }

QString baseFolderNotOwned()
{
    return QStringLiteral("يملك هذا المجلد مستخدم آخر، فقد يقرأ نسخة الصورة أو يغيّرها.");
}

QString baseFolderOpenToOthers()
{
    return QStringLiteral("يستطيع مستخدمون آخرون الكتابة في هذا المجلد، فقد يغيّرون نسخة الصورة.");
}

QString replacementName(ColourValue from, ColourValue to)
{
    return QStringLiteral("استبدال اللون %1 باللون %2").arg(isolated(hexOf(from)), isolated(hexOf(to)));
}

// The same words as the invert button in buttonName; changing one alone would give the action two
// names.
QString inversionName() { return QStringLiteral("عكس الألوان"); }

} // namespace vantrel::messages
