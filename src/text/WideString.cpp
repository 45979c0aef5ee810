/*
 * Implements WideString's operations, all on UTF-16 code units, plus FormatArgument::Text. Three
 * local helpers do the shared work: ASCII-only case folding, cutting a view at its first zero code
 * unit, and turning a possibly null pointer into an empty view. The splitting methods build each
 * part in a temporary before assigning it, so `before` or `after` may be the object itself.
 * FormatV builds its result separately and clears the content on any mismatch between conversions
 * and arguments.
 */
#include "text/WideString.h"

#include <algorithm>

namespace quarnel {
namespace {

char16_t FoldAscii(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

std::u16string_view UpToFirstZero(std::u16string_view text) {
    return text.substr(0, std::min(text.find(u'\0'), text.size()));
}

std::u16string_view ViewOf(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace

void WideString::Assign(const WideString& other) {
    // The view points into other's buffer, which may be this object's own, so it is copied before
    // the content is replaced.
    std::u16string copy(UpToFirstZero(other));
    assign(std::move(copy));
}

void WideString::Assign(const char16_t* text) {
    assign(ViewOf(text));
}

void WideString::Append(const WideString& other) {
    append(other);
}

void WideString::Append(const char16_t* text) {
    append(ViewOf(text));
}

void WideString::AssignNumber(int32_t number) {
    const std::string digits = std::to_string(number);
    // to_string gives only ASCII digits and "-", so each char widens unchanged to one code unit:
    // -42 becomes "-42".
    assign(digits.begin(), digits.end());
}

std::u16string_view FormatArgument::Text() const {
    return UpToFirstZero(text_);
}

void WideString::FormatV(const char16_t* format, const std::vector<FormatArgument>& arguments) {
    WideString result;
    auto next = arguments.begin();
    // A null format runs no iterations; with no arguments the content then becomes empty.
    for (const char16_t* cursor = format; cursor != nullptr && *cursor != u'\0'; ++cursor) {
        if (*cursor != u'%') {
            result.push_back(*cursor);
            continue;
        }
        // A "%" that is the format's last unit reads the terminator as its conversion, which fails
        // the check below and clears the content instead of reading past the end.
        const char16_t conversion = *++cursor;
        if (conversion == u'%') {
            result.push_back(u'%');
            continue;
        }
        const bool wantsNumber = conversion == u'd';
        if ((conversion != u's' && !wantsNumber) || next == arguments.end() ||
            next->IsNumber() != wantsNumber) {
            clear();
            return;
        }
        if (wantsNumber) {
            WideString digits;
            digits.AssignNumber(next->Number());
            result.append(digits);
        } else {
            result.append(next->Text());
        }
        ++next;
    }
    // Unused arguments are a mismatch too: "%s" with two arguments leaves the content empty.
    if (next != arguments.end()) {
        clear();
        return;
    }
    // Assigning only at the end keeps `format` and the argument views intact while reading, even
    // when they point into this object.
    assign(std::move(result));
}

bool WideString::EndsWith(char16_t unit) const {
    return !empty() && back() == unit;
}

bool WideString::Equals(const char16_t* text, bool caseSensitive) const {
    const std::u16string_view mine = UpToFirstZero(*this);
    const std::u16string_view theirs = ViewOf(text);
    if (caseSensitive) {
        return mine == theirs;
    }
    // The four-iterator form also requires equal lengths, so "ab" never equals "abc".
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                      [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); });
}

bool WideString::StartsWith(const char16_t* prefix) const {
    const std::u16string_view wanted = ViewOf(prefix);
    return std::u16string_view(*this).substr(0, wanted.size()) == wanted;
}

bool WideString::SplitAtFirst(const WideString& separator, WideString& before,
                              WideString& after) const {
    const size_t position = find(separator);
    if (position == npos) {
        return false;
    }
    // Example: "key=value" split at "=" gives "key" and "value".
    WideString head(substr(0, position));
    WideString tail(substr(position + separator.size()));
    before = std::move(head);
    after = std::move(tail);
    return true;
}

bool WideString::SplitAt(size_t position, WideString& before, WideString& after) const {
    // Also catches npos, which the Of variants pass when nothing matches.
    if (position >= size()) {
        before = *this;
        after.clear();
        return false;
    }
    WideString head(substr(0, position));
    WideString tail(substr(position + 1));
    before = std::move(head);
    after = std::move(tail);
    return true;
}

bool WideString::SplitAtFirstOf(const WideString& set, WideString& before,
                                WideString& after) const {
    return SplitAt(set.empty() ? npos : find_first_of(set), before, after);
}

bool WideString::SplitAtLastOf(const WideString& set, WideString& before, WideString& after) const {
    return SplitAt(set.empty() ? npos : find_last_of(set), before, after);
}

WideString WideString::FileNameOf() const {
    WideString directory;
    WideString name;
    SplitAtLastOf(u"\\/", directory, name);
    return name;
}

std::vector<WideString> WideString::Split(const WideString& delimiters, bool skipEmpty) const {
    std::vector<WideString> parts;
    size_t start = 0;
    // Example with ",": "a,,b," gives "a", "", "b". After the last delimiter `start` equals size()
    // and the loop ends without an empty last part.
    while (start < size()) {
        const size_t delimiter = delimiters.empty() ? npos : find_first_of(delimiters, start);
        const size_t end = delimiter == npos ? size() : delimiter;
        if (!(skipEmpty && end == start)) {
            parts.emplace_back(substr(start, end - start));
        }
        if (delimiter == npos) {
            break;
        }
        start = delimiter + 1;
    }
    return parts;
}

void WideString::ToLower() {
    std::transform(begin(), end(), begin(), FoldAscii);
}

void WideString::Trim(char16_t unit) {
    // npos means the text is empty or made only of `unit`, which leaves it unchanged.
    const size_t first = find_first_not_of(unit);
    if (first == npos) {
        return;
    }
    // Example with " ": "  ab " has first 2 and last 3, keeping "ab".
    const size_t last = find_last_not_of(unit);
    *this = WideString(substr(first, last - first + 1));
}

}  // namespace quarnel
