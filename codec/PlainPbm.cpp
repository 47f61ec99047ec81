#include "PlainPbm.h"

#include "BitmapError.h"
#include "SizeLimits.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace vantrel {

namespace {

using Reason = BitmapError::Reason;

constexpr std::size_t kPieceBytes = std::size_t(256) << 10;
// A header is a few dozen characters; comments may make it longer, never
// this long in any file a writer makes.
constexpr std::size_t kLongestHeader = std::size_t(64) << 10;

bool isWhiteSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isLineEnd(std::uint8_t c) { return c == '\n' || c == '\r'; }

[[noreturn]] void refuse(const BitmapSource& file, Reason reason, const std::string& detail)
{
    throw BitmapError(reason, file.path(), detail);
}

// The file's characters one at a time, read a piece at a time, with the
// comments and white space between the things it holds skipped.
class Characters {
public:
    Characters(const BitmapSource& file, std::int64_t from, std::size_t piece)
        : file_(file), at_(from), bytes_(new std::uint8_t[piece]), piece_(piece)
    {
    }
    // The next character that is neither white space nor in a comment, or
    // -1 at the end of the file.
    int nextOutsideComments()
    {
        for (;;) {
            const int c = next();
            if (c == '#') {
                int inComment = 0;
                while ((inComment = next()) >= 0 && !isLineEnd(std::uint8_t(inComment))) {
                }
                if (inComment < 0)
                    return -1;
                continue;
            }
            if (c < 0 || !isWhiteSpace(std::uint8_t(c)))
                return c;
        }
    }
    int next()
    {
        if (used_ == held_) {
            held_ = file_.readUpTo(at_, bytes_.get(), piece_);
            at_ += std::int64_t(held_);
            used_ = 0;
            if (held_ == 0)
                return -1;
        }
        return bytes_[used_++];
    }
    // Where the next character lies in the file.
    std::int64_t position() const { return at_ - std::int64_t(held_ - used_); }

private:
    const BitmapSource& file_;
    std::int64_t at_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t piece_;
    std::size_t held_ = 0, used_ = 0;
};

// A decimal number of the header, ended by white space or a comment.
std::int64_t readNumber(const BitmapSource& file, Characters& in, const char* what)
{
    int c = in.nextOutsideComments();
    if (c < '0' || c > '9')
        refuse(file, Reason::BadPlainPbm, std::string("no ") + what);
    std::int64_t value = 0;
    for (; c >= '0' && c <= '9'; c = in.next()) {
        value = value * 10 + (c - '0');
        if (value > 0x7fffffff)
            refuse(file, Reason::BadSize, std::string("a ") + what + " past 2^31");
    }
    if (c >= 0 && !isWhiteSpace(std::uint8_t(c)) && c != '#')
        refuse(file, Reason::BadPlainPbm, std::string("the ") + what + " is not a number");
    if (c == '#')
        while ((c = in.next()) >= 0 && !isLineEnd(std::uint8_t(c))) {
        }
    return value;
}

} // namespace

bool hasPlainPbmSignature(const BitmapSource& file)
{
    std::uint8_t start[3] = {};
    return file.readUpTo(0, start, 3) == 3 && start[0] == 'P' && start[1] == '1'
        && (isWhiteSpace(start[2]) || start[2] == '#');
}

PlainPbmHeaders readPlainPbmHeaders(const BitmapSource& file)
{
    if (!hasPlainPbmSignature(file))
        refuse(file, Reason::BadPlainPbm, "no plain PBM signature");
    Characters in(file, 2, std::min<std::size_t>(kLongestHeader, std::size_t(std::max<std::int64_t>(file.size(), 1))));
    const std::int64_t width = readNumber(file, in, "width");
    const std::int64_t height = readNumber(file, in, "height");
    if (width == 0 || height == 0)
        refuse(file, Reason::BadSize, std::to_string(width) + " x " + std::to_string(height) + " pixels");
    checkedRowBytes(width, file.path());
    checkedCanonicalFileSize(width, height, file.path());
    PlainPbmHeaders headers;
    headers.width = std::int32_t(width);
    headers.height = std::int32_t(height);
    headers.pixelsAt = in.position();
    // Each pixel takes a character at least: a file too short for them all
    // is refused before any working copy is made for it.
    if (file.size() - headers.pixelsAt < width * height)
        refuse(file, Reason::CutShort, "fewer characters than pixels");
    return headers;
}

void decodePlainPbm(const BitmapSource& file, const PlainPbmHeaders& headers, const CanonicalPixels& into)
{
    Characters in(file, headers.pixelsAt, kPieceBytes);
    for (std::int32_t y = 0; y < into.height; ++y) {
        std::uint8_t* row = into.rowFromTop(y);
        for (std::int32_t x = 0; x < into.width; ++x) {
            const int c = in.nextOutsideComments();
            if (c != '0' && c != '1')
                refuse(file, c < 0 ? Reason::CutShort : Reason::BadPlainPbm,
                       c < 0 ? "the pixels end early" : "a character that is not a pixel");
            std::memset(row + 3 * std::int64_t(x), c == '1' ? 0 : 255, 3);
        }
    }
}

} // namespace vantrel
