#pragma once

#include "ColourValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vantrel {

class BitmapError;

// Every text the program shows, in Arabic; the texts a front end without a
// window can show are in English too, for a user whose locale is not
// Arabic (see setLanguage), each written once with its two languages side
// by side (Messages.cpp). A file name inside a sentence
// is wrapped in left-to-right isolate marks, so that a path reads in its
// own order inside the right-to-left sentence; the marks show nothing.
namespace messages {

// The language of the texts: Arabic unless a front end chooses English at
// its start, before any other thread runs. The window's own texts stay
// Arabic.
enum class Language { Arabic, English };
void setLanguage(Language language);
Language language();

QString isolated(const QString& path);

// The open and save dialogs' one filter: its name, then its patterns
// (which the dialogs match in either case).
QString bitmapFilter();

// Questions.
QString saveQuestion(const QString& source);
QString exitQuestion();
QString closeQuestion(const QString& source);
QString openQuestion(const QString& source);
QString recoverQuestion(const QString& source);
QString largePictureQuestion(const QString& source, std::int64_t copyBytes);

// Failures. Each names the file concerned and says why in words of the
// program's own, never the system's English.
QString bitmapError(const BitmapError& error);
QString cannotDecode(const QString& path, bool notAPicture);
// The working copy of the user's picture `source` could not be written
// (error: WriteFailed or NoRoom), told about that picture.
QString workingCopyNotMade(const QString& source, const BitmapError& error);
QString workingCopyNotMade(const QString& source, int osError);
// The copy a killed instance left for `source` cannot be taken back.
QString recoveredCopyUnusable(const QString& source, const BitmapError& error);
// A name chosen in a file dialog that more than one file of its folder
// shows as (their names differ only in bytes that are not UTF-8).
QString ambiguousName(const QString& path);
QString cannotWrite(const QString& path, int osError);
QString cannotRead(const QString& path, int osError);
QString workingFolderRefused(const QString& where, const QString& why);
// Why a base folder for the working folder is refused.
QString baseFolderMissing();
QString baseFolderNotAFolder();
QString baseFolderNotOwned();
QString baseFolderOpenToOthers();
QString workingFolderReplaced(const QString& where);
QString workingCopyMoved(const QString& where);
QString openingInFreshFolder(const QString& where);
QString workingCopyGone(const QString& path);
QString cannotRecover(const QString& folder);
QString noPictureToSave();
QString outOfMemory();
QString unexpected(const QString& what);
// The limit on open descriptors is below what `program` needs to work.
QString tooFewDescriptors(const QString& program, std::int64_t allowed, std::int64_t needed);
// What the system's error number means, as a sentence.
QString cause(int osError);

// The edits, by what they do.
QString replacementName(ColourValue from, ColourValue to);
QString inversionName();
QString colourMappingName(int colours);
QString similarReplacementName(ColourValue from, ColourValue to);
// The tolerance control and the choice beside it: their labels, and the
// names a screen reader says.
QString toleranceLabel();
QString toleranceName();
QString keepShadingLabel();
QString keepShadingName();
// Before the colour dialog of a pick with a tolerance: what will change.
QString similarPreview(std::int64_t pixels, std::int64_t colours);

// The command line: its help (the usage, the options and what they do),
// the version, and what is wrong with the arguments given. For a
// terminal: names without the isolate marks, which terminals may show.
QString usage();
QString version(const QString& number);
QString unknownOption(const QString& option);
QString optionNeedsValue(const QString& option);
QString oneFileOnly();
QString emptyFileName();
QString noWorkingFolder(const QString& name);

// The words on the image buttons, by their pictures' names (open, save,
// invert, exit, undo, redo), for screen readers.
QString buttonName(const QString& picture);
// What an image button does, with the keys that do it too (already
// written out, e.g. "Ctrl+O"), for its tooltip and screen readers.
QString buttonToolTip(const QString& picture, const QStringList& keys);

// What the window says of the colours.
QString hexOf(ColourValue c);
QString swatchToolTip(ColourValue c, std::int64_t pixels);
QString swatchName(ColourValue c, std::int64_t pixels);
QString colourSummary(std::int64_t distinct, int listed, int shown);

// What tells which picture is open, its file name shown once for all:
// the window's title (the name, where Qt's mark of unsaved changes [*]
// goes, then the program's; the program's alone for no name), the status
// line's part (the name, the size and whether it has unsaved changes),
// and the picture area's description for screen readers (the name and
// the size). With no picture open: the program's title, no status, and
// how to open one.
struct PictureTexts {
    QString title;
    QString status;
    QString description;
};
PictureTexts pictureTexts(const QString& fileName, int width, int height, bool unsaved);
PictureTexts noPictureTexts();

// The status line's other parts: the zoom (device pixels to a picture
// pixel, as a percentage), and the pixel under the pointer with its
// colour's pixel count, or, when that is not counted, that the colour is
// past the table, and its alpha (0 to 255) in a picture with
// transparency.
// A picture recovered at start was opened in place of the one named on the
// command line, which can be opened next.
QString recoveredInsteadOf(const QString& named);
QString zoomStatus(double factor);
// The status line's part for long work: what is being done (a WorkStage)
// and how far, in percent.
QString workProgress(int stage, int percent);
// The control beside it that stops an Open or a Save, and its tooltip.
QString cancelWork();
QString cancelWorkTip();
QString pointerStatus(int x, int y, ColourValue c, std::optional<std::int64_t> pixels,
                      std::optional<int> alpha = std::nullopt);

// For screen readers: the picture area's name and what it shows (as
// pictureTexts tells it, or that none is open), and the status line's
// name with the names of its parts (document, colours, zoom, pointer,
// progress).
QString pictureAreaName();
QString pictureAreaDescription(const QString& name, int width, int height);
QString noPictureOpen();
QString statusLineName();
QString swatchGridName();
QString statusPartName(int part);

// The colour dialog's word on a hex value it cannot take.
QString notAHexColour();

// The command-line tool's texts, in the language chosen.
namespace batch {
QString usage();
QString help();
QString version();
QString seeHelp();
QString unknownOption(const QString& option);
QString missingValue(const QString& option);
QString badMapping(const QString& text);
QString mappedTwice(ColourValue from);
QString badJobs(const QString& text);
QString noFiles();
QString nothingToDo();
QString outputForOneInput();
QString outputAndFolder();
QString inPlaceAndOutput();
QString noTarget();
QString writeWithoutOperation();
QString notAFolder(const QString& path);
QString outputIsInput(const QString& path);
QString twoInputsOneTarget(const QString& target);
// What a dry run would do with `target`: make or replace the file there,
// replace the file a link there leads to (`leadsTo`), write through to a
// device or a pipe, or write to standard output.
enum class WriteWay { File, ThroughLink, Stream, StandardOutput };
// `colours`, when told (a tolerance), how many colours the pixels had.
QString wouldWrite(const QString& source, const QString& target, std::int64_t pixels, WriteWay way = WriteWay::File,
                   const QString& leadsTo = {}, std::int64_t colours = -1);
QString pictureToTerminal();
QString pictureAndListingToStandardOutput();
QString badFuzz(const QString& text);
QString fuzzWithoutReplacement();
QString interrupted();
// The progress line: files done of all, and the speed.
QString progress(std::int64_t done, std::int64_t all, double mibPerSecond);
// Its part for one large file: what is done to it (a WorkStage) and how far.
QString fileProgress(const QString& name, int stage, int percent);
// That an unquoted '#' starts a comment in the shell.
QString quoteTheHash();
QString nulWithoutList();
QString quietAndVerbose();
// The outputs written could not all be made durable (`why`).
QString outputsNotDurable(const QString& why);
QString standardInputTwice();
QString standardInputNeedsOutput();
// The name of the picture read from standard input.
QString standardInput();
QString cannotRead(const QString& path, const QString& reason);
// A small file declaring a picture whose working copy would take
// `copyBytes`, refused without --allow-large.
QString pictureTooLarge(const QString& path, std::int64_t copyBytes);
QString cannotKeepStandardInput(const QString& reason);
QString cannotMakeFolder(const QString& path, const QString& reason);
// A write to standard output failed (`reason`): what it was to take is lost.
QString cannotWriteStandardOutput(const QString& reason);
// A map file's error, with where it is.
QString atLine(const QString& file, int line, const QString& error);
// What a dry run with no output would change.
QString wouldChange(const QString& source, std::int64_t pixels, std::int64_t colours = -1);
// --verbose: one file done.
QString fileDone(const QString& name, std::int64_t replaced, bool inverted, double seconds);
} // namespace batch

} // namespace messages

} // namespace vantrel
