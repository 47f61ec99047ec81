/*
 * Makes the texts shown to the user by the window and by vantrel-batch, in Arabic or, where a text
 * has one, in English. The language is one shared value that say() and aboutFile() read at the
 * moment a text is made. An error about a file is often built in two steps: cause() words an errno
 * or whatIsWrong() words a BitmapError, and aboutFile() then joins that reason to a sentence and
 * the file's name. The nested batch namespace uses the same helpers for its one-line messages and
 * its help.
 */
#include "Messages.h"

#include "BitmapError.h"
#include "FileNames.h"

#include <QDir>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cerrno>
#include <cmath>

namespace vantrel::messages {

namespace {

// Arabic until setLanguage() is called. Relaxed order is enough because no other data is published
// through this value: a thread needs only one whole value, the old one or the new one.
std::atomic<Language> currentLanguage{Language::Arabic};
bool english() { return currentLanguage.load(std::memory_order_relaxed) == Language::English; }

// One text in both languages, side by side. A text only the window shows
// has no English (null): it is Arabic in either language.
struct Text {
    // The fallback whenever English is not the language or is missing, so each text needs one. It
    // is read as UTF-8, which means the literals must be compiled as UTF-8 too.
    const char* arabic;
    const char* english = nullptr;
};

// The choice is made for each text by itself. A message joined from two calls therefore stays in
// one language only if both parts have an English form or neither has.
QString say(const Text& text)
{
    return QString::fromUtf8(english() && text.english ? text.english : text.arabic);
}

// These are invisible marks of Unicode's bidirectional algorithm. What stands between them is laid
// out by itself and counts as one neutral unit for the words around it, so a path or a number
// neither reorders an Arabic sentence nor is reordered by it. They belong in pairs: an opening
// mark without its closing one lasts to the end of the paragraph.
constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopDirectionalIsolate(0x2069);

// A value in its own left-to-right isolate, as it is: a colour, a number,
// a size, or a name already shown (shownName).
QString isolate(const QString& value) { return kLeftToRightIsolate + value + kPopDirectionalIsolate; }

// One isolate goes round both numbers and the sign. Laid out directly in a right-to-left line, the
// numbers would change places, and 640 × 480 would read as 480 × 640.
QString sizeOf(int width, int height) { return isolate(QStringLiteral("%1 × %2").arg(width).arg(height)); }

// The picture area's description of the picture whose name shows as
// `shown`.
QString describedPicture(const QString& shown, int width, int height)
{
    // Both values go in by one arg() call, which replaces only the markers of the template.
    // Chained calls would scan the inserted name again, and a picture called a%2.bmp would get the
    // size written into its name. The other texts that take a name together with a second value
    // keep to this form for the same reason.
    return QStringLiteral("%1، %2 بكسل").arg(isolate(shown), sizeOf(width, height));
}

// The core's paths are bytes. QString::fromStdString() would turn a stray byte such as FF into
// U+FFFD, while nameFromBytes() keeps it, so that shownName() can still print it as \xFF.
QString fileName(const std::string& path) { return nameFromBytes(QByteArray::fromStdString(path)); }

// The sentence before a picture that could not be opened.
constexpr Text kCannotOpenPicture{"تعذّر فتح الصورة", "Cannot open the picture"};

// "<sentence> <file>:" and the reason on a line of its own; in English
// "<sentence> <file>: <reason>". The file is shown as shownName shows it.
QString aboutFile(const Text& sentence, const QString& path, const QString& why)
{
    // The sentence's own English decides the layout of the whole text. The reason arrives already
    // worded, so the caller must have made it in a language that fits. A missing /tmp/a.bmp gives
    // "Cannot read the file /tmp/a.bmp: no such file or folder." on one line and without isolates,
    // since the line runs left to right anyway.
    if (english() && sentence.english) {
        QString text =
            QString::fromUtf8(sentence.english) + QLatin1Char(' ') + shownName(QDir::toNativeSeparators(path));
        if (!why.isEmpty())
            text += QStringLiteral(": ") + why;
        return text;
    }
    QString text = QString::fromUtf8(sentence.arabic) + QLatin1Char(' ') + isolated(path);
    // An empty reason drops the colon too, so the text ends with the file's name. Otherwise the
    // text holds a line break, which a caller that wants one line has to replace, as
    // batch::outputsNotDurable() does.
    if (!why.isEmpty())
        text += QStringLiteral(":\n") + why;
    return text;
}

// A size in MiB to a tenth; under a tenth of one, in whole KiB (never
// "0.0 MiB").
QString megabytes(std::int64_t bytes)
{
    constexpr double kKiB = 1024.0, kMiB = 1024.0 * kKiB;
    // The limit is 104857.6 bytes. 104857 bytes are about 102.4 KiB and show as 103 KiB, since
    // ceil rounds up, while 104858 bytes already show as 0.1 MiB. The max keeps a count of zero or
    // less at 1 KiB.
    if (double(bytes) < kMiB / 10) {
        const double value = std::max(1.0, std::ceil(double(bytes) / kKiB));
        if (english())
            return QStringLiteral("%1 KiB").arg(value, 0, 'f', 0);
        return QStringLiteral("%1 كيلوبايت").arg(QLocale().toString(value, 'f', 0));
    }
    const double value = double(bytes) / kMiB;
    // English numbers are formatted by arg() in the C locale. The Arabic ones go through
    // QLocale(), the program's default locale, which may bring its own digits, grouping and
    // decimal sign.
    if (english())
        return QStringLiteral("%1 MiB").arg(value, 0, 'f', 1);
    return QStringLiteral("%1 ميغابايت").arg(QLocale().toString(value, 'f', 1));
}

// Why a bitmap cannot be used, by the reason the reader or the core gave.
QString whatIsWrong(const BitmapError& error)
{
    using Reason = BitmapError::Reason;
    // There is no default label, so a compiler can warn when a new reason gets no text here. A
    // value without a case still ends at the return after the switch and is told by its errno. The
    // English texts start in lower case because aboutFile() puts them after a colon.
    switch (error.reason()) {
    // These two reasons say only which step failed. The errno kept in the error tells why, and an
    // errno of 0 comes out as an unknown error.
    case Reason::CannotOpen:
    case Reason::WriteFailed:
        return cause(error.osError());
    case Reason::CutShort:
        return say({"الملف ناقص: ينتهي قبل أن تكتمل بيانات الصورة التي يعلن عنها.",
                    "the file is cut short: it ends before the picture it declares."});
    case Reason::NotABitmap:
        return say({"هذا الملف ليس صورة نقطية (bitmap).", "this file is not a bitmap."});
    case Reason::BadHeaderSize:
        return say({"ترويسة الصورة بحجم لا تعرفه أي نسخة من صيغة bitmap؛ الملف تالف.",
                    "its header has a size no version of the bitmap format knows; the file is damaged."});
    case Reason::BadSize:
        return say({"عرض الصورة أو ارتفاعها صفر أو سالب، فلا بكسلات فيها.",
                    "its width or height is zero or negative, so it has no pixels."});
    case Reason::WidthOverflow:
        return say({"عرض الصورة أكبر مما يمكن معالجته.", "the picture is wider than can be handled."});
    // The size is worded by megabytes(), which goes no higher than MiB: a copy of 5368709120 bytes
    // reads as 5120.0 MiB beside a limit given in GiB.
    case Reason::TooLarge:
        return say({"الصورة أكبر مما يتسع له ملف bitmap: نسختها بعمق 24 بت تحتاج إلى %1، والحد 4 غيغابايت.",
                    "the picture is larger than a bitmap file can hold: its 24-bit copy needs %1, the limit is 4 GiB."})
            .arg(megabytes(error.bytesNeeded()));
    case Reason::BadBitCount:
        return say({"عدد البتات لكل بكسل في هذا الملف لا يناسب طريقة ضغطه؛ الملف تالف.",
                    "its bits per pixel do not fit its compression; the file is damaged."});
    case Reason::BadCompression:
        return say({"طريقة ضغط الصورة في هذا الملف غير معروفة.", "its compression is unknown."});
    case Reason::BadBitFields:
        return say({"أقنعة الألوان في هذا الملف غير صالحة؛ الملف تالف.",
                    "its colour masks are not valid; the file is damaged."});
    case Reason::BadPixelOffset:
        return say({"موضع بيانات البكسلات في هذا الملف غير صالح: يقع داخل الترويسة أو بعد نهاية الملف.",
                    "its pixel data is said to start inside the header or past the end of the file."});
    case Reason::PixelOffsetInPalette:
        return say({"موضع بيانات البكسلات في هذا الملف يقع داخل لوحة الألوان، فلا تكتمل اللوحة قبله؛ الملف تالف.",
                    "its pixel data is said to start inside its palette, which then ends too soon; the file is damaged."});
    case Reason::BadPaletteIndex:
        return say({"يشير بكسل في هذا الملف إلى لون غير موجود في لوحة ألوانه؛ الملف تالف.",
                    "a pixel refers to a colour its palette lacks; the file is damaged."});
    case Reason::CorruptPixels:
        return say({"بيانات البكسلات المضغوطة في هذا الملف تالفة.", "its compressed pixel data is damaged."});
    case Reason::CompressedTopDown:
        return say({"الصورة مضغوطة ومخزّنة من الأعلى إلى الأسفل، وهذا لا تجيزه صيغة bitmap؛ الملف تالف.",
                    "it is compressed and stored top-down, which the bitmap format does not allow; the file is damaged."});
    case Reason::BadPlainPbm:
        return say({"حجم الصورة أو بكسلاتها ليست مكتوبة كما يكتبها ملف PBM نصي؛ الملف تالف.",
                    "its size or its pixels are not written as a plain PBM file writes them; the file is damaged."});
    case Reason::NoRoom:
        return say({"لا توجد مساحة كافية لنسخة العمل من الصورة: تحتاج إلى %1.",
                    "there is no room for the picture's working copy: it needs %1."}).arg(megabytes(error.bytesNeeded()));
    // The five kinds of target from here on are refused before anything is written, and each text
    // says so. bitmapError() has to count the same five as writing, or they would follow the
    // sentence about a picture that cannot be opened.
    case Reason::TargetIsFolder:
        return say({"هذا مجلد وليس ملفاً؛ لم يُكتب فيه شيء.", "this is a folder, not a file; nothing was written."});
    case Reason::TargetIsDevice:
        return say({"هذا جهاز وليس ملفاً؛ لم يُكتب فيه شيء.", "this is a device, not a file; nothing was written."});
    case Reason::TargetIsPipe:
        return say({"هذا أنبوب (FIFO) وليس ملفاً؛ لم يُكتب فيه شيء.", "this is a pipe (FIFO), not a file; nothing was written."});
    case Reason::TargetIsSocket:
        return say({"هذا مقبس (socket) وليس ملفاً؛ لم يُكتب فيه شيء.", "this is a socket, not a file; nothing was written."});
    case Reason::TargetIsOther:
        return say({"هذا ليس ملفاً عادياً؛ لم يُكتب فيه شيء.", "this is not a regular file; nothing was written."});
    }
    return cause(error.osError());
}

} // namespace

// Changes only the texts made from now on: those already returned are finished strings. A message
// built from several say() calls agrees with itself only if the language stays the same meanwhile,
// so this is best called before other threads make texts.
void setLanguage(Language language) { currentLanguage.store(language, std::memory_order_relaxed); }

Language language() { return currentLanguage.load(std::memory_order_relaxed); }

// The name is made printable before it is wrapped. A line break in it becomes \x0A, where a real
// one would end the paragraph and with it the isolate.
QString isolated(const QString& path) { return isolate(shownName(QDir::toNativeSeparators(path))); }

// A picture without a name passes an empty source, and the question then stands alone. Without the
// test an empty pair of isolate marks would be left at its end.
QString saveQuestion(const QString& source)
{
    // The question runs straight into the name, with nothing between.
    return QStringLiteral("هل حفظ التغييرات على") + (source.isEmpty() ? QString() : isolated(source));
}

QString exitQuestion() { return QStringLiteral("هل تريد بالتأكيد الخروج من البرنامج ؟"); }

// Expects a picture with a name: there is no wording here for an empty source, as there is in
// saveQuestion(). The same holds for openQuestion() and recoverQuestion().
QString closeQuestion(const QString& source)
{
    return QStringLiteral("في الصورة %1 تغييرات لم تُحفظ بعد. هل تريد حفظها قبل الإغلاق؟").arg(isolated(source));
}

QString openQuestion(const QString& source)
{
    return QStringLiteral("في الصورة %1 تغييرات لم تُحفظ بعد. هل تريد حفظها قبل فتح صورة أخرى؟").arg(isolated(source));
}

// Qt takes the patterns from the parentheses at the end, parted by spaces, so another extension
// has to go inside them.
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

// The size is that of the working copy on the disk, not of the file, which is why a small file can
// lead to a large number: 314572800 bytes are told as 300 MiB.
QString largePictureQuestion(const QString& source, std::int64_t copyBytes)
{
    return QStringLiteral("الصورة %1 صغيرة الملف، لكن فتحها يحتاج إلى نسخة عمل حجمها %2 على القرص. هل تريد فتحها؟")
        .arg(isolated(source), megabytes(copyBytes));
}

// Makes the whole message from the error alone: the path it carries, a sentence chosen by its
// reason, and whatIsWrong() for the rest. Use workingCopyNotMade() or recoveredCopyUnusable()
// where the user should read the picture's own name instead of the error's path.
QString bitmapError(const BitmapError& error)
{
    const QString path = fileName(error.path());
    using Reason = BitmapError::Reason;
    const Reason reason = error.reason();
    // A reason left out of this list is reported as a picture that could not be opened. A new
    // reason about writing therefore has to be added here as well as in whatIsWrong(). NoRoom
    // counts as writing here, while workingCopyNotMade() treats it as a failure to open.
    const bool writing = reason == Reason::WriteFailed || reason == Reason::NoRoom || reason == Reason::TargetIsFolder
        || reason == Reason::TargetIsDevice || reason == Reason::TargetIsPipe || reason == Reason::TargetIsSocket
        || reason == Reason::TargetIsOther;
    const Text writeFailed{"تعذّرت الكتابة في الملف", "Cannot write the file"};
    return aboutFile(writing ? writeFailed : kCannotOpenPicture, path, whatIsWrong(error));
}

QString workingCopyNotMade(const QString& source, const BitmapError& error)
{
    // NoRoom already speaks of the working copy and gives the size it needs, so it goes in without
    // the prefix of the other overload. For the remaining reasons only the errno is passed on.
    if (error.reason() == BitmapError::Reason::NoRoom)
        return aboutFile(kCannotOpenPicture, source, whatIsWrong(error));
    return workingCopyNotMade(source, error.osError());
}

// The reason has two parts, a prefix and the system's cause. With ENOSPC the English reads "Cannot
// open the picture a.bmp: its working copy could not be written: there is not enough room on the
// disk."
QString workingCopyNotMade(const QString& source, int osError)
{
    return aboutFile(kCannotOpenPicture, source,
                     say({"تعذّرت كتابة نسخة العمل منها: ", "its working copy could not be written: "})
                         + cause(osError));
}

// The name shown is the picture's, while the error is about the kept copy of it. The prefix makes
// that clear, since whatIsWrong() speaks of "the file" without saying which one.
QString recoveredCopyUnusable(const QString& source, const BitmapError& error)
{
    return aboutFile({"تعذّرت استعادة الصورة", "Cannot recover the picture"}, source,
                     say({"نسختها المحفوظة من المرة السابقة لا تصلح: ", "the copy kept from last time is unusable: "})
                         + whatIsWrong(error));
}

// The case that nameBehindDecoded() answers with nullopt: several entries of the folder look the
// same once decoded. The path here is the decoded name, since no single file can be named.
QString ambiguousName(const QString& path)
{
    return aboutFile({"تعذّر معرفة الملف المختار"}, path,
                     QStringLiteral("في مجلده أكثر من ملف يظهر بهذا الاسم، فلا يُعرف أيّها هو. "
                                    "غيّر اسم الملف ثم أعد المحاولة."));
}

// Tells apart a file of no known kind from a known kind with damaged data. The first means that
// another file should be chosen, the second that this one is broken.
QString cannotDecode(const QString& path, bool notAPicture)
{
    return aboutFile(kCannotOpenPicture, path,
                     notAPicture ? say({"هذا الملف ليس صورة يعرفها البرنامج.",
                                        "this file is not a picture the program knows."})
                                 : say({"بيانات الصورة في هذا الملف تالفة.",
                                        "the picture data in this file is damaged."}));
}

QString cannotWrite(const QString& path, int osError)
{
    return aboutFile({"تعذّر حفظ الصورة في الملف", "Cannot save the picture in the file"}, path, cause(osError));
}

QString cannotRead(const QString& path, int osError)
{
    return aboutFile({"تعذّرت قراءة الملف", "Cannot read the file"}, path, cause(osError));
}

// Takes its reason as finished text, unlike the functions just above that take an errno. The
// baseFolder texts further down have the form it needs, a sentence in lower case that can follow a
// colon.
QString workingFolderRefused(const QString& where, const QString& why)
{
    return aboutFile({"تعذّر إنشاء مجلد العمل المؤقت في", "Cannot make the temporary working folder in"}, where, why);
}

QString workingFolderReplaced(const QString& where)
{
    return aboutFile({"غيّر برنامج آخر مجلد العمل المؤقت، فأُنشئ مجلد جديد بدلاً منه؛ لم يُكتب شيء في المجلد القديم",
                      "Another program changed the temporary working folder, so a new one was made; "
                      "nothing was written in the old one:"},
                     where, say({"افتح الصورة مرة أخرى للمتابعة.", ""}));
}

// The sentence has no English form, so aboutFile() keeps to the Arabic layout in either language,
// and the reason can be a plain Arabic literal. Giving the sentence an English form would need one
// for the reason too, or the two would mix. The same goes for the next three messages.
QString workingCopyMoved(const QString& where)
{
    return aboutFile({"غيّر برنامج آخر مجلد العمل المؤقت، فأُنشئ مجلد جديد بدلاً منه"}, where,
                     QStringLiteral("نُقلت نسخة العمل إليه بكل تعديلاتك، وتمّ الأمر فيه. لم يضع شيء، ولم يُكتب شيء في المجلد القديم."));
}

QString openingInFreshFolder(const QString& where)
{
    return aboutFile({"غيّر برنامج آخر مجلد العمل المؤقت، فأُنشئ مجلد جديد بدلاً منه"}, where,
                     QStringLiteral("تُفتح الصورة فيه. لم يُكتب شيء في المجلد القديم."));
}

QString workingCopyGone(const QString& path)
{
    return aboutFile({"حذف برنامج آخر نسخة العمل من الصورة أو غيّرها"}, path,
                     QStringLiteral("لم يُغيَّر شيء. افتح الصورة مرة أخرى للمتابعة."));
}

QString cannotRecover(const QString& folder)
{
    return aboutFile({"تعذّرت استعادة الصورة من المجلد"}, folder,
                     QStringLiteral("لم يعد المجلد كما كان؛ ربما يستعمله Vantrel آخر يعمل الآن."));
}

QString noPictureToSave() { return QStringLiteral("لا توجد صورة لحفظها. افتح صورة أولاً."); }

QString outOfMemory()
{
    return say({"الذاكرة لا تكفي لإتمام هذا الأمر.", "There is not enough memory to finish this."});
}

// The exception's text is joined with + and not by arg(), so percent signs in it come through
// unchanged.
QString unexpected(const QString& what)
{
    return say({"تعذّر إتمام هذا الأمر:\n", "Cannot finish this: "}) + what;
}

// Turns an errno into a full sentence that reads well after a colon. The caller has to save errno
// straight after the failed call, since a later call may overwrite it. Codes that mean the same to
// the user share a text, such as a full disk and a used-up quota.
QString cause(int osError)
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
        return say({"لا توجد مساحة كافية على القرص.", "there is not enough room on the disk."});
    case EACCES:
    case EPERM:
        return say({"لا تملك الإذن بالوصول إلى هذا الملف.", "you have no permission to reach this file."});
    case EROFS:
        return say({"القرص للقراءة فقط.", "the disk is read-only."});
    case ENOENT:
    case ENOTDIR:
        return say({"الملف أو المجلد غير موجود.", "no such file or folder."});
    case EFBIG:
        return say({"الملف أكبر مما يسمح به النظام.", "the file is larger than the system allows."});
    case EISDIR:
        return say({"هذا مجلد وليس ملفاً.", "this is a folder, not a file."});
    case EINVAL:
        return say({"هذا ليس ملفاً عادياً.", "this is not a regular file."});
    // The system gives ELOOP for too many links in a path, and also when a file is opened with
    // O_NOFOLLOW and its last step is a link.
    case ELOOP:
        return say({"المسار رابط رمزي، ولا يُتّبع هنا.", "the path is a symbolic link, which is not followed here."});
    case EIO:
        return say({"حدث خطأ في القراءة من القرص أو الكتابة عليه.", "the disk failed to read or write."});
    case EMFILE:
    case ENFILE:
        return say({"فُتحت ملفات كثيرة في وقت واحد، أكثر مما يسمح به النظام؛ أغلق بعض البرامج ثم أعد المحاولة.",
                    "too many files are open at once, more than the system allows; close some programs and try "
                    "again."});
    case EPIPE:
        return say({"أغلق البرنامج الذي يقرأ من الأنبوب طرفَه.", "the program reading the pipe has closed it."});
    // Zero is no error number, so this serves a failure for which no errno was kept. The default
    // below would otherwise print an error number of 0.
    case 0:
        return say({"حدث خطأ غير معروف.", "an unknown error happened."});
    // The number is printed so that a rare error can still be looked up.
    default:
        return say({"رفض النظام العملية (رمز الخطأ %1).", "the system refused (error number %1)."}).arg(osError);
    }
}

// The limits are turned into strings first because the arg() that fills several markers at once
// takes only strings. QString::number() writes them without grouping, so the user can type the
// number after ulimit -n as it stands.
QString tooFewDescriptors(const QString& program, std::int64_t allowed, std::int64_t needed)
{
    return say({"%1: حدّ الملفات المفتوحة (ulimit -n) هو %2، ويحتاج البرنامج إلى %3 على الأقل؛ ارفع الحدّ ثم أعد "
                "التشغيل.",
                "%1: the limit on open files (ulimit -n) is %2, and the program needs at least %3; raise the limit "
                "and start it again."})
        .arg(program, QString::number(allowed), QString::number(needed));
}

// Arabic in either language, since it does not go through say(). The text brings its own last line
// break. Here -v asks for the version, while in vantrel-batch it means --verbose, so the two helps
// cannot share their option lines.
QString usage()
{
    return QStringLiteral(
        "الاستعمال: vantrel [خيارات] [--] [صورة]\n"
        "يغيّر Vantrel ألوان الصور النقطية (bitmap)، لوناً بلون.\n"
        "\n"
        "الخيارات:\n"
        "  -h, --help     يعرض هذه المساعدة.\n"
        "  -V, -v, --version\n"
        "                 يعرض رقم الإصدار.\n"
        "  --             ما بعده اسم ملف وإن بدأ بشَرطة.\n"
        "\n"
        "الوسائط:\n"
        "  صورة           صورة تُفتح عند البدء.\n");
}

// Ends with a line break, unlike batch::version(), so the two have to be printed differently.
QString version(const QString& number) { return QStringLiteral("vantrel، الإصدار %1\n").arg(number); }

// The option is what the user typed, so it goes through shownName(): a control character in it is
// printed as \xHH instead of acting on the terminal.
QString unknownOption(const QString& option)
{
    return QStringLiteral("خيار غير معروف: %1").arg(shownName(option));
}

QString optionNeedsValue(const QString& option)
{
    return QStringLiteral("الخيار %1 يحتاج إلى قيمة بعده.").arg(shownName(option));
}

QString oneFileOnly() { return QStringLiteral("يُفتح ملف واحد فقط."); }

QString emptyFileName() { return QStringLiteral("اسم الملف فارغ."); }

// Only a relative name can lead here, since an absolute one needs no working folder.
// currentFolder() gives an empty result when that folder has been removed.
QString noWorkingFolder(const QString& name)
{
    return QStringLiteral("لا يمكن معرفة مكان الملف %1: المجلد الحالي لم يعد موجوداً. اذكر مساره كاملاً.")
        .arg(shownName(name));
}

// The table is built on the first call and kept. A key that is not in it gives an empty name, so a
// new button needs an entry here and another in buttonToolTip(), under the same key.
QString buttonName(const QString& picture)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("open"), QStringLiteral("فتح")},     {QStringLiteral("save"), QStringLiteral("حفظ")},
        {QStringLiteral("invert"), QStringLiteral("عكس الألوان")}, {QStringLiteral("exit"), QStringLiteral("خروج")},
        {QStringLiteral("undo"), QStringLiteral("تراجع")},   {QStringLiteral("redo"), QStringLiteral("إعادة")},
    };
    return names.value(picture);
}

QString buttonToolTip(const QString& picture, const QStringList& keys)
{
    static const QHash<QString, QString> doing{
        {QStringLiteral("open"), QStringLiteral("فتح صورة نقطية")},
        {QStringLiteral("save"), QStringLiteral("حفظ الصورة باسم تختاره")},
        {QStringLiteral("invert"), QStringLiteral("عكس الرمادي وتبديل الأحمر والأزرق في سائر الألوان")},
        {QStringLiteral("exit"), QStringLiteral("الخروج من البرنامج")},
        {QStringLiteral("undo"), QStringLiteral("التراجع عن آخر تعديل")},
        {QStringLiteral("redo"), QStringLiteral("إعادة ما تُرُوجع عنه")},
    };
    // Each shortcut has an isolate of its own, so Ctrl+Z keeps its order while the Arabic word
    // between two shortcuts stays part of the sentence. An empty list leaves an empty pair of
    // parentheses.
    QStringList shown;
    for (const QString& key : keys)
        shown << isolate(key);
    return QStringLiteral("%1 (%2)").arg(doing.value(picture), shown.join(QStringLiteral(" أو ")));
}

// Each part is padded to two hexadecimal digits with a zero in front, since without it the six
// places would shift. Red 255, green 136 and blue 10 give #FF880A.
QString hexOf(ColourValue c)
{
    return QStringLiteral("#%1%2%3")
        .arg(redOf(c), 2, 16, QLatin1Char('0'))
        .arg(greenOf(c), 2, 16, QLatin1Char('0'))
        .arg(blueOf(c), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString swatchToolTip(ColourValue c, std::int64_t pixels)
{
    // The cast picks the qlonglong overload of toString(), whichever built-in type std::int64_t is
    // on the platform.
    return QStringLiteral("%1 · %2 بكسل").arg(isolate(hexOf(c)), QLocale().toString(qlonglong(pixels)));
}

// The same facts as in swatchToolTip(), but the colour stands bare, without isolate marks, so the
// name holds no invisible characters round it.
QString swatchName(ColourValue c, std::int64_t pixels)
{
    return QStringLiteral("%1، %2 بكسل").arg(hexOf(c), QLocale().toString(qlonglong(pixels)));
}

// Starts with the number of different colours and adds a part only where it tells something more.
// With 5000 colours, 1000 listed and 200 shown, the text names all three numbers; with 12 of each
// it is just the 12.
QString colourSummary(std::int64_t distinct, int listed, int shown)
{
    QString text = QStringLiteral("الألوان: %1").arg(isolate(QLocale().toString(qlonglong(distinct))));
    if (shown < distinct)
        text += QStringLiteral("، في المربعات %1 منها").arg(isolate(QLocale().toString(shown)));
    if (listed > shown)
        text += QStringLiteral(" (وفي الجدول %1)").arg(isolate(QLocale().toString(listed)));
    return text;
}

PictureTexts pictureTexts(const QString& fileName, int width, int height, bool unsaved)
{
    const QString shown = shownName(QDir::toNativeSeparators(fileName));
    PictureTexts texts;
    const QString program = QStringLiteral("Vantrel");
    // A [*] of the name itself is doubled, which Qt shows as one.
    QString marked = shown;
    // Qt replaces a single [*] in a window title by the mark of unsaved changes, and shows a
    // doubled one as plain text. For a picture named a[*].bmp the title is a[*][*].bmp[*] —
    // Vantrel, in which only the last one is the mark's place.
    marked.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    texts.title = fileName.isEmpty() ? program : marked + QStringLiteral("[*] — ") + program;
    texts.status = QStringLiteral("%1 · %2").arg(isolate(shown), sizeOf(width, height));
    // The status line has to say by itself that changes are unsaved. The title carries only the
    // place for the mark, and Qt fills it when the window is set as modified.
    if (unsaved)
        texts.status += QStringLiteral(" · ● تغييرات لم تُحفظ");
    texts.description = describedPicture(shown, width, height);
    return texts;
}

// The title has no [*], so there is no place for the mark of unsaved changes while no picture is
// open.
PictureTexts noPictureTexts() { return {QStringLiteral("Vantrel"), QString(), noPictureOpen()}; }

QString recoveredInsteadOf(const QString& named)
{
    // One arg() fills both places, since it replaces each marker that has the same number.
    return QStringLiteral("فُتحت الصورة المستعادة بدلاً من %1؛ يمكن فتح %1 بعدها بزر فتح.").arg(isolated(named));
}

QString zoomStatus(double factor)
{
    const double percent = factor * 100;
    // Below 10 percent a decimal is kept unless the value is whole, since rounding would change a
    // small value too much. A factor of 0.03125 shows as 3.1%, 0.333 as 33%, and 1 as 100%.
    const int decimals = percent >= 10 || percent == std::floor(percent) ? 0 : 1;
    return QStringLiteral("التكبير: %1").arg(isolate(QLocale().toString(percent, 'f', decimals) + QLatin1Char('%')));
}

QString workProgress(int stage, int percent)
{
    static const char* const doing[] = {"جارٍ فتح الصورة", "جارٍ عدّ الألوان", "جارٍ الحفظ", "جارٍ تعديل الصورة"};
    // The stage is an index into the table above, so the order of its texts is fixed by the
    // callers' numbers. Clamping keeps an unexpected stage inside the table: 7 reads as the last
    // text, and -1 as the first. The percentage is shown as given.
    const int at = std::clamp(stage, 0, int(std::size(doing)) - 1);
    return QStringLiteral("%1… %2")
        .arg(QString::fromUtf8(doing[at]), isolate(QLocale().toString(percent) + QLatin1Char('%')));
}

QString cancelWork() { return QStringLiteral("إلغاء"); }

QString cancelWorkTip() { return QStringLiteral("إيقاف العمل وترك كل شيء كما كان (Esc)"); }

// The two optional values differ when missing: without a pixel count the text says that the colour
// is outside the table, while without alpha it says nothing. A count of 0 is a value and is shown
// as 0.
QString pointerStatus(int x, int y, ColourValue c, std::optional<std::int64_t> pixels, std::optional<int> alpha)
{
    // One isolate holds both coordinates, so that x stays before y in the Arabic line. Chaining
    // arg() does no harm here, since the inserted numbers contain no percent sign.
    QString text = QStringLiteral("الموضع %1 · اللون %2").arg(isolate(QStringLiteral("%1, %2").arg(x).arg(y)),
                                                             isolate(hexOf(c)));
    if (pixels)
        text += QStringLiteral(" · %1 بكسل").arg(isolate(QLocale().toString(qlonglong(*pixels))));
    else
        text += QStringLiteral(" · خارج جدول الألوان");
    if (alpha)
        text += QStringLiteral(" · ألفا %1 من 255").arg(isolate(QString::number(*alpha)));
    return text;
}

QString pictureAreaName() { return QStringLiteral("الصورة"); }

QString pictureAreaDescription(const QString& name, int width, int height)
{
    return describedPicture(shownName(QDir::toNativeSeparators(name)), width, height);
}

QString noPictureOpen() { return QStringLiteral("لا صورة مفتوحة؛ افتح صورة بـ %1").arg(isolate(QStringLiteral("Ctrl+O"))); }

QString statusLineName() { return QStringLiteral("سطر الحالة"); }

QString swatchGridName() { return QStringLiteral("ألوان الصورة"); }

QString statusPartName(int part)
{
    static const char* const names[] = {"الصورة", "الألوان", "التكبير", "الموضع", "التقدّم"};
    // The part is a position in the table, so a new name must go where the status line's numbering
    // expects it. Numbers outside it take the nearest end: 9 gives the fifth name.
    return QString::fromUtf8(names[std::clamp(part, 0, int(std::size(names)) - 1)]);
}

// Both examples are the same colour: in the short form each digit stands for itself twice, so #F80
// means #FF8800.
QString notAHexColour()
{
    return QStringLiteral("لا يُقبل هذا اللون: اكتب ستة أرقام ست عشرية مثل %1 أو ثلاثة مثل %2")
        .arg(isolate(QStringLiteral("#FF8800")), isolate(QStringLiteral("#F80")));
}

// This and the next three are bare reasons that name no folder, so the caller has to add which
// folder is meant.
QString baseFolderMissing() { return say({"هذا المجلد غير موجود.", "this folder does not exist."}); }

QString baseFolderNotAFolder() { return say({"هذا ليس مجلداً.", "this is not a folder."}); }

QString baseFolderNotOwned()
{
    return say({"يملك هذا المجلد مستخدم آخر، فقد يقرأ نسخة الصورة أو يغيّرها.",
                "another user owns this folder, who could read or change the picture's copy."});
}

QString baseFolderOpenToOthers()
{
    return say({"يستطيع مستخدمون آخرون الكتابة في هذا المجلد، فقد يغيّرون نسخة الصورة.",
                "other users can write in this folder, and could change the picture's copy."});
}

// Each colour is isolated, because otherwise the # next to Arabic words could move to the other
// end of its digits.
QString replacementName(ColourValue from, ColourValue to)
{
    return QStringLiteral("استبدال اللون %1 باللون %2").arg(isolate(hexOf(from)), isolate(hexOf(to)));
}

QString similarReplacementName(ColourValue from, ColourValue to)
{
    return QStringLiteral("استبدال الألوان القريبة من %1 باللون %2").arg(isolate(hexOf(from)), isolate(hexOf(to)));
}

QString toleranceLabel() { return QStringLiteral("التسامح:"); }

QString toleranceName() { return QStringLiteral("التسامح: الألوان القريبة من اللون المختار تُستبدل معه"); }

QString keepShadingLabel() { return QStringLiteral("إبقاء التظليل"); }

QString keepShadingName()
{
    return QStringLiteral("إبقاء التظليل: تتحرك الألوان القريبة بمقدار تغيّر اللون المختار بدلاً من أن تصير مثله");
}

// Gives two counts that must not be swapped: first the pixels that would change, then the
// different colours they have between them.
QString similarPreview(std::int64_t pixels, std::int64_t colours)
{
    return QStringLiteral("سيتغيّر %1 بكسل في %2 لون (المعلَّم على الصورة)")
        .arg(isolate(QLocale().toString(qlonglong(pixels))), isolate(QLocale().toString(qlonglong(colours))));
}

QString inversionName() { return QStringLiteral("عكس الألوان"); }

QString colourMappingName(int colours)
{
    return QStringLiteral("استبدال %1 ألوان معاً").arg(QLocale().toString(colours));
}

} // namespace vantrel::messages

namespace vantrel::messages::batch {

// Being nested in messages, this namespace sees say(), megabytes() and the other unnamed helpers
// above. Names that exist in both, such as usage() and cannotRead(), mean the batch ones in here.
QString usage()
{
    return say({"الاستعمال: vantrel-batch [خيارات] ملف...", "Usage: vantrel-batch [options] FILE..."});
}

QString help()
{
    // The text does not go through arg(), so percent signs may stand in it freely. Limits,
    // defaults and exit statuses are plain words here: a change where they are applied has to be
    // repeated in both languages, with the columns kept in line. There is no line break at the
    // end.
    return usage() + QLatin1Char('\n')
        + say({"يغيّر ألوان الصور النقطية (bitmap) بلا نافذة، صورة أو مئات الصور في أمر واحد.\n"
               "\n"
               "  -r, --replace FROM=TO   يستبدل باللون FROM اللون TO؛ يُكرَّر، وتُطبَّق الاستبدالات\n"
               "                          كلها معاً في مرور واحد. اللون ‎#RRGGBB أو ‎#RGB (وبلا #)\n"
               "                          أو اسم SVG مثل red؛ ضع # بين علامتَي اقتباس في الصدفة\n"
               "      --map FILE          استبدالات من ملف، واحد في كل سطر (FROM=TO)؛ ما بعد //\n"
               "                          تعليق؛ - للدخل القياسي\n"
               "      --fuzz P            كل FROM يأخذ أيضاً الألوان القريبة منه حتى P% (0 إلى 100)؛\n"
               "                          يأخذ البكسلَ أقربُ FROM إليه، والأول عند التساوي\n"
               "      --keep-shading      مع --fuzz: تتحرك تلك الألوان بمقدار TO - FROM فيبقى تظليلها\n"
               "  -i, --invert            عكس الألوان كما في النافذة، بعد الاستبدالات\n"
               "  -l, --list              يطبع ألوان الصورة بترتيب ظهورها مع عدد بكسلات كل لون\n"
               "  -c, --count             يطبع عدد ألوان الصورة المختلفة\n"
               "  -o, --output FILE       ملف الناتج، لصورة واحدة\n"
               "  -d, --output-dir DIR    مجلد النواتج، لصور كثيرة (بأسمائها نفسها)؛ يُنشأ إن لم يوجد\n"
               "      --in-place          يكتب فوق الملفات الأصلية\n"
               "      --files-from FILE   أسماء الملفات من ملف، واحد في كل سطر؛ - للدخل القياسي\n"
               "  -0, --null              أسماء --files-from منتهية بالحرف NUL (find -print0)\n"
               "  -j, --jobs N            عدد الملفات التي يُعمل عليها معاً (افتراضياً: عدد المعالجات)\n"
               "      --allow-large       يفتح ملفاً صغيراً يعلن صورة ضخمة (أكثر من 256 ميغابايت و64 ضعفه)\n"
               "  -n, --dry-run           يقول ما سيُكتب ولا يكتب شيئاً\n"
               "  -q, --quiet             لا يطبع على stderr إلا الأخطاء\n"
               "  -v, --verbose           سطر لكل ملف يتم: اسمه والبكسلات المستبدلة والوقت\n"
               "  -h, --help              هذه المساعدة\n"
               "  -V, --version           رقم الإصدار\n"
               "\n"
               "الملف - صورة من الدخل القياسي. بلا -r ولا -i يكتب -o و-d الصورة كما قُرئت.\n"
               "يصف --list و--count الصورة بعد الاستبدالات والعكس؛ مع ملفات كثيرة يبدأ كل سطر\n"
               "باسم ملفه ثم TAB.\n"
               "حالة الخروج: 0 عند إتمام كل الملفات، 1 إن تعذّر ملف، 2 لخطأ في الأمر، 130 عند المقاطعة.",
               "Recolours bitmap (BMP) pictures without a window, one or hundreds in one command.\n"
               "\n"
               "  -r, --replace FROM=TO   replace the colour FROM by TO; repeat it: all replacements\n"
               "                          are applied together, in one pass. A colour is #RRGGBB or\n"
               "                          #RGB (the # may be left out) or an SVG name such as red;\n"
               "                          quote a # in the shell\n"
               "      --map FILE          replacements from a file, one a line (FROM=TO); from // to\n"
               "                          the line's end is a comment; - for standard input\n"
               "      --fuzz P            each FROM also takes the colours within P% (0 to 100) of it;\n"
               "                          a pixel goes with the nearest FROM, the first on a tie\n"
               "      --keep-shading      with --fuzz: those colours move by TO - FROM, keeping their shading\n"
               "  -i, --invert            the window's Invert, applied after the replacements\n"
               "  -l, --list              print the picture's colours in first-met order with their pixel counts\n"
               "  -c, --count             print the number of distinct colours\n"
               "  -o, --output FILE       where to write, for one input\n"
               "  -d, --output-dir DIR    where to write, for many inputs (same file names); made\n"
               "                          when missing\n"
               "      --in-place          write over the input files\n"
               "      --files-from FILE   input names from a file, one a line; - for standard input\n"
               "  -0, --null              the names of --files-from end with a NUL (find -print0)\n"
               "  -j, --jobs N            files worked on at once (default: the number of cores)\n"
               "      --allow-large       open a small file declaring a huge picture (over 256 MiB\n"
               "                          and 64 times the file), which is refused otherwise\n"
               "  -n, --dry-run           say what would be written, write nothing\n"
               "  -q, --quiet             print nothing on stderr but failures\n"
               "  -v, --verbose           a line for each file done: its name, pixels replaced, time\n"
               "  -h, --help              show this help\n"
               "  -V, --version           show the version\n"
               "\n"
               "The input - is a picture on standard input. With neither -r nor -i, -o and -d write\n"
               "each picture as read.\n"
               "--list and --count tell of the picture after the replacements and the invert; with\n"
               "several inputs each line starts with its file's name and a TAB.\n"
               "Exit status: 0 when every file was done, 1 when a file failed, 2 for a usage error, 130 when interrupted."});
}

QString version() { return QStringLiteral("vantrel-batch 1.0"); }

QString seeHelp() { return say({"للمساعدة: vantrel-batch --help", "Try: vantrel-batch --help"}); }

QString unknownOption(const QString& option) { return say({"خيار غير معروف: %1", "unknown option: %1"}).arg(option); }

QString missingValue(const QString& option) { return say({"الخيار %1 يحتاج إلى قيمة",
                                                          "the option %1 needs a value"}).arg(option); }

// The text comes from the command line or a mapping file, so shownName() makes its control
// characters visible. The markers are filled after the language is chosen, so both texts need the
// same %1.
QString badMapping(const QString& text)
{
    return say({"استبدال غير صالح: %1 (الصيغة FROM=TO، واللون ‎#RRGGBB أو ‎#RGB أو اسم مثل red)",
                "not a replacement: %1 (write FROM=TO, each colour #RRGGBB, #RGB or a name such as red)"})
        .arg(shownName(text));
}

QString mappedTwice(ColourValue from)
{
    return say({"اللون %1 مستبدَل مرتين", "the colour %1 is replaced twice"}).arg(hexOf(from));
}

QString badJobs(const QString& text)
{
    return say({"عدد الأعمال غير صالح: %1", "not a number of jobs: %1"}).arg(text);
}

QString noFiles() { return say({"لم يُذكر أي ملف", "no file given"}); }

QString nothingToDo()
{
    return say({"لا عمل: اختر -r أو -i أو --list أو --count، أو -o أو -d لنسخة عادية",
                "nothing to do: give -r, -i, --list or --count, or -o or -d for a plain copy"});
}

QString outputForOneInput() { return say({"-o لملف واحد؛ استعمل -d لملفات كثيرة",
                                          "-o is for one input; use -d for many"}); }

QString outputAndFolder() { return say({"اختر -o أو -d، لا كليهما", "give -o or -d, not both"}); }

QString inPlaceAndOutput() { return say({"--in-place لا يجتمع مع -o أو -d",
                                         "--in-place goes with neither -o nor -d"}); }

QString noTarget() { return say({"أين يُكتب الناتج؟ اختر -o أو -d أو --in-place",
                                 "where to write? give -o, -d or --in-place"}); }

QString writeWithoutOperation()
{
    return say({"مع --list أو --count لا تُكتب صورة بلا -r أو -i (للقائمة في ملف استعمل >)",
                "with --list or --count no picture is written without -r or -i (for the listing in a file, use >)"});
}

QString notAFolder(const QString& path) { return say({"ليس مجلداً: %1", "not a folder: %1"}).arg(shownName(path)); }

QString outputIsInput(const QString& path)
{
    return say({"الناتج هو الملف الأصلي نفسه: %1 (استعمل --in-place للكتابة فوقه)",
                "the output is an input: %1 (give --in-place to write over it)"})
        .arg(shownName(path));
}

QString twoInputsOneTarget(const QString& target)
{
    return say({"ملفان يُكتبان في الناتج نفسه: %1", "two inputs would be written to %1"}).arg(shownName(target));
}

namespace {

// "N pixels replaced", or with a tolerance "N pixels in M colours
// replaced", as the dry run's texts end.
QString replacedPixels(std::int64_t pixels, std::int64_t colours)
{
    // English says one pixel, one colour; Arabic keeps the form it uses
    // after a number here.
    if (colours < 0)
        return say({"%1 بكسل يُستبدل", pixels == 1 ? "%1 pixel replaced" : "%1 pixels replaced"}).arg(pixels);
    // The comparisons give 0 or 1 and serve as indexes, the row for the pixels and the column for
    // the colours. 5 pixels and 1 colour take row 0, column 1: "5 pixels in 1 colour replaced".
    // Zero takes the plural, like other numbers than 1.
    static const char* const kEnglish[2][2] = {
        {"%1 pixels in %2 colours replaced", "%1 pixels in %2 colour replaced"},
        {"%1 pixel in %2 colours replaced", "%1 pixel in %2 colour replaced"}};
    // Reached only with a count of colours of zero or more: a negative one means that no tolerance
    // was used and has been answered above. The values are numbers, so chaining arg() cannot
    // mistake them for markers.
    return say({"يُستبدل %1 بكسل في %2 لون", kEnglish[pixels == 1][colours == 1]}).arg(pixels).arg(colours);
}

} // namespace

// Words one line of a dry run. The target is unused for standard output, and `leadsTo` is used
// only when the target is a link. 1200 pixels without a tolerance give "would write out.bmp from
// in.bmp (1200 pixels replaced)".
QString wouldWrite(const QString& source, const QString& target, std::int64_t pixels, WriteWay way,
                   const QString& leadsTo, std::int64_t colours)
{
    const QString replaced = replacedPixels(pixels, colours);
    switch (way) {
    // Leaves the switch for the return at the end, which holds the ordinary wording and would also
    // serve a value without a case.
    case WriteWay::File:
        break;
    case WriteWay::ThroughLink:
        // The markers stand in another order than the arguments: %1 is the source, %2 the link
        // that was named as the target, %3 the count and %4 the file behind the link. Arabic and
        // English can thus order them freely.
        return say({"سيُكتب %4 (الذي يشير إليه الرابط %2) من %1 (%3)",
                    "would write %4 (where the link %2 leads) from %1 (%3)"})
            .arg(shownName(source), shownName(target), replaced, shownName(leadsTo));
    case WriteWay::Stream:
        return say({"سيُكتب %1 مباشرة في %2 (جهاز أو أنبوب، دون ملف جديد) (%3)",
                    "would write %1 straight into %2 (a device or a pipe, no new file) (%3)"})
            .arg(shownName(source), shownName(target), replaced);
    case WriteWay::StandardOutput:
        // There is no target to name, so the count moves up to %2.
        return say({"سيُكتب %1 في المخرج القياسي (%2)", "would write %1 to standard output (%2)"})
            .arg(shownName(source), replaced);
    }
    return say({"سيُكتب %2 من %1 (%3)", "would write %2 from %1 (%3)"})
        .arg(shownName(source), shownName(target), replaced);
}

QString badFuzz(const QString& text)
{
    // The second percent sign stays as it is, because arg() takes only a percent sign followed by
    // a digit as a marker.
    return say({"تسامح غير صالح: %1 (نسبة من 0 إلى 100، مثل 10 أو ‎10%)",
                "not a tolerance: %1 (a percentage from 0 to 100, as 10 or 10%)"})
        .arg(text);
}

QString fuzzWithoutReplacement()
{
    return say({"--fuzz و--keep-shading يعملان مع -r أو --map", "--fuzz and --keep-shading go with -r or --map"});
}

QString pictureToTerminal()
{
    return say({"لن تُكتب صورة في الطرفية: وجّه المخرج القياسي إلى ملف أو أنبوب مع -o -",
                "will not write a picture to a terminal: redirect standard output to a file or a pipe with -o -"});
}

QString pictureAndListingToStandardOutput()
{
    return say({"-o - يكتب الصورة في المخرج القياسي؛ لا يجتمع مع --list أو --count",
                "-o - writes the picture to standard output; it does not go with --list or --count"});
}

QString interrupted() { return say({"قوطع العمل؛ بقيت الملفات التي لم تكتمل كما كانت",
                                    "interrupted; files not finished were left as they were"}); }

QString progress(std::int64_t done, std::int64_t all, double mibPerSecond)
{
    // The speed is given to one decimal in the C locale in both languages, so 12.34 reads as 12.3.
    return say({"%1 من %2 ملف، %3 ميغابايت/ث", "%1 of %2 files, %3 MiB/s"})
        .arg(done)
        .arg(all)
        .arg(mibPerSecond, 0, 'f', 1);
}

QString fileProgress(const QString& name, int stage, int percent)
{
    // The stages stand in the same order as in workProgress(): reading, counting, writing,
    // changing. Keep the two tables alike when a stage is added.
    static const Text doing[] = {{"قراءة", "reading"}, {"عدّ الألوان", "counting"}, {"كتابة", "writing"}, {"تعديل", "changing"}};
    const int at = std::clamp(stage, 0, int(std::size(doing)) - 1);
    // Starts with a separator, so it is meant to follow other text on the same line. Stage 1 at 40
    // percent gives " · a.bmp: counting 40%". The last percent sign has no digit after it and is
    // printed as it is.
    return QStringLiteral(" · %1: %2 %3%").arg(shownName(name), say(doing[at]), QString::number(percent));
}

// A # at the start of a word makes the shell drop the rest of the line, so the program never sees
// the colour that was typed. This hint explains an argument that seems to be missing.
QString quoteTheHash()
{
    return say({"(في الصدفة يبدأ # غير المقتبس تعليقاً: اكتب '#ff0000=#0000ff' بين علامتَي اقتباس)",
                "(in the shell an unquoted # starts a comment: write '#ff0000=#0000ff' in quotes)"});
}

QString nulWithoutList() { return say({"-0 يأتي مع --files-from", "-0 goes with --files-from"}); }

QString outputsNotDurable(const QString& why)
{
    QString text = why;
    // A reason made by aboutFile() in Arabic holds a line break after its colon. Replacing it
    // keeps the whole warning on one line.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return say({"لم تُحفظ النواتج على القرص كلها، فقد يضيع بعضها إن انقطعت الكهرباء: %1",
                "the outputs could not all be made durable, and some may be lost in a crash: %1"})
        .arg(text);
}

QString quietAndVerbose() { return say({"اختر -q أو -v، لا كليهما", "give -q or -v, not both"}); }

QString standardInputTwice()
{
    return say({"الدخل القياسي يُقرأ مرة واحدة: لصورة أو لملف --map أو لـ --files-from",
                "standard input is read once: for a picture, a --map or --files-from"});
}

QString standardInputNeedsOutput()
{
    return say({"الصورة من الدخل القياسي تحتاج إلى -o", "a picture from standard input needs -o"});
}

QString standardInput() { return say({"الدخل القياسي", "standard input"}); }

// Both values go in by one call, so a percent sign in the path is harmless. For a copy of
// 314572800 bytes the text says 300.0 MiB.
QString pictureTooLarge(const QString& path, std::int64_t copyBytes)
{
    return say({"%1: الملف صغير لكنه يعلن صورة يحتاج فتحها إلى %2؛ لم يُفتح (استعمل --allow-large لفتحه)",
                "%1: a small file declaring a picture that would take %2 to open; not opened (give "
                "--allow-large to open it)"})
        .arg(shownName(path), megabytes(copyBytes));
}

QString cannotWriteStandardOutput(const QString& reason)
{
    return say({"تعذّرت الكتابة إلى المخرج القياسي: %1", "cannot write to standard output: %1"}).arg(reason);
}

// Unlike messages::cannotRead(), this takes a finished reason instead of an errno and stays on one
// line in both languages, if the reason does.
QString cannotRead(const QString& path, const QString& reason)
{
    return say({"تعذّرت قراءة %1: %2", "cannot read %1: %2"}).arg(shownName(path), reason);
}

QString cannotKeepStandardInput(const QString& reason)
{
    return say({"تعذّر حفظ الصورة الآتية من الدخل القياسي في مجلد العمل: %1",
                "cannot keep the picture from standard input in the working folder: %1"})
        .arg(reason);
}

QString cannotMakeFolder(const QString& path, const QString& reason)
{
    return say({"تعذّر إنشاء المجلد %1: %2", "cannot make the folder %1: %2"}).arg(shownName(path), reason);
}

// Puts a place before an error that is already worded, in the usual file:line: form. A bad seventh
// line of map.txt gives "map.txt:7: not a replacement: ...".
QString atLine(const QString& file, int line, const QString& error)
{
    return QStringLiteral("%1:%2: %3").arg(shownName(file), QString::number(line), error);
}

// The dry run's answer when no output was named. The count has the same wording as in
// wouldWrite(), from the shared replacedPixels().
QString wouldChange(const QString& source, std::int64_t pixels, std::int64_t colours)
{
    return say({"سيتغيّر %1 (%2)، ولا ناتج مذكور", "would change %1 (%2), no output given"})
        .arg(shownName(source), replacedPixels(pixels, colours));
}

QString fileDone(const QString& name, std::int64_t replaced, bool inverted, double seconds)
{
    // The part about the invert brings its own comma, so the line reads well with or without it:
    // "a.bmp: 120 pixels replaced, inverted, 0.042 s". The seconds have three decimals, so that
    // small files do not all show as 0.
    return say({"%1: %2 بكسل استُبدل%3، %4 ث", "%1: %2 pixels replaced%3, %4 s"})
        .arg(name, QString::number(replaced), inverted ? say({"، وعُكست الألوان", ", inverted"}) : QString(),
             QString::number(seconds, 'f', 3));
}

} // namespace vantrel::messages::batch
