#include "Messages.h"

#include "BitmapError.h"

#include <QDir>

namespace vantrel::messages {

namespace {

QString withFile(const QString& sentence, const QString& path, const QString& reason = {})
{
    QString text = sentence + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

} // namespace

QString cannotReadPicture(const QString& path, const QString& reason)
{
    return withFile(QStringLiteral("تعذّر فتح هذا الملف كصورة:"), path, reason);
}

QString unusableBitmap(const BitmapError& error)
{
    const QString path = QString::fromStdString(error.path());
    switch (error.reason()) {
    case BitmapError::Reason::CannotOpen:
        return withFile(QStringLiteral("تعذّر فتح الملف:"), path);
    case BitmapError::Reason::CutShort:
        return withFile(QStringLiteral("الملف ناقص أو تالف، فهو أقصر مما تتطلبه أبعاد الصورة:"), path);
    case BitmapError::Reason::WidthOverflow:
        return withFile(QStringLiteral("عرض الصورة أكبر مما يمكن معالجته:"), path);
    default:
        break;
    }
    return withFile(QStringLiteral("تعذّر استعمال الملف:"), path);
}

QString cannotWriteBitmap(const QString& path, const QString& reason)
{
    return withFile(QStringLiteral("تعذّر حفظ الصورة في الملف:"), path, reason);
}

QString cannotMakeWorkingFolder(const QString& where, const QString& reason)
{
    return withFile(QStringLiteral("تعذّر إنشاء مجلد العمل المؤقت في:"), where, reason);
}

QString noPictureToSave()
{
    return QStringLiteral("لا توجد صورة لحفظها. افتح صورة أولاً.");
}

} // namespace vantrel::messages
