#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantrel {

// A file's name as the system gives it (bytes, UTF-8 where they are valid)
// carried in a QString without loss: valid UTF-8 reads as its characters,
// and each byte that is not part of a valid sequence becomes the lone
// surrogate U+DC00 + byte, which no valid UTF-8 can give. bytesOfName()
// turns such a string back into exactly the bytes it came from, so a name
// that is not UTF-8 opens its own file, never another one beside it.
QString nameFromBytes(const QByteArray& bytes);
QByteArray bytesOfName(const QString& name);

// The file that a lossily decoded name stands for. Qt's file dialog lists
// folders through QFile::decodeName, which turns each byte that is not
// UTF-8 into U+FFFD, so the name it hands back need not be the file's: each
// step of `decoded` that holds U+FFFD is matched against its folder's
// entries as they decode, and the one entry that matches gives its own
// bytes. A step that no entry matches stays as it is (a name still to be
// made); one that several entries match has no answer: nullopt.
std::optional<QString> nameBehindDecoded(const QString& decoded);

// The name as a message shows it: each byte that is not UTF-8, and each
// control character (a newline, a tab, an escape), as \xHH.
QString shownName(const QString& name);

// `name` taken from `folder` when it is relative, as bytes. Only "."
// steps and doubled slashes go: ".." stays, since through a link it need
// not lead where the text says.
QByteArray absoluteName(const QByteArray& name, const QByteArray& folder);
// The process's working folder, as the system gives it; empty when it has
// none (it was removed).
QByteArray currentFolder();

// The local file a file: URL names, its percent-escaped bytes kept as they
// are (QUrl::toLocalFile() would turn those that are not UTF-8 into U+FFFD),
// made absolute from the working folder when the URL's path is relative.
QString localFileName(const QUrl& url);

} // namespace vantrel
